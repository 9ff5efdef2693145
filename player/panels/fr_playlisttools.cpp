/*
 * Carries out the playlist frame's row commands and the small dialogs they open: rating, file
 * type, renaming, converting, queueing, start times, columns and lyrics. A command typically
 * checks the user's right, collects the selected or focused rows, changes the items and then
 * repaints the rows or has the track information loaded again. Changes to stored track information
 * go through EditSelectedTrackInfo, which finds the real file behind each row with
 * ResolveRowTrackFile. Start times share state: the dialog remembers its last time for the program
 * run, and the start-time timer together with the profile's flag keeps the continuous mode. Column
 * dialogs collect the choice first and touch the tree only after OK.
 */
#include "player/panels/fr_playlisttools.h"

#include "controls/formbase.h"
#include "controls/suvirtualtree.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "playback/playback.h"
#include "player/broadcast/ui/frm_converter.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/frm_additem.h"
#include "player/panels/frm_prelisten.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"
#include "player/scheduler/ui/frm_eventactions.h"
#include "core/utils.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QTimeZone>
#include <limits>

#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/interfacestrings.h"
#include "core/services.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "ui/columnlayout_widgets.h"
#include "ui/filetypemenu_widgets.h"
#include "ui/interfacestrings_widgets.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace vc {

namespace {
// Remembered for the program run; invalid before the first use.
QDateTime GStartTime;

// "OK" (default) and "Cancel" at the bottom of a small dialog.
void AddOkCancel(QDialog &ADialog, QVBoxLayout *ALayout)
{
    // Callers add the buttons before they translate the form and apply its settings, so both steps
    // find them in place.
    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ADialog);
    bb->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(bb, &QDialogButtonBox::accepted, &ADialog, &QDialog::accept);
    QObject::connect(bb, &QDialogButtonBox::rejected, &ADialog, &QDialog::reject);
    ALayout->addWidget(bb);
}
} // namespace

QString ResolveRowTrackFile(const TPlaylist &APlaylist, const TPlaylistItem *AItem, TTrackListBase *ATrackList,
                            const QString &APlayingFile)
{
    if (!AItem)
        return QString();
    // An ordinary entry names its own file.
    if (!IsTrackListEntry(AItem->FN))
        return AItem->FN;
    // For the row that is playing, the file being played is the answer; asking the track list for
    // its next track could name a different one.
    if (AItem == APlaylist.CurrentTrack() && !APlayingFile.isEmpty())
        return APlayingFile;
    // An empty result tells the caller that there is no file to work on, so the row has to be
    // skipped.
    if (!ATrackList || !ATrackList->TrackSelected(AItem->FN))
        return QString();
    return ATrackList->PeekNextTrack(AItem->FN);
}

QString PrelistenTrackFile(const QString &AFN, TTrackListBase *ATrackList)
{
    // Falls back to the entry itself when it is no track list entry, when there is no track list,
    // or when the list has no track to give.
    const QString next = ATrackList && IsTrackListEntry(AFN) ? ATrackList->GetNextTrack(AFN, false, true) : QString();
    return next.isEmpty() ? AFN : next;
}

bool RenameTrackFile(const QString &AOld, const QString &ANew)
{
    // Returns false when there is nothing to do as well as on failure: an empty name, the same
    // name twice or a missing source. The target test below also asks for a symbolic link, because
    // exists() follows links and reports false for one whose target is gone.
    if (AOld.isEmpty() || ANew.isEmpty() || AOld == ANew || !QFileInfo::exists(AOld))
        return false;
    // QFile::rename refuses an existing target and copies then deletes across file
    // systems (removing the copy again when the delete fails).
    if (QFileInfo::exists(ANew) || QFileInfo(ANew).isSymLink())
        return false;
    return QFile::rename(AOld, ANew);
}

QDateTime DefaultStartTime(const QDateTime &ANow)
{
    // Cuts the time down to the full hour and goes one hour on: 14:37:20 gives 15:00, and 23:10
    // gives midnight of the next day.
    const QDateTime hour(ANow.date(), QTime(ANow.time().hour(), 0), ANow.timeZone());
    return hour.addSecs(3600);
}

