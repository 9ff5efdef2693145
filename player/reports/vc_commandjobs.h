#pragma once
// The background jobs the text commands start (library building, downloads, settings
// backups, the track database copy), as the commands' ICmdJobs service.
//
//   vc::InstallCommandJobs();   // at start-up, after the track database is open
//   ...
//   vc::RemoveCommandJobs();    // at the end: stops and joins the jobs still running
//
// The stream archive and the playlist renderer belong to their own recorder; it hands its
// calls in with SetArchiveJobHooks. Until it does, those commands log "<word>: not
// available".
#include "player/playout/commandhost.h"

#include <functional>

namespace vc {

struct TArchiveJobHooks
{
    std::function<void(TArchiveRecorder ARecorder, bool ARecord, bool AResetErrCnt, bool ASplit)> SetArchiveMode;
    std::function<void(const QString &AFileName, int64_t ADurationMs)> SetStreamArchiveParams;
    std::function<void(int32_t ARate, int32_t AChans, int32_t ABitrate, int32_t AFormatIndex, const QString &AFileName,
                       const std::function<void(const QString &)> &AOnReport)>
        RenderPlaylist;
};
void SetArchiveJobHooks(const TArchiveJobHooks &AHooks);
bool HasArchiveJobHooks();

class TCommandJobs final : public ICmdJobs
{
public:
    void SetArchiveMode(TArchiveRecorder ARecorder, bool ARecord, bool AResetErrCnt, bool ASplit) override;
    void SetStreamArchiveParams(const QString &AFileName, int64_t ADurationMs) override;
    void RunMakeLibraryCommand(const QString &AArgs) override;
    void StartDownload(const QString &ACmd) override;
    void SettingsBackupCreate(const QString &AFileName) override;
    void DatabaseBackup(const QString &AFileName) override;
    void RenderPlaylist(int32_t ARate, int32_t AChans, int32_t ABitrate, int32_t AFormatIndex, const QString &AFileName,
                        const std::function<void(const QString &)> &AOnReport) override;
};

// Registers the one TCommandJobs (vc::SetCommandJobs). Main thread.
void InstallCommandJobs();
// Stops the library jobs and downloads still running, waits for them and unregisters.
void RemoveCommandJobs();

} // namespace vc
