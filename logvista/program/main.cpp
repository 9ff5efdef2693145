// Logvista: reports over the player's daily play reports.
#include "controls/centerform.h"
#include "core/crashreport.h"
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/stopsignals.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "logvista/lv_program.h"
#include "logvista/lv_settings.h"
#include "logvista/lv_silent.h"
#include "logvista/ui/frm_report.h"
#include "platform/audiolib/audiolib.h"
#include "platform/winapi/ipc_window.h"
#include "ui/dmcommon.h"
#include "ui/sysutils_widgets.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <cstdio>

namespace {

void StartSettings(const QStringList &AArguments)
{
    StartSettingsWithTrackDatabase(AArguments);
    vc::InstallCrashReport(UsrDir() + QStringLiteral("bugreport_lv_"));
    // No output device: the audio library only reads media durations here.
    BASS_Init(0, 44100, 0);
}

QStringList RawArguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

// The report the player asked for, without any window or box: exit code 1 on any failure.
int RunSilent(int argc, char **argv)
{
    // The page layout needs fonts, not a screen: a station's server may have none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The window class the desktop groups this program's windows by (its launcher's
    // StartupWMClass); the suite's own title stays "Vellacast".
    QCoreApplication::setApplicationName(QStringLiteral("Logvista"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    const vc::lv::TLogvistaArgs a = vc::lv::ParseLogvistaArgs(args);
    StartSettings(args);
    vc::PauseFreezeCheck(); // no event loop runs here
    InitTagLibrary(0, true);
    vc::lv::TReportProfile profile;
    profile.Read(a.ProfileFile);
    TReportsIni ini;
    ini.Read();
    const vc::lv::TSilentRun run = vc::lv::RunSilentReport(vc::lv::SilentParts(a.SilentParams, a.SilentSeparator), ini);
    if (!run.Ok)
        std::fprintf(stderr, "Logvista: %s\n", run.Error.toLocal8Bit().constData());
    DoneAdditionalInfoStorage();
    return run.Ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (vc::lv::ParseLogvistaArgs(RawArguments(argc, argv)).Silent)
        return RunSilent(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Logvista"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vellacast Logvista"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    const vc::lv::TLogvistaArgs a = vc::lv::ParseLogvistaArgs(args);
    StartSettings(args);
    vc::InstallWidgetPresenters();

    TReportsIni ini;
    ini.Read();
    vc::lv::TReportProfile profile;
    profile.Read(a.ProfileFile);
    auto *form = new TForm7(&ini, &profile);
    form->setAttribute(Qt::WA_DeleteOnClose);
    CreateCommonDataModule(&app);
    InitTagLibrary(0, true);
    form->LoadSettings();
    const QPointer<TForm7> guarded(form);
    // A stop signal closes the window as its close box does: the settings are saved.
    vc::InstallStopSignals(&app, [guarded] {
        if (guarded)
            guarded->close();
    });
    // A caller's window carries no screen of its own here: with a living caller the window
    // comes up on the screen the pointer is on (where its menu was used), else on the
    // desktop's work area.
    const bool caller = a.Handle > 0 && IsWindow(HWND(a.Handle));
    CenterFormOnMonitor(form, caller ? QGuiApplication::screenAt(QCursor::pos()) : nullptr);
    form->show();
    const int rc = app.exec();
    DoneAdditionalInfoStorage();
    return rc;
}
