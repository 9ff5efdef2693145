#include "player/playout/vc_microphone.h"

#include "audio/audio_main.h"
#include "core/mainthread.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "core/utils.h"
#include "platform/audiolib/audiolib.h"
#include "platform/winapi/thread.h"
#include "player/playout/dm_player.h"
#include "playback/playback.h"
#include "playback/streammanager.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThreadPool>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

TMicrophone *Microphone = nullptr;

namespace {

constexpr int kGateClosed = 2;
constexpr int kGateOpen = 3;

std::function<void()> GOpenHook;

// The bed's gain factor travels in the DSP's user value itself, so a bed that is still
// fading out after the next one started keeps its own gain and nothing has to outlive it.
void *PackGain(float AGain) { return reinterpret_cast<void *>(uintptr_t(std::bit_cast<uint32_t>(AGain))); }
float UnpackGain(void *AUser) { return std::bit_cast<float>(uint32_t(reinterpret_cast<uintptr_t>(AUser))); }

} // namespace

struct TMicrophoneDSP
{
    static void Sidechain(HDSP, DWORD AChannel, void *ABuffer, DWORD ALength, void *AUser)
    {
        static_cast<TMicrophone *>(AUser)->Gate(AChannel, static_cast<const float *>(ABuffer), ALength / sizeof(float));
    }

    static void BedGain(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser)
    {
        const float g = UnpackGain(AUser);
        float *s = static_cast<float *>(ABuffer);
        const size_t n = ALength / sizeof(float);
        for (size_t i = 0; i < n; ++i)
            s[i] *= g;
    }
};

TMicrophone::TMicrophone(TAudio *AAudio, TPlayback *AMainPlayback)
    : FAudio(AAudio), FMainPlayback(AMainPlayback), FClock(DefaultClock()), FOpener(std::make_unique<QThreadPool>())
{
    FOpener->setMaxThreadCount(1);
    FEventFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FEventFd >= 0) {
        FNotifier = std::make_unique<QSocketNotifier>(FEventFd, QSocketNotifier::Read);
        QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(), [this] { DeliverGate(); });
    } else {
        qWarning("Microphone: no event descriptor (%s); the voice gate cannot duck the music", std::strerror(errno));
    }
}

TMicrophone::~TMicrophone()
{
    // An input still opening is waited for; what it opened is closed here, as its queued
    // result will find the microphone gone.
    FOpener->waitForDone();
    // No state callback here: its owner may be gone already.
    TAudio *audio = Engine();
    for (const TUnclaimed &u : FUnclaimed)
        TSuInput::FreeChan(u.Input, u.Chan, false);
    if (TSuInput *in = audio && FMicChan ? audio->GetMic(0) : nullptr)
        in->FreeChan(FMicChan, false);
    FNotifier.reset();
    if (FEventFd >= 0)
        ::close(FEventFd);
}

TMicrophone::TTickFunc TMicrophone::DefaultClock() { return &GetTickCountMS; }

float TMicrophone::BedGain(double ALevelDb)
{
    return float(std::pow(10.0, std::clamp(ALevelDb, -50.0, 50.0) / 20.0));
}

TAudio *TMicrophone::Engine() const { return FAudio ? FAudio : Audio; }

const TSystemIni *TMicrophone::Settings() const
{
    TAudio *audio = Engine();
    return audio && audio->SystemIni() ? audio->SystemIni() : ::SystemIni();
}

void TMicrophone::SetOpenHook(std::function<void()> AHook) { GOpenHook = std::move(AHook); }

TSuInput *TMicrophone::PrepareStart()
{
    ++FStartGen;
    FStarting = false;
    StopMic();
    TAudio *audio = Engine();
    TSuInput *in = audio ? audio->GetMic(0) : nullptr;
    if (!in)
        return nullptr;
    const TSystemIni *sys = Settings();
    in->SetAmp(sys ? sys->MicPreamp : 0);
    if (sys) {
        FThreshold.store(float(std::pow(10.0, sys->MicSidechainThreshold / 20.0)));
        FAttackMs.store(sys->MicSidechainAttack);
        FReleaseMs.store(sys->MicSidechainRelease);
        FFadeInMs.store(sys->MicSidechainFadeIn);
        FFadeOutMs.store(sys->MicSidechainFadeOut);
    }
    // No gate runs now (StopMic freed the channel), so the stamps are ours to reset.
    FSoundStart = 0;
    FSilenceStart = 0;
    FGateEvent.store(0);
    return in;
}

