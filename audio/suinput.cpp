/*
 * Opens recording devices through BASS, BASSWASAPI or BASSASIO and passes their captured blocks on
 * to BASS streams. SetInputIdx binds an input to a source whose slot settings hash matches, or
 * makes a new source. The first channel asked of a source opens the device (InitDevice, then
 * StartRecording), and removing the last one closes it unless KeepAlive holds it open. Capture
 * callbacks run on library threads and enter DistributeBlock, which sees just the list that
 * RebuildData last put into TData. Errors on the way are thrown as EInputAudioException and turned
 * into a call of the error callback by ReportError.
 */
#include "audio/suinput.h"

#include "core/audioexception.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/systemini.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// The input layer's lock: the lists below, every input's binding, every source's channel
// list and device state, and the device open and close. Recursive, as freeing an input
// stops its channels and may free its source. Never taken on an audio thread.
std::recursive_mutex GInputLock;

TSystemIni *GSystemIni = nullptr; // read on the main thread only
// Null until SetSettings supplies one; RefreshSlot then keeps the default pre-buffer of the
// settings struct.
TPlayerIni *GPlayerIni = nullptr;
TInputErrorReportCallback GErrorCb;
// Living inputs, not owned: the constructor adds an entry and the destructor removes it.
std::vector<TSuInput *> GInputs;
// Owned here: ReleaseUnusedSources deletes a source once no listed input points to it.
std::vector<TInputSrcBase *> GSources;
// Incremented before use, so the first input gets 1 and the 0 of a default TSuInputRef matches no
// input.
uint64_t GNextSerial = 0;

// Null stands for no settings, a negative index or one past the end, so callers may pass the -1 of
// an unbound input.
TInputDevice *InputSlot(int32_t ASlot)
{
    if (!GSystemIni || ASlot < 0 || ASlot >= GSystemIni->Inputs->Count())
        return nullptr;
    return GSystemIni->Inputs->Items(ASlot);
}

int MixerFreq() { return GSystemIni ? GSystemIni->MixerFreq : 48000; }

// A push stream whose consumer stopped reading is emptied here rather than growing.
constexpr uint32_t MaxQueuedBytes = 0xA00000;

// The caller holds GInputLock. The walk runs from the back so that an erase does not shift entries
// still to be visited. Deleting a source also closes its device.
void ReleaseUnusedSources()
{
    for (int i = int(GSources.size()) - 1; i >= 0; --i) {
        TInputSrcBase *src = GSources[size_t(i)];
        const bool used = std::any_of(GInputs.begin(), GInputs.end(),
                                      [src](TSuInput *in) { return in->Input() == src; });
        if (!used) {
            GSources.erase(GSources.begin() + i);
            delete src;
        }
    }
}

// Runs while the stream's data is produced, so it takes no lock and reads the gain from an atomic.
// A change of gain thus takes effect with the next block.
void CALLBACK_GainDSP(HDSP, DWORD, void *buffer, DWORD length, void *user)
{
    auto *src = static_cast<TInputSrcBase *>(user);
    const int32_t amp = std::clamp(src->Amp(), -50, 50);
    // Decibels to a linear factor: 0 gives 1.0, 20 gives 10.0 and -6 gives about 0.5.
    const float factor = float(std::pow(10.0, amp / 20.0));
    float *s = static_cast<float *>(buffer);
    for (DWORD i = 0, n = length / 4; i < n; ++i)
        s[i] *= factor;
}

// Main thread: forgets a channel its consumer freed.
void DropFreedChan(TInputSrc *ASrc, uint32_t AChan)
{
    // Held to the end of the function, so the source cannot be deleted between the lookup in
    // GSources and StopChan.
    std::unique_lock lock(GInputLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        // A device is opening on another thread: the window does not wait for it.
        QTimer::singleShot(10, [ASrc, AChan] { DropFreedChan(ASrc, AChan); });
        return;
    }
    // the source may have gone meanwhile
    if (std::find(GSources.begin(), GSources.end(), ASrc) != GSources.end())
        ASrc->StopChan(AChan, true);
}

