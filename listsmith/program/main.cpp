// Listsmith: the playlist generator. With "-preset=" it runs without any window (and needs
// no display); otherwise it shows its window.
#include "controls/suaccessible.h"
#include "core/datafolder.h"
#include "core/gensettings.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "generator/gen_loader.h"
#include "generator/gen_model.h"
#include "listsmith/cmdline/ls_cmdline.h"
#include "listsmith/ls_program.h"
#include "ui/companionstart.h"

#include <csignal>

namespace {

// The abort flag is a lock-free atomic: safe to set from the handler. The engine stops at
// its next check and the run ends with 1.
void StopRun(int)
{
    SetGenAbort(true);
}

void StartGenerator()
{
    SetProgramLangFileName(QStringLiteral("lang_listsmith.ini"));
    InitGeneratorAudio();
    InitTagLibrary(0, true);
    vc::InitGenSettings();
}

void LeaveGenerator()
{
    vc::DoneGenSettings();
    DoneAdditionalInfoStorage();
}

} // namespace

int main(int argc, char **argv)
{
    vc::TCompanionStart s;
    s.Name = QStringLiteral("Listsmith");
    s.DisplayName = QStringLiteral("Listsmith");
    s.CrashReport = QStringLiteral("bugreport_listsmith_");
    s.InstallAccessible = vc::InstallAccessibleControls;
    s.StartSettings = StartSettingsWithTrackDatabase;
    s.Headless = vc::ls::HasPresetArgument;
    s.RunHeadless = [](const QStringList &AArgs) {
        StartGenerator();
        std::signal(SIGTERM, StopRun);
        std::signal(SIGINT, StopRun);
        int rc = 0;
        vc::ls::RunCommandLineMode(AArgs, rc);
        LeaveGenerator();
        return rc;
    };
    s.MakeWindow = [](const QStringList &AArgs, int &) {
        StartGenerator();
        return vc::ls::MakeListsmithWindow(AArgs);
    };
    s.Started = vc::ls::ListsmithStarted;
    s.Leave = LeaveGenerator;
    return vc::RunCompanion(argc, argv, s);
}