TDateTime StartTimeAnswer(const QTime &AChosen)
{
    // The time becomes a fraction of a day, so 06:00 is 21600000 / 86400000 = 0.25.
    const double t = QTime(0, 0).msecsTo(AChosen) / 86400000.0;
    // Midnight would be 0, which callers read as a cancelled dialog, so it is returned as about
    // two milliseconds past midnight.
    return t == 0 ? 2.3148148148148148e-8 : t;
}

void ResetRememberedStartTime()
{
    // The next dialog finds the time invalid and starts from the default again.
    GStartTime = QDateTime();
}

TDateTime ShowSetStartTimeDialog(bool &AContinuous)
{
    // Only the first use in a run, or the first after a reset, takes the next full hour; later
    // ones open with the time last accepted.
    if (!GStartTime.isValid())
        GStartTime = DefaultStartTime(NowInTimeZone());
    QDialog d;
    d.setObjectName(QStringLiteral("TfrmSetStartTime"));
    d.setWindowTitle(QStringLiteral("Start time"));
    auto *lay = new QVBoxLayout(&d);
    lay->addWidget(new QLabel(QStringLiteral("Set start time for track:"), &d));
    auto *picker = new QTimeEdit(GStartTime.time(), &d);
    picker->setObjectName(QStringLiteral("DateTimePicker1"));
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    SelectSectionOnClick(picker);
    lay->addWidget(picker);
    auto *note = new QLabel(
        QStringLiteral("Note: start time used for calculation purposes only, this will not start the playback."), &d);
    note->setWordWrap(true);
    lay->addWidget(note);
    auto *ch = new QCheckBox(QStringLiteral("Continuous calculation"), &d);
    ch->setObjectName(QStringLiteral("chContinuous"));
    ch->setChecked(AContinuous);
    // The box got its state before the signal was connected, so the picker's first state has to be
    // set by hand.
    picker->setEnabled(!ch->isChecked());
    // In continuous mode no time is picked, so the picker is disabled while the box is checked.
    QObject::connect(ch, &QCheckBox::toggled, picker, [picker](bool AOn) { picker->setEnabled(!AOn); });
    lay->addWidget(ch);
    AddOkCancel(d, lay);
    ApplyFormSettings(&d);
    TranslateForm(&d, QStringLiteral("StartTime.Captions"), false);
    if (d.exec() != QDialog::Accepted)
        return 0;
    // Written only after OK: a cancelled dialog returns 0 and leaves both the caller's flag and
    // the remembered time as they were.
    AContinuous = ch->isChecked();
    GStartTime.setTime(picker->time());
    return StartTimeAnswer(picker->time());
}

void ApplyColumns(QTreeView *ATree, const QList<bool> &AVisible)
{
    QHeaderView *h = ATree->header();
    // Stops at the shorter of the two, so a list saved with fewer columns leaves the rest of the
    // header alone.
    for (int i = 0; i < h->count() && i < AVisible.size(); ++i)
        h->setSectionHidden(i, !AVisible[i]);
    // Runs after the loop because it needs the final set of visible columns.
    UpdateMainColumn(ATree);
}

bool ShowColumnsChooser(QTreeView *ATree, const QString &AName, const QString &ACaption, const QString &ASection,
                        QList<bool> &AVisible)
{
    // Without a model there are no captions to list, and AVisible stays untouched.
    if (!ATree || !ATree->model())
        return false;
    QDialog d(ATree->window());
    d.setObjectName(AName);
    d.setWindowTitle(ACaption);
    auto *lay = new QVBoxLayout(&d);
    auto *list = new QListWidget(&d);
    list->setObjectName(QStringLiteral("ListView1"));
    QHeaderView *h = ATree->header();
    // Index order, not the order the user moved the columns into.
    for (int i = 0; i < h->count(); ++i) {
        auto *it = new QListWidgetItem(ATree->model()->headerData(i, Qt::Horizontal).toString(), list);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // Check marks mirror what the tree shows now, so pressing OK at once changes nothing.
        it->setCheckState(h->isSectionHidden(i) ? Qt::Unchecked : Qt::Checked);
    }
    lay->addWidget(list);
    AddOkCancel(d, lay);
    TranslateForm(&d, ASection, false);
    ApplyFormSettings(&d);
    if (d.exec() != QDialog::Accepted)
        return false;
    // The caller's list is replaced only after OK. Entry i belongs to the column with logical
    // index i, the order in which the rows were added above.
    AVisible.clear();
    for (int i = 0; i < list->count(); ++i)
        AVisible << (list->item(i)->checkState() == Qt::Checked);
    return true;
}

