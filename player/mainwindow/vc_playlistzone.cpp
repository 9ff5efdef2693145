/*
 * Runs the playlist zone: a tab strip, a page control and the profile's tab records, three lists
 * that share one index and must be changed together. A click on the strip turns the page, and the
 * page change writes the index back to the strip and refreshes the statistics. The playback
 * control comes from outside through SetPlaybackControl and may be absent, so the handlers check
 * for it. TPlaylistHolderFr is the plain page that owns a playlist when no view is registered; on
 * its destruction the main playback lets go of that playlist. The menu handlers work on the tab
 * last right-clicked, whose index is validated before use.
 */
#include "player/mainwindow/vc_playlistzone.h"

#include "controls/supagecontrol.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QTimer>

#include <algorithm>

namespace vc {

IPlaylistColumnsFrame::~IPlaylistColumnsFrame() = default;

// Ignores case and follows the user's locale, so "News" and "NEWS" are the same caption.
bool SameTextLocale(const QString &A, const QString &B)
{
    return QString::localeAwareCompare(A.toLower(), B.toLower()) == 0;
}

// Made on first use and alive until the program ends, so the playback can point at it after its
// own playlist has gone. PageChange compares with its address to see that no real playlist is
// current.
TPlaylist &IdlePlaylist()
{
    static TPlaylist GIdle;
    return GIdle;
}

// ---- TPlaylistHolderFr ---------------------------------------------------------------------

TPlaylistHolderFr::TPlaylistHolderFr(QWidget *AParent) : QWidget(AParent), FPlaylist(std::make_unique<TPlaylist>())
{
    // Without a main playback the playlist stays unbound; AddPlaylistTabPage binds it later if the
    // control has a playback by then.
    if (MainPlayback)
        FPlaylist->SetPlayback(MainPlayback);
}

// The body runs before the members are destroyed, so the playback lets go of a playlist that still
// exists.
TPlaylistHolderFr::~TPlaylistHolderFr()
{
    ReleaseTabPlaylist(*FPlaylist);
}

void ReleaseTabPlaylist(TPlaylist &APlaylist)
{
    // The main playback keeps nothing of a playlist that is gone: its queue entries, the
    // prepared next item and, when it played from it, the playlist itself.
    if (!MainPlayback)
        return;
    TPlaybackQueue &q = MainPlayback->PlaybackQueue();
    // Repeats until a pass leaves the count unchanged, because a playlist may be queued more than
    // once. If a call removes one entry, a queue of 3 with 2 from this playlist goes 3, 2, 1, and
    // the third pass, which removes nothing, ends the loop. The -1 makes the first pass run for an
    // empty queue too.
    for (int n = -1; n != q.Count();) {
        n = q.Count();
        q.Delete(&APlaylist, nullptr);
    }
    MainPlayback->InvalidateNextTrack();
    if (MainPlayback->CurrentPlaylist() == &APlaylist) {
        // The track is cleared while this playlist is still the current one; then the idle
        // playlist takes its place, so the playback is not left with a pointer to freed memory.
        APlaylist.SetCurrentTrack(nullptr);
        MainPlayback->SetCurrentPlaylist(&IdlePlaylist());
    }
}

// Ownership passes to the caller. A new empty playlist takes the old one's place at once, because
// the other methods use FPlaylist without a null check. The released playlist is not taken out of
// the main playback here; ReleaseTabPlaylist does that.
std::unique_ptr<TPlaylist> TPlaylistHolderFr::ReleasePlaylist()
{
    std::unique_ptr<TPlaylist> r = std::move(FPlaylist);
    FPlaylist = std::make_unique<TPlaylist>();
    if (MainPlayback)
        FPlaylist->SetPlayback(MainPlayback);
    // Focus and selection are row numbers of the old playlist and mean nothing in the new one.
    FFocused = -1;
    FSelected.clear();
    return r;
}

int TPlaylistHolderFr::FirstRow() const
{
    return FPlaylist->Count() > 0 ? 0 : -1;
}

// -1 ends a walk: with 3 rows, row 1 gives 2, while row 2 and row -1 both give -1.
int TPlaylistHolderFr::NextRow(int ARow) const
{
    return ARow >= 0 && ARow + 1 < FPlaylist->Count() ? ARow + 1 : -1;
}

void TPlaylistHolderFr::ClearSelection()
{
    FSelected.clear();
}

// Keeps the rows in the order they were selected, without duplicates; a row outside the playlist
// is ignored. Methods that need playlist order sort a copy.
void TPlaylistHolderFr::SelectRow(int ARow)
{
    if (ARow >= 0 && ARow < FPlaylist->Count() && std::find(FSelected.begin(), FSelected.end(), ARow) == FSelected.end())
        FSelected.push_back(ARow);
}

int TPlaylistHolderFr::FindNodeByPlaylistItem(const TPlaylistItem *AItem) const
{
    return AItem ? FPlaylist->IndexOf(AItem) : -1;
}

// In this holder a row and a playlist index are the same number, so the lookup is just a range
// check.
int TPlaylistHolderFr::FindNodeByIndex(int AIndex) const
{
    return AIndex >= 0 && AIndex < FPlaylist->Count() ? AIndex : -1;
}

// Takes the topmost playable row of the selection, not the one selected first, and only while this
// playlist is the playback's current one. With rows 5 and 2 selected and row 2 not playable, row 5
// becomes current. If none is playable, the current track stays.
void TPlaylistHolderFr::SetCurrentTrack()
{
    if (!FPlaylist->Playback() || FPlaylist->Playback()->CurrentPlaylist() != FPlaylist.get())
        return;
    std::vector<int> rows = FSelected;
    std::sort(rows.begin(), rows.end());
    // The selection is not adjusted when the playlist shrinks, so a stored row may lie past its
    // end.
    for (int r : rows)
        if (r < FPlaylist->Count() && FPlaylist->GetPlaylistItem(r)->Playable()) {
            FPlaylist->SetCurrentTrack(FPlaylist->GetPlaylistItem(r));
            return;
        }
}

// Gives the first AMax selected rows from the top: 7, 1, 4 with AMax 2 gives 1, 4. A negative AMax
// counts as 0, since it would turn into a huge size when converted.
std::vector<int> TPlaylistHolderFr::SelectedRows(int AMax) const
{
    std::vector<int> rows = FSelected;
    std::sort(rows.begin(), rows.end());
    if (int(rows.size()) > AMax)
        rows.resize(size_t(std::max(AMax, 0)));
    return rows;
}

// ---- TPlaylistZone -------------------------------------------------------------------------

namespace {

TPlaylistTabs *Tabs()
{
    TProfileStd *p = Profile();
    return p ? p->PlaylistTabs : nullptr;
}

// Gives null for -1, for an index past the end and when there is no profile, so a caller needs one
// check for all three.
TPlaylistTab *TabAt(int AIndex)
{
    TPlaylistTabs *t = Tabs();
    return t && AIndex >= 0 && AIndex < t->Count() ? t->GetItem(AIndex) : nullptr;
}

} // namespace

TPlaylistZone::TPlaylistZone(IZoneHost &AHost, TrkSmartTabs &AStrip, TSuPageControl2 &APages)
    : rkSmartTabs1(AStrip), pcPlaylist(APages), FHost(AHost)
{
    // FLinks holds these subscriptions together with those SetPlaybackControl adds;
    // PlaybackControlGone clears the whole list.
    FLinks.push_back(rkSmartTabs1.OnTabChange.connect([this] { TabChange(); }));
    FLinks.push_back(rkSmartTabs1.OnTabMove.connect([this](int AFrom, int ATo) { TabMove(AFrom, ATo); }));
    FLinks.push_back(pcPlaylist.OnChange.connect([this](QObject *) { PageChange(); }));
    FLinks.push_back(rkSmartTabs1.OnAddClick.connect([this] {
        if (UAC::HasPerm(ucAddDelTabs, true) && pmAddPlaylist)
            pmAddPlaylist->popup(rkSmartTabs1.AddBtnPos());
    }));
    rkSmartTabs1.OnGetTabBgColor = [this](int AIndex) { return TabBgColor(AIndex); };
    rkSmartTabs1.OnGetTabFont = [this](int AIndex, QFont &AFont, QColor &AColor) { TabFont(AIndex, AFont, AColor); };
    rkSmartTabs1.OnHint = [this](int AIndex, QString &AHint) { TabHint(AIndex, AHint); };
    rkSmartTabs1.OnDragOver = [this](int AIndex, const QMimeData *, QObject *ASource) {
        // Whatever is dragged, the tab under the cursor comes to the front.
        if (AIndex >= 0 && AIndex != rkSmartTabs1.ActiveTab())
            rkSmartTabs1.SetActiveTab(AIndex);
        // The tab has already come to the front by now, whatever the answer. A drag without a
        // source object gets false.
        return ASource && ASource->inherits("TSuVirtualTree");
    };
    BuildMenus();
    // Every column change restarts this timer, so a burst leads to one sync, 100 ms after the last
    // change: events at 0, 40 and 90 ms give a sync at about 190 ms.
    tmrColSync = new QTimer(&pcPlaylist);
    tmrColSync->setSingleShot(true);
    tmrColSync->setInterval(100);
    QObject::connect(tmrColSync, &QTimer::timeout, tmrColSync, [this] {
        if (FControl)
            if (IPlaylistFrame *fr = FControl->PlaylistFr())
                SyncPlaylistColumns(fr);
    });
}

TPlaylistZone::~TPlaylistZone()
{
    // Leaves the control without a pointer to this zone.
    SetPlaybackControl(nullptr);
}

TZone TPlaylistZone::Zone() const
{
    return {&rkSmartTabs1, Tabs(), &pcPlaylist, &FHost};
}

// Null just detaches. Pages that were made before the control came are introduced to it here;
// later ones are introduced by AddPlaylistTabPage.
void TPlaylistZone::SetPlaybackControl(TPlaybackControl *AControl)
{
    // The old control is told only while it still refers to this zone, so one that was already
    // given another page control keeps it.
    if (FControl && FControl->PageControl() == this)
        FControl->SetPageControl(nullptr);
    FControl = AControl;
    if (!FControl)
        return;
    FControl->SetPageControl(this);
    FLinks.push_back(FControl->OnCurPlaylistChange.connect([this](int AIndex) { PlaybackCurPlaylistChanged(AIndex); }));
    FLinks.push_back(FControl->OnPlaybackEvent.connect([this](TPlaybackControl *, TPlaybackNotifyType AType) {
        if (AType == TPlaybackNotifyType::plnColumnsChange)
            tmrColSync->start();
    }));
    // PageFrame gives null for web and cart pages, so InitPage is called with null for those.
    for (int i = 0; i < pcPlaylist.PageCount(); ++i)
        FControl->InitPage(PageFrame(i));
}

// For a control that is itself going away: unlike SetPlaybackControl(nullptr), this makes no call
// on it.
void TPlaylistZone::PlaybackControlGone()
{
    FLinks.clear();
    FControl = nullptr;
}

int TPlaylistZone::PageCount() const
{
    return pcPlaylist.PageCount();
}

int TPlaylistZone::ActivePageIndex() const
{
    return pcPlaylist.ActivePageIndex();
}

void TPlaylistZone::SetActivePageIndex(int AIndex)
{
    pcPlaylist.SetPageIndex(AIndex);
}

// The cast gives null for a page with another kind of frame, such as a cart wall, as well as for a
// page with none.
IPlaylistFrame *TPlaylistZone::PageFrame(int AIndex) const
{
    return dynamic_cast<IPlaylistFrame *>(ZonePageFrame(pcPlaylist, AIndex));
}

IPlaylistFrame *TPlaylistZone::GetFrame(const TPlaylist *APlaylist) const
{
    if (!APlaylist)
        return nullptr;
    for (int i = 0; i < PageCount(); ++i)
        if (IPlaylistFrame *fr = PageFrame(i); fr && fr->Playlist() == APlaylist)
            return fr;
    return nullptr;
}

// Needs both the record to say playlist and the page to hold a playlist frame.
TPlaylist *TPlaylistZone::TabPlaylist(int AIndex) const
{
    const TPlaylistTab *t = TabAt(AIndex);
    IPlaylistFrame *fr = t && t->TabType == ttPlaylist ? PageFrame(AIndex) : nullptr;
    return fr ? fr->Playlist() : nullptr;
}

// The record must already be in the profile. Page and strip tab are appended at the end, so calls
// have to come in record order to keep the indexes equal: RebuildPlaylistTabs counts up from 0,
// and a new tab is made from the last record.
void TPlaylistZone::AddPlaylistTabPage(int Index)
{
    VC_ASSERT_MAIN_THREAD();
    TPlaylistTab *tab = TabAt(Index);
    if (!tab)
        return;
    TMyTabSheet2 *page = pcPlaylist.AddTab();
    SetZonePageTab(page, tab);
    switch (tab->TabType) {
    case ttPlaylist: {
        // The registered view when there is one, else the playlist alone.
        QWidget *fr = CreateZoneFrame(page, *tab, false, false);
        if (!dynamic_cast<IPlaylistFrame *>(fr)) {
            delete fr;
            auto *holder = new TPlaylistHolderFr(page);
            holder->setGeometry(page->rect());
            holder->show();
            fr = holder;
        }
        // Not null from here on: either the registered view passed the cast above or the holder
        // took its place.
        auto *pf = dynamic_cast<IPlaylistFrame *>(fr);
        // The playback may have come after the first pages were made.
        if (FControl && FControl->MainPlayback() && pf->Playlist() && !pf->Playlist()->Playback())
            pf->Playlist()->SetPlayback(FControl->MainPlayback());
        if (FControl)
            FControl->InitPage(pf);
        tab->FileName.clear();
        break;
    }
    case ttWeb:
        CreateZoneFrame(page, *tab, FHost.ZoneStartupDone(), false);
        break;
    case ttCartWall:
        CreateZoneFrame(page, *tab, false, false);
        break;
    default:
        break; // other types have no place in this zone
    }
    // Done for types without a frame too. Their page stays empty, but skipping the tab would shift
    // the indexes of those after it.
    rkSmartTabs1.AddTab(tab->Caption);
}

void TPlaylistZone::RebuildPlaylistTabs()
{
    VC_ASSERT_MAIN_THREAD();
    TPlaylistTabs *tabs = Tabs();
    // Read first: a page shown while the tabs are made may make its playlist current,
    // which stores its own index.
    const int last = tabs ? Profile()->LastPlaylistTabIndex : -1;
    rkSmartTabs1.ClearTabs();
    while (pcPlaylist.PageCount() > 0)
        pcPlaylist.DeleteTab(0);
    // Without a profile the zone stays empty.
    if (!tabs)
        return;
    int first = -1;
    for (int i = 0; i < tabs->Count(); ++i) {
        AddPlaylistTabPage(i);
        if (first < 0 && tabs->GetItem(i)->TabType == ttPlaylist)
            first = i;
    }
    // The stored tab is shown if it still exists and is a playlist, else the first playlist, else
    // tab 0. With the tabs web, playlist, playlist, a stored 2 shows 2, while a stored 0 or 9
    // shows 1. With no tabs nothing is activated.
    int show = first >= 0 ? first : 0;
    if (last >= 0 && last < rkSmartTabs1.TabCount() && tabs->GetItem(last)->TabType == ttPlaylist)
        show = last;
    if (show < rkSmartTabs1.TabCount())
        rkSmartTabs1.SetActiveTab(show);
}

int TPlaylistZone::ClickedTab() const
{
    return rkSmartTabs1.RightClickTabIdx;
}

int TPlaylistZone::PlaylistTabCount() const
{
    TPlaylistTabs *tabs = Tabs();
    int n = 0;
    for (int i = 0; tabs && i < tabs->Count(); ++i)
        n += tabs->GetItem(i)->TabType == ttPlaylist;
    return n;
}

void TPlaylistZone::Addplaylistplayable1Click(int ATabType)
{
    VC_ASSERT_MAIN_THREAD();
    TPlaylistTabs *tabs = Tabs();
    if (tabs) {
        QString caption = ProposedTabCaption(ATabType, tabs->Count());
        if (FHost.ZoneInputQuery(QStringLiteral("New tab"), QStringLiteral("Enter name"), caption)) {
            // The record comes first, because AddPlaylistTabPage reads the type and caption from
            // the profile by index.
            TPlaylistTab *tab = tabs->Add();
            tab->Caption = caption;
            tab->TabType = ATabType;
            AddPlaylistTabPage(tabs->Count() - 1);
            FHost.ZoneFrameAdded();
            rkSmartTabs1.SetActiveTab(tabs->Count() - 1);
            // Copies the current playlist's columns to the other pages, so a new playlist tab
            // starts with the same ones.
            if (FControl)
                SyncPlaylistColumns(FControl->CurPlaylistFr());
        }
    }
    // Runs after a cancelled query too, as does ZoneChanged.
    if (UpdateActivePlaylistTab)
        UpdateActivePlaylistTab();
    FHost.ZoneChanged();
}

void TPlaylistZone::Rename1Click()
{
    TZoneHandler::Rename(Zone(), ClickedTab());
    FHost.ZoneChanged();
}

void TPlaylistZone::SetTabColor(bool AFont, bool AReset)
{
    TZoneHandler::SetColor(Zone(), ClickedTab(), AFont, AReset);
}

void TPlaylistZone::Delete2Click()
{
    VC_ASSERT_MAIN_THREAD();
    if (UAC::HasPerm(ucAddDelTabs, true)) {
        FHost.ZoneTabClosing();
        const int clicked = ClickedTab();
        const TZone zone = Zone();
        if (TZoneHandler::ValidClicked(zone, clicked)) {
            // Just the last playlist tab is refused; cart and web tabs may go down to none. The
            // index is validated again after the question, since the tabs may have changed while
            // the box was open.
            if (PlaylistTabCount() == 1 && TabAt(clicked)->TabType == ttPlaylist) {
                MyMessageBox(QStringLiteral("Can not delete last playlist page"), QStringLiteral("Error"),
                             MB_OK | MB_ICONERROR);
            } else if (MyMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Delete tab"),
                                    MB_YESNO | MB_ICONQUESTION) == IDYES &&
                       TZoneHandler::ValidClicked(zone, clicked)) {
                int fallback = -1;
                // The first other playlist tab, by its index before the deletion.
                for (int i = 0; i < zone.Tabs->Count(); ++i)
                    if (i != clicked && zone.Tabs->GetItem(i)->TabType == ttPlaylist) {
                        fallback = i;
                        break;
                    }
                // The playing playlist hands over before its page goes.
                IPlaylistFrame *fr = PageFrame(clicked);
                TPlayback *pb = FControl ? FControl->MainPlayback() : nullptr;
                // A playlist tab that gets this far is not the last one, so there is a fallback to
                // hand over to. Deleting a tab that is not playing leaves the playback where it
                // is.
                if (fr && pb && fr->Playlist() && fr->Playlist() == pb->CurrentPlaylist()) {
                    pb->CurrentPlaylist()->SetCurrentTrack(nullptr);
                    FControl->SetCurPlaylistIdx(fallback);
                }
                // The same index leaves pages, strip and records, which keeps them in step.
                pcPlaylist.DeleteTab(clicked);
                rkSmartTabs1.DeleteTab(clicked);
                zone.Tabs->Delete(clicked);
                // Another tab may now have the clicked index; -1 keeps a later handler from acting
                // on that one by mistake.
                rkSmartTabs1.RightClickTabIdx = -1;
                // Tabs after the deleted one move down by one: deleting tab 0 with fallback 2
                // shows tab 1, while deleting tab 3 with fallback 0 still shows 0.
                if (fallback > clicked)
                    --fallback;
                if (fallback >= 0)
                    rkSmartTabs1.SetActiveTab(fallback);
                if (pb)
                    pb->PlaybackQueue().Cleanup();
            }
        }
    }
    if (UpdateActivePlaylistTab)
        UpdateActivePlaylistTab();
    FHost.ZoneChanged();
}

