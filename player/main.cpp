// player: the station's on-air program.
#include "core/datafolder.h"
#include "controls/suaccessible.h"
#include "core/gensettings.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/startuplog.h"
#include "core/stopsignals.h"
#include "core/sysutils.h"
#include "core/unattended.h"
#include "data/tags_copysweep.h"
#include "data/tags_dbaccess.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "player/mainwindow/player_composition.h"
#include "player/mainwindow/plmain.h"
#include "player/panels/panel_workers.h"
#include "player/mainwindow/vc_init.h"
#include "player/onair/frm_streamarchive.h"
#include "player/onair/vc_companions.h"
#include "player/playout/dm_player.h"
#include "player/reports/dm_stats.h"
#include "player/reports/vc_backup.h"
#include "player/reports/vc_mainlog.h"
#include "player/station/vc_station.h"
#include "ui/dmcommon.h"
#include "ui/sysutils_widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSessionManager>
#include <QThread>
#include <QTimer>
#include <functional>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Qt ends the program with exit() from inside its loop when the display is lost. The
// process-wide objects' destructors would then run while the audio threads still use them
// (a double free, an abort); such an end leaves at once, as a kill does, and the watchdog
// brings the player back. A return from main ends the usual way.
std::atomic<bool> GReturnedFromMain{false};

void EndAtOnceUnlessReturned()
{
    if (GReturnedFromMain.load())
        return;
    std::fputs("The player ends at once: it was ended from inside its event loop.\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

struct TReturnMark {
    ~TReturnMark() { GReturnedFromMain.store(true); }
};

} // namespace

int main(int argc, char **argv)
{
    // Declared first, so that it is marked last of main's own objects.
    TReturnMark returned;
    // No GL context shared from the start (Qt would make one at once, and with it map the
    // display's GL drivers, some 50 MB on a software renderer): the web engine's loader
    // makes the one its pages share when the first page is shown.
    QApplication app(argc, argv);
    // Before any window: the suite's accessible interfaces name plain drop-downs and buttons too.
    vc::InstallAccessibleControls();
    QApplication::setApplicationName(QStringLiteral("Vellacast"));
    QApplication::setApplicationVersion(BuildVersion());
    // No display name: the desktop would append it to window titles that carry the name
    // already ("Vellacast — Vellacast").

    // Restarted by the watchdog to bring air back: no box waits for anyone until the start
    // is done; each is a main-log line and a notice instead.
    vc::SetUnattendedStart(QCoreApplication::arguments().value(1) == QLatin1String("+?wdog_resume"));
    // The station's services, started and stopped in the order its code reads
    // (player/station/vc_station.h); the main window shows it.
    vc::TStation station;
    // SIGTERM, SIGINT and SIGHUP end the player as its own exit does, from the first moment:
    // any box open is closed, later ones are log lines, and the exit runs from the main
    // event loop once the start is done (never from a box's own loop).
    TForm1 *form = nullptr;
    bool stopPending = false;
    QElapsedTimer sinceStop;
    std::function<void()> stopWhenReady = [&] {
        if (!stopPending || !form)
            return;
        // A dialog that comes back when closed (a required login) is not waited for long.
        const bool nested = app.thread()->loopLevel() > 1 && sinceStop.elapsed() < 3000;
        if (!form->FinishInitDone || nested) {
            QTimer::singleShot(50, &app, stopWhenReady);
            return;
        }
        stopPending = false;
        if (!station.DataModule().ExitProgram())
            QCoreApplication::quit();
    };
    vc::InstallStopSignals(&app, [&] {
        if (!stopPending)
            sinceStop.start();
        stopPending = true;
        QTimer::singleShot(0, &app, stopWhenReady);
    });

    vc::TSettingsStartupHooks hooks;
    hooks.OpenTrackDatabase = OpenTrackDatabaseFromSettings;
    vc::SetSettingsStartupHooks(hooks);
    vc::StartSettingsModule(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    // The generator's settings and global categories, which presets and events name.
    vc::InitGenSettings();
    vc::InstallWidgetPresenters();

    InstallStartupLog();
    vc::InstallCrashLayer();
    WriteStartupLog(QStringLiteral("Starting up"));
    if (!RunStartupChecks())
        return 0;
    CheckSoundCard();
    // The main log and the day's play report take every line from here on.
    vc::InstallMainLog();
    // The boxes no one waited on, those of the start so far included.
    vc::SetBoxLogWriter([](const QString &AText, const QString &ACaption) {
        vc::WriteMainLog(ACaption + QStringLiteral(": ") + AText, vc::rtError);
    });

    station.Start();
    // The statistics frames query the listener statistics.
    dm_stats = station.Stats();
    // A restart for a restored backup closes the start-up log's writer first.
    vc::AddRestartClosingHook([] { CloseStartupLog(); });
    vc::ComposePlayerLayers({station.Settings(), Audio, MainPlayback});
    form = new TForm1(station);
    vc::ComposeMainWindow(*form);
    // The stream archive's record panel follows the recorders' own stops.
    vc::ConnectStreamArchivePanel();
    // The dialogs' shared button images.
    CreateCommonDataModule(&app);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    QApplication::setQuitOnLastWindowClosed(false);
    InitTagLibrary(2, true);
    // Full-size copies a killed tag write left behind, away from the start's own path.
    std::thread([] { RemoveStaleTagCopiesAtStart(); }).detach();
    // The desktop's log-out closes the player as a program request does.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&station](QSessionManager &) { station.DataModule().ExitProgram(); });

    form->show();
    // A stop during the start ends it once the start is done.
    QTimer::singleShot(0, &app, stopWhenReady);
    // Registered last, so that it runs before the destructors of everything made so far.
    std::atexit(EndAtOnceUnlessReturned);
    const int rc = QApplication::exec();

    if (!form->FDeinitDone)
        form->Shutdown();
    SetPlayerForm(nullptr);
    delete form;
    // The browse panels' folder walks and tag reads use the database too.
    vc::WaitForPanelWorkers(5000);
    dm_stats = nullptr;
    station.Stop();
    // Its writer puts the last lines on disk before it goes.
    vc::RemoveMainLog();
    DoneAdditionalInfoStorage();
    vc::DoneGenSettings();
    ReleaseInstanceLock();
    return rc;
}
