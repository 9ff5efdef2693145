#include "player/playout/vc_vismeter.h"

#include "audio/audio_main.h"
#include "audio/suinput.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "platform/audiolib/audiolib.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace vc {

namespace {

TVisTimer *GVisTimer = nullptr;
std::atomic<int32_t> GVisRMSMode{0};
TVisTickWait GVisTickWait;

constexpr int TickMs = 33;
// Ticks of silence with everything at rest before the worker waits for sound.
constexpr int QuietTicks = 30;
// While the levels stay as they are, the hand-over that refreshes the thread's copies of the
// main thread's state (the bar's mode, the local echo) still comes every this many ticks.
constexpr int StateRefreshTicks = 8;
constexpr float LevelWindowSec = 0.03f;
constexpr uint32_t StreamFlags = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;

void WatchMix(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser)
{
    static_cast<TVisTimer *>(AUser)->SawBlock(static_cast<const float *>(ABuffer), ALength / sizeof(float));
}

} // namespace

void TVisValues::Reset()
{
    LevelL = 0;
    LevelR = 0;
    std::fill(FFT.begin(), FFT.end(), 0.0f);
    OnLevels();
    OnSpectrum();
}

TVisValues &VisValues()
{
    static TVisValues values;
    return values;
}

TVisFFTSize VisFFTSize(uint32_t ARate)
{
    if (ARate < 50400)
        return {BASS_DATA_FFT512, 256};
    if (ARate <= 96000)
        return {BASS_DATA_FFT1024, 512};
    return {BASS_DATA_FFT2048, 1024};
}

TVisTimer::TVisTimer(TAudio *AAudio, TNPVisSource ASource)
    : TSuThread(true), FAudio(AAudio)
{
    const int line = int(ASource) - int(TNPVisSource::vsInput1);
    if (FAudio && line >= 0 && line < 3) {
        FLine = FAudio->GetLine(line);
        if (FLine)
            FSrcChan = FLine->CreateChan(StreamFlags);
    }
}

TVisTimer::~TVisTimer()
{
    TerminateAndWait();
    if (FSrcChan && FLine) {
        // Inputs are stopped on the main thread; the terminator thread frees us.
        TSuInput *line = FLine;
        const uint32_t chan = FSrcChan;
        if (IsMainThread())
            line->FreeChan(chan, false);
        else
            QueueInMainThread([line, chan] { line->FreeChan(chan, false); });
    }
}

void TVisTimer::SawBlock(const float *AData, size_t ACount)
{
    if (std::all_of(AData, AData + ACount, [](float v) { return v == 0.0f; }))
        return;
    FSoundBlocks.fetch_add(1, std::memory_order_relaxed);
    if (FWaitingForSound.load()) {
        {
            std::lock_guard g(FWakeLock);
            FWaitingForSound = false;
        }
        FWake.notify_one();
    }
}

void TVisTimer::TerminatedSet()
{
    {
        std::lock_guard g(FWakeLock);
        FWaitingForSound = false;
    }
    FWake.notify_one();
}

void TVisTimer::WaitTick(bool AQuiet)
{
    if (GVisTickWait) {
        GVisTickWait(*this);
        return;
    }
    if (!AQuiet) {
        std::this_thread::sleep_for(std::chrono::milliseconds(TickMs));
        return;
    }
    const uint64_t seen = FSoundBlocks.load();
    ++QuietWaits;
    std::unique_lock g(FWakeLock);
    FWaitingForSound = true;
    // Sound that came while the flag was not yet up ends the wait at once.
    FWake.wait_for(g, std::chrono::milliseconds(TickMs * StateRefreshTicks),
                   [&] { return !FWaitingForSound || Terminated() || FSoundBlocks.load() != seen; });
    FWaitingForSound = false;
    if (FSoundBlocks.load() != seen)
        ++SoundWakes;
}

bool TVisTimer::HandOver(void (TVisTimer::*AProc)())
{
    if (Terminated())
        return false;
    return RunInMainThreadUnless([this, AProc] { (this->*AProc)(); }, [this] { return Terminated(); });
}

void TVisTimer::LevelHandOver()
{
    TVisValues &v = VisValues();
    if (!v.WindowAttached)
        return;
    v.LevelL = Levels[0];
    v.LevelR = Levels[1];
    LocalMuteState = SystemIni() && SystemIni()->MicLocalMute;
    VisModeState = v.BarMode;
    v.OnLevels();
}

void TVisTimer::SpectrumHandOver()
{
    TVisValues &v = VisValues();
    if (!v.WindowAttached)
        return;
    const int n = std::min<int>(int(FFTData.size()), VisMaxBarValues);
    v.FFT.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        v.FFT[size_t(i)] = std::min(std::fabs(FFTData[size_t(i)]), VisMaxMagnitude);
        if (Terminated())
            return; // no repaint of a half copy
    }
    v.OnSpectrum();
}

void TVisTimer::BothHandOver()
{
    LevelHandOver();
    SpectrumHandOver();
}

