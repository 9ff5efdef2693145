// Listsmith: the playlist generator. With "-preset=" it runs without any window (and needs
// no display); otherwise it shows its window.
#include "core/crashreport.h"
#include "core/datafolder.h"
#include "core/gensettings.h"
#include "core/settingsstartup.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "generator/gen_loader.h"
#include "generator/gen_model.h"
#include "listsmith/cmdline/ls_cmdline.h"
#include "listsmith/ls_program.h"
#include "ui/sysutils_widgets.h"

#include <QApplication>
#include <csignal>
#include <memory>

namespace {

QStringList RawArguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

// The abort flag is a lock-free atomic: safe to set from the handler. The engine stops at
// its next check and the run ends with 1.
void StopRun(int)
{
    SetGenAbort(true);
}

} // namespace

int main(int argc, char **argv)
{
    const bool commandLine = vc::ls::HasPresetArgument(RawArguments(argc, argv));
    std::unique_ptr<QCoreApplication> app;
    if (commandLine)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    // The window class the desktop groups this program's windows by (its launcher's
    // StartupWMClass); the suite's own title stays "Vellacast".
    QCoreApplication::setApplicationName(QStringLiteral("Listsmith"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    StartSettingsWithTrackDatabase(args);
    if (!commandLine)
        vc::InstallWidgetPresenters();
    vc::InstallCrashReport(UsrDir() + QStringLiteral("bugreport_listsmith_"));
    SetProgramLangFileName(QStringLiteral("lang_listsmith.ini"));
    InitGeneratorAudio();
    InitTagLibrary(0, true);
    vc::InitGenSettings();
    int rc = 0;
    if (commandLine) {
        vc::PauseFreezeCheck(); // no event loop runs here
        std::signal(SIGTERM, StopRun);
        std::signal(SIGINT, StopRun);
        vc::ls::RunCommandLineMode(args, rc);
    } else {
        rc = vc::ls::RunListsmithWindow(args);
    }
    vc::DoneGenSettings();
    DoneAdditionalInfoStorage();
    return rc;
}
