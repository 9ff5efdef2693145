#include "player/reports/vc_commandjobs.h"

#include "core/exception.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "player/playout/playerservices.h"
#include "player/playout/playout_wiring.h"
#include "player/reports/vc_backup.h"
#include "player/reports/vc_download.h"
#include "player/reports/vc_makelibrary.h"

namespace vc {

namespace {

TArchiveJobHooks GArchiveHooks;
std::unique_ptr<TCommandJobs> GJobs;

void NotAvailable(const QString &AWord) { WriteMainLog(AWord + QStringLiteral(": not available"), rtError); }

} // namespace

void SetArchiveJobHooks(const TArchiveJobHooks &AHooks) { GArchiveHooks = AHooks; }
bool HasArchiveJobHooks() { return bool(GArchiveHooks.SetArchiveMode); }

void TCommandJobs::SetArchiveMode(TArchiveRecorder ARecorder, bool ARecord, bool AResetErrCnt, bool ASplit)
{
    if (GArchiveHooks.SetArchiveMode)
        GArchiveHooks.SetArchiveMode(ARecorder, ARecord, AResetErrCnt, ASplit);
    else
        NotAvailable(QStringLiteral("streamarchive"));
}

void TCommandJobs::SetStreamArchiveParams(const QString &AFileName, int64_t ADurationMs)
{
    if (GArchiveHooks.SetStreamArchiveParams)
        GArchiveHooks.SetStreamArchiveParams(AFileName, ADurationMs);
}

void TCommandJobs::RunMakeLibraryCommand(const QString &AArgs) { vc::RunMakeLibraryCommand(AArgs); }

void TCommandJobs::StartDownload(const QString &ACmd) { vc::StartDownload(ACmd); }

void TCommandJobs::SettingsBackupCreate(const QString &AFileName) { StartSettingsBackup(AFileName); }

void TCommandJobs::DatabaseBackup(const QString &AFileName)
{
    if (!dmSQLite || !dmSQLite->DatabaseBackup(AFileName))
        WriteMainLog(QStringLiteral("createbackup: unable to copy the track database to %1: %2")
                         .arg(AFileName, dmSQLite ? GetLastDatabaseError() : QStringLiteral("no track database")),
                     rtError);
}

void TCommandJobs::RenderPlaylist(int32_t ARate, int32_t AChans, int32_t ABitrate, int32_t AFormatIndex,
                                  const QString &AFileName, const std::function<void(const QString &)> &AOnReport)
{
    if (!GArchiveHooks.RenderPlaylist)
        throw Exception(QStringLiteral("not available"));
    GArchiveHooks.RenderPlaylist(ARate, AChans, ABitrate, AFormatIndex, AFileName, AOnReport);
}

void InstallCommandJobs()
{
    if (!GJobs)
        GJobs = std::make_unique<TCommandJobs>();
    SetCommandJobs(GJobs.get());
}

void RemoveCommandJobs()
{
    SetCommandJobs(nullptr);
    WaitForLibraryUpdates();
    StopDownloads();
    WaitForSettingsBackups();
    GJobs.reset();
}

} // namespace vc