bool TMicrophone::FinishStart(TSuInput *AInput, uint32_t AChan)
{
    TAudio *audio = Engine();
    FMicChan = AInput ? AChan : 0;
    bool result = false;
    if (FMicChan != 0 && audio) {
        FActive.store(true, std::memory_order_release);
        BASS_Split_StreamReset(audio->MicMixerSplit());
        const TSystemIni *sys = Settings();
        if (sys && sys->MicSidechain)
            BASS_ChannelSetDSP(FMicChan, &TMicrophoneDSP::Sidechain, this, 0);
        BASS_Mixer_StreamAddChannel(audio->MicMixer(), FMicChan, BASS_STREAM_AUTOFREE);
        if (FStateCallback)
            FStateCallback(true);
        result = true;
    }
    // Without a channel the microphone stays off, so no bed plays as if it were open.
    TPlayback *pb = FMainPlayback ? FMainPlayback : MainPlayback;
    UpdateBedState(pb && pb->StreamManager() && pb->StreamManager()->IsMusic());
    return result;
}

bool TMicrophone::Start()
{
    VC_ASSERT_MAIN_THREAD();
    TSuInput *in = PrepareStart();
    return FinishStart(in, in ? in->CreateChan(BASS_STREAM_DECODE) : 0);
}

void TMicrophone::StartAsync(std::function<void(bool AStarted)> ADone)
{
    VC_ASSERT_MAIN_THREAD();
    TSuInput *in = PrepareStart();
    FStarting = true;
    ++FOpensPending;
    const uint64_t gen = FStartGen;
    // The opener names the input without keeping it: the main thread may free or remake
    // it meanwhile, and the input layer's lock keeps the open and that apart.
    const TSuInputRef ref = in ? in->Ref() : TSuInputRef{};
    if (in)
        in->RefreshSettings();
    // Taken on the main thread, after everything queued before it.
    auto finish = [this, ref, gen, alive = std::weak_ptr<int>(FAlive), done = std::move(ADone)](uint32_t AChan) {
        if (alive.expired())
            return; // the destructor closed what was opened
        --FOpensPending;
        Claim(AChan);
        if (gen != FStartGen) {
            // Given up while opening: closed, nothing switched on.
            if (AChan != 0)
                TSuInput::FreeChan(ref, AChan, false);
            return;
        }
        FStarting = false;
        // An input freed while it opened took its channel with it.
        const bool live = TSuInput::Alive(ref);
        const bool started = FinishStart(live ? ref.Input : nullptr, live ? AChan : 0);
        if (done)
            done(started);
    };
    if (!in) {
        // Answered from the event loop as an opened input would be, never inside the call.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [finish = std::move(finish)] { finish(0); }, Qt::QueuedConnection);
        else
            finish(0);
        return;
    }
    FOpener->start([this, ref, finish = std::move(finish)]() mutable {
        SetThreadName(QStringLiteral("MicOpen"));
        if (GOpenHook)
            GOpenHook();
        const uint32_t chan = TSuInput::CreateChan(ref, BASS_STREAM_DECODE);
        if (chan != 0) {
            std::lock_guard lock(FUnclaimedLock);
            FUnclaimed.push_back({ref, chan});
        }
        // The destructor waits for this thread, so the microphone is alive here; it may be
        // gone by the time the main thread takes the result.
        QueueInMainThread([finish = std::move(finish), chan] { finish(chan); });
    });
}

void TMicrophone::Claim(uint32_t AChan)
{
    std::lock_guard lock(FUnclaimedLock);
    const auto it =
        std::find_if(FUnclaimed.begin(), FUnclaimed.end(), [AChan](const TUnclaimed &u) { return u.Chan == AChan; });
    if (it != FUnclaimed.end())
        FUnclaimed.erase(it);
}

void TMicrophone::Stop()
{
    VC_ASSERT_MAIN_THREAD();
    ++FStartGen; // an input still opening is closed when it arrives
    FStarting = false;
    StopMic();
    StopBed();
}

void TMicrophone::StopMic()
{
    if (FStateCallback)
        FStateCallback(false);
    FActive.store(false, std::memory_order_release);
    TAudio *audio = Engine();
    TSuInput *in = audio ? audio->GetMic(0) : nullptr;
    if (in && FMicChan != 0)
        in->FreeChan(FMicChan, false);
    FMicChan = 0;
}