bool ShowColumnsDialog(QTreeView *ATree, const QString &AName, const QString &ACaption, const QString &ASection)
{
    QList<bool> vis;
    if (!ShowColumnsChooser(ATree, AName, ACaption, ASection, vis))
        return false;
    // The tree is not touched until the choice is accepted, and the true result lets the caller
    // store the new layout.
    ApplyColumns(ATree, vis);
    return true;
}

bool ShowColumnsForm(QTreeView *ATree)
{
    return ShowColumnsDialog(ATree, QStringLiteral("TColumnsFrm"), QStringLiteral("Select columns"),
                             QStringLiteral("ColumnEditor.Captions"));
}

bool ShowPlaylistColumnsForm(QTreeView *ATree)
{
    return ShowColumnsDialog(ATree, QStringLiteral("TPlaylistColumnsFrm"), QStringLiteral("Select playlist columns"),
                             QStringLiteral("PlaylistColumnEditor.Captions"));
}

bool ShowReportColumnsForm(QTreeView *ATree)
{
    QList<bool> vis;
    if (!ShowColumnsChooser(ATree, QStringLiteral("TReportColumnsFrm"), QStringLiteral("Select scheduler columns"),
                            QStringLiteral("ReportColumnEditor.Captions"), vis))
        return false;
    QHeaderView *h = ATree->header();
    // Uses the chooser directly and hides the sections here, so UpdateMainColumn is not called for
    // this tree as it is in ApplyColumns.
    for (int i = 0; i < h->count() && i < vis.size(); ++i)
        h->setSectionHidden(i, !vis[i]);
    return true;
}

QString NormalizeLyricsBreaks(const QString &AText)
{
    QString s = AText;
    // The order matters: pairs are joined first, or a CR LF would count as two breaks.
    // "a\r\nb\rc\nd" becomes three LF breaks and then three CR LF ones.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

void ShowLyrics(const QString &AText, QWidget *AOwner)
{
    // Owned by the owner's window: it closes with the main window, not before.
    auto *w = new QDialog(AOwner ? AOwner->window() : nullptr, Qt::Window);
    w->setObjectName(QStringLiteral("TLyricsFrm"));
    // The window is not modal and show() returns at once, so it has to free itself when it is
    // closed.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(QStringLiteral("Lyrics"));
    auto *lay = new QVBoxLayout(w);
    auto *memo = new QPlainTextEdit(w);
    memo->setObjectName(QStringLiteral("mLyrics"));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The memo shows CR LF as one break; the text keeps the normalised form.
    memo->setPlainText(NormalizeLyricsBreaks(AText));
    lay->addWidget(memo);
    ApplyFormSettings(w);
    w->show();
}

// ---- the frame's row tools -------------------------------------------------------------------

namespace {

QString PlayingFile(TPlayback *APlayback)
{
    if (!APlayback)
        return QString();
    const TPlaylistItem *cur = APlayback->CurrentTrack();
    // Yields an empty name when nothing is current, which ResolveRowTrackFile takes as no playing
    // file.
    return cur ? cur->T.Filename : QString();
}

// Reads, changes and writes back the stored information of every selected row's track.
void EditSelectedTrackInfo(TPlaylistFr &AFrame, const std::function<void(TPlaylistEntry &)> &AChange)
{
    TPlaylist &pl = *AFrame.Playlist();
    TPlayback *pb = AFrame.Playback();
    TTrackListBase *tl = pb ? pb->TrackList() : nullptr;
    // The playing file matters only if playback is on this very playlist; otherwise it belongs to
    // a row of another one.
    const QString playing = pb && pb->CurrentPlaylist() == &pl ? PlayingFile(pb) : QString();
    // The argument limits how many rows are returned, so the largest int asks for the whole
    // selection.
    for (const int row : AFrame.SelectedRows(std::numeric_limits<int>::max())) {
        TPlaylistItem *it = pl.GetPlaylistItem(row);
        // A track list with nothing picked has no track to change.
        const QString fn = ResolveRowTrackFile(pl, it, tl, playing);
        if (fn.isEmpty())
            continue;
        TPlaylistEntry e;
        // The stored information is read first so that AChange alters one field and the others are
        // written back as they were.
        GetTrackInfo(fn, e, rfAddInfoOnly, nullptr);
        AChange(e);
        SaveTrackInfo(fn, e, sfInfoOnly);
        // Clearing the flag marks the item as out of date; the single LoadTrackInfo after the loop
        // then serves all changed rows.
        it->InfoLoaded = false;
    }
    pl.LoadTrackInfo();
}

} // namespace

void TPlaylistFr::miRating0Click(int ATag)
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    // Keeps the rating within 0 to 10, where 0 stands for "Not set" in the menu.
    const int rating = std::clamp(ATag, 0, 10);
    EditSelectedTrackInfo(*this, [rating](TPlaylistEntry &E) { E.Rating = rating; });
}