// The stream may be freed on any thread, even one that must not wait for GInputLock, so the list
// is not touched here. An exception must not travel back through the library either.
void CALLBACK_FreeSync(HSYNC, DWORD channel, DWORD, void *user)
{
    auto *src = static_cast<TInputSrc *>(user);
    try {
        // The pointer may be stale by the time this runs; DropFreedChan compares it with GSources
        // before using it.
        QueueInMainThread([src, channel] { DropFreedChan(src, channel); });
    } catch (...) {
        // no application to hand over to: the record stays until the source goes
    }
}

BOOL CALLBACK_Record(HRECORD, const void *buffer, DWORD length, void *user)
{
    // the block is processed in place, and the library's buffer is read-only
    thread_local std::vector<float> copy;
    // The buffer belongs to the thread and keeps its capacity, so blocks of a steady size allocate
    // memory only once.
    copy.resize(length / 4);
    // Rounds down to whole floats: 1027 bytes would copy 256 samples, or 1024 bytes.
    std::memcpy(copy.data(), buffer, (length / 4) * 4);
    TInputSrc::DistributeBlock(copy.data(), (length / 4) * 4, static_cast<TData *>(user));
    // TRUE keeps the recording going; FALSE would stop it.
    return TRUE;
}

DWORD CALLBACK_WasapiCapture(void *buffer, DWORD length, void *user)
{
    TInputSrc::DistributeBlock(buffer, length, static_cast<TData *>(user));
    // Nonzero keeps the device running.
    return 1;
}

// Channel number and direction can be ignored: AsioInputSetup enables one input with this
// callback, and a joined second input arrives interleaved in the same block.
DWORD CALLBACK_AsioCapture(BOOL, DWORD, void *buffer, DWORD length, void *user)
{
    TInputSrc::DistributeBlock(buffer, length, static_cast<TData *>(user));
    return 1;
}

} // namespace

// ---- TInputSrcBase -------------------------------------------------------------------

TInputSrcBase::~TInputSrcBase() = default;

// The hash is taken here and not in RefreshSlot, so it describes the slot as it was at binding.
// When the slot's settings change later, a new binding computes another hash and no longer matches
// this source.
void TInputSrcBase::SetInputIdx(int32_t AValue)
{
    FInputIdx = AValue;
    FHash = TSuInput::SlotHash(AValue);
    RefreshSlot();
}

// Rebuilds the copy from defaults, so a slot that has vanished leaves Valid false and no old
// values behind. An open device is not reopened; its new settings count at the next InitDevice,
// while KeepAlive answers from the new copy at once.
void TInputSrcBase::RefreshSlot()
{
    TInputSlotSettings s;
    if (TInputDevice *d = InputSlot(FInputIdx)) {
        s.Valid = true;
        s.DeviceIdx = d->DeviceIdx();
        s.Method = d->Method;
        s.Chan1 = d->Chan1;
        s.Chan2 = d->Chan2;
        s.Stereo = d->Stereo;
        s.EventDriven = d->EventDriven;
        s.KeepAlive = d->KeepAlive;
    }
    s.MixerFreq = MixerFreq();
    if (GSystemIni) {
        s.WasapiBufMs = GSystemIni->InputWasapiBufSize;
        s.AsioBuf = GSystemIni->InputAsioBufSize;
    }
    if (GPlayerIni)
        s.Prebuffer = GPlayerIni->MicPrebuffer;
    FSlot = s;
}

// ---- TInputSrc -----------------------------------------------------------------------

TInputSrc::TInputSrc() : FData(std::make_unique<TData>()), FAlive(std::make_shared<int>(0)) {}

TInputSrc::~TInputSrc()
{
    // Comes first because the capture callbacks hold a raw pointer to FData, which dies with this
    // object.
    CloseDevice();
    // Removing the sync fails on a handle that is already gone, so such a stream is not freed a
    // second time. With the sync removed, freeing does not call back into this source.
    for (const TChan &c : FChanList)
        if (BASS_ChannelRemoveSync(c.Chan, c.Sync))
            BASS_StreamFree(c.Chan);
    FChanList.clear();
    RebuildData();
}

