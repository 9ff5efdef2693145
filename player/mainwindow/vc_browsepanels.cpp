/*
 * Supplies the frames for explorer, notepad and web tabs and puts the fixed explorer on the main
 * window's left page. RegisterBrowseTabFrames hands the zones one factory per tab type; each frame
 * class joins a panel with the saving and restoring of its TPlaylistTab fields. The fixed explorer
 * is reached through two guarded pointers, of which ComposeBrowsePanels sets one and clears the
 * other. The focus, save and restore functions work through these pointers and do nothing while
 * both are null.
 */
#include "player/mainwindow/vc_browsepanels.h"

#include "controls/supagecontrol.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "playback/m3u.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/vc_zones.h"
#include "player/mainwindow/vc_tabstates.h"
#include "player/panels/fr_fileexplorer.h"
#include "player/panels/fr_notepad.h"
#include "player/panels/fr_webbrowser.h"
#include "player/panels/sushelltreeview.h"
#include "player/scheduler/vc_commandservices.h"
#include "player/scheduler/vc_schedulerwiring.h"
#include "player/station/vc_station.h"

#include <QDir>
#include <QLayout>
#include <QListView>
#include <QPointer>

namespace vc {

namespace {

// The fixed panel's explorer: the tree or the list, as UseExplorerTree chose.
QPointer<TFileExplorerTreeFr> GMainExplorerTree;
// Both pointers turn null by themselves when the page deletes its explorer, so the functions below
// need no separate clean-up.
QPointer<TFileExplorerFr> GMainExplorerList;

bool UseTree(const IProgramSettings &ASettings)
{
    // Read whenever an explorer is built: a changed setting reaches explorers built later, while
    // existing ones keep their kind.
    return ASettings.Player().UseExplorerTree;
}

// An explorer tab keeps its folder in FileName, and the list also its quick-access folders.
class TExplorerTabFr : public TFileExplorerFr, public IZoneTabFrame
{
public:
    using TFileExplorerFr::TFileExplorerFr;
    void SaveTabState(TPlaylistTab &ATab) override
    {
        ATab.FileName = Folder();
        ATab.ShowQuickAccessFolders = ShowQuickAccessFolders();
        ATab.QuickAccessFolders = QuickAccessFolders();
    }
    void RestoreTabState(TPlaylistTab &ATab) override
    {
        SetFolder(ATab.FileName);
        // The folder list goes in before the switch, so that turning quick access on already finds
        // this tab's folders.
        SetQuickAccessFolders(ATab.QuickAccessFolders);
        SetShowQuickAccessFolders(ATab.ShowQuickAccessFolders);
    }
};

class TExplorerTreeTabFr : public TFileExplorerTreeFr, public IZoneTabFrame
{
public:
    using TFileExplorerTreeFr::TFileExplorerTreeFr;
    void SaveTabState(TPlaylistTab &ATab) override { ATab.FileName = Folder(); }
    void RestoreTabState(TPlaylistTab &ATab) override { SetFolder(ATab.FileName); }
};

// A notepad tab keeps its notes, as RTF, in NotepadContents.
class TNotepadTabFr : public TNotepadFr, public IZoneTabFrame
{
public:
    using TNotepadFr::TNotepadFr;
    void SaveTabState(TPlaylistTab &ATab) override { ATab.NotepadContents = GetRichText(); }
    void RestoreTabState(TPlaylistTab &ATab) override { SetRichText(ATab.NotepadContents); }
};

// A web tab keeps its last address in FileName.
class TWebTabFr : public TWebBrowserFr, public IZoneTabFrame
{
public:
    using TWebBrowserFr::TWebBrowserFr;
    void SaveTabState(TPlaylistTab &ATab) override { ATab.FileName = LastNavAddress(); }
    void RestoreTabState(TPlaylistTab &ATab) override { SetLastNavAddress(ATab.FileName); }
};

} // namespace

// Zone 3 means work zone 1 and every other value work zone 0. A missing tab strip or an index out
// of range does nothing. Text given to a built frame reaches the tab's own field only when
// SaveTabState next runs.
void ShowNotepadText(int AZone, int ATabIndex, const QString &AText)
{
    const TZone z = WorkZone(AZone == 3 ? 1 : 0);
    if (!z.Tabs || ATabIndex < 0 || ATabIndex >= z.Tabs->Count())
        return;
    if (z.PageCtrl)
        if (auto *fr = dynamic_cast<TNotepadFr *>(ZonePageFrame(*z.PageCtrl, PageOfTab(*z.Tabs, *z.PageCtrl, ATabIndex)))) {
            fr->SetRichText(AText);
            return;
        }
    // The ttNotepad factory reads this field when the page is built, so the text appears then.
    z.Tabs->GetItem(ATabIndex)->NotepadContents = AText;
}


// The factories keep a pointer to ASettings, which must therefore live until LeaveBrowseTabFrames
// has removed them.
void RegisterBrowseTabFrames(IProgramSettings &ASettings)
{
    // The trees show the playable files and the playlists.
    ShellTreeExtensions() = SupportedExtensions();
    // The assignment above starts the list afresh, so registering again does not double these two.
    ShellTreeExtensions() << QStringLiteral("m3u") << QStringLiteral("m3u8");
    RegisterZoneFrame(ttFileExplorer, [settings = &ASettings](TMyTabSheet2 *, TPlaylistTab &, bool ARestoring) -> QWidget * {
        if (UseTree(*settings)) {
            auto *fr = new TExplorerTreeTabFr(*settings);
            fr->Init();
            // A new tab opens at the Desktop level; a restored one gets its folder.
            if (!ARestoring)
                fr->Refresh();
            return fr;
        }
        auto *fr = new TExplorerTabFr(*settings);
        fr->Init();
        // Skipped for a restored tab, whose folder comes from RestoreTabState; opening the home
        // folder first would be wasted work.
        if (!ARestoring)
            fr->SetFolder(QDir::homePath());
        return fr;
    });
    RegisterZoneFrame(ttNotepad, [](TMyTabSheet2 *, TPlaylistTab &ATab, bool) -> QWidget * {
        auto *fr = new TNotepadTabFr;
        fr->Init();
        // Set for new and restored tabs alike, because ShowNotepadText may have left text in the
        // field before this frame existed.
        fr->SetRichText(ATab.NotepadContents);
        return fr;
    });
    RegisterZoneFrame(ttWeb, [settings = &ASettings](TMyTabSheet2 *, TPlaylistTab &, bool) -> QWidget * {
        auto *fr = new TWebTabFr(*settings);
        fr->Init();
        return fr;
    });
    // The hook is set only if the scheduler's services already exist, so they have to be made
    // before this call for "load text" to reach the tabs.
    if (TSchedulerCommandServices *s = SchedulerCommandServices())
        s->ShowNotepadText = ShowNotepadText;
}

// Empty functions replace the factories and the hook, which also drops the stored settings
// pointer.
void LeaveBrowseTabFrames()
{
    RegisterZoneFrame(ttFileExplorer, {});
    RegisterZoneFrame(ttNotepad, {});
    RegisterZoneFrame(ttWeb, {});
    if (TSchedulerCommandServices *s = SchedulerCommandServices())
        s->ShowNotepadText = {};
    ShellTreeExtensions().clear();
}

// Needs a built layout whose TabSheet1 has a layout of its own; without the page nothing is made
// and both pointers stay as they are. The page owns the explorer.
void ComposeBrowsePanels(TForm1 &AForm)
{
    TMainLayout *lay = AForm.Layout();
    if (!lay || !lay->TabSheet1)
        return;
    QWidget *page = lay->TabSheet1;
    IProgramSettings &settings = AForm.Station().Settings();
    if (UseTree(settings)) {
        auto *fr = new TFileExplorerTreeFr(settings, page);
        fr->setObjectName(QStringLiteral("MainExplorerTreeFr"));
        page->layout()->addWidget(fr);
        fr->Init();
        GMainExplorerTree = fr;
        GMainExplorerList = nullptr;
        return;
    }
    auto *fr = new TFileExplorerFr(settings, page);
    fr->setObjectName(QStringLiteral("MainExplorerFr"));
    page->layout()->addWidget(fr);
    fr->Init();
    GMainExplorerList = fr;
    GMainExplorerTree = nullptr;
}

QWidget *MainExplorerFocusWidget()
{
    if (GMainExplorerTree)
        return GMainExplorerTree->Tree();
    return GMainExplorerList ? GMainExplorerList->List() : nullptr;
}

void SaveMainExplorerOptions(TProfileStd &AProf)
{
    // The tree has no quick-access folders, so the profile's values for them stay untouched and
    // are still there when the list is used again. With neither explorer the profile is left as it
    // was.
    if (GMainExplorerTree)
        AProf.ExplorerPath = GMainExplorerTree->Folder();
    if (!GMainExplorerList)
        return;
    AProf.ExplorerPath = GMainExplorerList->Folder();
    AProf.ShowQuickAccessFolders = GMainExplorerList->ShowQuickAccessFolders();
    AProf.QuickAccessFolders = GMainExplorerList->QuickAccessFolders();
}

// Each profile load: its colours, font and folder.
void RestoreMainExplorerOptions(const TProfileStd &AProf)
{
    if (TFileExplorerTreeFr *p = GMainExplorerTree.data()) {
        p->UpdateColors();
        p->SetFolder(AProf.ExplorerPath);
    }
    if (TFileExplorerFr *p = GMainExplorerList.data()) {
        p->UpdateColors();
        // A profile without a stored folder opens the list at the home folder; the tree above is
        // given the empty path as it is.
        p->SetFolder(AProf.ExplorerPath.isEmpty() ? QDir::homePath() : AProf.ExplorerPath);
        p->SetQuickAccessFolders(AProf.QuickAccessFolders);
        p->SetShowQuickAccessFolders(AProf.ShowQuickAccessFolders);
    }
}

} // namespace vc