void TPlaylistFr::SetFileTypeSubitemClick(int ATag)
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    QString id;
    // File types count from index 2, the same limit as in PlaylistItemFileType. For any other tag
    // the id stays empty and is still written, which clears the track's type.
    if (const TProfileStd *p = Profile(); p && ATag >= 2 && ATag < p->FileTypes->Count())
        id = p->FileTypes->Items(ATag)->Id;
    EditSelectedTrackInfo(*this, [&id](TPlaylistEntry &E) { E.Identifier = id; });
}

int TPlaylistFr::ToolsMenuRating()
{
    // Two rows are asked for just to tell a single selection from a larger one; with none or
    // several there is no one rating to show, hence -1.
    const std::vector<int> rows = SelectedRows(2);
    if (rows.size() != 1)
        return -1;
    TPlaylistEntry e;
    GetTrackInfo(FPlaylist->GetPlaylistItem(rows.front())->FN, e, rfAddInfoOnly, nullptr);
    return std::clamp(int(e.Rating), 0, 10);
}

void TPlaylistFr::miTools1Click(QMenu *ARating, QMenu *AFileType)
{
    if (ARating) {
        // The entries are built on the first opening only, since a second pass would add them
        // again; the check marks below are set on each opening.
        if (ARating->actions().isEmpty()) {
            auto *group = new QActionGroup(ARating);
            for (int i = 0; i <= 10; ++i) {
                QAction *a = ARating->addAction(i == 0 ? QStringLiteral("Not set") : QString::number(i));
                a->setObjectName(QStringLiteral("miRating%1").arg(i));
                a->setCheckable(true);
                a->setData(i);
                group->addAction(a);
                connect(a, &QAction::triggered, this, [this, i] { miRating0Click(i); });
            }
        }
        const int rating = ToolsMenuRating();
        // With a rating of -1 no entry is checked. setChecked does not emit triggered, so showing
        // the rating does not write it back.
        for (QAction *a : ARating->actions())
            a->setChecked(rating >= 0 && a->objectName() == QStringLiteral("miRating%1").arg(rating));
    }
    if (AFileType)
        CreateFileTypeSubmenu(AFileType, [this](int ATag) { SetFileTypeSubitemClick(ATag); }, false);
}

void TPlaylistFr::mRenameFileClick()
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    const std::vector<int> rows = SelectedRows(1);
    if (rows.empty())
        return;
    TPlaylistItem *it = FPlaylist->GetPlaylistItem(rows.front());
    QString text, title;
    // The result steers the rest: 2 takes over the new text and title, 0 asks for a plain new name
    // unless the entry is a line input, and 1 ends without a reload.
    const int r = EditSpecialItem(it->FN, it->BroadcastTitle, text, title, false, false);
    if (r == 2) {
        it->FN = text;
        // The entry text serves as the title until the information is loaded again below.
        it->TrackTitle = text;
        it->BroadcastTitle = title;
    }
    if (r == 0 && !IsLineInEntry(it->FN)) {
        // RenameRow ignores an empty or unchanged name and does its own reload, hence the return.
        RenameRow(rows.front(), MyInputBox(QStringLiteral("Rename"), QString(), it->FN));
        return;
    }
    if (r != 1) {
        it->InfoLoaded = false;
        FPlaylist->LoadTrackInfo();
    }
}

