// Trackvault: the station's track library program.
#include "controls/tagslist.h"
#include "controls/suaccessible.h"
#include "core/crashreport.h"
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "trackvault/frm_library.h"
#include "trackvault/tv_composition.h"
#include "ui/dmcommon.h"
#include "ui/stopsignals_widgets.h"
#include "ui/sysutils_widgets.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>

int main(int argc, char **argv)
{
    // The print window's browser control shares its drawing contexts with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Before any window: the suite's accessible interfaces name plain drop-downs and buttons too.
    vc::InstallAccessibleControls();
    // The window class the desktop groups this program's windows by (its launcher's
    // StartupWMClass); the suite's own title stays "Vellacast".
    QApplication::setApplicationName(QStringLiteral("Trackvault"));
    QApplication::setQuitOnLastWindowClosed(false);

    StartSettingsWithTrackDatabase(QCoreApplication::arguments().mid(1));
    vc::InstallWidgetPresenters();
    // SIGTERM, SIGINT and SIGHUP close the window as "Exit" does, also when they come while a
    // box of the start waits.
    QPointer<TLibraryFrm> guarded;
    vc::InstallWindowStopSignals(&app, [&guarded]() -> QWidget * { return guarded; });
    vc::InstallCrashReport(UsrDir() + QStringLiteral("bugreport_tv_"));
    vc::tv::ComposeTrackvault();

    auto *form = new TLibraryFrm;
    InitTagLibrary(0, true);
    CreateCommonDataModule(&app);
    QObject::connect(form, &TLibraryFrm::ProgramEnd, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    guarded = form;
    // The desktop's log-out closes the window as "Exit" does.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, form, [form](QSessionManager &) { form->close(); });

    form->show();
    const int rc = vc::ExecMainLoop();
    delete form;
    vc::tv::LeaveTrackvault();
    DoneAdditionalInfoStorage();
    return rc;
}
