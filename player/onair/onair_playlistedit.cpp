// The main window's playlist edit commands beyond the clipboard: delete, delete all, crop and
// select all in the Edit menu; randomize, the duplicate and missing-file marks, copy to a
// folder and remove from disk in Playlist > Extra; copy or move the selection to another
// playlist tab and move it under the playing track from the frame's menu.
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/settingscollections.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "player/mainwindow/plmain.h"
#include "player/onair/vc_formcommands.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/mainwindow/vc_trackinsert.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/frm_progress.h"
#include "player/panels/video_window.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"
#include "ui/sysutils_widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <climits>
#include <random>

namespace {

using vc::ActivePlaylistFrame;

// Handlers look up the active playlist frame when they run and do nothing without one, except that
// select all falls back to the focused widget. Simple commands hand the work to the frame; the
// others work on its TPlaylist. Those direct edits keep one order: AddUndo while the list is still
// unchanged, BeginUpdate, the changes, then EndUpdate. Where a dialog runs first, the frame is
// looked up again afterwards, because the user may have changed the page meanwhile. The move and
// copy submenus are refilled each time a bound frame menu opens, and their items lead to
// CopySelectionToPlaylist.
std::vector<int> AllSelectedRows(const vc::TPlaylistFr &AFrame)
{
    return AFrame.SelectedRows(INT_MAX);
}

// The "Move to" or "Copy to" item of a frame's menu, turned into a submenu once.
QMenu *TargetMenu(vc::TPlaylistFr &AFrame, const char *AItem)
{
    QAction *a = AFrame.PlaylistMenuItem(QLatin1String(AItem));
    if (!a)
        return nullptr;
    if (!a->menu()) {
        // QAction::setMenu does not take ownership, so the submenu is made a child of the frame's
        // menu and goes with it. The name is built from the item: "Moveto1" gives "Moveto1Menu".
        auto *m = new QMenu(AFrame.PlaylistMenu);
        m->setObjectName(QLatin1String(AItem) + QStringLiteral("Menu"));
        a->setMenu(m);
    }
    return a->menu();
}

} // namespace

// ---- Edit -----------------------------------------------------------------------------------

void TForm1::aEditDelExecute()
{
    if (vc::TPlaylistFr *fr = vc::TPlaylistFr::ActiveFrame())
        fr->DeleteSelected();
}

void TForm1::aEditDelAllExecute()
{
    if (vc::TPlaylistFr *fr = vc::TPlaylistFr::ActiveFrame())
        fr->DeleteAll();
}

void TForm1::aEditCropExecute()
{
    if (vc::TPlaylistFr *fr = vc::TPlaylistFr::ActiveFrame())
        fr->CropSelected();
}

void TForm1::N37Click()
{
    if (vc::TPlaylistFr *fr = vc::TPlaylistFr::ActiveFrame()) {
        fr->SelectAll();
        return;
    }
    QWidget *w = QApplication::focusWidget();
    // A combo box without an edit field has a null lineEdit and falls through to the later tests.
    // With no focused widget each cast gives null and nothing is selected.
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto *line = qobject_cast<QLineEdit *>(w))
        line->selectAll();
    else if (auto *text = qobject_cast<QTextEdit *>(w))
        text->selectAll();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->selectAll();
    else if (auto *list = qobject_cast<QAbstractItemView *>(w))
        list->selectAll();
}

// ---- Extra ----------------------------------------------------------------------------------

void TForm1::Randomize1Click()
{
    VC_ASSERT_MAIN_THREAD();
    vc::TPlaylistFr *fr = vc::TrackInsertFrame(); // the edit right, then the active playlist
    if (!fr || !fr->Playlist())
        return;
    TPlaylist *pl = fr->Playlist();
    // Seeded once and kept between calls. The generator has no locking of its own, so it relies on
    // the main thread check above.
    static std::mt19937 gen{std::random_device{}()};
    pl->AddUndo();
    pl->BeginUpdate();
    // Fisher-Yates: every order equally likely (a swap with any position is not).
    for (int i = pl->Count() - 1; i > 0; --i) {
        // The range includes i itself, so an item may stay where it is. With 4 items i runs 3, 2,
        // 1: if i = 3 draws j = 1, items 3 and 1 swap, and position 3 is then final because later
        // draws stop at 2. A list of one item or none skips the loop.
        const int j = std::uniform_int_distribution<int>(0, i)(gen);
        if (j != i)
            pl->Exchange(i, j);
    }
    pl->EndUpdate(6, true);
}

