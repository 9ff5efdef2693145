// Trackvault: the station's track library program.
#include "controls/tagslist.h"
#include "core/crashreport.h"
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "trackvault/frm_library.h"
#include "trackvault/tv_composition.h"
#include "ui/sysutils_widgets.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int GSignalPipe[2] = {-1, -1};

void OnStopSignal(int ASignal)
{
    const char c = char(ASignal);
    [[maybe_unused]] const ssize_t n = ::write(GSignalPipe[1], &c, 1);
}

// SIGTERM, SIGINT and SIGHUP close the window as "Exit" does, from the event loop.
void InstallStopSignals(QObject *AOwner, TLibraryFrm *AForm)
{
    if (::pipe2(GSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *n = new QSocketNotifier(GSignalPipe[0], QSocketNotifier::Read, AOwner);
    const QPointer<TLibraryFrm> form(AForm);
    QObject::connect(n, &QSocketNotifier::activated, AOwner, [form] {
        char buf[16];
        while (::read(GSignalPipe[0], buf, sizeof buf) > 0) {
        }
        if (form && form->isVisible())
            form->close();
        else
            QCoreApplication::quit();
    });
    struct sigaction sa{};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellacast"));
    QApplication::setQuitOnLastWindowClosed(false);

    vc::TSettingsStartupHooks hooks;
    hooks.OpenTrackDatabase = OpenTrackDatabaseFromSettings;
    vc::SetSettingsStartupHooks(hooks);
    vc::StartSettingsModule(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    vc::InstallWidgetPresenters();
    vc::InstallCrashReport(UsrDir() + QStringLiteral("bugreport_tv_"));
    vc::tv::ComposeTrackvault();

    auto *form = new TLibraryFrm;
    InitTagLibrary(0, true);
    QObject::connect(form, &TLibraryFrm::ProgramEnd, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    InstallStopSignals(&app, form);
    // The desktop's log-out closes the window as "Exit" does.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, form, [form](QSessionManager &) { form->close(); });

    form->show();
    const int rc = QApplication::exec();
    delete form;
    vc::tv::LeaveTrackvault();
    DoneAdditionalInfoStorage();
    return rc;
}