// AField picks the flag of the tab record, so the options share one rights check and one refresh.
// After a refusal the record is unchanged, and the menu takes its tick from the record again when
// it next opens on a playlist tab.
void TPlaylistZone::SetPlaylistOption(bool TPlaylistTab::*AField, bool ATick)
{
    if (UAC::HasPerm(ucEditPlaylist, true))
        if (TPlaylistTab *t = TZoneHandler::ValidClicked(Zone(), ClickedTab()) ? TabAt(ClickedTab()) : nullptr) {
            t->*AField = ATick;
            if (SyncPlaylistOptions)
                SyncPlaylistOptions();
        }
    FHost.ZoneChanged();
}

void TPlaylistZone::cbDelPlayedTracksClick(bool ATick)
{
    SetPlaylistOption(&TPlaylistTab::QueueMode, ATick);
}

void TPlaylistZone::Showhourseparationmarkers1Click(bool ATick)
{
    SetPlaylistOption(&TPlaylistTab::HourMarkers, ATick);
}

// Null unless the clicked tab is a cart wall with its frame in place, so the cart menu items do
// nothing elsewhere.
ICartWallFrame *TPlaylistZone::ClickedCart() const
{
    const TPlaylistTab *t = TabAt(ClickedTab());
    return t && t->TabType == ttCartWall ? dynamic_cast<ICartWallFrame *>(ZonePageFrame(pcPlaylist, ClickedTab()))
                                          : nullptr;
}