void TMicrophone::UpdateBedState(bool AMusicPlaying)
{
    VC_ASSERT_MAIN_THREAD();
    const TSystemIni *sys = Settings();
    FBedState = !(AMusicPlaying && (!sys || sys->MicBedWhenNoMusicOnly));
    if (FBedState && Active())
        StartBed();
    else
        StopBed();
}

void TMicrophone::StartBed()
{
    StopBed();
    const TSystemIni *sys = Settings();
    TAudio *audio = Engine();
    if (!sys || !sys->MicUseBed || !audio)
        return;
    const std::u16string fn = sys->MicBedFN.toStdU16String();
    BASS_SetDevice(0);
    const HSTREAM bed = BASS_StreamCreateFile(FALSE, fn.c_str(), 0, 0,
                                              BASS_STREAM_DECODE | BASS_SAMPLE_LOOP | BASS_SAMPLE_FLOAT | BASS_UNICODE);
    if (!bed)
        return; // no bed, no message
    BASS_ChannelSetAttribute(bed, BASS_ATTRIB_VOL, 0);
    BASS_ChannelSlideAttribute(bed, BASS_ATTRIB_VOL, 1.0f, DWORD(std::max(0, sys->MicBedFadeIn)));
    BASS_ChannelSetDSP(bed, &TMicrophoneDSP::BedGain, PackGain(BedGain(sys->MicBedLevel)), 0);
    BASS_Mixer_StreamAddChannel(audio->MicMixer(), bed, BASS_STREAM_AUTOFREE);
    FBedChan = bed;
}

void TMicrophone::StopBed()
{
    if (FBedChan == 0)
        return;
    const TSystemIni *sys = Settings();
    // A slide to -1 fades out and then ends the stream; the mixer frees it.
    BASS_ChannelSlideAttribute(FBedChan, BASS_ATTRIB_VOL, -1.0f, DWORD(std::max(0, sys ? sys->MicBedFadeOut : 200)));
    FBedChan = 0;
}

void TMicrophone::Gate(uint32_t AChannel, const float *ASamples, size_t ACount)
{
    float peak = 0.0f;
    for (size_t i = 0; i < ACount; ++i)
        peak = std::max(peak, std::fabs(ASamples[i]));
    const float threshold = FThreshold.load(std::memory_order_relaxed);
    const int64_t now = FClock.load(std::memory_order_relaxed)();
    int action = 0;
    if (FActive.load(std::memory_order_acquire)) {
        if (peak < threshold && FSilenceStart == 0)
            FSilenceStart = now;
        if (peak > threshold)
            FSilenceStart = 0;
        if (FSilenceStart != 0 && now - FSilenceStart > FReleaseMs.load(std::memory_order_relaxed))
            action = kGateClosed;
    } else {
        // Quiet blocks do not clear the count: the gate opens the attack time after the
        // first loud block.
        if (peak > threshold && FSoundStart == 0)
            FSoundStart = now;
        if (FSoundStart != 0 && now - FSoundStart > FAttackMs.load(std::memory_order_relaxed))
            action = kGateOpen;
    }
    if (action == 0)
        return;
    FSoundStart = 0;
    FSilenceStart = 0;
    FActive.store(action == kGateOpen, std::memory_order_release);
    FGateEvent.store(action, std::memory_order_release);
    if (FEventFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(FEventFd, &one, sizeof one);
    }
    if (action == kGateOpen)
        BASS_ChannelSlideAttribute(AChannel, BASS_ATTRIB_VOL, 1.0f, DWORD(FFadeInMs.load(std::memory_order_relaxed)));
    else
        BASS_ChannelSlideAttribute(AChannel, BASS_ATTRIB_VOL, 0.0f, DWORD(FFadeOutMs.load(std::memory_order_relaxed)));
}

void TMicrophone::DeliverGate()
{
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t r = ::read(FEventFd, &count, sizeof count);
    const int ev = FGateEvent.exchange(0, std::memory_order_acq_rel);
    if (ev != 0 && FWnd != 0)
        PostMessage(FWnd, WM_MIC_VOICE, WPARAM(ev == kGateOpen ? 1 : 0), 0);
}
