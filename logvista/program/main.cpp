// Logvista: reports over the player's daily play reports.
#include "controls/centerform.h"
#include "controls/suaccessible.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "logvista/lv_program.h"
#include "logvista/lv_settings.h"
#include "logvista/lv_silent.h"
#include "logvista/ui/frm_report.h"
#include "platform/audiolib/audiolib.h"
#include "platform/winapi/ipc_window.h"
#include "ui/companionstart.h"
#include "ui/dmcommon.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <cstdio>
#include <memory>

namespace {

// No output device: the audio library only reads media durations here.
void StartAudio()
{
    BASS_Init(0, 44100, 0);
}

// The report the player asked for, without any window or box: exit code 1 on any failure.
int RunSilent(const QStringList &AArgs)
{
    const vc::lv::TLogvistaArgs a = vc::lv::ParseLogvistaArgs(AArgs);
    StartAudio();
    InitTagLibrary(0, true);
    vc::lv::TReportProfile profile;
    profile.Read(a.ProfileFile);
    TReportsIni ini;
    ini.Read();
    const vc::lv::TSilentRun run = vc::lv::RunSilentReport(vc::lv::SilentParts(a.SilentParams, a.SilentSeparator), ini);
    if (!run.Warning.isEmpty())
        std::fprintf(stderr, "Logvista: %s\n", run.Warning.toLocal8Bit().constData());
    if (!run.Ok)
        std::fprintf(stderr, "Logvista: %s\n", run.Error.toLocal8Bit().constData());
    DoneAdditionalInfoStorage();
    return run.Ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The window's settings, made once the settings module runs, gone before the application.
    std::unique_ptr<TReportsIni> ini;
    std::unique_ptr<vc::lv::TReportProfile> profile;
    vc::TCompanionStart s;
    s.Name = QStringLiteral("Logvista");
    s.DisplayName = QStringLiteral("Vellacast Logvista");
    s.CrashReport = QStringLiteral("bugreport_lv_");
    s.InstallAccessible = vc::InstallAccessibleControls;
    s.StartSettings = StartSettingsWithTrackDatabase;
    s.Headless = [](const QStringList &ARaw) { return vc::lv::ParseLogvistaArgs(ARaw).Silent; };
    // The page layout needs fonts, not a screen.
    s.HeadlessDrawsPages = true;
    s.RunHeadless = RunSilent;
    s.MakeWindow = [&ini, &profile](const QStringList &AArgs, int &) -> QWidget * {
        const vc::lv::TLogvistaArgs a = vc::lv::ParseLogvistaArgs(AArgs);
        StartAudio();
        ini = std::make_unique<TReportsIni>();
        ini->Read();
        profile = std::make_unique<vc::lv::TReportProfile>();
        profile->Read(a.ProfileFile);
        auto *form = new TForm7(ini.get(), profile.get());
        form->setAttribute(Qt::WA_DeleteOnClose);
        CreateCommonDataModule(qApp);
        InitTagLibrary(0, true);
        form->LoadSettings();
        // A caller's window carries no screen of its own here: with a living caller the
        // window comes up on the screen the pointer is on (where its menu was used), else on
        // the desktop's work area.
        const bool caller = a.Handle > 0 && IsWindow(HWND(a.Handle));
        CenterFormOnMonitor(form, caller ? QGuiApplication::screenAt(QCursor::pos()) : nullptr);
        return form;
    };
    s.Leave = [&ini, &profile] {
        DoneAdditionalInfoStorage();
        profile.reset();
        ini.reset();
    };
    return vc::RunCompanion(argc, argv, s);
}
