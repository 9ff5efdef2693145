#pragma once
// The recorder's sound: input 0 through the suite's input object into a decoding mixer,
// where the "Mic" chain works before the take is captured, pulled by a pump thread of its
// own (the no-sound device pulls nothing); and the take played back with its gain into the
// decoding mixer of the pre-listen output. Main thread, except the callbacks on the audio
// library's threads and the pump.
#include "platform/audiolib/audiolib.h"
#include "voxtaker/vt_take.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class TAudio;
class TDSPManager;
class TSuInput;

namespace vc::voxtaker {

// Pulls a decoding channel every 50 ms and drops what it reads.
class TPump
{
public:
    TPump();
    ~TPump();
    void SetChannel(uint32_t AChannel) { FChannel.store(AChannel); }

private:
    void Run();
    std::atomic<uint32_t> FChannel{0};
    std::mutex FLock;
    std::condition_variable FWake;
    bool FStop = false;
    std::thread FThread;
};

class TRecorder
{
public:
    // AReport: the input's and the output's error texts (on the main thread).
    explicit TRecorder(TTake &ATake);
    ~TRecorder();

    // The output mixer on slot 2; the slot's open result (0 good).
    uint32_t InitOutput(TAudio *AAudio);
    uint32_t OutputMixer() const { return FOutputMixer; }

    // Starts a take from input 0; false with the reason when the input gives no channel.
    bool StartRecording(QString &AError);
    void StopRecording();
    bool Recording() const { return FRecMixer != 0; }
    uint32_t RecMixer() const { return FRecMixer; }
    uint32_t InputPeaks() const { return FInputPeaks.load(std::memory_order_relaxed); }

    // Plays the take from its start with the gain; false with the reason.
    bool StartPlayback(QString &AError);
    void StopPlayback();
    uint32_t PlayStream() const { return FPlayStream; }
    std::atomic<int> GainDb{0};
    // Set by the input's error report; a take does not start once the input failed.
    std::atomic<bool> InputFailed{false};

private:
    static void MeterDSP(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser);
    static void CaptureDSP(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser);
    static void GainDSP(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser);
    static DWORD RecStreamProc(HSTREAM, void *ABuffer, DWORD ALength, void *AUser);

    TTake &FTake;
    TAudio *FAudio = nullptr;
    TPump FPump;
    std::unique_ptr<TSuInput> FInput;
    std::unique_ptr<TDSPManager> FDSPManager;
    uint32_t FInputChan = 0, FRecMixer = 0, FOutputMixer = 0, FPlayStream = 0;
    std::atomic<uint32_t> FInputPeaks{0};
    size_t FPlayPos = 0;
};

} // namespace vc::voxtaker
