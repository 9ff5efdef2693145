// Listsmith: the playlist generator. With "-preset=" it runs without any window.
#include "core/crashreport.h"
#include "core/datafolder.h"
#include "core/gensettings.h"
#include "core/settingsstartup.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "generator/gen_loader.h"
#include "generator/gen_model.h"
#include "listsmith/cmdline/ls_cmdline.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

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
    if (!vc::ls::HasPresetArgument(RawArguments(argc, argv))) {
        std::fputs("Listsmith: the window is not available in this build; use \"-preset=NAME\" \"-out=FILE\".\n",
                   stderr);
        return 1;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vellacast"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    vc::TSettingsStartupHooks hooks;
    hooks.OpenTrackDatabase = OpenTrackDatabaseFromSettings;
    vc::SetSettingsStartupHooks(hooks);
    vc::StartSettingsModule(QCoreApplication::applicationFilePath(), args);
    vc::InstallCrashReport(UsrDir() + QStringLiteral("bugreport_listsmith_"));
    InitGeneratorAudio();
    InitTagLibrary(0, true);
    vc::InitGenSettings();
    std::signal(SIGTERM, StopRun);
    std::signal(SIGINT, StopRun);
    int rc = 0;
    vc::ls::RunCommandLineMode(args, rc);
    vc::DoneGenSettings();
    DoneAdditionalInfoStorage();
    return rc;
}