// A mark of the playlist lists: the check into the profile, then onto the active playlist.
static void ApplyPlaylistMark(QAction *ACheck, bool TProfileStd::*AField, void (vc::TPlaylistFr::*AApply)(bool))
{
    TProfileStd *prof = Profile();
    if (!prof || !ACheck)
        return;
    prof->*AField = ACheck->isChecked();
    MarkProfileChanged();
    // On a page without a playlist the mark is only stored in the profile.
    if (vc::TPlaylistFr *fr = ActivePlaylistFrame())
        (fr->*AApply)(prof->*AField);
}

void TForm1::ShowDuplicates1Click()
{
    ApplyPlaylistMark(ShowDuplicates1, &TProfileStd::ShowDuplicates, &vc::TPlaylistFr::SetShowDuplicates);
}

void TForm1::ShowNonexistentClick()
{
    ApplyPlaylistMark(ShowNonexistent, &TProfileStd::ShowNonexistent, &vc::TPlaylistFr::SetShowNonExistent);
}

void TForm1::N64Click()
{
    vc::TPlaylistFr *fr = ActivePlaylistFrame();
    if (!fr)
        return;
    QString dir = FCopyToFolder;
    if (!SelectFolder(dir))
        return;
    // Kept only after the folder dialog was accepted, so a cancelled choice leaves the earlier
    // folder as the next start point.
    FCopyToFolder = dir;
    fr = ActivePlaylistFrame();
    if (!fr)
        return;
    const std::vector<int> rows = AllSelectedRows(*fr);
    if (rows.empty())
        return;
    QStringList files;
    for (int r : rows)
        files << fr->Playlist()->GetPlaylistItem(r)->FN;
    // The last argument tells whether the whole playlist is being copied: 12 selected rows of 12
    // give true, 11 of 12 give false.
    CopyFilesWithProgress(QStringLiteral("Copying..."), files, dir, int(rows.size()) == fr->Playlist()->Count());
}