void TPlaylistZone::Nonplayableplaylist1Click(bool ATick)
{
    if (!UAC::HasPerm(ucAddDelTabs, true))
        return;
    const int clicked = ClickedTab();
    if (!TZoneHandler::ValidClicked(Zone(), clicked) || TabAt(clicked)->TabType != ttPlaylist)
        return;
    // Only setting the flag is refused for the current playlist; clearing it goes through.
    if (ATick && FControl && FControl->GetCurPlaylistIdx() == clicked) {
        MyMessageBox(QStringLiteral("Unable to set \"non-playable\" for an active playlist."), QStringLiteral("Error"),
                     MB_OK | MB_ICONERROR);
        return;
    }
    TabAt(clicked)->NonPlayable = ATick;
    if (ATick && FControl && FControl->MainPlayback())
        FControl->MainPlayback()->PlaybackQueue().Cleanup();
    // Repaints the strip so that TabFont can switch the caption to or from italics.
    rkSmartTabs1.Invalidate();
    FHost.ZoneChanged();
}

void TPlaylistZone::SetActiveplaylist1Click()
{
    if (!UAC::HasPerm(ucAddDelTabs, true))
        return;
    if (FControl && TZoneHandler::ValidClicked(Zone(), ClickedTab()))
        FControl->SetCurPlaylistIdx(ClickedTab());
    FHost.ZoneChanged();
}

