#pragma once
// The player's sound-device layer: the fixed mixer graph all programme audio ends in,
// the output slots that play it on their devices, the master filters, the hook through
// which the main DSP chain processes the programme, and the microphone and line inputs.
//
// Graph (every mixer a decoding float stereo stream on the library's no-sound device 0):
//   engines -> MusicMixer -----------------------------> MainMixer -> output slots
//   mic channels -> MicMixer -> MicMixerSplit ----------^
//   the main DSP chain sits on MainMixerDSPChan, run by a hook on MusicMixer (or
//   MainMixer) for every block.
// Only output devices pull the graph. When neither slot 0 (main) nor slot 1 (monitor)
// has an open sound device, TAudio's stream reader - a splitter of MainMixer playing on
// device 0, whose clock runs in real time - pulls it instead, so playout goes on without
// a sound card and while a lost device is being re-opened. The player must not run a
// reader of its own. A main mixer that could not be made is told to the user once.
//
// All TAudio operations run on the main thread.
#include "audio/suinput.h"
#include "core/audioexception.h"
#include "core/services.h"
#include "platform/audiolib/audiolib.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <vector>

class TSystemIni;
class TPlayerIni;
class TOutputDevice;

// Takes one text for the user's event log.
using TErrorReportCallback = std::function<void(const QString &)>;

// One output slot.
struct TSplitter
{
    uint32_t Handle = 0;     // the stream the device plays or its output callback reads
    uint32_t Splitter = 0;   // WASAPI slots: the splitter inside the device mixer
    uint32_t VolFX = 0;      // ASIO slots: the volume effect
    uint32_t InitResult = 0; // 0, or the error code of the last open
    int32_t Volume = 100;    // last volume set, 0..100; survives closing and re-opening

    // Empties the splitter behind Handle.
    void BufferReset() const;
};
using TSplitterArray = std::vector<TSplitter>;

class TAudio : public TInputManager
{
public:
    // ASystemIni nil: the engine makes default settings of its own. APlayerIni (filters,
    // microphone pre-buffer) may be nil: filters off, default pre-buffer.
    TAudio(TSystemIni *ASystemIni, TErrorReportCallback AReportErrorCb, TPlayerIni *APlayerIni = nullptr);
    ~TAudio() override;
    TAudio(const TAudio &) = delete;
    TAudio &operator=(const TAudio &) = delete;

    // Builds the mixer graph.
    void InitMixer();
    // Re-apply one setting to the graph.
    void SetMainDSP();
    void AddLPF();
    void AddHPF();
    void UpdateMixerFlags();

    void InitInputs();
    void InitMic(int AMicIdx, int AMicDev);
    void InitLine(int ALineIdx, int ALineDev);
    void FreeMic(int AMicIdx);
    TSuInput *GetMic(int Idx) const;
    TSuInput *GetLine(int Idx) const;
    QObject *GetLineInput(int32_t AInputIdx) override;
    QObject *GetMicInput(int32_t AInputIdx) override;

    // -1: every slot.
    void InitMainOutputs(int AOutDev);
    // AMixer 0: the main mixer.
    void InitOutput(int AOutDev, uint32_t AMixer);
    void FreeOutput(int AOutDev);
    void SetVolume(int AOutDev, int AVolume);
    void ResetDeviceBuffer(int AOutDev);

    // The device of a slot was lost (the library told us): reports it and, for slots 0
    // and 1, re-opens the slot after ADelayMs. Meanwhile the stream reader keeps the
    // graph running. Main thread.
    void OutputDeviceLost(int ASlot, int ADelayMs, const QString &ADeviceName);
    // Re-opens a main slot and gives it back its volume (the delayed step above, and the
    // device-stall check).
    void ReinitOutput(int ASlot);

    uint32_t MainMixer() const { return FMainMixer; }
    uint32_t MainMixerDSPChan() const { return FMainMixerDSPChan; }
    uint32_t MusicMixer() const { return FMusicMixer; }
    uint32_t MicMixer() const { return FMicMixer; }
    uint32_t MicMixerSplit() const { return FMicMixerSplit; }
    int64_t MixerStart() const { return FMixerStart; }
    uint64_t Wnd() const { return FWnd; }
    // A copy, taken under the read lock.
    TSplitterArray Outputs() const;
    // Whether the stream reader pulls the graph now.
    bool StreamReaderRunning() const { return FReader != 0; }
    uint32_t StreamReader() const { return FReader; }
    TSystemIni *SystemIni() const { return FSystemIni; }

    // The engine that the library's output and notification callbacks serve.
    static TAudio *Instance();

    // Output callback of a WASAPI slot (user = slot number).
    friend DWORD WASAPIProc_O(void *buffer, DWORD length, void *user);
    friend DWORD AsioOutputProc(BOOL input, DWORD channel, void *buffer, DWORD length, void *user);

private:
    TOutputDevice *Device(int ASlot) const;
    int SlotCount() const;
    void SizeOutputs();
    void InitRegular(int ASlot, TOutputDevice *D, uint32_t AMixer);
    void InitWasapi(int ASlot, TOutputDevice *D, uint32_t AMixer);
    void InitAsio(int ASlot, TOutputDevice *D, uint32_t AMixer);
    void WatchDevice(int ASlot);
    bool SlotHasSoundDevice(int ASlot) const;
    void UpdateStreamReader();
    uint32_t ReadHandle(int ASlot) const;

    uint32_t FMainMixer = 0;
    uint32_t FMicMixerSplit = 0;
    uint32_t FMusicMixer = 0;
    uint32_t FMicMixer = 0;
    TSystemIni *FSystemIni = nullptr;
    TPlayerIni *FPlayerIni = nullptr;
    uint32_t FMainDSP = 0;
    uint32_t FMainDSPChan = 0;
    uint32_t FMainMixerDSPChan = 0;
    int64_t FMixerStart = 0;
    uint64_t FWnd = 0;
    uint32_t FLPF = 0;
    uint32_t FHPF = 0;
    bool FDefaultSystemIni = false;
    QList<TSuInput *> FMics;
    QList<TSuInput *> FLineIns;
    TSplitterArray FOutputs;
    mutable std::shared_mutex FSplitterLock;
    std::atomic<bool> FDestroying{false};
    uint32_t FReader = 0;
    bool FMixerTried = false;
    bool FNoMixerShown = false;
    std::shared_ptr<int> FAlive; // guards work queued to the main thread
};

// Display name of an output slot: "Main", "Monitor", ... "Device %d".
QString GetOutputDeviceName(int ASlot);

// Raises EAudioException with the library's last error unless it is 0 or 14 (already).
void CheckBassError(const QString &AContext = QString());
// The same for the ASIO stand-in; returns the code when it passes.
int CheckAsioError();

// The tick (ms) at which the main DSP hook last ran.
int64_t GetLastDeviceDataTick();

// Format plug-ins: every "bass*.dll" of AFolder through BASS_PluginLoad. FFmpeg decodes
// every format here, so the library refuses each one; the refusals are shown like any
// other load failure. Answers the names loaded when AKeepList.
QStringList LoadBassPlugins(const QString &AFolder, bool AKeepList);

// Handed to the library.
void WASAPI_NotifyProc(DWORD notify, DWORD device, void *user);
DWORD WASAPIProc_O(void *buffer, DWORD length, void *user);