void TForm1::N63Click()
{
    if (!vc::TrackInsertFrame())
        return;
    // Any answer but Yes, closing the box included, leaves the list and the files alone.
    if (MyMessageBox(InterfaceString(10), QStringLiteral("Warning"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    if (vc::TPlaylistFr *fr = ActivePlaylistFrame()) {
        fr->DeleteSelectedAndFiles();
        ShowFocusedTrackInfo(false);
    }
}

void TForm1::ShowVideoWindow1Click()
{
    if (QWidget *w = GetVideoWindow(true)) {
        w->show();
        w->raise();
    }
}

// ---- between playlists ----------------------------------------------------------------------

void TForm1::RebuildMoveToMenus()
{
    // Every playlist frame's menu refreshes its targets when it opens and runs "Move under
    // playing track" here.
    vc::TPlaylistFr::ProcessAllFrames([this](vc::TPlaylistFr *AFrame) {
        // This method runs again at each opening of a bound menu. The vcBound property keeps it
        // from connecting the same menu twice, which would run one click's move two times.
        if (AFrame->IsAux() || !AFrame->PlaylistMenu || AFrame->PlaylistMenu->property("vcBound").toBool())
            return;
        AFrame->PlaylistMenu->setProperty("vcBound", true);
        connect(AFrame->PlaylistMenu, &QMenu::aboutToShow, this, [this] { RebuildMoveToMenus(); });
        if (QAction *under = AFrame->PlaylistMenuItem(QStringLiteral("Moveunderplayingtrack1")))
            connect(under, &QAction::triggered, this, [this] { OnMoveUnderPlayingClick(); });
    });
    vc::TPlaylistFr *fr = ActivePlaylistFrame();
    if (!fr || !FPlaylistZone)
        return;
    const QList<std::pair<QString, int>> targets = FPlaylistZone->MoveTargets();
    for (const bool copy : {false, true}) {
        QMenu *m = TargetMenu(*fr, copy ? "Copyto1" : "Moveto1");
        if (!m)
            continue;
        // Clearing deletes the actions the submenu owns along with their connections, so old
        // targets cannot fire with an outdated index.
        m->clear();
        for (const auto &[caption, idx] : targets) {
            QAction *a = m->addAction(caption);
            a->setProperty("vcTag", idx);
            connect(a, &QAction::triggered, this, [this, idx, copy] { CopySelectionToPlaylist(idx, copy); });
        }
    }
}

void TForm1::CopySelectionToPlaylist(int ATargetIdx, bool ACopy)
{
    VC_ASSERT_MAIN_THREAD();
    vc::TPlaylistFr *fr = vc::TrackInsertFrame();
    if (!fr || ATargetIdx == ::PlaybackControl->GetPlaylistIdx())
        return;
    const std::vector<int> rows = AllSelectedRows(*fr);
    // The index was captured when the menu was filled, so it is checked again against the present
    // tabs: with 3 tabs only 0 to 2 pass, and the tab must have type 0.
    TProfileStd *prof = Profile();
    if (rows.empty() || !prof || ATargetIdx < 0 || ATargetIdx >= prof->PlaylistTabs->Count() ||
        prof->PlaylistTabs->GetItem(ATargetIdx)->TabType != 0)
        return;
    IPlaylistFrame *target = ::PlaybackControl->GetPlaylistFrByIdx(ATargetIdx);
    TPlaylist *dst = target ? target->Playlist() : nullptr;
    if (!dst || dst == fr->Playlist())
        return;
    // The target can be undone as well as the source.
    dst->AddUndo();
    dst->BeginUpdate();
    // The target gets clones, never the source's own items, so a move can delete the originals
    // afterwards without touching the new entries.
    for (int r : rows)
        dst->AddItem(fr->Playlist()->GetPlaylistItem(r)->Clone());
    dst->EndUpdate(7, true);
    if (!ACopy)
        fr->DeleteSelected();
    UpdateTimeLabels();
    ShowFocusedTrackInfo(false);
}

void TForm1::OnMoveUnderPlayingClick()
{
    VC_ASSERT_MAIN_THREAD();
    vc::TPlaylistFr *fr = vc::TrackInsertFrame(); // the edit right, then the active playlist
    if (!fr || !fr->Playlist())
        return;
    // Only the first selected row is used: one click moves one track, even when more are selected.
    const std::vector<int> rows = fr->SelectedRows(1);
    TPlaylist *p = MainPlayback ? MainPlayback->CurrentPlaylist() : nullptr;
    if (rows.empty() || !p || !p->CurrentTrack())
        return;
    TPlaylist *src = fr->Playlist();
    TPlaylistItem *s = src->GetPlaylistItem(rows.front());
    if (src == p) {
        if (s == p->CurrentTrack())
            return;
        p->AddUndo();
        p->BeginUpdate();
        // The clone goes in before the original leaves, while the playing track's index still
        // holds. With track 5 playing and row 2 selected, the clone lands at 6; removing row 2
        // then shifts them to 4 and 5, still adjacent. Remove takes the item pointer, so the shift
        // caused by the insertion does not matter.
        p->InsertItem(s->Clone(), p->GetCurrentTrackIndex() + 1);
        p->Remove(s);
        p->EndUpdate(8, true);
        return;
    }
    // Each changed playlist gets its own undo point.
    p->AddUndo();
    p->BeginUpdate();
    p->InsertItem(s->Clone(), p->GetCurrentTrackIndex() + 1);
    p->EndUpdate(9, true);
    src->AddUndo();
    src->BeginUpdate();
    src->Remove(s);
    src->EndUpdate(10, true);
}