// With equal captions the first tab wins. The result tells whether a tab was found, so it is true
// even when there is no control to switch.
bool TPlaylistZone::SetActivePlaylistByName(const QString &AName)
{
    TPlaylistTabs *tabs = Tabs();
    for (int i = 0; tabs && i < tabs->Count(); ++i) {
        const TPlaylistTab *t = tabs->GetItem(i);
        if (t->TabType == ttPlaylist && SameTextLocale(t->Caption, AName)) {
            if (FControl)
                FControl->SetCurPlaylistIdx(i);
            FHost.ZoneChanged();
            return true;
        }
    }
    return false;
}

// The strip keeps two indexes: ActiveTab for the page on show and ActiveTab2 for the current
// playlist. A change of playlist leaves the page on show alone.
void TPlaylistZone::PlaybackCurPlaylistChanged(int Value)
{
    rkSmartTabs1.SetActiveTab2(Value);
}

void TPlaylistZone::SaveMasterColumns(TMyColumns &AColumns) const
{
    // The current playlist's frame is preferred, else the first page that has columns. AColumns is
    // cleared only once a source is found, so without one the caller's columns stay.
    IPlaylistColumnsFrame *from = FControl ? dynamic_cast<IPlaylistColumnsFrame *>(FControl->CurPlaylistFr()) : nullptr;
    for (int i = 0; !from && i < PageCount(); ++i)
        from = dynamic_cast<IPlaylistColumnsFrame *>(PageFrame(i));
    if (from) {
        AColumns.Clear();
        from->SaveColumns(AColumns);
    }
}

