#pragma once
// The background jobs the text commands start (library building, downloads, settings
// backups, the track database copy), as the commands' ICmdJobs service.
//
//   vc::InstallCommandJobs();   // at start-up, after the track database is open
//   ...
//   vc::RemoveCommandJobs();    // at the end: stops and joins the jobs still running
//
// The stream archive and the playlist renderer are the commands' ICmdArchive service
// (vc_streamarchive.h).
#include "player/playout/commandhost.h"

namespace vc {

class TCommandJobs final : public ICmdJobs
{
public:
    void RunMakeLibraryCommand(const QString &AArgs) override;
    void StartDownload(const QString &ACmd) override;
    void SettingsBackupCreate(const QString &AFileName) override;
    void DatabaseBackup(const QString &AFileName) override;
};

// Registers the one TCommandJobs (vc::SetCommandJobs). Main thread.
void InstallCommandJobs();
// Stops the library jobs and downloads still running, waits for them and unregisters.
void RemoveCommandJobs();

} // namespace vc
