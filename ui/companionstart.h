#pragma once
// The start of a companion program: its application, the settings module on the data folder,
// its crash report, the widget presenters and the stop signals, then its main window and the
// main loop; or, for a run its command line makes without windows, no widget application at
// all. What lies above this layer (the track storage, the accessible controls, the program's
// own settings and window) comes in as functions.
//
// A stop signal (SIGTERM, SIGINT, SIGHUP) closes a box that is up and then, from the main
// loop, the window as its close box does, and the program ends; one that comes during the
// start closes the window once the loop runs (ui/stopsignals_widgets.h). A run without
// windows keeps the signals' default unless its run takes them itself.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace vc {

struct TCompanionStart
{
    // The application name: the window class the desktop groups the program's windows by
    // (its launcher's StartupWMClass).
    QString Name;
    QString DisplayName; // none when empty
    // Where its crash reports go: the data folder, then this, then the time stamp.
    QString CrashReport;
    // The print window's browser control shares its drawing contexts with the windows.
    bool SharedGLContexts = false;
    bool QuitOnLastWindowClosed = true;
    // Before any window: the suite's accessible interfaces (controls/suaccessible.h).
    void (*InstallAccessible)() = nullptr;
    // The settings module's start with what the program's storage needs; the module alone
    // (vc::StartSettingsModule) when unset. The crash report is installed right after it.
    std::function<void(const QStringList &AArgs)> StartSettings;

    // A run without windows, chosen from the raw arguments before any application exists.
    std::function<bool(const QStringList &ARawArgs)> Headless;
    // Its application lays out pages (fonts, no screen): an offscreen one, whatever the
    // environment names; otherwise one without any window library.
    bool HeadlessDrawsPages = false;
    // The run, its exit code. No event loop runs: the freeze check is paused before it.
    std::function<int(const QStringList &AArgs)> RunHeadless;

    // The main window, made once the stop signals are taken; none ends the program with
    // AExitCode at once (a verb done, another instance running).
    std::function<QWidget *(const QStringList &AArgs, int &AExitCode)> MakeWindow;
    // Asked once the window is shown: false ends the program with 0 without a loop (a start
    // the window refused).
    std::function<bool(QWidget *AWindow)> Started;
    // The exit code once the loop ended, while the window still exists (null when it deleted
    // itself); the loop's own when unset.
    std::function<int(QWidget *AWindow, int ALoopResult)> ExitCode;
    // The program's own end, after the window is deleted.
    std::function<void()> Leave;
};

int RunCompanion(int argc, char **argv, const TCompanionStart &AStart);

} // namespace vc