void TPlaylistZone::RestoreMasterColumns(const TMyColumns &AColumns)
{
    // While the counter is above 0, SyncPlaylistColumns returns at once, so a restore does not set
    // off another copy from page to page. A counter, unlike a flag, also stays right when such
    // calls nest.
    ++FSkipPlaylistColumnSync;
    for (int i = 0; i < PageCount(); ++i)
        if (auto *to = dynamic_cast<IPlaylistColumnsFrame *>(PageFrame(i)))
            to->RestoreColumns(AColumns);
    --FSkipPlaylistColumnSync;
}

void TPlaylistZone::SyncPlaylistColumns(IPlaylistFrame *ATree)
{
    // A null ATree, or a frame without columns, ends the sync here.
    auto *from = dynamic_cast<IPlaylistColumnsFrame *>(ATree);
    if (FSkipPlaylistColumnSync > 0 || !from)
        return;
    ++FSkipPlaylistColumnSync;
    TMyColumns cols;
    from->SaveColumns(cols);
    for (int i = 0; i < PageCount(); ++i) {
        IPlaylistFrame *fr = PageFrame(i);
        if (fr && fr != ATree)
            if (auto *to = dynamic_cast<IPlaylistColumnsFrame *>(fr))
                to->RestoreColumns(cols);
    }
    --FSkipPlaylistColumnSync;
}

