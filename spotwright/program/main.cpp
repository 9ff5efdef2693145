// Spotwright: the station's advertisement scheduler.
#include "controls/suaccessible.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "spotwright/sw_export.h"
#include "spotwright/sw_program.h"
#include "spotwright/sw_settings.h"
#include "spotwright/ui/frm_adsmain.h"
#include "ui/companionstart.h"
#include "ui/dmcommon.h"

#include <QApplication>
#include <QRandomGenerator>
#include <cerrno>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    vc::TCompanionStart s;
    s.Name = QStringLiteral("Spotwright");
    s.CrashReport = QStringLiteral("bugreport_ads_");
    s.InstallAccessible = vc::InstallAccessibleControls;
    s.StartSettings = [](const QStringList &AArgs) {
        StartSettingsWithTrackDatabase(AArgs);
        vc::sw::InitUserDir();
        vc::sw::SeedRandom(QRandomGenerator::system()->generate());
    };
    // The headless run needs no display: it makes no window application at all.
    s.Headless = [](const QStringList &ARaw) { return vc::sw::ParseCommandLine(ARaw).Hidden; };
    // The result of HandleCommandLine is not looked at here: the exit code is whatever it leaves
    // in rc, 0 if it writes nothing.
    s.RunHeadless = [](const QStringList &AArgs) {
        InitTagLibrary(0, true);
        int rc = 0;
        vc::sw::HandleCommandLine(AArgs, rc);
        DoneAdditionalInfoStorage();
        return rc;
    };
    s.MakeWindow = [](const QStringList &AArgs, int &AExitCode) -> QWidget * {
        // A true result ends the start without a window. Since this comes before the instance
        // check, a command line handled here never reaches it.
        if (vc::sw::HandleCommandLine(AArgs, AExitCode))
            return nullptr;
        if (vc::sw::CheckPreviousInstance())
            return nullptr;
        // Scheduling is background work beside the playout: below the player's priority.
        errno = 0;
        // getpriority can return -1 as a real value, so errno, cleared just before, tells a
        // failure apart. A higher number means a lower priority: a process at 0 moves to 10, one
        // already at 15 stays there.
        if (getpriority(PRIO_PROCESS, 0) < 10 && errno == 0)
            setpriority(PRIO_PROCESS, 0, 10);
        // The window saves to the default profile until another is loaded.
        vc::sw::SetCurrentProfile(QString());
        vc::sw::Settings()->Read(vc::sw::GetDefaultSettingsFileName());
        auto *form = new TAdsMainFrm;
        // Queued, so quit runs from the event loop once the code that emitted ProgramEnd has
        // returned.
        QObject::connect(form, &TAdsMainFrm::ProgramEnd, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        InitTagLibrary(0, true);
        CreateCommonDataModule(qApp);
        return form;
    };
    s.Leave = [] {
        vc::sw::ReleaseInstanceLock();
        DoneAdditionalInfoStorage();
    };
    return vc::RunCompanion(argc, argv, s);
}
