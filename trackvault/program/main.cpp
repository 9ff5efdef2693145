// Trackvault: the station's track library program.
#include "controls/suaccessible.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "trackvault/frm_library.h"
#include "trackvault/tv_composition.h"
#include "ui/companionstart.h"
#include "ui/dmcommon.h"

#include <QApplication>
#include <QSessionManager>

int main(int argc, char **argv)
{
    vc::TCompanionStart s;
    s.Name = QStringLiteral("Trackvault");
    s.CrashReport = QStringLiteral("bugreport_tv_");
    s.SharedGLContexts = true;
    // The window ends the program itself (ProgramEnd), also when a box of its start closes.
    s.QuitOnLastWindowClosed = false;
    s.InstallAccessible = vc::InstallAccessibleControls;
    s.StartSettings = StartSettingsWithTrackDatabase;
    s.MakeWindow = [](const QStringList &, int &) -> QWidget * {
        vc::tv::ComposeTrackvault();
        auto *form = new TLibraryFrm;
        InitTagLibrary(0, true);
        CreateCommonDataModule(qApp);
        QObject::connect(form, &TLibraryFrm::ProgramEnd, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        // The desktop's log-out closes the window as "Exit" does.
        QObject::connect(qApp, &QGuiApplication::commitDataRequest, form, [form](QSessionManager &) { form->close(); });
        return form;
    };
    s.Leave = [] {
        vc::tv::LeaveTrackvault();
        DoneAdditionalInfoStorage();
    };
    return vc::RunCompanion(argc, argv, s);
}
