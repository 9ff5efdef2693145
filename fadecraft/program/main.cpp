// Fadecraft: the station's transition editor, on the set the player's playlist names.
#include "core/crashreport.h"
#include "controls/suaccessible.h"
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/settingsstartup.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "fadecraft/fc_settings.h"
#include "fadecraft/ui/frm_fadecraft.h"
#include "ui/stopsignals_widgets.h"
#include "ui/sysutils_widgets.h"

#include <QApplication>
#include <QPointer>

#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Before any window: the suite's accessible interfaces name plain drop-downs and buttons too.
    vc::InstallAccessibleControls();
    // The window class the desktop groups this program's windows by (its launcher's
    // StartupWMClass); the suite's own title stays "Vellacast".
    QApplication::setApplicationName(QStringLiteral("Fadecraft"));
    const QStringList args = QCoreApplication::arguments().mid(1);

    StartSettingsWithTrackDatabase(args);
    vc::InstallWidgetPresenters();
    vc::InstallCrashReport(UsrDir() + QStringLiteral("bugreport_fc_"));
    LoadLanguageStrings();
    auto ini = std::make_unique<TFadecraftIni>();
    ini->Read();

    // SIGTERM, SIGINT and SIGHUP close the window as its close box does; taken before the
    // window exists, so one that comes while it is made still closes it.
    QPointer<vc::fadecraft::TForm4> guarded;
    vc::InstallWindowStopSignals(&app, [&guarded]() -> QWidget * { return guarded.data(); });
    auto *form = new vc::fadecraft::TForm4(args, ini.get());
    guarded = form;
    InitTagLibrary(0, true);
    form->show();
    vc::ExecMainLoop();
    const int rc = form->ExitCode();
    delete form;
    ini->Save();
    DoneAdditionalInfoStorage();
    return rc;
}
