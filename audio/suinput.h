#pragma once
// Recording inputs shared between consumers. A TSuInput is bound to one input device
// slot and hands out channels (push streams fed with every captured block, or dummy
// streams that process the block in place). All inputs bound to slots with identical
// settings share one TInputSrc, which opens the device once and feeds all their
// channels.
//
// Binding and freeing inputs run on the main thread; channels may also be made and
// stopped on one other thread (an opener, so a slow device never holds the window). The
// input layer's one lock serialises the lists, the bindings and every device open and
// close; it is never taken on an audio thread, and the capture callbacks read only a copy
// of the channel list under its own short lock. A device is opened with a copy of its
// slot's settings taken when an input binds, so no other thread reads the settings.
#include "core/exception.h"
#include "platform/audiolib/audiolib.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <vector>

class TSystemIni;
class TPlayerIni;
class TSuInput;

class EInputAudioException : public Exception
{
public:
    using Exception::Exception;
};

using TInputErrorReportCallback = std::function<void(const QString &)>;

struct TChan
{
    uint32_t Chan = 0;
    uint32_t Sync = 0;
    TSuInput *Obj = nullptr;
    bool Dummy = false;
    bool StopFlag = false;
    bool Downmix = false;
};
using TChanArray = std::vector<TChan>;

struct TData
{
    TChanArray Chan;
    std::shared_mutex L;
};

// What a source opens its device with: its slot's settings at the time an input bound.
struct TInputSlotSettings
{
    bool Valid = false; // the slot exists
    int32_t DeviceIdx = -1;
    int32_t Method = -1;
    int32_t Chan1 = -1;
    int32_t Chan2 = -1;
    bool Stereo = false;
    bool EventDriven = false;
    bool KeepAlive = false;
    int32_t MixerFreq = 48000;
    int32_t WasapiBufMs = 20;
    int32_t AsioBuf = 0;
    double Prebuffer = 0.09; // seconds
};

class TInputSrcBase
{
public:
    virtual ~TInputSrcBase();
    int32_t Amp() const { return FAmp.load(std::memory_order_relaxed); }
    void SetAmp(int32_t AValue) { FAmp.store(AValue, std::memory_order_relaxed); }
    int32_t InputIdx() const { return FInputIdx; }
    // Also takes the slot's settings hash and a copy of its settings.
    void SetInputIdx(int32_t AValue);
    const QString &Hash() const { return FHash; }
    // Copies the slot's settings again (an input bound; main thread).
    void RefreshSlot();

    virtual uint32_t GetNewChan(TSuInput *S, uint32_t Flags, bool Dummy) = 0;
    virtual void StopChan(uint32_t C, bool DelOnly) = 0;
    virtual void StopChanDelayed(uint32_t C) = 0;
    virtual void StopAllChans(TSuInput *AInput) = 0;

protected:
    std::atomic<int32_t> FAmp{0}; // dB
    int32_t FInputIdx = -1;
    QString FHash;
    TInputSlotSettings FSlot;
};

class TInputSrc : public TInputSrcBase
{
public:
    TInputSrc();
    ~TInputSrc() override;

    uint32_t GetNewChan(TSuInput *S, uint32_t Flags, bool Dummy) override;
    void StopChan(uint32_t C, bool DelOnly) override;
    void StopChanDelayed(uint32_t C) override;
    void StopAllChans(TSuInput *AInput) override;

    // The device's method is ASIO and its KeepAlive setting is on.
    bool KeepAlive() const;
    bool DeviceInitialized() const { return FDeviceInitialized; }
    int32_t Channels() const { return FChannels; }
    int32_t Rate() const { return FRate; }
    int ChannelCount() const { return int(FChanList.size()); }

    // Hands one captured block (float samples) to every channel; what each capture
    // callback does. Library thread.
    static void DistributeBlock(void *Buffer, uint32_t Length, TData *AData);

private:
    friend class TSuInputTestAccess;
    void InitDevice();
    void StartRecording();
    void CloseDevice();
    void AsioInputSetup();
    void RebuildData();
    void ReportError(const QString &AText) const;

    uint32_t FDSRecChan = 0;
    int32_t FChannels = 2;
    int32_t FRate = 48000;
    int64_t FPrebufferBytes = 0;
    bool FDeviceInitialized = false;
    int32_t FRecDev = -1;
    int32_t FRecApi = -1;
    int32_t FRecC1 = -1;
    int32_t FRecC2 = -1;
    std::vector<TChan> FChanList;
    std::unique_ptr<TData> FData;
    std::shared_ptr<int> FAlive; // guards free notices queued to the main thread
};

// Names an input without keeping it alive: a thread other than the main one opens a
// channel through it while the main thread stays free to delete or remake the input.
struct TSuInputRef
{
    TSuInput *Input = nullptr;
    uint64_t Serial = 0;
};

class TSuInput : public QObject
{
    Q_OBJECT
public:
    explicit TSuInput(QObject *AParent = nullptr);
    ~TSuInput() override;

    // A push channel fed with every captured block; 0 when none could be made.
    // BASS_SAMPLE_FLOAT is always added.
    uint32_t CreateChan(uint32_t Flags);
    // A dummy channel that processes each block in place.
    uint32_t CreateDummyChan(uint32_t Flags);
    // Delayed: the channel ends after the next captured block (its player frees it).
    void FreeChan(uint32_t C, bool Delayed);

    // Main thread: copies the slot's settings for a channel made on another thread
    // (CreateChan on the main thread copies them itself).
    void RefreshSettings();
    TSuInputRef Ref() const { return {const_cast<TSuInput *>(this), FSerial}; }
    // Any thread: CreateChan of the named input; 0 when it is gone (only an input that
    // still exists is touched).
    static uint32_t CreateChan(const TSuInputRef &ARef, uint32_t Flags);
    // Any thread: FreeChan of the named input; nothing when it is gone (its channels
    // went with it).
    static void FreeChan(const TSuInputRef &ARef, uint32_t C, bool Delayed);
    // The named input still exists.
    static bool Alive(const TSuInputRef &ARef);

    int32_t InputIdx() const { return FInputIdx; }
    // Binds the input to the source of that slot's device.
    void SetInputIdx(int32_t AValue);
    TInputSrcBase *Input() const { return FInput; }
    void SetAmp(int32_t AValue);

    static void SetErrorReportCallback(TInputErrorReportCallback ACallback);
    static bool HasErrorReportCallback();
    // The settings the inputs read (input slots, mixer rate; the pre-buffer). Set by
    // TAudio; without system settings no slot resolves and every binding is empty.
    static void SetSettings(TSystemIni *ASystemIni, TPlayerIni *APlayerIni);
    // The settings hash of an input slot ("%8d" of Chan1, Chan2, DeviceIdx, Method,
    // Stereo, EventDriven, KeepAlive); empty without a slot.
    static QString SlotHash(int32_t ASlot);
    // Sources alive in the process (tests and diagnostics).
    static int SourceCount();

private:
    friend class TSuInputTestAccess; // tests put a source of their own behind an input
    TInputSrcBase *FInput = nullptr;
    QString FInputHash;
    int32_t FInputIdx = -1;
    uint64_t FSerial = 0;
};
