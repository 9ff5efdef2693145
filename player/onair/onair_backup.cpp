// The settings archive, the track database's copies, "Reset to Default" and the playlist's
// reload and played-state reset. Members of TForm1; main thread only, but for the database
// copy's worker.
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/mainthread.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "data/db_sqlite.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "player/mainwindow/plmain.h"
#include "player/onair/vc_formcommands.h"
#include "player/panels/fr_playlist.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/vc_uac.h"
#include "player/reports/ui/frm_backupprogress.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <atomic>
#include <system_error>
#include <thread>

namespace {

// The one database copy at a time: its worker, joined by its own result or the program's
// end.
std::thread GCopy;
// Atomic because the worker may clear it while the main thread reads it. It is set before the
// worker starts and cleared when the result is handled, so it can still be true after the copying
// itself has ended.
std::atomic<bool> GCopyRunning{false};

// Does nothing when no worker is held, so it may be called repeatedly. It must not be called from
// the worker, since a thread cannot join itself.
void JoinCopy()
{
    if (GCopy.joinable())
        GCopy.join();
}

// Gives the folder of a file with exactly one closing slash: "/data/bak/a.zip" becomes
// "/data/bak/". For "/a.zip" the path is already "/", so nothing is added.
QString FolderWithSeparator(const QString &AFile)
{
    QString f = QFileInfo(AFile).absolutePath();
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// One row per file question, picked by the AKind index of AskBackupFile.
struct TDialogKind
{
    // True asks for a target that need not exist yet, false for an existing file to read.
    bool Save;
    const char *Filter;
    const char *Suffix;
};
// The order is fixed by the callers: 0 settings backup, 1 settings restore, 2 database backup, 3
// database restore. Moving a row would give a command the wrong dialog. Restoring settings offers
// .7z archives too, while a backup offers .zip alone.
constexpr TDialogKind DialogKinds[] = {
    {true, "Vellacast Settings Backup Archive (*.zip)", "zip"},
    {false, "Vellacast Settings Backup Archive (*.zip *.7z)", "zip"},
    {true, "Database Files (*.db)", "db"},
    {false, "Database file (*.db)", "db"},
};

} // namespace

// Fills two menus independently; if one is absent, its commands are left out and the other is
// still built. Extra1 comes from CreatePlaylistMenu, which therefore has to run first.
void TForm1::CreateBackupCommands()
{
    const auto item = [this](QMenu *AIn, const char *AName, const QString &ACaption, void (TForm1::*AHandler)()) {
        return vc::AddFormMenuItem(*this, AIn, AName, ACaption, QKeySequence(), AHandler);
    };
    // Searches the menu bar's direct children only, so a menu of the same name nested deeper is
    // not taken.
    if (QMenu *settings = menuBar()->findChild<QMenu *>(QStringLiteral("Settings2"), Qt::FindDirectChildrenOnly)) {
        settings->addSeparator();
        QMenu *m = settings->addMenu(QStringLiteral("Settings backup and restore"));
        m->setObjectName(QStringLiteral("Settingsbackupandrestore1"));
        Settingsbackupandrestore1 = m;
        Backupsettings1 = item(m, "Backupsettings1", QStringLiteral("Backup settings..."), &TForm1::Backupsettings1Click);
        Restoresettingsfrombackup1 = item(m, "Restoresettingsfrombackup1", QStringLiteral("Restore settings from backup..."),
                                          &TForm1::Restoresettingsfrombackup1Click);
        m->addSeparator();
        Backupdatabase1 = item(m, "Backupdatabase1", QStringLiteral("Backup database..."), &TForm1::Backupdatabase1Click);
        Restoredatabase1 = item(m, "Restoredatabase1", QStringLiteral("Restore database..."), &TForm1::Restoredatabase1Click);
        m->addSeparator();
        ResettoDefault1 = item(m, "ResettoDefault1", QStringLiteral("Reset to Default"), &TForm1::ResettoDefault1Click);
        // Shown to administrators only; each command asks again when chosen.
        connect(settings, &QMenu::aboutToShow, this, [this] {
            Settingsbackupandrestore1->setEnabled(UAC::HasPerm(ucAdmin, false));
            // Worked out at each opening, since a copy can start or end between two openings. The
            // settings commands do not depend on the database copy and stay available.
            for (QAction *a : {Backupdatabase1, Restoredatabase1})
                a->setEnabled(!DatabaseCopyRunning());
        });
    }
    if (Extra1) {
        Extra1->addSeparator();
        Reloadtracksinformation1 = item(Extra1, "Reloadtracksinformation1", QStringLiteral("Reload tracks information"),
                                        &TForm1::Reloadtracksinformation1Click);
        Resetplayedstate1 =
            item(Extra1, "Resetplayedstate1", QStringLiteral("Reset played state"), &TForm1::Resetplayedstate1Click);
    }
}

namespace {

// Returns the chosen path, or an empty string on cancel, at which every caller stops. A
// BackupFileDialog set on the form replaces the whole dialog and its answer is returned unchanged.
// AKind is used as an index without a range check, so it must be 0 to 3.
QString AskBackupFile(TForm1 &AForm, int AKind, const QString &AFolder, const QString &AName)
{
    if (AForm.BackupFileDialog)
        return AForm.BackupFileDialog(AKind, AFolder, AName);
    const TDialogKind &k = DialogKinds[AKind];
    QFileDialog d(&AForm, QString(), AFolder, QLatin1String(k.Filter));
    d.setAcceptMode(k.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(k.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Added by Qt when the typed name has no ending: "studio" becomes "studio.zip" for kind 0.
    d.setDefaultSuffix(QLatin1String(k.Suffix));
    if (!AName.isEmpty())
        d.selectFile(AName);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().constFirst() : QString();
}

// The copy on a worker; its answer comes back queued: AOk's text or AFail's, under ACaption.
void StartDatabaseCopy(bool ABackup, const QString &AFile, const QString &ACaption, const QString &AOk,
                       const QString &AFail)
{
    // Read on the main thread and handed to the worker by value. A null pointer is not an error of
    // its own: the worker's test turns it into the ordinary failure message.
    TdmSQLite *db = dmSQLite;
    // Set before the thread exists; set later, it could overwrite the worker's own clearing and
    // block both database commands for good.
    GCopyRunning = true;
    // Everything is captured by value, because this function returns while the worker is still
    // running and its reference parameters would be gone.
    const auto work = [db, ABackup, AFile, ACaption, AOk, AFail] {
        const bool ok = db && (ABackup ? db->DatabaseBackup(AFile) : db->DatabaseRestore(AFile));
        const auto done = [ok, ACaption, AOk, AFail] {
            // Runs on the main thread. The worker has little left to do after queueing this, so
            // the join is short. The flag is cleared only afterwards, and before the message box,
            // so an open message does not hold back the next copy.
            JoinCopy();
            GCopyRunning = false;
            vc::WriteMainLog(ok ? AOk : AFail, ok ? vc::rtSystem : vc::rtError);
            MyMessageBox(ok ? AOk : AFail, ACaption, MB_OK | (ok ? MB_ICONINFORMATION : MB_ICONERROR));
        };
        // An exception leaving a thread's function ends the program, so a failed queueing is
        // caught here. No message appears then, and the thread stays to be joined by JoinCopy.
        try {
            QueueInMainThread(done);
        } catch (const std::exception &) {
            GCopyRunning = false; // the program is ending
        }
    };
    try {
        // Assigning to a std::thread that is still joinable terminates the program, so a worker
        // whose result never arrived is joined first.
        JoinCopy();
        GCopy = std::thread(work);
    } catch (const std::system_error &) {
        // No worker was started, so nobody else would clear the flag and later copies would be
        // refused.
        GCopyRunning = false;
        MyMessageBox(AFail, ACaption, MB_OK | MB_ICONERROR);
    }
}

} // namespace

bool TForm1::DatabaseCopyRunning() { return GCopyRunning; }

// Blocks the caller until the worker has finished. It does not run the queued result or clear the
// flag; if that result still arrives, its own join finds nothing to do. GCopy must not be
// destroyed while joinable, so a running copy has to be waited for before the program ends.
void TForm1::WaitForDatabaseCopy() { JoinCopy(); }

void TForm1::Backupsettings1Click()
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    if (!p || !UAC::HasPerm(ucAdmin, true))
        return;
    // Opens in the folder used last time and suggests the current day as the name, year first, so
    // archives sort by age.
    const QString file = AskBackupFile(*this, 0, p->SettingsBackupPath, NowInTimeZone().toString(QStringLiteral("yyyy-MM-dd")));
    if (file.isEmpty())
        return;
    // Keeps the user from changing anything in the window during the backup. Both ways out below
    // must enable it again.
    setEnabled(false);
    try {
        vc::RunSettingsBackup(this, file);
    } catch (...) {
        // The window is released and the folder remembered as after a success, then the exception
        // goes on to the caller.
        setEnabled(true);
        p->SettingsBackupPath = FolderWithSeparator(file);
        throw;
    }
    setEnabled(true);
    p->SettingsBackupPath = FolderWithSeparator(file);
}

void TForm1::Restoresettingsfrombackup1Click()
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    if (!p || !UAC::HasPerm(ucAdmin, true))
        return;
    const QString file = AskBackupFile(*this, 1, p->SettingsBackupPath, QString());
    if (file.isEmpty())
        return;
    // A completed restore restarts the player inside the call.
    vc::RunSettingsRestore(this, file);
    p->SettingsBackupPath = FolderWithSeparator(file);
}

void TForm1::Backupdatabase1Click()
{
    VC_ASSERT_MAIN_THREAD();
    // Asked again although the menu greys the command out, because that state is only refreshed
    // when the menu opens.
    if (!UAC::HasPerm(ucAdmin, true) || DatabaseCopyRunning())
        return;
    const QString file = AskBackupFile(*this, 2, QString(), QString());
    if (file.isEmpty())
        return;
    // The copy replaces an existing file only once it is whole (the dialog asked already).
    StartDatabaseCopy(true, file, QStringLiteral("Database backup"), QStringLiteral("Backup created successfully."),
                      QStringLiteral("Unable to create backup."));
}

void TForm1::Restoredatabase1Click()
{
    VC_ASSERT_MAIN_THREAD();
    if (!UAC::HasPerm(ucAdmin, true) || DatabaseCopyRunning())
        return;
    const QString file = AskBackupFile(*this, 3, QString(), QString());
    if (file.isEmpty())
        return;
    // The question comes after the file is chosen, so cancelling the dialog asks nothing more. Any
    // answer but Yes leaves the database untouched.
    if (MyMessageBox(QStringLiteral("Are you sure you want to load this backup file? This will overwrite the current "
                                    "database contents."),
                     QStringLiteral("Database"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    // Returns at once; the outcome appears later in the main log and in a message box.
    StartDatabaseCopy(false, file, QStringLiteral("Database"), QStringLiteral("Database successfull restored."),
                      QStringLiteral("An error occurred. Backup can not be restored."));
}

void TForm1::ResettoDefault1Click()
{
    VC_ASSERT_MAIN_THREAD();
    if (!UAC::HasPerm(ucAdmin, true))
        return;
    if (MyMessageBox(InterfaceString(31), QStringLiteral("Reset profile to default"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    MyMessageBox(QStringLiteral("Please restart Vellacast."), QStringLiteral("Reset"), MB_OK | MB_ICONWARNING);
    // Read before the load, so that the save below goes to the file in use until now, whatever the
    // load does to the current name.
    const QString fn = ProfileFileName();
    LoadProfile(QString());
    // The reset must outlive the close even without the profile's auto-save: the defaults
    // replace the profile file whole, its previous text kept as ".bak".
    if (TProfileStd *p = Profile(); p && !fn.isEmpty()) {
        // Only a successful save is logged; the program is closed in either case.
        if (p->Save(fn, true))
            vc::WriteMainLog(QStringLiteral("Profile reset to default: ") + fn, vc::rtSystem);
    }
    FDm.ExitProgram();
}

void TForm1::Reloadtracksinformation1Click()
{
    vc::TPlaylistFr *fr = vc::ActivePlaylistFrame();
    // A missing frame also gives a null playlist, so the one test below covers both and fr can be
    // used after it.
    TPlaylist *pl = fr ? fr->Playlist() : nullptr;
    if (!pl)
        return;
    // All marks are cleared first, then one LoadTrackInfo call handles the whole list. Without the
    // clearing, the items would still count as loaded.
    for (int i = 0; i < pl->Count(); ++i)
        pl->GetPlaylistItem(i)->InfoLoaded = false;
    pl->LoadTrackInfo();
    fr->InvalidateRows();
}

void TForm1::Resetplayedstate1Click()
{
    vc::TPlaylistFr *fr = vc::ActivePlaylistFrame();
    TPlaylist *pl = fr ? fr->Playlist() : nullptr;
    if (!pl)
        return;
    // Touches only the played mark; track information stays loaded, so redrawing the rows is
    // enough. An empty playlist passes through the loop unchanged.
    for (int i = 0; i < pl->Count(); ++i)
        pl->GetPlaylistItem(i)->Played = false;
    fr->InvalidateRows();
}
