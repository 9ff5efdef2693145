/*
 * Builds two chains of decoding streams around one shared take. For recording, the pump's pull on
 * the recording mixer draws blocks from the input past the meter, through the effects and into the
 * capture callback, which appends them to the take. For playback, a stream fed from the take
 * passes its gain callback and goes into the output mixer, so InitOutput has to succeed before
 * StartPlayback can. Starting either one first stops a running playback, and the callbacks find
 * their recorder through the user pointer.
 */
#include "voxtaker/vt_recorder.h"

#include "audio/audio_main.h"
#include "audio/suinput.h"
#include "audio/vc_dspmanager.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib.h"

#include <chrono>
#include <cmath>

namespace vc::voxtaker {

// The thread runs as soon as it is constructed, so FThread must stay the last member: the lock,
// flag and channel that Run uses are then initialized before it.
TPump::TPump() : FThread([this] { Run(); }) {}

TPump::~TPump()
{
    {
        std::lock_guard lock(FLock);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TPump::Run()
{
    // 0x80000 bytes hold 65536 stereo float frames, about 1.37 s at 48 kHz, far more than one 50
    // ms period needs.
    std::vector<char> buf(0x80000);
    std::unique_lock lock(FLock);
    while (!FStop) {
        FWake.wait_for(lock, std::chrono::milliseconds(50), [this] { return FStop; });
        if (FStop)
            break;
        const uint32_t c = FChannel.load();
        if (c == 0)
            continue;
        // The pull runs the whole chain and its callbacks on this thread; without the lock held,
        // the destructor can set FStop meanwhile, though its join still waits for the pull to
        // return.
        lock.unlock();
        BASS_ChannelGetData(c, buf.data(), DWORD(buf.size()));
        lock.lock();
    }
}

TRecorder::TRecorder(TTake &ATake) : FTake(ATake) {}

TRecorder::~TRecorder()
{
    // The streams' callbacks hold this object's address, so the streams go before the members do.
    StopRecording();
    StopPlayback();
    if (FOutputMixer) {
        // The output slot was given this mixer, so it is released before the mixer is freed.
        if (FAudio)
            FAudio->FreeOutput(2);
        BASS_StreamFree(FOutputMixer);
    }
}

uint32_t TRecorder::InitOutput(TAudio *AAudio)
{
    FAudio = AAudio;
    TSystemIni *sys = SystemIni();
    // Slot 2's own rate wins over the general mixer rate; 44100 serves only when there are no
    // settings.
    int rate = sys ? sys->MixerFreq : 44100;
    if (sys && sys->OutputDevice->Count() > 2)
        rate = sys->OutputDevice->Items(2)->SampleFreq;
    BASS_SetDevice(0);
    FOutputMixer = BASS_Mixer_StreamCreate(DWORD(rate), 2, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE);
    if (!FOutputMixer)
        return uint32_t(BASS_ErrorGetCode());
    if (!AAudio)
        return 0;
    AAudio->InitOutput(2, FOutputMixer);
    const TSplitterArray outs = AAudio->Outputs();
    return outs.size() > 2 ? outs[2].InitResult : 0;
}

bool TRecorder::StartRecording(QString &AError)
{
    StopPlayback();
    FTake.Start(44100, 2);
    // Cleared before the input exists, so that a failure reported while it is being set up is
    // still seen by the checks below.
    InputFailed.store(false);
    FInput = std::make_unique<TSuInput>();
    FInput->SetInputIdx(0);
    if (InputFailed.load()) {
        FInput.reset();
        AError.clear(); // the input said why
        return false;
    }
    if (TSystemIni *sys = SystemIni())
        FInput->SetAmp(sys->MicPreamp);
    FInputChan = FInput->CreateChan(BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!FInputChan || InputFailed.load()) {
        if (FInputChan)
            FInput->FreeChan(FInputChan, false);
        FInputChan = 0;
        FInput.reset();
        // When the input reported, its text is the reason; one box is enough.
        if (InputFailed.load())
            AError.clear();
        else
            AError = QStringLiteral("The microphone (input 1) cannot be opened.");
        return false;
    }
    BASS_ChannelSetDSP(FInputChan, &MeterDSP, this, 1);
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(FInputChan, &info);
    // Restarts the take in the input's real format; the mixer below gets the same rate and channel
    // count, so captured samples match what the take declares.
    FTake.Start(int(info.freq), int(info.chans));
    FRecMixer = BASS_Mixer_StreamCreate(info.freq, info.chans, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE);
    if (!FRecMixer) {
        AError = QStringLiteral("The recording mixer cannot be made (audio error %1).").arg(BASS_ErrorGetCode());
        StopRecording();
        return false;
    }
    BASS_ChannelSetDSP(FRecMixer, &CaptureDSP, this, 1);
    BASS_Mixer_StreamAddChannel(FRecMixer, FInputChan, 0);
    // The chain's effects (priority 49) work before the capture (priority 1).
    FDSPManager = std::make_unique<TDSPManager>(QStringLiteral("Mic"));
    if (TPlayerIni *pi = PlayerIni())
        FDSPManager->SetDSPList(pi->GetMicDSPList());
    FDSPManager->SetWorkChannel(FRecMixer);
    FDSPManager->StartAllDSPs();
    // Comes last, so the first block pulled already meets the effects and the capture.
    FPump.SetChannel(FRecMixer);
    return true;
}

// Takes the chain down from its consumer back to its source. Each step tolerates a missing part,
// so it also cleans up a half-made start; the take's samples stay.
void TRecorder::StopRecording()
{
    FPump.SetChannel(0);
    FDSPManager.reset();
    if (FRecMixer) {
        BASS_StreamFree(FRecMixer);
        FRecMixer = 0;
    }
    if (FInput) {
        FInput->FreeChan(FInputChan, false);
        FInput.reset();
    }
    FInputChan = 0;
    FInputPeaks.store(0);
}

bool TRecorder::StartPlayback(QString &AError)
{
    StopPlayback();
    FPlayPos = 0;
    FPlayStream = BASS_StreamCreate(DWORD(FTake.Freq()), DWORD(FTake.Chans()), BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE,
                                    &RecStreamProc, this);
    if (!FPlayStream) {
        AError = QStringLiteral("AudioException Code %1").arg(BASS_ErrorGetCode());
        return false;
    }
    BASS_ChannelSetDSP(FPlayStream, &GainDSP, this, 0);
    // With AUTOFREE the mixer frees the stream at its end, while FPlayStream keeps its value until
    // StopPlayback.
    if (!FOutputMixer ||
        !BASS_Mixer_StreamAddChannel(FOutputMixer, FPlayStream, BASS_STREAM_AUTOFREE | BASS_MIXER_CHAN_BUFFER)) {
        AError = QStringLiteral("AudioException Code %1").arg(BASS_ErrorGetCode());
        BASS_StreamFree(FPlayStream);
        FPlayStream = 0;
        return false;
    }
    return true;
}

void TRecorder::StopPlayback()
{
    if (FPlayStream) {
        BASS_StreamFree(FPlayStream);
        FPlayStream = 0;
    }
}

void TRecorder::MeterDSP(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser)
{
    auto *r = static_cast<TRecorder *>(AUser);
    // ALength counts bytes, hence the division by 4 for floats. The peaks travel as one atomic
    // word, so a reader on another thread gets a whole value.
    r->FInputPeaks.store(BlockPeaks(static_cast<const float *>(ABuffer), ALength / 4), std::memory_order_relaxed);
}

void TRecorder::CaptureDSP(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser)
{
    static_cast<TRecorder *>(AUser)->FTake.Append(static_cast<const float *>(ABuffer), ALength / 4);
}

void TRecorder::GainDSP(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser)
{
    // Read once per block: a gain changed during playback applies from the next block, and the
    // take itself is not altered.
    const float g = float(GainFactor(static_cast<TRecorder *>(AUser)->GainDb.load()));
    auto *s = static_cast<float *>(ABuffer);
    for (DWORD i = 0; i < ALength / 4; ++i)
        s[i] *= g;
}

DWORD TRecorder::RecStreamProc(HSTREAM, void *ABuffer, DWORD ALength, void *AUser)
{
    auto *r = static_cast<TRecorder *>(AUser);
    const size_t want = ALength / 4;
    const size_t got = r->FTake.ReadAt(r->FPlayPos, static_cast<float *>(ABuffer), want);
    const DWORD bytes = DWORD(got * 4);
    // A short read ends the stream: if 1024 samples are wanted and 300 remain, it returns 1200
    // bytes with the end flag. A take that ends exactly on a block boundary ends at the next call,
    // with 0 bytes.
    return got < want ? bytes | BASS_STREAMPROC_END : bytes;
}

} // namespace vc::voxtaker
