/*
 * Keeps the one running DTMF detector and the line input channel it reads, and connects both to
 * the scheduler. The installed hooks start, stop and query the detector; starting builds it from
 * the player settings, for the network stream or for a line input. Its worker writes keys into a
 * list that the scheduler reads by polling, and its reports are passed on to the main thread.
 */
#include "player/scheduler/vc_dtmfsource.h"

#include "audio/engine_linein.h"
#include "audio/suinput.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/services.h"
#include "core/settingsstartup.h"
#include "core/utils.h"
#include "player/playout/playerservices.h"
#include "player/scheduler/vc_dtmf.h"
#include "player/scheduler/vc_schedulefields.h"
#include "player/scheduler/vc_scheduler.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vc {

namespace {

// Declared before GChecker so that it is destroyed after the detector, which holds a reference to
// it. Keys outlive a restart of the detector until they expire.
TDTMFKeyList GKeys;
std::unique_ptr<TDTMFChecker> GChecker;
// The input may go before the detector is stopped (the audio side closes first).
QPointer<TSuInput> GInput;
uint32_t GSrcChan = 0;

// Cut to 32 bits, the tick wraps after about 49.7 days; TDTMFKeyList::Get allows for that.
uint32_t Tick() { return uint32_t(GetTickCountMS()); }

void Report(const QString &AText)
{
    // Workers report from their own thread; the main log is written on the main thread.
    QueueInMainThread([AText] { WriteMainLog(AText, rtError); });
}

void StartChecker(int ASource)
{
    StopDTMFChecker();
    const TPlayerIni *p = PlayerIni();
    const auto mode = TDTMFChannelMode(p ? std::clamp(p->DTMFChannelMode, 0, 3) : 0);
    const double threshold = p ? p->DTMFThreshold : 0.05;
    const int delayMs = p ? int(std::lround(p->DTMFDelay * 1000)) : 0;
    // Source 1 is the network stream. Channel 0 makes the checker create its own reader, so there
    // is no input channel to remember or give back.
    if (ASource == 1) {
        GChecker = std::make_unique<TDTMFChecker>(0, p ? p->DTMFUrl : QString(), p, mode, threshold, delayMs, GKeys,
                                                  Tick);
        GChecker->OnReport = Report;
        GChecker->Start();
        return;
    }
    // 0, 2, 3: the first, second and third line input.
    const int line = ASource == 0 ? 0 : ASource - 1;
    TInputManager *m = TPlaybackEngineLineIn::InputManager();
    auto *input = m ? qobject_cast<TSuInput *>(m->GetLineInput(line)) : nullptr;
    if (!input) {
        WriteMainLog(QStringLiteral("DTMF: line input %1 is not available").arg(line + 1), rtError);
        return;
    }
    const uint32_t chan = input->CreateChan(BASS_STREAM_DECODE);
    if (!chan) {
        WriteMainLog(QStringLiteral("DTMF: line input %1 cannot be read").arg(line + 1), rtError);
        return;
    }
    GInput = input;
    GSrcChan = chan;
    GChecker = std::make_unique<TDTMFChecker>(chan, QString(), p, mode, threshold, delayMs, GKeys, Tick);
    GChecker->OnReport = Report;
    GChecker->Start();
}

} // namespace

void StopDTMFChecker()
{
    if (GChecker) {
        GChecker->Stop();
        GChecker.reset();
    }
    // The channel goes back after the worker has ended, because the worker reads from it until
    // then. GInput turns null by itself when the input is destroyed first.
    if (GInput && GSrcChan)
        GInput->FreeChan(GSrcChan, false);
    GInput = nullptr;
    GSrcChan = 0;
}

QString GetDetectedDTMFKeys(bool AClear) { return GKeys.Get(Tick(), AClear); }
QString GetDTMFSourceStatus() { return GChecker ? GChecker->Status() : QStringLiteral("undefined"); }
bool DTMFCheckerRunning() { return GChecker != nullptr; }
int DTMFNetworkConnects() { return GChecker ? GChecker->Connects() : 0; }

void SetDTMFBufferLength(int AMs)
{
    // The new line starts filled with silence, so detection pauses for its length.
    if (GChecker)
        GChecker->Delay().SetLength(int(qint64(std::max(AMs, 0)) * DTMFSampleRate / 1000));
}

void InstallDTMFSources()
{
    TDTMFCheckerHooks &h = DTMFCheckerHooks();
    h.Running = DTMFCheckerRunning;
    h.Start = StartChecker;
    h.Stop = StopDTMFChecker;
    // Reading without clearing lets later ticks see the same keys until they expire.
    SchedulerHost().DetectedDTMFKeys = [] { return GetDetectedDTMFKeys(false); };
}

void RemoveDTMFSources()
{
    StopDTMFChecker();
    DTMFCheckerHooks() = TDTMFCheckerHooks();
    SchedulerHost().DetectedDTMFKeys = nullptr;
}

} // namespace vc
