/*
 * Builds the fixed search panel and the track-information frame, supplies the frames of the zones'
 * search tabs, and carries search options to and from the profile. ComposeSearchAndInfoPanels
 * creates the two fixed frames and keeps them in guarded pointers, which the accessors and the
 * save and restore functions read. Search tabs come from a registered factory instead and keep
 * their state in their own tab. Both kinds share RestoreSearchState.
 */
#include "player/mainwindow/vc_searchpanels.h"

#include "controls/supagecontrol.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/vc_zones.h"
#include "player/panels/fr_fileinfo.h"
#include "player/panels/fr_search.h"
#include "player/playout/dm_player.h"
#include "player/station/vc_station.h"

#include <QLayout>
#include <QLineEdit>
#include <QPointer>

namespace vc {

namespace {

// QPointer turns null when Qt deletes the frame with its parent, so the accessors never hand out a
// dead frame and a later window can build new ones.
QPointer<TSearchFr> GMainSearch;
QPointer<TFileInfoFr> GTrackInfo;

// Restores in the order the properties depend on each other: field, direction, source,
// then the columns.
void RestoreSearchState(TSearchFr &AFr, int AField, int ASortDir, int ALibraryId, const QString &AFolder,
                        const TMyColumns *ACols)
{
    AFr.SetFieldIdx(AField);
    AFr.SetSearchSortDir(ASortDir);
    // A library id of -1 means no library, and an empty folder or column set means nothing stored;
    // the frame then keeps what it has. When both a library and a folder are given, the folder is
    // set last.
    if (ALibraryId != -1)
        AFr.SetLibraryId(ALibraryId);
    if (!AFolder.isEmpty())
        AFr.SetFolder(AFolder);
    if (ACols && ACols->Count() > 0)
        AFr.RestoreColumns(*ACols);
}

// A search tab keeps its field, direction, source and columns in its tab.
class TSearchTabFrame : public TSearchFr, public IZoneTabFrame
{
public:
    using TSearchFr::TSearchFr;
    void SaveTabState(TPlaylistTab &ATab) override
    {
        ATab.SearchIdx = FieldIdx();
        ATab.SearchSortDir = SearchSortDir();
        ATab.LibraryId = LibraryId();
        ATab.Folder = Folder();
        if (ATab.GetCols())
            SaveColumns(*ATab.GetCols());
    }
    void RestoreTabState(TPlaylistTab &ATab) override
    {
        RestoreSearchState(*this, ATab.SearchIdx, ATab.SearchSortDir, ATab.LibraryId, ATab.Folder, ATab.GetCols());
    }
};

} // namespace

void RegisterSearchTabFrames(IProgramSettings &ASettings)
{
    // The factory keeps the address of ASettings, not a copy, so the settings must live until
    // LeaveSearchTabFrames replaces it. The page becomes the frame's parent and owns it; the tab's
    // stored state is not applied here.
    RegisterZoneFrame(ttSearch, [settings = &ASettings](TMyTabSheet2 *APage, TPlaylistTab &, bool) -> QWidget * {
        auto *fr = new TSearchTabFrame(*settings, APage);
        fr->Init();
        fr->UpdateProfileSettings();
        return fr;
    });
}

void LeaveSearchTabFrames()
{
    RegisterZoneFrame(ttSearch, {});
}

TSearchFr *MainSearchPanel()
{
    return GMainSearch.data();
}

TFileInfoFr *TrackInfoFrame()
{
    return GTrackInfo.data();
}

QWidget *MainSearchFocusWidget()
{
    return GMainSearch ? GMainSearch->SearchBox() : nullptr;
}

void SaveMainSearchOptions(TProfileStd &AProfile)
{
    if (!GMainSearch)
        return;
    AProfile.LastSearchIndex = GMainSearch->FieldIdx();
    AProfile.LastSearchDirection = GMainSearch->SearchSortDir();
    AProfile.LastSearchBaseId = GMainSearch->LibraryId();
    if (AProfile.Col_FindResult)
        GMainSearch->SaveColumns(*AProfile.Col_FindResult);
}

void RestoreMainSearchOptions(const TProfileStd &AProfile)
{
    // The profile has no folder for the fixed panel, so an empty one is passed and only the
    // library id can choose the source.
    if (GMainSearch)
        RestoreSearchState(*GMainSearch, AProfile.LastSearchIndex, AProfile.LastSearchDirection,
                           AProfile.LastSearchBaseId, {}, AProfile.Col_FindResult);
}

void ComposeSearchAndInfoPanels(TForm1 &AForm)
{
    TMainLayout *lay = AForm.Layout();
    if (!lay)
        return;
    // The check on GMainSearch makes a second call harmless: no second panel is added while the
    // first one lives.
    if (lay->TabSheet2 && !GMainSearch) {
        auto *fr = new TSearchFr(AForm.Station().Settings(), lay->TabSheet2);
        lay->TabSheet2->layout()->setContentsMargins(3, 3, 3, 3);
        lay->TabSheet2->layout()->addWidget(fr);
        fr->Init();
        fr->UpdateProfileSettings();
        // Set only after Init and UpdateProfileSettings, so until then MainSearchPanel still
        // returns null.
        GMainSearch = fr;
    }
    if (lay->pnFileInfo && !GTrackInfo) {
        auto *fr = new TFileInfoFr(AForm.Station().Settings(), lay->pnFileInfo);
        lay->pnFileInfo->layout()->addWidget(fr);
        // Assigned before Initialize, so the frame already has its playback control when it sets
        // itself up.
        fr->FPlaybackControl = ::PlaybackControl;
        fr->Initialize();
        fr->UpdateHeight();
        GTrackInfo = fr;
    }
}

} // namespace vc
