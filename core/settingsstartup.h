#pragma once
// The settings module's start-up, run once per process before the program's own start-up:
// it finds the data folder, creates and reads the process-wide player and system
// settings, loads the interface strings and hands a few shared values to the parts that
// need them. Each program calls vc::StartSettingsModule right after creating its
// application object (the module needs it, so it cannot run from static initialisation),
// and vc::FinishSettingsModule (or nothing: it also runs at exit) at the end.
//
// Layers above core (the controls, the track database, the audio library) take their part
// through hooks the program sets before the start-up.
#include "core/services.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

class TPlayerIni;
class TSystemIni;
class TProfileStd;

// The process-wide objects; null before the start-up and after the end.
TPlayerIni *PlayerIni();
TSystemIni *SystemIni();
// The one profile of the program: created, read and saved by its main window; the module
// only holds the reference.
TProfileStd *Profile();
void SetProfile(TProfileStd *AProfile);

// From the user's locale at start-up.
bool WeekStartsMonday();
// Data folder + "windowpos.ini".
QString WindowPosFileName();
// StreamUserAgent of the system settings in the 8-bit code page, kept for the audio
// library for the whole process.
QByteArray StreamUserAgentAnsi();

// What the track record manager needs to open its storage.
struct TTrackDatabaseParams
{
    QString DBFileName;     // tracks.db (shared by all installations unless dedicated)
    bool IgnoreAccents = false;
    QString MySqlHost;
    QString MySqlUser;
    QString MySqlPass;      // a secret: never logged
    QString MySqlDatabase;
    bool SkipCacheValidation = false;
    QString DataFolder;
    TAddInfoStorageType Storage = TAddInfoStorageType::aiSQLite;
};

// Opens the track-record storage from the system settings (through the OpenTrackDatabase
// hook; nothing without it). Called by the program's start-up after the settings exist.
void InitTrackDatabase();

namespace vc {

struct TSettingsStartupHooks
{
    // The window-position keeper's file (the controls).
    std::function<void(const QString &AFileName)> SetWindowPosFile;
    // The tag list's window translation (the track database's tag lists).
    std::function<void(const TTranslateFormCallback &ATranslate)> RegisterTagsListTranslation;
    // The audio library's HTTP user agent (its network option 16).
    std::function<void(const QByteArray &AUserAgent)> SetNetworkUserAgent;
    // The track record manager opens its storage.
    std::function<void(const TTrackDatabaseParams &AParams)> OpenTrackDatabase;
    // Told each step's name as it starts (the start-up order is a contract; tests check it).
    std::function<void(const QString &AStep)> OnStep;
};
void SetSettingsStartupHooks(const TSettingsStartupHooks &AHooks);
// The track storage opener is set (the one hook a program must give; the others are optional).
bool HasSettingsStartupHooks();

// The start-up steps, in order. AProgramPath is the executable's path, AArguments the
// command-line arguments without the program. Runs once; later calls do nothing. A data
// folder error does not stop it (GetSettingsInitError keeps it for the program to log).
void StartSettingsModule(const QString &AProgramPath, const QStringList &AArguments);
// Frees the player and system settings.
void FinishSettingsModule();
bool SettingsModuleStarted();

// True when the locale's week starts on Monday.
bool LocaleWeekStartsMonday(const QLocale &ALocale);
// The database parameters the system settings give.
TTrackDatabaseParams TrackDatabaseParams(const TSystemIni &ASystemIni);
// True on the first run of the suite (the system settings say so); false before start-up.
bool IsFirstRun();

} // namespace vc
