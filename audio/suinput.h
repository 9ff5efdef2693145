#pragma once
// Recording inputs shared between consumers. A TSuInput is bound to one input device
// slot and hands out channels (push streams fed with every captured block, or dummy
// streams that process the block in place). All inputs bound to slots with identical
// settings share one TInputSrc, which opens the device once and feeds all their
// channels.
//
// Binding, channel creation and stopping run on the main thread; the capture callbacks
// run on library threads and read only a copy of the channel list.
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

class TInputSrcBase
{
public:
    virtual ~TInputSrcBase();
    int32_t Amp() const { return FAmp.load(std::memory_order_relaxed); }
    void SetAmp(int32_t AValue) { FAmp.store(AValue, std::memory_order_relaxed); }
    int32_t InputIdx() const { return FInputIdx; }
    // Also takes the slot's settings hash.
    void SetInputIdx(int32_t AValue);
    const QString &Hash() const { return FHash; }

    virtual uint32_t GetNewChan(TSuInput *S, uint32_t Flags, bool Dummy) = 0;
    virtual void StopChan(uint32_t C, bool DelOnly) = 0;
    virtual void StopChanDelayed(uint32_t C) = 0;
    virtual void StopAllChans(TSuInput *AInput) = 0;

protected:
    std::atomic<int32_t> FAmp{0}; // dB
    int32_t FInputIdx = -1;
    QString FHash;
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

    int32_t InputIdx() const { return FInputIdx; }
    // Binds the input to the source of that slot's device.
    void SetInputIdx(int32_t AValue);
    TInputSrcBase *Input() const { return FInput; }
    void SetAmp(int32_t AValue);

    static void SetErrorReportCallback(TInputErrorReportCallback ACallback);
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
};