// With the other methods the slot's setting has no effect and the device closes with its last
// channel.
bool TInputSrc::KeepAlive() const
{
    return FSlot.Valid && FSlot.Method == vc::DeviceMethodAsio && FSlot.KeepAlive;
}

// Publishes FChanList to the capture threads. It has to follow each change of the list, as those
// threads never look at FChanList itself.
void TInputSrc::RebuildData()
{
    std::unique_lock g(FData->L);
    FData->Chan = FChanList;
}

void TInputSrc::ReportError(const QString &AText) const
{
    // BASS keeps its error code per thread, so it is read here, before the text moves to the main
    // thread.
    const int code = BASS_ErrorGetCode();
    const QString text =
        QStringLiteral("%1: %2 (%3)").arg(AText).arg(code).arg(GetAudioErrorText(code, true));
    if (!IsMainThread()) {
        // The report's owner lives on the main thread; an opener must not throw either.
        try {
            // The callback is looked up when the queued call runs, so one replaced in the meantime
            // is not used.
            QueueInMainThread([text] {
                if (GErrorCb)
                    GErrorCb(text);
            });
        } catch (...) {
            // no application to hand the report to
        }
        return;
    }
    // This is a plain Exception, which the EInputAudioException handlers in this class do not
    // catch; it reaches whoever asked for the channel.
    if (!GErrorCb)
        throw Exception(QStringLiteral("Error callback not set (input)."));
    GErrorCb(text);
}

// Makes a stream in the device's own rate and channel count and registers it for captured blocks.
// Returns 0 on failure. The caller holds GInputLock, which may mean a long wait for others while a
// device opens.
uint32_t TInputSrc::GetNewChan(TSuInput *S, uint32_t Flags, bool Dummy)
{
    // Must precede the stream creation, because StartRecording determines FRate and FChannels.
    if (FChanList.empty())
        InitDevice();
    // A push stream queues the blocks handed to it. A dummy stream stores nothing and just runs
    // its DSPs over the data passed through it.
    STREAMPROC *proc = Dummy ? STREAMPROC_DUMMY : STREAMPROC_PUSH;
    // A decoding stream needs no output, so it goes to device 0, BASS's no-sound device.
    if (Flags & BASS_STREAM_DECODE)
        BASS_SetDevice(0);
    uint32_t ch = 0;
    try {
        if (FDeviceInitialized)
            ch = BASS_StreamCreate(DWORD(FRate), DWORD(FChannels), Flags | BASS_SAMPLE_FLOAT, proc, nullptr);
        if (!ch) {
            // With other channels present the device is open, so the failure is news. For a first
            // channel, a failed open has already been reported by InitDevice.
            if (!FChanList.empty())
                throw EInputAudioException(QStringLiteral("Unable to init channel"));
            return 0;
        }
        // The cast matters: the callback turns the void pointer back into TInputSrcBase, so
        // exactly that type has to go in.
        BASS_ChannelSetDSP(ch, CALLBACK_GainDSP, static_cast<TInputSrcBase *>(this), 8);
        TChan rec;
        rec.Chan = ch;
        // Tells the source when the consumer frees the stream itself. Here the callback expects a
        // TInputSrc, hence plain this.
        rec.Sync = BASS_ChannelSetSync(ch, BASS_SYNC_FREE | BASS_SYNC_MIXTIME, 0, CALLBACK_FreeSync, this);
        rec.Obj = S;
        rec.Dummy = Dummy;
        // WASAPI delivers the device's channel count whatever the slot says, so a mono slot on a
        // two-channel device needs its left channel copied to the right. The other two methods
        // open with one channel instead.
        rec.Downmix = FSlot.Valid && !FSlot.Stereo && FSlot.Method == vc::DeviceMethodWasapi && FChannels == 2;
        FChanList.push_back(rec);
        RebuildData();
        // Pre-buffer: the consumer gets this much lead before live audio. Queued as
        // silence at once instead of waiting for captured blocks, so the main thread
        // never sleeps here.
        if (!Dummy) {
            const int64_t second = int64_t(BASS_ChannelSeconds2Bytes(ch, 1.0));
            // At most one second of lead, and none for a negative value.
            int64_t pre = std::clamp<int64_t>(FPrebufferBytes, 0, second);
            // Cuts to whole frames, as a partial one would shift the channels. With two channels a
            // frame is 8 bytes, so 34565 becomes 34560.
            pre -= pre % (int64_t(FChannels) * 4);
            if (pre > 0) {
                std::vector<char> silence(size_t(pre), 0);
                BASS_StreamPutData(ch, silence.data(), DWORD(pre));
            }
        }
    } catch (const EInputAudioException &e) {
        ReportError(QStringLiteral("Input ") + e.Message());
        return 0;
    }
    return ch;
}

