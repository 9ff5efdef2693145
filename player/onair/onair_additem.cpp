// The Playlist menu of the main window: the add-item commands, each asking for its item in
// its dialog and inserting the entry text after the first selected row of the active
// playlist (one undo point, the new row the only one selected), and the "Extra" submenu.
#include "core/datafolder.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/threadassert.h"
#include "playback/reporting.h"
#include "player/mainwindow/plmain.h"
#include "player/onair/vc_formcommands.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/mainwindow/vc_trackinsert.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/frm_additem.h"
#include "player/panels/frm_container.h"
#include "player/panels/teaser_dialogs.h"
#include "player/playout/ui/frm_addtracklist.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/scheduler/ui/frm_inscommand.h"

#include <QDir>
#include <QFileDialog>
#include <QMenu>

namespace {

// The common last step of the add handlers. It looks up the active playlist at the moment of
// insertion, and when there is none the entry is dropped without a message, so handlers need no
// check of their own after their dialog. ATitle stays empty for the dialogs that give back only an
// entry text.
void InsertEntry(const QString &AEntry, const QString &ATitle = QString())
{
    // Asked again: the dialog's modal loop may have left the playlist page (the right was
    // asked before the dialog).
    if (vc::TPlaylistFr *fr = vc::ActivePlaylistFrame())
        fr->InsertAfterSelected(AEntry, ATitle);
}

} // namespace

