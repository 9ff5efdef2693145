// Voxtaker: the station's voice-track recorder; its argument is the window that receives
// the recording.
#include "core/crashreport.h"
#include "controls/suaccessible.h"
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/settingsstartup.h"
#include "core/tracklisthandover.h"
#include "ui/stopsignals_widgets.h"
#include "ui/sysutils_widgets.h"
#include "voxtaker/ui/frm_voxtaker.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Before any window: the suite's accessible interfaces name plain drop-downs and buttons too.
    vc::InstallAccessibleControls();
    // The window class the desktop groups this program's windows by (its launcher's
    // StartupWMClass); the suite's own title stays "Vellacast".
    QApplication::setApplicationName(QStringLiteral("Voxtaker"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    vc::StartSettingsModule(QCoreApplication::applicationFilePath(), args);
    vc::InstallWidgetPresenters();
    vc::InstallCrashReport(UsrDir() + QStringLiteral("bugreport_vt_"));
    LoadLanguageStrings();
    // The take goes to the window of another program: the player or the track editor.
    vc::AllowTrackListMessages();

    // SIGTERM, SIGINT and SIGHUP close the window as its close box does, a box up at the
    // time first.
    QPointer<vc::voxtaker::TForm6> guarded;
    vc::InstallWindowStopSignals(&app, [&guarded]() -> QWidget * { return guarded.data(); });
    auto *form = new vc::voxtaker::TForm6(args);
    guarded = form;
    form->show();
    vc::ExecMainLoop();
    delete form;
    return 0;
}