// An unknown handle removes nothing. DelOnly is for a stream its consumer has already freed: only
// the record goes.
void TInputSrc::StopChan(uint32_t C, bool DelOnly)
{
    auto it = std::find_if(FChanList.begin(), FChanList.end(), [C](const TChan &c) { return c.Chan == C; });
    if (it != FChanList.end()) {
        // The sync goes first, so freeing the stream below does not report back through
        // CALLBACK_FreeSync.
        BASS_ChannelRemoveSync(it->Chan, it->Sync);
        if (!DelOnly)
            BASS_StreamFree(it->Chan);
        FChanList.erase(it);
        // A capture thread may still work from an older copy with this handle; BASS calls on a
        // freed handle just fail.
        RebuildData();
    }
    if (FChanList.empty() && !KeepAlive())
        CloseDevice();
}

// Only marks the record. It stays listed, and the device open, until the consumer frees the stream
// and CALLBACK_FreeSync has it removed.
void TInputSrc::StopChanDelayed(uint32_t C)
{
    for (TChan &c : FChanList)
        if (c.Chan == C)
            c.StopFlag = true;
    RebuildData();
}

void TInputSrc::StopAllChans(TSuInput *AInput)
{
    // Handles are collected first, because StopChan erases from the list being walked.
    std::vector<uint32_t> mine;
    for (const TChan &c : FChanList)
        if (c.Obj == AInput)
            mine.push_back(c.Chan);
    for (uint32_t c : mine)
        StopChan(c, false);
}

void TInputSrc::DistributeBlock(void *Buffer, uint32_t Length, TData *AData)
{
    // The copy lets the lock go before the BASS calls, so RebuildData never waits for a consumer's
    // processing.
    TChanArray chans;
    {
        std::shared_lock g(AData->L);
        chans = AData->Chan;
    }
    for (const TChan &c : chans) {
        if (c.Dummy) {
            // Pulls the block through the stream's DSPs and back into the same buffer. Channels
            // further down the list therefore receive the processed samples.
            BASS_ChannelGetData(c.Chan, Buffer, Length);
        } else if (c.StopFlag) {
            // Marks the end of the stream: what is already queued still plays, and this block is
            // not added.
            BASS_StreamPutData(c.Chan, nullptr, BASS_STREAMPROC_END);
        } else {
            // A null buffer with length 0 adds nothing and returns the number of bytes queued, or
            // -1 on an error.
            const DWORD queued = BASS_StreamPutData(c.Chan, nullptr, 0);
            // The limit is 10485760 bytes, about 27 seconds of 48000 Hz stereo float. Going to
            // position 0 discards the queue.
            if (queued != DWORD(-1) && queued > MaxQueuedBytes)
                BASS_ChannelSetPosition(c.Chan, 0, BASS_POS_BYTE);
            if (c.Downmix) {
                float *s = static_cast<float *>(Buffer);
                // One stereo float frame is 8 bytes; a frame of 0.2 and 0.7 becomes 0.2 and 0.2.
                for (uint32_t i = 0, n = Length / 8; i < n; ++i)
                    s[2 * i + 1] = s[2 * i];
            }
            BASS_StreamPutData(c.Chan, Buffer, Length);
        }
    }
}