// Meant to run once per window: a second call would connect N65 twice and wrap PageShown around
// itself. N65, aModuleListsmith and FPlaylistZone must exist by then, because each is tested once
// here and left out when null. CreateBackupCommands adds to Extra1, so it has to come after this.
void TForm1::CreatePlaylistMenu(QMenu *AMenu)
{
    mPlaylist = AMenu;
    // Binds the form so that each row below names just its menu, object name, caption, key and
    // handler. The returned action is kept in a field, except for N47 and N58, whose result is
    // dropped.
    const auto item = [this](QMenu *AIn, const char *AName, const QString &ACaption, const QKeySequence &AKey,
                             void (TForm1::*AHandler)()) { return vc::AddFormMenuItem(*this, AIn, AName, ACaption, AKey, AHandler); };
    // The three helpers build a one-chord sequence from a key: alt(Qt::Key_F) gives Alt+F,
    // ctrlShift(Qt::Key_S) gives Ctrl+Shift+S. An empty QKeySequence() means the command has no
    // shortcut.
    const auto alt = [](Qt::Key AKey) { return QKeySequence(Qt::ALT | AKey); };
    const auto ctrl = [](Qt::Key AKey) { return QKeySequence(Qt::CTRL | AKey); };
    const auto ctrlShift = [](Qt::Key AKey) { return QKeySequence(Qt::CTRL | Qt::SHIFT | AKey); };
    QMenu *m = AMenu;
    N25 = item(m, "N25", QStringLiteral("Add file..."), alt(Qt::Key_F), &TForm1::N25Click);
    Addfolder1 = item(m, "Addfolder1", QStringLiteral("Add folder..."), alt(Qt::Key_D), &TForm1::ToolButton16Click);
    // The tool bar's two playlist buttons, reachable from the keyboard too.
    item(m, "N47", QStringLiteral("Insert playlist..."), QKeySequence(), &TForm1::N47Click);
    item(m, "N58", QStringLiteral("Insert tracks from playlist..."), QKeySequence(), &TForm1::N58Click);
    AddURL1 = item(m, "AddURL1", QStringLiteral("Add URL..."), alt(Qt::Key_U), &TForm1::AddURL1Click);
    Addcommandbeta1 = item(m, "Addcommandbeta1", QStringLiteral("Add command..."), alt(Qt::Key_C),
                           &TForm1::Addcommandbeta1Click);
    Insertsilence1 = item(m, "Insertsilence1", QStringLiteral("Insert timed pause..."), ctrl(Qt::Key_P),
                          &TForm1::Insertsilence1Click);
    Addteaser1 = item(m, "Addteaser1", QStringLiteral("Add teaser..."), QKeySequence(), &TForm1::Addteaser1Click);
    AddTimeannouncement1 = item(m, "AddTimeannouncement1", QStringLiteral("Add time announcement..."), QKeySequence(),
                                &TForm1::AddTimeannouncement1Click);
    Addcomment1 = item(m, "Addcomment1", QStringLiteral("Add comment..."), alt(Qt::Key_W), &TForm1::Addcomment1Click);
    Addcontainer1 = item(m, "Addcontainer1", QStringLiteral("Add container..."), QKeySequence(),
                         &TForm1::Addcontainer1Click);
    Insertvoicetrack1 = item(m, "Insertvoicetrack1", QStringLiteral("Insert voice track..."), ctrl(Qt::Key_W),
                             &TForm1::Insertvoicetrack1Click);
    // This action already exists when the menu is built, so it is placed and connected here
    // instead of being made by item. The lambda takes no argument and so ignores the checked flag
    // that triggered carries.
    if (N65) {
        m->addAction(N65);
        connect(N65, &QAction::triggered, this, [this] { N65Click(); });
    }
    N77 = item(m, "N77", QStringLiteral("Add track list... "), QKeySequence(), &TForm1::N77Click);
    m->addSeparator();
    // Also a ready-made action: it gets its shortcut and its place here, but no handler is
    // connected to it in this method.
    if (aModuleListsmith) {
        aModuleListsmith->setShortcut(ctrl(Qt::Key_G));
        m->addAction(aModuleListsmith);
    }
    Recordvoicetrack1 = item(m, "Recordvoicetrack1", QStringLiteral("Record voice-track..."), ctrl(Qt::Key_R),
                             &TForm1::Recordvoicetrack1Click);
    m->addSeparator();
    rackListRepeatProtection1 = item(m, "rackListRepeatProtection1", QStringLiteral("Track List Repeat Protection..."),
                                     QKeySequence(), &TForm1::rackListRepeatProtection1Click);
    N49 = item(m, "N49", QStringLiteral("Notepad... (T)"), QKeySequence(), &TForm1::N49Click);
    AddContextSearch(m);
    m->addSeparator();
    // Kept in a field as well as in the local x, because CreateBackupCommands later appends its
    // two playlist commands to the same submenu.
    Extra1 = m->addMenu(QStringLiteral("Extra"));
    Extra1->setObjectName(QStringLiteral("Extra1"));
    QMenu *x = Extra1;
    AddTexttoSpeech1 = item(x, "AddTexttoSpeech1", QStringLiteral("Add Text-to-Speech..."), QKeySequence(),
                            &TForm1::AddTexttoSpeech1Click);
    AddDTMFGenerator1 = item(x, "AddDTMFGenerator1", QStringLiteral("Add DTMF Tone..."), QKeySequence(),
                             &TForm1::AddDTMFGenerator1Click);
    x->addSeparator();
    Randomize1 = item(x, "Randomize1", QStringLiteral("Randomize"), ctrlShift(Qt::Key_S), &TForm1::Randomize1Click);
    ShowDuplicates1 = item(x, "ShowDuplicates1", QStringLiteral("Show Duplicates"), ctrlShift(Qt::Key_D),
                           &TForm1::ShowDuplicates1Click);
    // Checkable, so that the PageShown handler below can show the profile's flag as a tick. Qt
    // flips the tick of a checkable action before it emits triggered.
    ShowDuplicates1->setCheckable(true);
    ShowNonexistent = item(x, "ShowNonexistent", QStringLiteral("Show nonexistent files"), ctrlShift(Qt::Key_N),
                           &TForm1::ShowNonexistentClick);
    ShowNonexistent->setCheckable(true);
    N64 = item(x, "N64", QStringLiteral("Copy to folder..."), ctrlShift(Qt::Key_C), &TForm1::N64Click);
    N63 = item(x, "N63", QStringLiteral("Remove from disk..."), ctrlShift(Qt::Key_Delete), &TForm1::N63Click);
    x->addSeparator();
    Sweeperrepeatprotection1 = item(x, "Sweeperrepeatprotection1", QStringLiteral("Sweeper repeat protection..."),
                                    QKeySequence(), &TForm1::Sweeperrepeatprotection1Click);

    // A page change gives the new active playlist the marks and the other tabs as targets.
    if (FPlaylistZone)
        FPlaylistZone->PageShown = [this, before = FPlaylistZone->PageShown] {
            // The capture copies the earlier handler before the assignment replaces it, so it is
            // chained and still runs first. It may be empty, hence the test.
            if (before)
                before();
            // The two flags live in the profile, not in the playlist frame, so a newly shown page
            // is brought in line with them here. setChecked does not emit triggered, so setting
            // the ticks does not count as the user choosing the command.
            if (TProfileStd *p = Profile()) {
                ShowDuplicates1->setChecked(p->ShowDuplicates);
                ShowNonexistent->setChecked(p->ShowNonexistent);
                if (auto *fr = vc::ActivePlaylistFrame()) {
                    fr->SetShowDuplicates(p->ShowDuplicates);
                    fr->SetShowNonExistent(p->ShowNonexistent);
                }
            }
            // Stands outside the profile test, so the menus are rebuilt on a page change even
            // without a profile or an active playlist.
            RebuildMoveToMenus();
        };
}

