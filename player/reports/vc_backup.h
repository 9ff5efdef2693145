#pragma once
// Settings backup and restore: the data folder into one ZIP archive and back, from a ZIP
// or 7-Zip archive.
//
//   TBackupResult r = SettingsBackupWrite(UsrDir(), "/backups/2026-12-19.zip", progress);
//   TBackupResult r = SettingsRestore(UsrDir(), "/backups/2026-12-19.zip", {}, progress);
//   if (r.Restored) RestartThroughWatchdog();
//
// The archive is written to a temporary file beside its target and renamed over it only
// when whole, with mode 0600: it carries the installation's "secret.key" with the
// settings whose secrets that key protects, so it is a secret itself.
//
// A restore never writes outside the data folder, never replaces a day's play report or a
// recording with an older or shorter copy (it keeps the current one and lists it in Kept),
// and never brings back a half-made file of the suite's.
// It never half-writes a file either: entries
// with "..", absolute names, links, or sizes over the caps are refused and listed; the
// others are extracted into a staging folder first, and only when the whole archive could
// be read is each file moved into place (a file that cannot be moved keeps its old
// version). "secret.key" is put back only when every other entry was restored, so the key
// never changes without the settings it protects. 7-Zip archives are listed with
// "7za l -slt" and checked entry by entry before "7za x" extracts them.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace vc {

// Percent 0-100; called from the thread that runs the job.
using TBackupProgress = std::function<void(int APercent)>;

// The filter of the backup: ARelative is the file's path relative to the data folder.
bool IncludeInBackup(const QString &ARelative);

struct TBackupResult
{
    QString Fatal;      // the job could not be done at all (nothing written or replaced)
    QStringList Errors; // files that were left out (backup) or kept unchanged (restore)
    bool Restored = false; // a restore replaced files: the player must restart
    QStringList Kept;      // restore: current files kept over older or shorter copies
};

// The one size rule of backup and restore: no file over EntryCap, no archive over TotalCap.
constexpr int64_t BackupEntryCap = int64_t(1) << 30; // one file
constexpr int64_t BackupTotalCap = int64_t(4) << 30; // the whole archive
struct TBackupLimits
{
    int64_t EntryCap = BackupEntryCap;
    int64_t TotalCap = BackupTotalCap;
};
// "a backup holds files of up to 1 GiB each and 4 GiB in all": shown and logged with every
// refusal of either side.
QString BackupSizeRule(int64_t AEntryCap = BackupEntryCap, int64_t ATotalCap = BackupTotalCap);

// Writes the archive of ADataFolder (ending in "/") to AFileName. Every file is read from
// the disk while the archive is written, never held whole in memory. Left out, besides the
// filter: the suite's own half-made files and the files it is writing (a recording in
// progress); a file over the entry cap (listed). A data folder over the total cap is
// refused before anything is written.
TBackupResult SettingsBackupWrite(const QString &ADataFolder, const QString &AFileName,
                                  const TBackupProgress &AProgress = {}, const TBackupLimits &ALimits = {});
// A file the backup leaves out as unfinished: a temporary name of the suite's, or marked
// as being written (core/writingfiles.h).
bool IsLeftOutAsBeingWritten(const QString &AAbsolutePath);

struct TRestoreOptions : TBackupLimits
{
    QString Archiver = QStringLiteral("7za"); // the 7-Zip archiver, found on the path
};

// A day's play report ("yyyy-mm-dd.csv") or a recording (audio or its CUE sheet): a restore
// never replaces one with an older or shorter copy.
bool IsStationRecord(const QString &ARelative);

// A ".7z" archive (any case) through the archiver, any other file as ZIP.
TBackupResult SettingsRestore(const QString &ADataFolder, const QString &AFileName, const TRestoreOptions &AOptions = {},
                              const TBackupProgress &AProgress = {});

// The silent backup of the "createbackup" command, on a worker of its own: errors go to
// the main log when it ends. Main thread.
void StartSettingsBackup(const QString &AFileName);
int RunningSettingsBackups();
// Waits for the backups still being written (the program's end). Main thread.
void WaitForSettingsBackups();
// The message of a backup error: "Backup error: " + AText, line breaks as blanks when silent.
QString BackupErrorText(const QString &AText, bool ASilent);

// Run in order before the player restarts for a restore (the recorders close their files,
// the start-up log its writer). Main thread. The number takes the step out again.
int AddRestartClosingHook(std::function<void()> AHook);
void RemoveRestartClosingHook(int AId);
// Starts "vellacast_guard --restart <pid> <executable>" from AProgramFolder (with its
// trailing "/"), no shell; the system's text of the failure, empty once it runs.
QString StartRestartGuard(const QString &AProgramFolder, const QString &AExecutable);
// Ends the guard, starts "vellacast_guard --restart <pid> <executable>" from the program's
// folder, runs the closing hooks, writes the main log's last lines and ends the process
// with exit code 0 without saving settings. Raises Exception when the guard cannot be
// started (nothing is closed then). AExit stands in for the process's end in tests.
void RestartThroughWatchdog(const QString &AProgramFolder, const QString &AExecutable,
                            const std::function<void(int)> &AExit = {});

} // namespace vc