void TInputSrc::InitDevice()
{
    if (KeepAlive() && FDeviceInitialized)
        return;
    const TInputSlotSettings &d = FSlot;
    // StartRecording and CloseDevice work from these copies, so a RefreshSlot while the device is
    // open cannot make them act on a different one.
    FRecDev = d.Valid ? d.DeviceIdx : -1;
    FRecApi = d.Valid ? d.Method : -1;
    FRecC1 = d.Valid ? d.Chan1 : -1;
    FRecC2 = d.Valid ? d.Chan2 : -1;
    FDeviceInitialized = false;
    try {
        if (FRecDev < 0)
            throw EInputAudioException(QStringLiteral("Input device error: No input device selected"));
        switch (FRecApi) {
        case vc::DeviceMethodDirectSound:
            // Has to be set before BASS_RecordInit, which otherwise may choose WASAPI for
            // recording.
            BASS_SetConfig(BASS_CONFIG_REC_WASAPI, 0);
            // A device that is already initialised is usable as it is; the same holds for the two
            // other methods.
            if (!BASS_RecordInit(FRecDev) && BASS_ErrorGetCode() != BASS_ERROR_ALREADY)
                throw EInputAudioException(QStringLiteral("Recording device init error"));
            FDeviceInitialized = true;
            break;
        case vc::DeviceMethodWasapi: {
            BASS_WASAPI_DEVICEINFO info{};
            if (!BASS_WASAPI_GetDeviceInfo(DWORD(FRecDev), &info) || !(info.flags & BASS_DEVICE_INPUT))
                throw EInputAudioException(QStringLiteral("WASAPI invalid input device selected"));
            DWORD flags = BASS_WASAPI_AUTOFORMAT;
            // Event-driven buffering is left off for loopback devices even when the slot asks for
            // it.
            if (d.EventDriven && !(info.flags & BASS_DEVICE_LOOPBACK))
                flags |= BASS_WASAPI_EVENT;
            const float buf = float(d.WasapiBufMs) / 1000.0f;
            // 44100 and 2 are a request that AUTOFORMAT lets the library replace; StartRecording
            // reads the rate and channel count to use from the device.
            if (!BASS_WASAPI_Init(FRecDev, 44100, 2, flags, buf, 0, CALLBACK_WasapiCapture, FData.get())
                && BASS_ErrorGetCode() != BASS_ERROR_ALREADY)
                throw EInputAudioException(QStringLiteral("WASAPI input device init error"));
            FDeviceInitialized = true;
            break;
        }
        case vc::DeviceMethodAsio:
            if (!BASS_ASIO_Init(FRecDev, 0) && BASS_ASIO_ErrorGetCode() != BASS_ERROR_ALREADY)
                throw EInputAudioException(QStringLiteral("ASIO input device init error"));
            AsioInputSetup();
            FDeviceInitialized = true;
            break;
        default:
            FDeviceInitialized = true;
            break;
        }
    } catch (const EInputAudioException &e) {
        ReportError(e.Message());
    }
    if (FDeviceInitialized)
        StartRecording();
}

// Routes one or two ASIO inputs into CALLBACK_AsioCapture. Each call is checked by its own label,
// so a report such as "L3 5" tells the failing step and its error code.
void TInputSrc::AsioInputSetup()
{
    const TInputSlotSettings *d = &FSlot;
    if (!d->Valid || !BASS_ASIO_SetDevice(DWORD(d->DeviceIdx)))
        return;
    // The device may already be running for another use. Channels cannot be enabled while it runs,
    // so it is stopped here and started again at the end.
    const bool wasRunning = BASS_ASIO_IsStarted();
    if (wasRunning)
        BASS_ASIO_Stop();
    auto check = [](const char *label) {
        const int code = BASS_ASIO_ErrorGetCode();
        if (code != BASS_OK && code != BASS_ERROR_ALREADY)
            throw EInputAudioException(QString::asprintf("%s %d", label, code));
    };
    // A null callback disables the input, clearing a setup left from an earlier opening.
    BASS_ASIO_ChannelEnable(TRUE, DWORD(d->Chan1), nullptr, nullptr);
    check("L1");
    BASS_ASIO_SetRate(d->MixerFreq);
    check("L2");
    BASS_ASIO_ChannelEnable(TRUE, DWORD(d->Chan1), CALLBACK_AsioCapture, FData.get());
    check("L3");
    // Uses the rate the device really took, which need not be the one asked for above.
    BASS_ASIO_ChannelSetRate(TRUE, DWORD(d->Chan1), BASS_ASIO_GetRate());
    check("L4");
    BASS_ASIO_ChannelSetFormat(TRUE, DWORD(d->Chan1), BASS_ASIO_FORMAT_FLOAT);
    check("L5");
    // The joined input is delivered together with Chan1 as interleaved stereo. Without a second
    // input, or with the same one twice, the capture is mono.
    if (d->Chan2 != -1 && d->Chan2 != d->Chan1) {
        BASS_ASIO_ChannelJoin(TRUE, DWORD(d->Chan2), d->Chan1);
        check("L6");
    }
    BASS_ASIO_ChannelReset(TRUE, d->Chan1, BASS_ASIO_RESET_PAUSE);
    check("L7");
    if (wasRunning) {
        BASS_ASIO_Start(0, 1);
        check("L8");
    }
}