void TPlaylistZone::TabChange()
{
    // The page change that follows runs PageChange, which sets the strip with its event switched
    // off; otherwise the two would keep calling each other.
    pcPlaylist.SetPageIndex(rkSmartTabs1.ActiveTab());
}

void TPlaylistZone::TabMove(int AFrom, int ATo)
{
    if (TPlaylistTabs *tabs = Tabs())
        MoveTab(pcPlaylist, *tabs, AFrom, ATo);
    // The move may have shifted the current playlist: if it was at 2 and tab 0 went behind it, it
    // is now at 1.
    if (FControl)
        rkSmartTabs1.SetActiveTab2(FControl->GetCurPlaylistIdx());
    if (UpdateActivePlaylistTab)
        UpdateActivePlaylistTab();
    FHost.ZoneChanged();
}

QColor TPlaylistZone::TabBgColor(int AIndex) const
{
    const TPlaylistTab *t = TabAt(AIndex);
    // A tab without a colour of its own gives an invalid QColor.
    return t && t->Color != clNone ? TColorToQColor(t->Color) : QColor();
}

void TPlaylistZone::TabFont(int AIndex, QFont &AFont, QColor &AColor) const
{
    const TPlaylistTab *t = TabAt(AIndex);
    if (!t)
        return;
    if (t->TabType == ttPlaylist && t->NonPlayable)
        AFont.setItalic(true);
    AColor = t->FontColor != clNone ? TColorToQColor(t->FontColor) : QColor();
}

