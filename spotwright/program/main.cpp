// Spotwright: the station's advertisement scheduler.
#include "core/crashreport.h"
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/stopsignals.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "spotwright/sw_export.h"
#include "spotwright/sw_program.h"
#include "spotwright/sw_settings.h"
#include "spotwright/ui/frm_adsmain.h"
#include "spotwright/ui/sw_composition.h"
#include "ui/dmcommon.h"
#include "ui/sysutils_widgets.h"

#include <QApplication>
#include <cerrno>
#include <sys/resource.h>
#include <QPointer>
#include <QRandomGenerator>
#include <memory>

namespace {

void StartSettings(const QStringList &AArguments)
{
    StartSettingsWithTrackDatabase(AArguments);
    vc::sw::InitUserDir();
    vc::sw::SeedRandom(QRandomGenerator::system()->generate());
    vc::InstallCrashReport(UsrDir() + QStringLiteral("bugreport_ads_"));
}

QStringList RawArguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

} // namespace

int main(int argc, char **argv)
{
    // The headless run needs no display: it makes no window application at all.
    if (vc::sw::ParseCommandLine(RawArguments(argc, argv)).Hidden) {
        QCoreApplication app(argc, argv);
        // The window class the desktop groups this program's windows by (its launcher's
        // StartupWMClass); the suite's own title stays "Vellacast".
        QCoreApplication::setApplicationName(QStringLiteral("Spotwright"));
        const QStringList args = QCoreApplication::arguments().mid(1);
        StartSettings(args);
        vc::PauseFreezeCheck(); // no event loop runs here
        InitTagLibrary(0, true);
        int rc = 0;
        vc::sw::HandleCommandLine(args, rc);
        DoneAdditionalInfoStorage();
        return rc;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Spotwright"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    StartSettings(args);
    vc::InstallWidgetPresenters();
    int rc = 0;
    if (vc::sw::HandleCommandLine(args, rc))
        return rc;
    if (vc::sw::CheckPreviousInstance())
        return 0;

    // Scheduling is background work beside the playout: below the player's priority.
    errno = 0;
    if (getpriority(PRIO_PROCESS, 0) < 10 && errno == 0)
        setpriority(PRIO_PROCESS, 0, 10);
    // The window saves to the default profile until another is loaded.
    vc::sw::SetCurrentProfile(QString());
    vc::sw::Settings()->Read(vc::sw::GetDefaultSettingsFileName());

    // Signals are taken before the window exists: one that comes while it is made closes it
    // as soon as the loop runs.
    auto guarded = std::make_shared<QPointer<TAdsMainFrm>>();
    vc::InstallStopSignals(&app, [guarded] {
        if (*guarded)
            (*guarded)->close();
        QCoreApplication::quit();
    });
    vc::sw::ComposeAdsWindows();
    auto *form = new TAdsMainFrm;
    *guarded = form;
    QObject::connect(form, &TAdsMainFrm::ProgramEnd, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    InitTagLibrary(0, true);
    CreateCommonDataModule(&app);
    form->show();
    rc = QApplication::exec();
    delete form;
    vc::sw::ReleaseInstanceLock();
    DoneAdditionalInfoStorage();
    return rc;
}