// Starts the device chosen by InitDevice and fills in FRate, FChannels and FPrebufferBytes, which
// GetNewChan needs for its streams.
void TInputSrc::StartRecording()
{
    QString context = QStringLiteral("Input");
    FPrebufferBytes = 0;
    const TInputSlotSettings &d = FSlot;
    try {
        if (FRecDev == -1)
            throw EInputAudioException(QStringLiteral("Invalid device selected"));
        switch (FRecApi) {
        case vc::DeviceMethodWasapi: {
            context = QStringLiteral("WASAPI");
            if (!BASS_WASAPI_SetDevice(DWORD(FRecDev)) && BASS_ErrorGetCode() == BASS_ERROR_DEVICE)
                throw EInputAudioException(QStringLiteral("Invalid device selected"));
            BASS_WASAPI_DEVICEINFO di{};
            BASS_WASAPI_INFO wi{};
            if (!BASS_WASAPI_GetDeviceInfo(DWORD(FRecDev), &di) || !BASS_WASAPI_GetInfo(&wi))
                throw EInputAudioException(QStringLiteral("Unable to use the device"));
            FRate = int32_t(di.mixfreq);
            FChannels = int32_t(di.mixchans);
            if (!BASS_WASAPI_IsStarted() && !BASS_WASAPI_Start())
                throw EInputAudioException(QStringLiteral("Unable to start the device"));
            // The lead equals the length of the device's own buffer.
            FPrebufferBytes = wi.buflen;
            break;
        }
        case vc::DeviceMethodAsio:
            context = QStringLiteral("ASIO");
            if (!BASS_ASIO_SetDevice(DWORD(FRecDev)) && BASS_ASIO_ErrorGetCode() == BASS_ERROR_DEVICE)
                throw EInputAudioException(QStringLiteral("Invalid device selected"));
            // The same test as for the join in AsioInputSetup; the two must agree or the blocks
            // are read with the wrong frame size.
            FChannels = (FRecC2 != -1 && FRecC2 != FRecC1) ? 2 : 1;
            FRate = int32_t(BASS_ASIO_GetRate());
            if (!BASS_ASIO_IsStarted()) {
                const DWORD buf = DWORD(d.AsioBuf);
                if (!BASS_ASIO_Start(buf, 1) && BASS_ASIO_ErrorGetCode() != BASS_ERROR_ALREADY)
                    throw EInputAudioException(QStringLiteral("Unable to start the device"));
            }
            break;
        case vc::DeviceMethodDirectSound: {
            context = QStringLiteral("DS");
            if (!BASS_RecordSetDevice(DWORD(FRecDev)) && BASS_ErrorGetCode() == BASS_ERROR_DEVICE)
                throw EInputAudioException(QStringLiteral("Invalid device selected"));
            if (FDSRecChan)
                BASS_ChannelStop(FDSRecChan);
            FChannels = (d.Valid && d.Stereo) ? 2 : 1;
            FRate = d.MixerFreq;
            FDSRecChan = BASS_RecordStart(DWORD(FRate), DWORD(FChannels), BASS_SAMPLE_FLOAT, CALLBACK_Record,
                                          FData.get());
            if (!FDSRecChan)
                throw EInputAudioException(QStringLiteral("Unable to start the device"));
            const double pre = d.Prebuffer;
            // The default of 0.09 seconds at 48000 Hz stereo float is 4320 frames, or 34560 bytes.
            FPrebufferBytes = int64_t(BASS_ChannelSeconds2Bytes(FDSRecChan, pre));
            break;
        }
        default:
            break;
        }
    } catch (const EInputAudioException &e) {
        ReportError(context + QStringLiteral(": ") + e.Message());
    }
}

