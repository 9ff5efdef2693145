#pragma once
// The data folder every program of the suite shares, the names of the shared files in
// it, the station clock offset, the run statistics, the last profile and the access
// check for files that remote clients name.
//
// Folders are kept with a trailing "/". Stored paths that start with one "\" are
// relative to the data folder (the marker stays in the files, see ResolveDataPath).
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// ---- process-wide values (set at start-up) -----------------------------------------

QString AppDir();          // folder of the running program
QString UsrDir();          // the data folder
QString GetDataFolder();   // the same as UsrDir()
QString InstallationUID(); // "UID" of "uid.ini"; empty when absent
QString GetSettingsInitError();
QString RunIniFile();         // UsrDir() + "Profile/run.ini"
QString LastProfileIniFile(); // UsrDir() + "Profile/lastprofile.ini"
QString ResumeIniFile();      // UsrDir() + "Profile/resumeplayback.ini"
QString ProfileFileName();    // the current profile's path
void SetProfileFileName(const QString &AFileName);

// ---- shared file names ----------------------------------------------------------------

QString GetRestartFlagFileName();
QString GetCustomFieldsFileName();
QString GetTagsListFileName();
// Display names of custom fields 1 to 5: the non-blank lines of "customfields.lst".
QStringList LoadCustomFieldNames();
// "tracks.db" in the data folder, or with AShared in the folder above it.
QString GetTracksDBFileName(bool AShared);
// The "Temp" names create UsrDir() + "Temp" each time they are asked for.
QString GetPermissionsFileName();
QString GetLibraryTempPlaylistFileName();
QString GetGeneratorTempFileName(quint16 ANumber);
bool IsGeneratorTempFile(const QString &APath);
QString GetPlaylistWindowTempFileName(int AN);
QString GetHelpFileName();
// AName in the current language's folder; without a name, the program's language file.
QString GetLangFileName(const QString &AName = QString());
// The program's own language file name ("lang.ini" unless the program sets another at
// start); an empty name sets "lang.ini".
QString ProgramLangFileName();
void SetProgramLangFileName(const QString &AName);
QString GetVoiceTracksFolder();
QString GetReportFolder();
QString GetXMLExportFileName();
QString GetArtworkExportFileName();
QString GetNextArtworkExportFileName();
QString GetRecentArtworkExportFileName(int AN);

// A path of two or more characters starting with one "\" (not two) is relative to the
// data folder; the rest of it may use "\" or "/". A trailing delimiter is removed.
QString ResolveDataPath(const QString &APath);

// ---- station clock -----------------------------------------------------------------

// Local time plus the station's offset.
QDateTime NowInTimeZone();
// Recomputes the offset from the player settings' TimeZoneS.
void UpdateTimeZoneOffset();
void UpdateTimeZoneOffset(const QString &ATimeZoneS);
double GetTimeZoneOffset(); // days

// ---- run statistics and last profile ---------------------------------------------------

// The program's start-up: counts this launch in the run-state file and takes the stored
// running time. Stream and INI errors end it silently.
void LoadRunStatistics();
void SaveRunningTime();
qint64 GetSessionUptimeMS();
qint64 GetTotalRunningTimeMS();
qint64 StoredRunningTimeMS();
void SetStoredRunningTimeMS(qint64 AValue);
int GetTotalLaunches();
void SetTotalLaunches(int AValue);
void SaveLastProfileName();
void LoadLastProfileName();

// ---- remote file access ----------------------------------------------------------------

// True when the path, made absolute with links, "." and ".." resolved, lies inside the
// data folder or one of the allowed folders (whole path components, case-sensitive).
bool IsFileAccessAllowed(const QString &APath, bool AForReading);

namespace vc {

// Sets up the data folder (once, at start-up): "uid.ini" in AProgramFolder, the folder
// under $XDG_DATA_HOME (or /var/lib for all users), first-run copies and the files
// copied on every start. AArguments are the command-line arguments without the program.
void SetupDataFolder(const QString &AProgramFolder, const QStringList &AArguments);
// Takes the run start tick (GetSessionUptimeMS counts from here).
void MarkRunStart();

// The player settings object whose keys (TimeZoneS, VoiceTracksFolder, sReportFolder,
// XMLExportFileName, ArtworkExportFileName...) the names above read by property name.
void SetPlayerSettingsObject(QObject *APlayerSettings);
// The language folder name (TSystemIni.GetLangDir); "En" until set.
void SetLangDirFunction(std::function<QString()> AFunction);
// The folders remote clients may name files in, besides the data folder (the track
// libraries' folders, a setting). Asked on every check.
void SetFileAccessFoldersFunction(std::function<QStringList()> AFunction);
bool HasFileAccessFoldersFunction();

// The station clock offset in days for a TimeZoneS text ("+5:45", "-03:00:00", "0").
double TimeZoneOffsetDays(const QString &ATimeZoneS);

} // namespace vc