void TPlaylistFr::RenameRow(int ARow, const QString &ANewName)
{
    // The row is checked again here because the caller's input box may have been open for a while
    // and the playlist may have shrunk.
    if (ARow < 0 || ARow >= FPlaylist->Count())
        return;
    TPlaylistItem *it = FPlaylist->GetPlaylistItem(ARow);
    const QString old = it->FN;
    if (ANewName.isEmpty() || ANewName == old)
        return;
    // An entry that exists on disk has its file renamed. Any other entry, such as a stream
    // address, only has its text changed.
    if (QFileInfo::exists(old)) {
        // The file goes first: if that fails, the item, the main window and the database all keep
        // the old name.
        if (!RenameTrackFile(old, ANewName)) {
            MyMessageBox(QStringLiteral("Unable to rename file."), QStringLiteral("Error"), MB_ICONERROR);
            return;
        }
        it->FN = ANewName;
        // The main window's file information follows the new name.
        if (const HWND main = FHandoffSide.MainWnd())
            PostMessage(main, WM_FILE_RENAMED, 0, 0);
        // The database is told the old and the new name, so its record follows the file; without
        // an open database this is skipped.
        if (dmSQLite)
            dmSQLite->RenameTrack(old, ANewName);
    } else {
        it->FN = ANewName;
        // With no file to read a title from, the new name stands in for it, and a broadcast title
        // meant for the old entry is dropped.
        it->TrackTitle = ANewName;
        it->BroadcastTitle.clear();
    }
    it->InfoLoaded = false;
    FPlaylist->LoadTrackInfo();
}

void TPlaylistFr::mConvertClick()
{
    TProfileStd *p = Profile();
    const std::vector<int> rows = SelectedRows(std::numeric_limits<int>::max());
    if (!p || rows.empty())
        return;
    // Modal, so the rows collected above stay the ones to convert. Cancel starts nothing.
    TConverterFrm conv(*p, GetDataFolder(), this);
    if (conv.exec() != QDialog::Accepted)
        return;
    // Made with new because the conversion goes on after this method returns; the window deletes
    // itself when closed.
    auto *prog = new TProgFrm(*p, this);
    prog->setAttribute(Qt::WA_DeleteOnClose);
    prog->curfile = 0;
    prog->maxfile = int(rows.size());
    for (const int row : rows)
        prog->FilesList << FPlaylist->GetPlaylistItem(row)->FN;
    prog->show();
    // The file list and both counters must be filled before this call.
    prog->OnProgress(2, 0);
}

void TPlaylistFr::Opencontainingfolder1Click()
{
    const std::vector<int> rows = SelectedRows(1);
    if (rows.empty())
        return;
    const QString fn = FPlaylist->GetPlaylistItem(rows.front())->FN;
    TTrackListBase *tl = FPlayback ? FPlayback->TrackList() : nullptr;
    // For a track list entry the folder is that of the track the list would give next. Without a
    // track list the entry itself is used.
    const QString file = tl && IsTrackListEntry(fn) ? tl->PeekNextTrack(fn) : fn;
    if (!file.isEmpty())
        ShowFileInExplorer(this, file);
}

void TPlaylistFr::Addtoplaybackqueue1Click()
{
    if (!FPlayback || !UAC::HasPerm(ucPlayback, true))
        return;
    // Takes the focused row, not the selection, so one call adds one item.
    const int row = FocusedRow();
    if (row < 0 || !FPlaylist->GetPlaylistItem(row)->Playable())
        return;
    // Only a playlist the playback control would play: a tab marked not playable, or a
    // list no tab shows, never feeds the queue.
    if (!::PlaybackControl || !::PlaybackControl->CheckPlaylistPlayable(FPlaylist.get()))
        return;
    // The queue is given the playlist and the item, the same pair that RowNumberText compares, so
    // the repaint below shows the new queue position beside the row number.
    FPlayback->PlaybackQueue().Add(FPlaylist.get(), FPlaylist->GetPlaylistItem(row));
    InvalidateRows();
}

void TPlaylistFr::Removefromplaybackqueue1Click()
{
    if (!FPlayback || !UAC::HasPerm(ucPlayback, true))
        return;
    // Goes over the whole selection, unlike adding, which takes a single row.
    for (const int row : SelectedRows(std::numeric_limits<int>::max()))
        FPlayback->PlaybackQueue().Delete(FPlaylist.get(), FPlaylist->GetPlaylistItem(row));
    InvalidateRows();
}