// The only add command that also writes to the profile: an accepted address goes into the URL
// history. Without an insert frame or a profile, no dialog opens.
void TForm1::AddURL1Click()
{
    if (!vc::TrackInsertFrame())
        return;
    TProfileStd *prof = Profile();
    if (!prof)
        return;
    QString entry, title;
    // The history is one text with a line per address. The QString copy is needed because remove
    // works in place and would otherwise alter the profile. "a\r\nb\r\n" loses its carriage
    // returns, and the split then gives "a" and "b", without an empty last item.
    if (!ShowAddURLDialog(entry, title, QString(prof->UrlHistory).remove(u'\r').split(u'\n', Qt::SkipEmptyParts), false, QString(), QString()))
        return;
    InsertEntry(entry, title);
    // Reached only after the dialog was accepted, so cancelling leaves the history as it was. The
    // address is recorded even if InsertEntry found no playlist to put it in.
    prof->UrlHistory = AddToRecentList(prof->UrlHistory, entry);
    MarkProfileChanged();
}

void TForm1::Addcommandbeta1Click()
{
    if (!vc::TrackInsertFrame())
        return;
    QString entry;
    if (vc::ShowInsertCommandDialog(entry, this))
        InsertEntry(entry);
}

// Follows the pattern of the handlers around it: ask for the insert frame first, so nobody fills
// in a dialog in vain, then insert only if the dialog returns true. The two empty strings at the
// end are the starting entry and title arguments.
void TForm1::Insertsilence1Click()
{
    if (!vc::TrackInsertFrame())
        return;
    QString entry, title;
    if (ShowTimedPauseDialog(entry, title, QString(), QString()))
        InsertEntry(entry, title);
}

void TForm1::Addteaser1Click()
{
    if (!vc::TrackInsertFrame())
        return;
    QString entry, title;
    if (EditTeaser(entry, title, QString(), QString(), 0))
        InsertEntry(entry, title);
}

void TForm1::AddTimeannouncement1Click()
{
    if (!vc::TrackInsertFrame())
        return;
    QString entry;
    if (ShowAddSayTimeDialog(entry))
        InsertEntry(entry);
}

// The comment needs no file: its text itself becomes the entry, with a fixed ending.
void TForm1::Addcomment1Click()
{
    if (!vc::TrackInsertFrame())
        return;
    QString text;
    // "News at ten" is inserted as "News at ten.comment". The ending is added after the query, so
    // the user neither sees nor types it.
    if (MyInputQuery(QStringLiteral("Comment text"), QString(), text))
        InsertEntry(text + QStringLiteral(".comment"));
}

void TForm1::Addcontainer1Click()
{
    if (!vc::TrackInsertFrame())
        return;
    QString entry;
    if (vc::ShowContainerDialog(entry, QString()))
        InsertEntry(entry);
}

// Inserts an existing recording; the path chosen in the file dialog is the entry, without a title.
void TForm1::Insertvoicetrack1Click()
{
    if (!vc::TrackInsertFrame())
        return;
    // May be empty. Then nothing is created, and Qt opens the dialog in the working directory.
    const QString folder = GetVoiceTracksFolder();
    // The dialog opens in the folder, so it exists first.
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    QFileDialog d(this, QStringLiteral("Insert voice track"), folder);
    d.setObjectName(QStringLiteral("OpenDialog3"));
    d.setFileMode(QFileDialog::ExistingFile);
    // The string has the form caption, bar, patterns split by semicolons, which QFileDialog does
    // not read itself, so it passes through FileDialogFilters first.
    d.setNameFilters(vc::FileDialogFilters(QStringLiteral("Audio Files|*.wav;*.mp3;*.aac;*.mp4;*.flac;*.ogg")));
    d.setDefaultSuffix(QStringLiteral("wav"));
    // constFirst must not be called on an empty list, so the list is tested even after Accepted.
    // ExistingFile mode allows a single choice, so the first path is the whole selection.
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
        InsertEntry(d.selectedFiles().constFirst());
}

void TForm1::AddTexttoSpeech1Click()
{
    if (!vc::TrackInsertFrame())
        return;
    QString entry;
    if (ShowAddTTSDialog(entry, QString()))
        InsertEntry(entry);
}

void TForm1::AddDTMFGenerator1Click()
{
    if (!vc::TrackInsertFrame())
        return;
    QString entry;
    if (ShowDTMFGenDialog(entry, QString()))
        InsertEntry(entry);
}

// Called through the lambda connected in CreatePlaylistMenu, not through the item helper.
void TForm1::N65Click()
{
    if (!vc::TrackInsertFrame())
        return;
    QString entry, title;
    if (ShowAddLineInDialog(entry, title, false, QString(), QString()))
        InsertEntry(entry, title);
}

void TForm1::N77Click()
{
    if (!vc::TrackInsertFrame())
        return;
    QString entry;
    if (ShowAddTrackListDialog(entry, nullptr, this))
        InsertEntry(entry);
}
