#pragma once
// The station's life apart from its windows: one object that starts the services the
// player runs on and stops them again. No window is needed to make it or to play through
// it; the main window calls its steps from its show and its shutdown, where those steps
// stand among the window's own.
//
// Start, in this order:
//   Start()                 playout wiring, stream archives, data module, listener
//                           statistics, scheduler wiring, commands' jobs
//   (the program composes its layers and makes the main window)
//   StartPlayout()          the audio chain and the main playback ("Init Player")
//   StartPlugins()          the plug-ins ("Init 2 plugins")
//   StartMainDSPChain()     the main output's DSP chain ("Init 2 dsp manager")
//   StartBroadcaster()      the one set of stream outputs ("Broadcast reader")
//   StartRemoteServer()     the remote server, before "Started"
//   StartBroadcastOutputs() the outputs read their settings; the archive as it was left
//   StartWatchdogLink()     the guard ("Watchdog"), then StartStatsReader()
//   RunAutoexec()           the autoexec file ("Autorun")
// Stop, in this order:
//   StopInputs()            microphone, duration thread, relay, the resume point
//   StopOutputs()           statistics reader, sweepers, remote server, stream outputs,
//                           watchdog link, archives, broadcaster, meters, library jobs
//   StopSchedulerAndSave()  scheduler timer, settings, users
//   StopPlayout()           detectors, the data module's end ("Exit")
//   Stop()                  jobs, scheduler wiring, archives, data module, statistics
#include "player/playout/vc_programsettings.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class TDSPManager;
class TdmPlayer;
class Tdm_stats;

namespace vc {

class TBroadcaster;

class TStation : public QObject
{
public:
    // Whole: every service the program starts. DataModuleOnly: the playout wiring and the
    // data module alone, for a window or a test that brings its own services.
    enum class TParts { Whole, DataModuleOnly };

    explicit TStation(TParts AParts = TParts::Whole);
    ~TStation() override;
    TStation(const TStation &) = delete;
    TStation &operator=(const TStation &) = delete;

    void Start();
    TdmPlayer &DataModule() const { return *FDm; }
    Tdm_stats *Stats() const;
    bool Started() const { return FDm != nullptr; }

    // What the windows' frames and dialogs read: the settings module's player and system
    // settings (there from the program's start to its end) and the profile the main window
    // loaded.
    IProgramSettings &Settings() { return FSettings; }

    void StartPlayout();
    // AShowForm prepares a plug-in's window; plug-ins report to the data module's window.
    void StartPlugins(const std::function<void(QObject *)> &AShowForm, const QString &AConfirmText);
    TDSPManager *StartMainDSPChain();
    void StartBroadcaster();
    TBroadcaster *Broadcaster() const { return FBroadcaster.get(); }
    void StartRemoteServer();
    void StartBroadcastOutputs();
    // AResume resumes the last playback once (a restart by the guard, the autoexec file).
    void StartWatchdogLink(const std::function<void()> &AResume);
    bool RestartedByGuard() const { return FRestartedByGuard; }
    // Starts a guard watching this player; false (in the main log) when it cannot start.
    bool StartGuardProcess();
    // Every few seconds while a guard is held: a guard that has ended is started again.
    void CheckGuardProcess();
    void StartStatsReader();
    void RunAutoexec(const std::function<void()> &AResume);

    void StopInputs();
    void StopOutputs();
    void StopSchedulerAndSave();
    // AWindowPlayers closes the window's own players, after the detectors and before the
    // data module ends.
    void StopPlayout(const std::function<void()> &AWindowPlayers = {});
    // Without the stop steps before it (a window made for a test): no output outlives it.
    void DropBroadcaster();
    void Stop();

private:
    TParts FParts;
    TModuleSettings FSettings;
    TdmPlayer *FDm = nullptr;
    Tdm_stats *FStats = nullptr;
    std::unique_ptr<TBroadcaster> FBroadcaster;
    QTimer FGuardCheckTimer;
    bool FRestartedByGuard = false;  // started with "+?wdog_resume"
    int64_t FGuardStartedMs = 0;     // when this player last started a guard
    int FGuardQuickEnds = 0;         // guards that ended soon after their start, in a row
};

} // namespace vc
