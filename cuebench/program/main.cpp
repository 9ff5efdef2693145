// Cuebench: the station's track editor, on one track at a time.
#include "core/crashreport.h"
#include "controls/suaccessible.h"
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/settingsstartup.h"
#include "cuebench/cb_composition.h"
#include "cuebench/cb_preview.h"
#include "cuebench/tt_settings.h"
#include "cuebench/ttmain.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "ui/dmcommon.h"
#include "ui/stopsignals_widgets.h"
#include "ui/sysutils_widgets.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Before any window: the suite's accessible interfaces name plain drop-downs and buttons too.
    vc::InstallAccessibleControls();
    // The window class the desktop groups this program's windows by (its launcher's
    // StartupWMClass); the suite's own title stays "Vellacast".
    QApplication::setApplicationName(QStringLiteral("Cuebench"));
    const QStringList args = QCoreApplication::arguments().mid(1);

    StartSettingsWithTrackDatabase(args);
    vc::InstallWidgetPresenters();
    // SIGTERM, SIGINT and SIGHUP close the window as its close box does, also when they come
    // while a box of the start waits.
    QPointer<TForm2> guarded;
    vc::InstallWindowStopSignals(&app, [&guarded]() -> QWidget * { return guarded; });
    vc::InstallCrashReport(UsrDir() + QStringLiteral("bugreport_cb_"));
    LoadLanguageStrings();
    CreateCuebenchIni();
    vc::cuebench::ComposeCuebench();

    auto *form = new TForm2(vc::cuebench::ParseCommandLine(args));
    InitTagLibrary(0, true);
    CreateCommonDataModule(&app);
    guarded = form;
    form->show();
    vc::ExecMainLoop();
    delete form;
    vc::cuebench::FreePreviewAudio();
    FreeCuebenchIni();
    vc::cuebench::LeaveCuebench();
    DoneAdditionalInfoStorage();
    return vc::cuebench::ExitCode();
}