void TPlaylistZone::TabHint(int AIndex, QString &AHint) const
{
    // The hint survives only for a caption that is cut off on its tab.
    if (TabCaptionFits(rkSmartTabs1, AIndex, AHint))
        AHint.clear();
}

// The index goes with the caption because two tabs may have the same caption. The tab on show is
// left out as a target.
QList<std::pair<QString, int>> TPlaylistZone::MoveTargets() const
{
    QList<std::pair<QString, int>> l;
    TPlaylistTabs *tabs = Tabs();
    for (int i = 0; tabs && i < tabs->Count(); ++i)
        if (tabs->GetItem(i)->TabType == ttPlaylist && i != rkSmartTabs1.ActiveTab())
            l.append({tabs->GetItem(i)->Caption, i});
    return l;
}

void TPlaylistZone::PageChange()
{
    const int i = pcPlaylist.ActivePageIndex();
    rkSmartTabs1.SkipTabChangeEvent = true;
    rkSmartTabs1.SetActiveTab(i);
    rkSmartTabs1.SkipTabChangeEvent = false;
    const TPlaylistTab *t = TabAt(i);
    IPlaylistFrame *fr = t && t->TabType == ttPlaylist ? PageFrame(i) : nullptr;
    if (fr && FControl) {
        // The page on show becomes the current playlist only when there is none or just the idle
        // one, as after ReleaseTabPlaylist. Otherwise looking at another tab does not change what
        // plays.
        const TPlaylist *cur = FControl->MainPlayback() ? FControl->MainPlayback()->CurrentPlaylist() : nullptr;
        if (FControl->MainPlayback() && (!cur || cur == &IdlePlaylist()))
            FControl->SetCurPlaylistIdx(i);
        if (TPlaylist *pl = fr->Playlist())
            pl->SetInfoLoadStateNeedUpdate(false);
        FControl->ResetStatsData();
        FControl->UpdatePlaylistStats();
    }
    if (PageShown)
        PageShown();
}

// Finds items by object name, not by their text. The names given in BuildMenus are repeated in
// pmPlaylistControlPopup, which uses several results directly, so a rename has to be made in both
// places.
QAction *TPlaylistZone::Action(const char *AName) const
{
    for (QMenu *m : {pmAddPlaylist, pmPlaylistControl})
        if (QAction *a = m->findChild<QAction *>(QLatin1String(AName)))
            return a;
    return nullptr;
}

