#pragma once
// The program's start: the fixed-position command line, the headless export of every
// profile, and the single-instance lock with the activation of the running window.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vc::sw {

// 0x82C4: brings the running window to the front.
constexpr unsigned kActivateMessage = 0x82C4;

struct TCommandLine
{
    uint64_t Player = 0; // "-player=" (first): the player window's endpoint id
    bool Hidden = false; // "-hidden" (second, any case)
    bool Skip = false;   // "-skipevents" (third, any case)
    bool Remote = false; // "-remote" (third, exactly)
};
// AArguments without the program itself.
TCommandLine ParseCommandLine(const QStringList &AArguments);

// Reads the command line; true when a headless run was made (the program then ends),
// with its exit code in AExitCode (0 when every profile was exported and handed over).
bool HandleCommandLine(const QStringList &AArguments, int &AExitCode);
// The headless export of the current profile; false after an error.
bool ExportProfiles(const TCommandLine &ACmd, bool AClear);

// The program's language file ("lang_ads.ini" in the language folder).
QString LanguageFileName();

// True when another window instance holds the lock (it was asked to come to the front).
bool CheckPreviousInstance();
void ReleaseInstanceLock();
// The lock file: "~tmp_ad" in the settings folder.
QString InstanceLockFileName();

} // namespace vc::sw