void TPlaylistFr::RemoveCustomCrossfade1Click()
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    for (const int row : SelectedRows(std::numeric_limits<int>::max())) {
        TPlaylistItem *it = FPlaylist->GetPlaylistItem(row);
        // -1 marks each of these points as not set. Only this playlist's items change; the stored
        // information of the track is not written.
        it->CueIn = it->FadeIn = it->FadeOut = it->CueOut = it->Mix = -1;
        it->Level = 0;
    }
    InvalidateRows();
}

void TPlaylistFr::Removetimestretch1Click()
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    for (const int row : SelectedRows(std::numeric_limits<int>::max()))
        FPlaylist->GetPlaylistItem(row)->TimeStretchPercent = 0;
    InvalidateRows();
    // The stretch alters how long a track plays, so the start times that follow from it are worked
    // out again.
    if (FPlayback)
        FPlayback->UpdateStartTime(nullptr, -1, false);
}

void TPlaylistFr::Setstarttime1Click()
{
    // The chosen time is pinned to a selected row, so the dialog does not open without one.
    if (SelectedRows(1).empty())
        return;
    TProfileStd *p = Profile();
    bool continuous = p && p->ContinuousStartTime;
    const TDateTime t = ShowSetStartTimeDialog(continuous);
    // Called after a cancel too: the time is then 0, and only the profile flag and the repaint
    // remain to be done.
    ApplyStartTime(t, continuous);
}

void TPlaylistFr::ApplyStartTime(TDateTime ATime, bool AContinuous)
{
    // 0 stands for a cancelled dialog, and StartTimeAnswer makes sure that a chosen midnight never
    // looks like it.
    if (ATime != 0) {
        if (AContinuous)
            tmrStartTime.start();
        else
            tmrStartTime.stop();
        if (!AContinuous && FPlayback)
            FPlayback->ResetStartTime(FPlaylist.get(), true);
        // Clears earlier fixed times from the whole playlist first, so that no more than one row
        // keeps one: the row set below.
        for (int i = 0; i < FPlaylist->Count(); ++i)
            FPlaylist->GetPlaylistItem(i)->TempStartTime = -1.0;
        const std::vector<int> rows = SelectedRows(1);
        if (!AContinuous && !rows.empty()) {
            FPlaylist->GetPlaylistItem(rows.front())->TempStartTime = ATime;
            if (FPlayback)
                FPlayback->UpdateStartTime(FPlaylist.get(), rows.front(), true);
        }
        // Calculates once right away instead of waiting for the timer's first tick.
        if (AContinuous)
            tmrStartTimeTimer();
    }
    if (TProfileStd *p = Profile())
        p->ContinuousStartTime = tmrStartTime.isActive();
    InvalidateRows();
}

void TPlaylistFr::tmrStartTimeTimer()
{
    if (!FPlayback)
        return;
    // While this playlist is in use by playback, the timer leaves its start times alone. It goes
    // on if playback is idle, has ended or is on another playlist.
    if (FPlayback->CurrentPlaylist() == FPlaylist.get()) {
        const TPlaybackState st = FPlayback->PlaybackState();
        if (st != TPlaybackState::psNone && st != TPlaybackState::psEnd)
            return;
    }
    const std::vector<int> rows = SelectedRows(1);
    FPlayback->ResetStartTime(FPlaylist.get(), true);
    // Calculation starts from the first selected row, or from the top if none is selected.
    FPlayback->UpdateStartTime(FPlaylist.get(), rows.empty() ? 0 : rows.front(), true);
    InvalidateRows();
}

void TPlaylistFr::Columns1Click()
{
    if (!FLV || !UAC::HasPerm(ucPlaylistLayout, true))
        return;
    if (ShowPlaylistColumnsForm(FLV))
        OnColumnsChange(this);
}

void TPlaylistFr::ShowFocusedLyrics()
{
    const int row = FocusedRow();
    if (row < 0)
        return;
    const TPlaylistItem *it = FPlaylist->GetPlaylistItem(row);
    // A row that cannot be played or has no lyrics opens no window.
    if (it->Playable() && !it->T.Lyrics.isEmpty())
        ShowLyrics(it->T.Lyrics, this);
}

} // namespace vc
