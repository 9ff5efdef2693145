/*
 * Hands the text commands' background jobs to the functions that do the work and owns the one
 * object through which the commands reach them. The database copy is the exception: it runs inside
 * the command itself, so its error can still become the command's answer.
 */
#include "player/reports/vc_commandjobs.h"

#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "player/playout/playerservices.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/vc_execcmd.h"
#include "player/reports/vc_backup.h"
#include "player/reports/vc_download.h"
#include "player/reports/vc_makelibrary.h"

namespace vc {

namespace {

std::unique_ptr<TCommandJobs> GJobs;

} // namespace

void TCommandJobs::RunMakeLibraryCommand(const QString &AArgs) { vc::RunMakeLibraryCommand(AArgs); }

void TCommandJobs::StartDownload(const QString &ACmd) { vc::StartDownload(ACmd); }

void TCommandJobs::SettingsBackupCreate(const QString &AFileName) { StartSettingsBackup(AFileName); }

void TCommandJobs::DatabaseBackup(const QString &AFileName)
{
    if (dmSQLite && dmSQLite->DatabaseBackup(AFileName))
        return;
    // The copy runs while the command does: its failure is the command's answer.
    const QString err = QStringLiteral("createbackup: unable to copy the track database to %1: %2")
                            .arg(AFileName, dmSQLite ? GetLastDatabaseError() : QStringLiteral("no track database"));
    if (!AnswerCommandError(err))
        WriteMainLog(err, rtError);
}

void InstallCommandJobs()
{
    // A repeated call keeps the existing object and just registers it again.
    if (!GJobs)
        GJobs = std::make_unique<TCommandJobs>();
    SetCommandJobs(GJobs.get());
}

void RemoveCommandJobs()
{
    // Unregistering comes first, so the commands no longer hold the object while the waits below
    // run and when it is freed at the end.
    SetCommandJobs(nullptr);
    WaitForLibraryUpdates();
    StopDownloads();
    WaitForSettingsBackups();
    GJobs.reset();
}

} // namespace vc
