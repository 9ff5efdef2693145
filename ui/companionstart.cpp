#include "ui/companionstart.h"

#include "core/crashreport.h"
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "ui/stopsignals_widgets.h"
#include "ui/sysutils_widgets.h"

#include <QApplication>
#include <QPointer>

#include <memory>

namespace {

QStringList RawArguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

// The settings module and the crash report, which needs the data folder.
QStringList StartSettings(const vc::TCompanionStart &AStart)
{
    QCoreApplication::setApplicationName(AStart.Name);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (AStart.StartSettings)
        AStart.StartSettings(args);
    else
        vc::StartSettingsModule(QCoreApplication::applicationFilePath(), args);
    vc::InstallCrashReport(UsrDir() + AStart.CrashReport);
    return args;
}

int RunHeadless(int argc, char **argv, const vc::TCompanionStart &AStart)
{
    std::unique_ptr<QCoreApplication> app;
    if (AStart.HeadlessDrawsPages) {
        // A station's server may have no screen, and a platform the environment names (xcb
        // without a display) would abort the run.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const QStringList args = StartSettings(AStart);
    vc::PauseFreezeCheck(); // no event loop runs here
    return AStart.RunHeadless(args);
}

int RunWindow(int argc, char **argv, const vc::TCompanionStart &AStart)
{
    if (AStart.SharedGLContexts)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (AStart.InstallAccessible)
        AStart.InstallAccessible(); // plain drop-downs and buttons are named too
    QApplication::setQuitOnLastWindowClosed(AStart.QuitOnLastWindowClosed);
    if (!AStart.DisplayName.isEmpty())
        QApplication::setApplicationDisplayName(AStart.DisplayName);
    const QStringList args = StartSettings(AStart);
    vc::InstallWidgetPresenters();
    // Taken before the window exists, so that a signal during its making or a box of the
    // start still closes it.
    auto window = std::make_shared<QPointer<QWidget>>();
    vc::InstallWindowStopSignals(&app, [window]() -> QWidget * { return *window; });

    int rc = 0;
    *window = AStart.MakeWindow(args, rc);
    if (!*window)
        return rc;
    (*window)->show();
    rc = !AStart.Started || AStart.Started(*window) ? vc::ExecMainLoop() : 0;
    if (AStart.ExitCode)
        rc = AStart.ExitCode(*window, rc);
    delete window->data();
    if (AStart.Leave)
        AStart.Leave();
    return rc;
}

} // namespace

namespace vc {

int RunCompanion(int argc, char **argv, const TCompanionStart &AStart)
{
    if (AStart.Headless && AStart.RunHeadless && AStart.Headless(RawArguments(argc, argv)))
        return RunHeadless(argc, argv, AStart);
    return RunWindow(argc, argv, AStart);
}

} // namespace vc