void TPlaylistZone::BuildMenus()
{
    pmAddPlaylist = new QMenu(&rkSmartTabs1);
    pmAddPlaylist->setObjectName(QStringLiteral("pmAddPlaylist"));
    // The number is the tab type handed to Addplaylistplayable1Click; a null text stands for a
    // separator.
    const std::pair<const char *, int> adds[] = {{"Playlist", 0}, {"Cart machine", 2}, {nullptr, -1}, {"Web browser", 1}};
    for (const auto &[text, type] : adds) {
        if (!text) {
            pmAddPlaylist->addSeparator();
            continue;
        }
        QAction *a = pmAddPlaylist->addAction(QLatin1String(text));
        a->setData(type);
        // The type is copied under a new name, since C++17 does not let a lambda capture a
        // structured binding and the loop variable is gone by the time of the click.
        QObject::connect(a, &QAction::triggered, pmAddPlaylist, [this, t = type] { Addplaylistplayable1Click(t); });
    }
    QMenu *m = pmPlaylistControl = new QMenu(&rkSmartTabs1);
    m->setObjectName(QStringLiteral("pmPlaylistControl"));
    rkSmartTabs1.TabPopupMenu = m;
    AddZoneMenuItem(m, "Rename1", "Rename...", false, [this](bool) { Rename1Click(); });
    AddZoneMenuItem(m, "Delete2", "Delete", false, [this](bool) { Delete2Click(); });
    AddTabColorMenu(m, {"Default1", "Custom1", "Default2", "Custom2"},
                    [this](bool AFont, bool AReset) { SetTabColor(AFont, AReset); });
    m->addSeparator();
    AddZoneMenuItem(m, "cbDelPlayedTracks", "Delete played tracks from the playlist", true,
                    [this](bool b) { cbDelPlayedTracksClick(b); });
    AddZoneMenuItem(m, "Showhourseparationmarkers1", "Show hour separation markers", true,
                    [this](bool b) { Showhourseparationmarkers1Click(b); });
    m->addSeparator();
    AddZoneMenuItem(m, "Nonplayableplaylist1", "Non-playable playlist", true,
                    [this](bool b) { Nonplayableplaylist1Click(b); });
    AddZoneMenuItem(m, "SetActiveplaylist1", "Set Active playlist", false, [this](bool) { SetActiveplaylist1Click(); });
    m->addSeparator();
    AddZoneMenuItem(m, "Load2", "Load...", false,
                    [this](bool) { TZoneHandler::LoadOrSaveCartWall(Zone(), ClickedTab(), false); });
    AddZoneMenuItem(m, "Save2", "Save...", false,
                    [this](bool) { TZoneHandler::LoadOrSaveCartWall(Zone(), ClickedTab(), true); });
    AddZoneMenuItem(m, "Changegridsize2", "Change grid size...", false, [this](bool) {
        if (ICartWallFrame *c = ClickedCart())
            c->ResizeGrid();
        FHost.ZoneChanged();
    });
    AddHotKeyModifierMenu(m, "Hotkeymodifier2", [this](int ABase) {
        if (ICartWallFrame *c = ClickedCart())
            c->SetHotKeyBase(ABase);
    });
    AddZoneMenuItem(m, "Playonlyonecartatatime2", "Play only one cart at a time", true, [this](bool b) {
        if (ICartWallFrame *c = ClickedCart())
            c->SetOneAtATime(b);
    });
    AddZoneMenuItem(m, "NoUAC1", "No UAC", true, [this](bool b) {
        // Changing this exemption takes the cart wall right itself; a NoUAC already set on the tab
        // enables the item but does not count here.
        if (UAC::HasPerm(ucCartWall, true))
            if (TPlaylistTab *t = TZoneHandler::ValidClicked(Zone(), ClickedTab()) ? TabAt(ClickedTab()) : nullptr)
                t->NoUAC = b;
    });
    QObject::connect(m, &QMenu::aboutToShow, m, [this] { pmPlaylistControlPopup(); });
}

void TPlaylistZone::pmPlaylistControlPopup()
{
    const int clicked = ClickedTab();
    if (!TZoneHandler::ValidClicked(Zone(), clicked))
        return;
    const TPlaylistTab *t = TabAt(clicked);
    QAction *cartItems[] = {Action("Load2"), Action("Save2"), Action("Changegridsize2"), Action("Hotkeymodifier2"),
                            Action("Playonlyonecartatatime2"), Action("NoUAC1")};
    // A tab's own NoUAC opens the cart items to users without the cart wall right.
    const bool cartAllowed = UAC::HasPerm(ucCartWall, false) || t->NoUAC;
    for (QAction *a : cartItems)
        if (a)
            a->setEnabled(cartAllowed);
    const bool playlist = t->TabType == ttPlaylist;
    const bool cartTab = t->TabType == ttCartWall;
    for (const char *n : {"Nonplayableplaylist1", "SetActiveplaylist1", "cbDelPlayedTracks"})
        Action(n)->setVisible(playlist);
    for (QAction *a : cartItems)
        if (a)
            a->setVisible(cartTab);
    if (playlist) {
        Action("Nonplayableplaylist1")->setChecked(t->NonPlayable);
        Action("cbDelPlayedTracks")->setChecked(t->QueueMode);
        Action("Showhourseparationmarkers1")->setChecked(t->HourMarkers);
        // There is nothing to switch when the clicked tab already holds the current playlist.
        Action("SetActiveplaylist1")->setEnabled(clicked != rkSmartTabs1.ActiveTab2());
    }
    if (cartTab) {
        const ICartWallFrame *c = ClickedCart();
        // A cart tab without a frame shows base 0 and, below, no tick for one cart at a time.
        TickHotKeyModifier(pmPlaylistControl, c ? c->HotKeyBase() : 0);
        Action("Playonlyonecartatatime2")->setChecked(c && c->OneAtATime());
        Action("NoUAC1")->setChecked(t->NoUAC);
    }
}

} // namespace vc