void TInputSrc::CloseDevice()
{
    switch (FRecApi) {
    case vc::DeviceMethodDirectSound:
        if (FDSRecChan)
            BASS_ChannelStop(FDSRecChan);
        FDSRecChan = 0;
        // BASS_RecordFree acts on the thread's current recording device, so that is selected
        // first.
        if (FRecDev != -1 && BASS_RecordSetDevice(DWORD(FRecDev)))
            BASS_RecordFree();
        break;
    case vc::DeviceMethodWasapi: {
        BASS_WASAPI_DEVICEINFO di{};
        if (FRecDev >= 0 && BASS_WASAPI_GetDeviceInfo(DWORD(FRecDev), &di) && (di.flags & BASS_DEVICE_INPUT)
            && BASS_WASAPI_SetDevice(DWORD(FRecDev))) {
            if (BASS_WASAPI_IsStarted())
                BASS_WASAPI_Stop(TRUE);
            BASS_WASAPI_Free();
        }
        break;
    }
    case vc::DeviceMethodAsio:
        if (FRecDev >= 0 && BASS_ASIO_SetDevice(DWORD(FRecDev))) {
            // The ASIO device is not freed, only its inputs are released. If it was running it
            // starts again, for whatever else uses it.
            const bool running = BASS_ASIO_IsStarted();
            if (running)
                BASS_ASIO_Stop();
            BASS_ASIO_ChannelEnable(TRUE, DWORD(FRecC1), nullptr, nullptr);
            BASS_ASIO_ChannelReset(TRUE, FRecC2, BASS_ASIO_RESET_JOIN);
            if (running)
                BASS_ASIO_Start(0, 0);
        }
        break;
    default:
        break;
    }
    FDeviceInitialized = false;
}

// ---- TSuInput ------------------------------------------------------------------------

TSuInput::TSuInput(QObject *AParent) : QObject(AParent)
{
    std::lock_guard lock(GInputLock);
    FSerial = ++GNextSerial;
    GInputs.push_back(this);
}

// Waits for a channel being made on this input elsewhere; that channel goes with the rest.
TSuInput::~TSuInput()
{
    std::lock_guard lock(GInputLock);
    if (FInput)
        FInput->StopAllChans(this);
    // Must happen before ReleaseUnusedSources, which treats a source as used while a listed input
    // points to it.
    GInputs.erase(std::remove(GInputs.begin(), GInputs.end(), this), GInputs.end());
    FInput = nullptr;
    ReleaseUnusedSources();
}

uint32_t TSuInput::CreateChan(uint32_t Flags)
{
    std::lock_guard lock(GInputLock);
    // Other threads may not read the settings objects and use the copy from the last binding or
    // RefreshSettings.
    if (FInput && IsMainThread())
        FInput->RefreshSlot(); // the settings as they are now
    return FInput ? FInput->GetNewChan(this, Flags | BASS_SAMPLE_FLOAT, false) : 0;
}

uint32_t TSuInput::CreateDummyChan(uint32_t Flags)
{
    std::lock_guard lock(GInputLock);
    if (FInput && IsMainThread())
        FInput->RefreshSlot();
    return FInput ? FInput->GetNewChan(this, Flags | BASS_SAMPLE_FLOAT, true) : 0;
}

void TSuInput::RefreshSettings()
{
    std::lock_guard lock(GInputLock);
    if (FInput)
        FInput->RefreshSlot();
}