void TVisTimer::Execute()
{
    pthread_setname_np(pthread_self(), "VisUpdate");
    // A lower priority than the program's other threads: the display may lag, sound may not.
    setpriority(PRIO_PROCESS, pid_t(gettid()), getpriority(PRIO_PROCESS, pid_t(gettid())) + 1);
    BASS_SetDevice(0);
    BASS_CHANNELINFO info{};
    const uint32_t main = FAudio ? FAudio->MainMixer() : 0;
    if (!main || !BASS_ChannelGetInfo(main, &info))
        return;
    const HSTREAM meter = BASS_Mixer_StreamCreate(info.freq, info.chans, StreamFlags);
    if (!meter)
        return;
    HSTREAM mainSplit = 0;
    DWORD source = FSrcChan;
    if (!source)
        source = mainSplit = BASS_Split_StreamCreate(main, BASS_STREAM_DECODE | BASS_SPLIT_SLAVE, nullptr);
    if (source)
        BASS_Mixer_StreamAddChannel(meter, source, BASS_MIXER_CHAN_DOWNMIX | (mainSplit ? BASS_STREAM_AUTOFREE : 0));
    const HSTREAM micSplit = FAudio->MicMixer()
        ? BASS_Split_StreamCreate(FAudio->MicMixer(), BASS_STREAM_DECODE | BASS_SPLIT_SLAVE, nullptr)
        : 0;
    Levels.assign(2, 0.0f);
    const TVisFFTSize fft = VisFFTSize(info.freq);
    FFTData.assign(size_t(fft.Values), 0.0f);

    // Sound in the main mix wakes a quiet worker; a line input or the locally muted
    // microphone is not in it, so the worker never waits then.
    const HDSP watch = mainSplit ? BASS_ChannelSetDSP(main, &WatchMix, this, INT_MIN) : 0;
    uint64_t soundSeen = FSoundBlocks.load();
    int quietTicks = 0;
    bool refresh = false; // after a quiet wait: the state refresh it stood in for

    bool micApplied = false;
    // What the last hand-overs gave the main thread.
    std::vector<float> sentLevels, sentFFT;
    sentFFT.reserve(FFTData.size());
    int stateSent = -1;
    bool spectrumSent = false;
    for (int tick = 0; !Terminated(); ++tick) {
        if (LocalMuteState != micApplied && micSplit) {
            if (LocalMuteState)
                BASS_Mixer_StreamAddChannel(meter, micSplit, BASS_MIXER_CHAN_DOWNMIX);
            else
                BASS_Mixer_ChannelRemove(micSplit);
            micApplied = LocalMuteState;
        }
        // A hand-over wakes the main thread: none when nothing changed since the last one
        // (silence, a stopped player), and the levels and the spectrum of a tick in one.
        bool spectrum = false;
        if (VisModeState == TNPVisMode::visSpectrum) {
            if (BASS_ChannelGetData(meter, FFTData.data(), fft.Request) == DWORD(-1))
                std::fill(FFTData.begin(), FFTData.end(), 0.0f);
            spectrum = !spectrumSent || FFTData != sentFFT || !VisValues().SpectrumAtRest.load();
        }
        const DWORD flags = BASS_LEVEL_STEREO | (GVisRMSMode.load() == 1 ? BASS_LEVEL_RMS : 0);
        if (!BASS_ChannelGetLevelEx(meter, Levels.data(), LevelWindowSec, flags))
            Levels.assign(2, 0.0f);
        const bool levels =
            refresh || (tick % 2 == 0 && (tick - stateSent >= StateRefreshTicks || stateSent < 0 ||
                                          Levels != sentLevels || !VisValues().LevelsAtRest.load()));
        if (levels && spectrum)
            HandOver(&TVisTimer::BothHandOver);
        else if (levels)
            HandOver(&TVisTimer::LevelHandOver);
        else if (spectrum)
            HandOver(&TVisTimer::SpectrumHandOver);
        if (levels) {
            sentLevels = Levels;
            stateSent = tick;
        }
        if (spectrum) {
            sentFFT = FFTData;
            spectrumSent = true;
        }
        if (tick % 3 == 0) {
            // Whatever piled up would put the display behind the sound.
            if (mainSplit)
                BASS_Split_StreamReset(mainSplit);
            if (micSplit)
                BASS_Split_StreamReset(micSplit);
        }
        if (Terminated())
            break;
        const uint64_t sound = FSoundBlocks.load();
        const bool atRest = VisValues().LevelsAtRest.load() &&
                            (VisModeState != TNPVisMode::visSpectrum || VisValues().SpectrumAtRest.load());
        quietTicks = watch && !micApplied && sound == soundSeen && atRest && Levels == sentLevels &&
                             Levels[0] == 0 && Levels[1] == 0
            ? quietTicks + 1
            : 0;
        soundSeen = sound;
        const bool quiet = quietTicks >= QuietTicks;
        WaitTick(quiet);
        refresh = quiet;
        if (quiet && FSoundBlocks.load() != soundSeen) {
            // Sound again: what the splitter kept of the silence would put the meters behind it.
            BASS_Split_StreamReset(mainSplit);
            quietTicks = 0;
        }
    }
    if (watch)
        BASS_ChannelRemoveDSP(main, watch);
    BASS_StreamFree(meter);
    if (mainSplit)
        BASS_StreamFree(mainSplit);
    if (micSplit)
        BASS_StreamFree(micSplit);
}

void StartVisUpdate()
{
    VC_ASSERT_MAIN_THREAD();
    StopVisUpdate();
    const TNPVisSource src = PlayerIni() ? PlayerIni()->VisSource : TNPVisSource::vsAudioMix;
    auto *t = new TVisTimer(TAudio::Instance(), src);
    t->SetFreeOnTerminate(false);
    GVisTimer = t;
    try {
        t->Start();
    } catch (...) {
        GVisTimer = nullptr;
        delete t;
        throw;
    }
}

void StopVisUpdate()
{
    VC_ASSERT_MAIN_THREAD();
    TThread *t = GVisTimer;
    GVisTimer = nullptr;
    // The worker may be waiting for this thread in a hand-over: never wait for it here.
    TerminateThreadBackground(t, -1);
}

void SetVisRMSMode(bool ARMS)
{
    GVisRMSMode.exchange(ARMS ? 1 : 0);
}

TVisTimer *VisTimer()
{
    return GVisTimer;
}

void SetVisTickWait(TVisTickWait AWait)
{
    GVisTickWait = std::move(AWait);
}

} // namespace vc
