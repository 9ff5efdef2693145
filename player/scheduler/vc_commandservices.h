#pragma once
// The scheduler's built-in commands as the command executor reaches them: getfile, run,
// send, series, autointro, dsp, eqpreset and the playlist generator's jobs. Programs are
// started as a program and its arguments, never through a shell. Called on the main thread;
// the waiting happens on workers, whose reports come back through ReportError.
#include "player/playout/commandhost.h"

#include <QByteArray>
#include <QString>
#include <functional>

class TDSPManager;

namespace vc {

enum class TListsmithRes { rOK, rError, rWarning, rNone };

// The generator's exit code and its message (empty for 0).
TListsmithRes CheckListsmithExitCode(int AExitCode, QString &AResMsg);

// Text to the station's 8-bit code page (Windows-1252); other characters become "?".
QByteArray ToWindows1252(const QString &AText);

class TSchedulerCommandServices : public ICmdCommandServices
{
public:
    TSchedulerCommandServices();
    ~TSchedulerCommandServices() override;

    QString PickRandomPlaylist(const QString &ACmd, int32_t AEventIdx) override;
    QString ProcessGetfileCommand(const QString &ACmd) override;
    void ProcessRunCommand(const TCmdProgram &AProgram, bool AIsListsmith, const QString &APresetName) override;
    void ProcessSendCommand(const QString &ACmd) override;
    void RunSeriesCommand(const QString &ACmd) override;
    void RunWeatherCommand(const QString &ACmd) override;
    void RunAutoIntroCommand(const QString &ACmd) override;
    void RunEqPresetCommand(const QString &ACmd) override;
    void RunDSPCommand(const QString &ACmd) override;
    void SetComPortLine(const QString &AText, bool AOn) override;
    void RestartDTMFChecker() override;
    void StartPlaylistGenerator(const TCmdProgram &AProgram, const QString &APreset, uint32_t ANumber,
                                const QString &AOutFile, int32_t AEventIdx) override;

    // Error reports, from any thread; unset: the player's error report.
    std::function<void(const QString &)> ReportError;
    // Seconds a generate job waits; unset: GenerationTimeout of the player settings.
    std::function<int()> GenerationTimeout;
    // The weather worker: starts an update for the command and calls AOnFail on the main
    // thread when it gives up; unset: a weather command is reported as not available.
    std::function<void(const QString &ACmd, std::function<void()> AOnFail)> Weather;
    // The millisecond tick the weather rate limit counts on; unset: the system's.
    std::function<int64_t()> TickMs;

    // The chain dsp and eqpreset switch; unset: the main DSP chain.
    std::function<TDSPManager *()> DSPManager;
    // An open equalizer window shows the chain's equalizer again; unset: no window.
    std::function<void()> UpdateEqualizer;
    void SetDSPItemState(int AIndex, bool AEnable);

    // "load text [Z<digit> ]<tab caption>;<text or file>": fills the notepad tab of that
    // caption; the answer is the command's error text, empty when the tab was filled. The
    // main window's after-command handler asks it for load commands of text.
    QString LoadNotepadText(const QString &ACmd);
    // The notepad frame on the page ATabIndex of window zone AZone (2 or 3) shows AText;
    // unset: no window shows notes and load text answers so.
    std::function<void(int AZone, int ATabIndex, const QString &AText)> ShowNotepadText;

    // Jobs still running (tests wait for them).
    static int RunningJobs();

private:
    void Report(const QString &AText) const;
    std::function<void(const QString &)> Reporter() const;
    int TimeoutSeconds() const;
    TDSPManager *Chain() const;

    int64_t FLastWeather = 0; // tick of the last accepted weather command; 0: none holds back
};

} // namespace vc