void TSuInput::FreeChan(uint32_t C, bool Delayed)
{
    std::lock_guard lock(GInputLock);
    if (!FInput)
        return;
    if (Delayed)
        FInput->StopChanDelayed(C);
    else
        FInput->StopChan(C, false);
}

namespace {

// The named input, when it still exists; the caller holds the lock.
TSuInput *Live(const TSuInputRef &ARef)
{
    // The pointer may dangle, so it is looked up among the living inputs before anything is read
    // through it.
    if (!ARef.Input || std::find(GInputs.begin(), GInputs.end(), ARef.Input) == GInputs.end())
        return nullptr;
    // A new input can sit at the address of a deleted one. If the reference holds serial 3 and the
    // input there now has 7, it is a different input.
    return ARef.Input->Ref().Serial == ARef.Serial ? ARef.Input : nullptr;
}

} // namespace

uint32_t TSuInput::CreateChan(const TSuInputRef &ARef, uint32_t Flags)
{
    // Held across the check and the call, so the main thread cannot delete the input in between.
    std::lock_guard lock(GInputLock);
    TSuInput *in = Live(ARef);
    return in ? in->CreateChan(Flags) : 0;
}

void TSuInput::FreeChan(const TSuInputRef &ARef, uint32_t C, bool Delayed)
{
    std::lock_guard lock(GInputLock);
    if (TSuInput *in = Live(ARef))
        in->FreeChan(C, Delayed);
}

bool TSuInput::Alive(const TSuInputRef &ARef)
{
    std::lock_guard lock(GInputLock);
    return Live(ARef) != nullptr;
}

void TSuInput::SetInputIdx(int32_t AValue)
{
    std::lock_guard lock(GInputLock);
    FInputIdx = AValue;
    const QString hash = SlotHash(AValue);
    // Rebinding to identical settings leaves running channels untouched.
    if (hash == FInputHash && FInput) {
        FInput->RefreshSlot();
        return;
    }
    if (FInput)
        FInput->StopAllChans(this);
    FInputHash = hash;
    FInput = nullptr;
    // Slots with equal settings lead to the same source, so the device is opened once for both.
    for (TInputSrcBase *s : GSources)
        if (s->Hash() == hash) {
            FInput = s;
            s->RefreshSlot();
            break;
        }
    if (!FInput) {
        auto *src = new TInputSrc;
        src->SetInputIdx(AValue);
        GSources.push_back(src);
        FInput = src;
    }
    // Comes last, as the old source becomes unused only after FInput has moved on.
    ReleaseUnusedSources();
}

// The gain belongs to the source, so it changes for all inputs sharing it. Without a binding the
// value is dropped.
void TSuInput::SetAmp(int32_t AValue)
{
    if (FInput)
        FInput->SetAmp(AValue);
}

bool TSuInput::HasErrorReportCallback()
{
    std::lock_guard lock(GInputLock);
    return bool(GErrorCb);
}

void TSuInput::SetErrorReportCallback(TInputErrorReportCallback ACallback)
{
    std::lock_guard lock(GInputLock);
    GErrorCb = std::move(ACallback);
}

// The objects are not owned and must stay alive while they are set here.
void TSuInput::SetSettings(TSystemIni *ASystemIni, TPlayerIni *APlayerIni)
{
    std::lock_guard lock(GInputLock);
    GSystemIni = ASystemIni;
    GPlayerIni = APlayerIni;
}

QString TSuInput::SlotHash(int32_t ASlot)
{
    TInputDevice *d = InputSlot(ASlot);
    if (!d)
        return QString();
    // The fixed width keeps neighbouring numbers apart: 1 and 12 do not give the same text as 11
    // and 2.
    return QString::asprintf("%8d%8d%8d%8d%8d%8d%8d", d->Chan1, d->Chan2, d->DeviceIdx(), d->Method,
                             d->Stereo ? 1 : 0, d->EventDriven ? 1 : 0, d->KeepAlive ? 1 : 0);
}

int TSuInput::SourceCount()
{
    std::lock_guard lock(GInputLock);
    return int(GSources.size());
}
