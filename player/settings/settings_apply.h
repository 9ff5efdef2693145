#pragma once
// The files OK rewrites beside the settings: the start-up list "autoexec.ini" and the
// log-in autostart entry. Each reports its failure as a text and leaves the old file.
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class TFileTypesArray;

namespace vc {

// The start-up list's two boxes as the file holds them.
struct TAutoexecState
{
    bool StartPlaylist = false;
    bool ResumePlaylist = false;
};

// Reads the lines of the start-up list; a missing file is an empty list. False (AError
// set) when the file exists but cannot be read.
bool ReadAutoexecLines(const QString &AFileName, QStringList &ALines, QString *AError = nullptr);
TAutoexecState ReadAutoexecState(const QString &AFileName);

// Rewrites the list's "startplaylist" and "resumeplaylist" lines, every other line kept;
// resuming wins over starting. A file that cannot be read is left as it is: false with
// AError set, as for a failed write.
bool UpdateAutoexecFile(const QString &AFileName, bool AStartPlaylist, bool AResumePlaylist,
                        QString *AError = nullptr);

// The program path quoted as one argument of a desktop entry's Exec line.
QString DesktopExecQuoted(const QString &AProgram);
// The Exec line of the autostart entry: the launcher when it lies beside the player,
// else the player itself, with the start-up delay.
QString AutostartExecLine(const QString &AProgram, const QString &ALauncher, int ADelaySeconds);

// Brings AEntryFile (in its folder) in line with the box: written with AExecLine when
// AEnabled, removed otherwise. Other entries in the folder whose Exec is exactly the
// quoted AProgram start the player directly and are removed either way. Each failure
// adds one text to AErrors; the remaining steps still run.
void UpdateAutostartEntry(const QString &AEntryFile, bool AEnabled, const QString &AExecLine,
                          const QString &AProgram, QStringList *AErrors);

// The first user file type (from the third on) whose identifier OK must refuse, -1 for
// none: blank (it would match every item), or the same as an earlier type's in any case
// (the lookup would never reach it). AText gets the message to show.
int FirstRefusedFileTypeId(const TFileTypesArray &ATypes, QString *AText = nullptr);

// Runs one step of OK: an error it raises is shown (caption "Error") and OK goes on with
// the next step, so no page is left half-copied and no later effect skipped. False when
// the step failed.
bool RunOkStep(const std::function<void()> &AStep);

// What OK reaches of the main window; an unset member is skipped.
struct TSettingsApplyHooks
{
    // Sets every output's volume from the volume slider (run once after re-opening
    // devices; unset, the slots keep the volumes they had).
    std::function<void()> SetOutputVolumes;
    // Shows or hides the main window's taskbar button as the profile now says.
    std::function<void()> ApplyTaskbarButton;
    // Switches the main window's microphone as its button does and tells whether the
    // button is now down (unset, the options' "Preview" is disabled).
    std::function<bool()> ToggleMicPreview;
};
TSettingsApplyHooks &SettingsApplyHooks();

// What the restart question came to.
enum class TRestartResult { rrDeclined, rrStarted, rrFailed };

// Asks whether to restart now (interface string 33, "Restart required"). On Yes the
// window's profile is saved and "<AProgramFolder>vellacast_guard --restart <pid>
// <AExecutable>" is started (AProgramFolder with its trailing "/"); only once it runs is
// the old guard ended, so a failed start ("Unable to restart Vellacast: " and the system's
// text) leaves the player running and watched. The main window is then asked to close for
// a program request (CloseReason 1: no question, no minimising) once AWaitFor is gone, so
// the dialog's OK and its opener finish first; without AWaitFor at the next turn of the
// event loop. With no main window open nothing is started.
TRestartResult AskRestart(QObject *AWaitFor, const QString &AProgramFolder, const QString &AExecutable);

} // namespace vc
