#include "audio/audio_main.h"

#include "audio/funcs_bass.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "core/utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cmath>
#include <mutex>

namespace {

std::atomic<TAudio *> GInstance{nullptr};
std::atomic<int64_t> GLastDataTick{0};
TErrorReportCallback GErrorCb;

constexpr DWORD MixerFlags = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT; // 0x200100

void UnitInit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        BASS_FX_GetVersion();
        BASS_SetConfig(BASS_CONFIG_DEV_DEFAULT, 1);
    });
}

void ReportError(const QString &AText)
{
    if (GErrorCb)
        GErrorCb(AText);
}

// Runs the main DSP chain over each block of the programme.
void MainDSPHook(HDSP, DWORD, void *buffer, DWORD length, void *user)
{
    GLastDataTick.exchange(GetTickCountMS());
    BASS_ChannelGetData(DWORD(reinterpret_cast<uintptr_t>(user)), buffer, length);
}

// A regular slot's device failed: hand it to the main thread.
void DeviceFailSync(HSYNC, DWORD, DWORD, void *user)
{
    const int slot = int(reinterpret_cast<intptr_t>(user));
    try {
        QueueInMainThread([slot] {
            if (TAudio *a = TAudio::Instance()) {
                TOutputDevice *d = slot < a->SystemIni()->OutputDevice->Count()
                                       ? a->SystemIni()->OutputDevice->Items(slot)
                                       : nullptr;
                a->OutputDeviceLost(slot, 10, d ? d->DeviceName2 : QString());
            }
        });
    } catch (...) {
    }
}

void AsioNotifyProc(DWORD notify, void *)
{
    if (notify != BASS_ASIO_NOTIFY_RATE)
        return;
    MyMessageBox(QStringLiteral("ASIO Device sample rate changed. Device: %1").arg(BASS_ASIO_GetDevice()),
                 QStringLiteral("Asio"), 48);
}

bool IsRegularKind(int AMethod, TOutputDevType ADevType, const QString &ADeviceID)
{
    return ADevType == TOutputDevType::odRegular || AMethod == vc::DeviceMethodDirectSound
           || (AMethod == vc::DeviceMethodWasapi && ADeviceID == TSoundDevice::DefaultDeviceID);
}

} // namespace

// ---- unit functions --------------------------------------------------------------------

QString GetOutputDeviceName(int ASlot)
{
    switch (ASlot) {
    case 0: return QStringLiteral("Main");
    case 1: return QStringLiteral("Monitor");
    case 2: return QStringLiteral("Prelisten");
    case 3: return QStringLiteral("Jingles");
    case 4: return QStringLiteral("Cart");
    case 5: return QStringLiteral("AUX1");
    case 6: return QStringLiteral("AUX2");
    default: return QStringLiteral("Device %1").arg(ASlot);
    }
}

void CheckBassError(const QString &AContext)
{
    const int code = BASS_ErrorGetCode();
    if (code == BASS_OK || code == BASS_ERROR_ALREADY)
        return;
    QString ctx = AContext;
    ctx.replace(QLatin1Char('%'), QStringLiteral("%%"));
    throw EAudioException(code, QStringLiteral("%d ") + ctx);
}

int CheckAsioError()
{
    const int code = BASS_ASIO_ErrorGetCode();
    if (code == BASS_OK || code == BASS_ERROR_ALREADY)
        return code;
    throw EAudioException(code);
}

int64_t GetLastDeviceDataTick() { return GLastDataTick.load(); }

QStringList LoadBassPlugins(const QString &AFolder, bool AKeepList)
{
    QStringList loaded;
    TAudio *a = TAudio::Instance();
    const bool disableMF = a && a->SystemIni() ? a->SystemIni()->DisableMFCodecs : true;
    QDir dir(AFolder);
    const QStringList files = dir.entryList({QStringLiteral("bass*.dll")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &f : files) {
        if (f.compare(QStringLiteral("basswma.dll"), Qt::CaseInsensitive) == 0 && !disableMF)
            continue;
        try {
            const QString path = dir.filePath(f);
            if (BASS_PluginLoad(path.utf16(), BASS_UNICODE)) {
                loaded << f;
                if (f.compare(QStringLiteral("bassmidi.dll"), Qt::CaseInsensitive) == 0) {
                    const QByteArray font = QDir(AFolder).filePath(QStringLiteral("ChoriumRevA.SF2")).toLocal8Bit();
                    BASS_SetConfigPtr(BASS_CONFIG_MIDI_DEFFONT, font.constData());
                }
            }
        } catch (const std::exception &e) {
            MyMessageBox(QStringLiteral("Error loading plugin: ") + QString::fromUtf8(e.what()),
                         QStringLiteral("Input plugin load error"), 16);
        }
    }
    return AKeepList ? loaded : QStringList();
}

void WASAPI_NotifyProc(DWORD notify, DWORD device, void *)
{
    int delay;
    if (notify == BASS_WASAPI_NOTIFY_DISABLED)
        delay = 5000;
    else if (notify == BASS_WASAPI_NOTIFY_FAIL)
        delay = 10;
    else
        return;
    BASS_WASAPI_DEVICEINFO info{};
    if (!BASS_WASAPI_GetDeviceInfo(device, &info) || (info.flags & BASS_DEVICE_INPUT))
        return;
    const QString name = QString::fromUtf8(info.name ? info.name : "");
    const QString id = QString::fromUtf8(info.id ? info.id : "");
    try {
        QueueInMainThread([delay, name, id] {
            TAudio *a = TAudio::Instance();
            if (!a)
                return;
            TOutputDevicesList *list = a->SystemIni()->OutputDevice;
            for (int i = 0; i < list->Count(); ++i) {
                TOutputDevice *d = list->Items(i);
                if (d->Method == vc::DeviceMethodWasapi && d->DeviceID.compare(id, Qt::CaseInsensitive) == 0) {
                    a->OutputDeviceLost(i, delay, name);
                    return;
                }
            }
        });
    } catch (...) {
    }
}

DWORD WASAPIProc_O(void *buffer, DWORD length, void *user)
{
    TAudio *a = GInstance.load();
    if (!a || a->FDestroying.load())
        return 0;
    try {
        const uint32_t h = a->ReadHandle(int(reinterpret_cast<intptr_t>(user)));
        if (!h)
            return 0;
        const DWORD r = BASS_ChannelGetData(h, buffer, length);
        return r == DWORD(-1) ? 0 : r;
    } catch (...) {
        // never let an exception into the library's thread
        return 0;
    }
}

DWORD AsioOutputProc(BOOL, DWORD, void *buffer, DWORD length, void *user)
{
    TAudio *a = GInstance.load();
    if (!a || a->FDestroying.load())
        return 0;
    const uint32_t h = a->ReadHandle(int(reinterpret_cast<intptr_t>(user)));
    if (!h)
        return 0;
    const DWORD r = BASS_ChannelGetData(h, buffer, length);
    return r == DWORD(-1) ? 0 : r;
}

void TSplitter::BufferReset() const { BASS_Split_StreamReset(Handle); }

// ---- TAudio ----------------------------------------------------------------------------

TAudio *TAudio::Instance() { return GInstance.load(); }

TAudio::TAudio(TSystemIni *ASystemIni, TErrorReportCallback AReportErrorCb, TPlayerIni *APlayerIni)
    : FSystemIni(ASystemIni), FPlayerIni(APlayerIni), FAlive(std::make_shared<int>(0))
{
    VC_ASSERT_MAIN_THREAD();
    UnitInit();
    if (!FSystemIni) {
        FSystemIni = new TSystemIni;
        FSystemIni->PadDevices();
        FDefaultSystemIni = true;
    }
    vc::SetSoundDeviceListsFunction(GetSoundDeviceList);
    BASS_Init(0, DWORD(FSystemIni->MixerFreq), 0, FWnd, nullptr);
    GErrorCb = std::move(AReportErrorCb);
    TSuInput::SetSettings(FSystemIni, FPlayerIni);
    TSuInput::SetErrorReportCallback(GErrorCb);

    BASS_SetConfig(BASS_CONFIG_CURVE_VOL, FSystemIni->Lg ? 1 : 0);
    BASS_SetConfig(BASS_CONFIG_MF_VIDEO, 0);
    BASS_SetConfig(BASS_CONFIG_ASYNCFILE_BUFFER, 0x20000);
    BASS_SetConfig(BASS_CONFIG_MF_DISABLE, FSystemIni->DisableMFCodecs ? 1 : 0);
    BASS_SetConfig(BASS_CONFIG_UNICODE, 0);
    BASS_SetConfig(BASS_CONFIG_FLOATDSP, 1);
    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, 20);
    BASS_SetConfig(BASS_CONFIG_UPDATETHREADS, 2);
    GInstance.store(this);
}

TAudio::~TAudio()
{
    VC_ASSERT_MAIN_THREAD();
    FDestroying.store(true);
    FAlive.reset();
    qDeleteAll(FMics);
    FMics.clear();
    qDeleteAll(FLineIns);
    FLineIns.clear();

    if (FReader)
        BASS_StreamFree(FReader);
    FReader = 0;
    for (uint32_t *h : {&FMainMixer, &FMicMixer, &FMusicMixer, &FMicMixerSplit, &FMainMixerDSPChan}) {
        if (*h)
            BASS_StreamFree(*h);
        *h = 0;
    }

    BASS_WASAPI_Free();
    TOutputDevicesList *list = FSystemIni->OutputDevice;
    for (int i = 0; i < list->Count(); ++i) {
        TOutputDevice *d = list->Items(i);
        const int idx = d->PrvDeviceIdx;
        if (idx < 0)
            continue;
        if (d->PrvMethod == vc::DeviceMethodWasapi) {
            if (BASS_WASAPI_SetDevice(DWORD(idx)))
                BASS_WASAPI_Free();
        } else if (d->PrvMethod == vc::DeviceMethodDirectSound && idx != 0) {
            if (BASS_SetDevice(DWORD(idx)))
                BASS_Free();
        }
    }
    BASS_ASIO_Stop();
    BASS_ASIO_Free();
    BASS_SetDevice(0);
    BASS_Stop();
    BASS_Free();

    TAudio *self = this;
    GInstance.compare_exchange_strong(self, nullptr);
    if (FDefaultSystemIni)
        delete FSystemIni;
}

TOutputDevice *TAudio::Device(int ASlot) const
{
    if (ASlot < 0 || ASlot >= FSystemIni->OutputDevice->Count())
        return nullptr;
    return FSystemIni->OutputDevice->Items(ASlot);
}

int TAudio::SlotCount() const { return FSystemIni->OutputDevice->Count(); }

void TAudio::SizeOutputs()
{
    std::unique_lock g(FSplitterLock);
    FOutputs.resize(size_t(SlotCount()));
}

TSplitterArray TAudio::Outputs() const
{
    std::shared_lock g(FSplitterLock);
    return FOutputs;
}

uint32_t TAudio::ReadHandle(int ASlot) const
{
    std::shared_lock g(FSplitterLock);
    return ASlot >= 0 && size_t(ASlot) < FOutputs.size() ? FOutputs[size_t(ASlot)].Handle : 0;
}

void TAudio::InitMixer()
{
    VC_ASSERT_MAIN_THREAD();
    const DWORD freq = DWORD(FSystemIni->MixerFreq);
    BASS_SetDevice(0);
    FMixerTried = true;
    FMainMixer = BASS_Mixer_StreamCreate(freq, 2, MixerFlags);
    if (!FMainMixer)
        UpdateStreamReader(); // says that nothing can run the graph
    CheckBassError();
    const DWORD musicFlags = MixerFlags | (FSystemIni->ProduceSilence ? BASS_MIXER_NONSTOP : 0);
    FMusicMixer = BASS_Mixer_StreamCreate(freq, 2, musicFlags);
    CheckBassError();
    FMicMixer = BASS_Mixer_StreamCreate(freq, 2, MixerFlags);
    CheckBassError();
    FMicMixerSplit = BASS_Split_StreamCreate(FMicMixer, BASS_STREAM_DECODE, nullptr);
    CheckBassError();
    if (FSystemIni->MicLocalMute)
        BASS_ChannelSetAttribute(FMicMixerSplit, BASS_ATTRIB_VOL, 0);
    BASS_Mixer_StreamAddChannel(FMainMixer, FMicMixerSplit, 0);
    CheckBassError();
    BASS_Mixer_StreamAddChannel(FMainMixer, FMusicMixer, 0);
    CheckBassError();
    FMainMixerDSPChan = BASS_StreamCreate(freq, 2, musicFlags, STREAMPROC_DUMMY, nullptr);
    CheckBassError();
    SetMainDSP();
    FMixerStart = GetTickCountMS();
    FLPF = 0;
    AddLPF();
    FHPF = 0;
    AddHPF();
    UpdateStreamReader();
}

void TAudio::SetMainDSP()
{
    VC_ASSERT_MAIN_THREAD();
    const uint32_t target = FSystemIni->SeparateMicAndMusicDSP ? FMusicMixer : FMainMixer;
    if (FMainDSP)
        BASS_ChannelRemoveDSP(FMainDSPChan, FMainDSP);
    FMainDSP = BASS_ChannelSetDSP(target, MainDSPHook, reinterpret_cast<void *>(uintptr_t(FMainMixerDSPChan)), 2);
    FMainDSPChan = target;
}

namespace {
void ApplyFilter(uint32_t AMixer, uint32_t &AFX, bool AOn, int ACutOff, int AType)
{
    if (!AFX && AOn)
        AFX = BASS_ChannelSetFX(AMixer, BASS_FX_BFX_BQF, 900);
    else if (AFX && !AOn) {
        BASS_ChannelRemoveFX(AMixer, AFX);
        AFX = 0;
    }
    if (AFX) {
        BASS_BFX_BQF p{};
        p.lFilter = AType;
        p.fCenter = float(ACutOff);
        p.fGain = 0;
        p.fBandwidth = 2.0f;
        p.fQ = 0;
        p.fS = 0;
        p.lChannel = BASS_BFX_CHANALL;
        BASS_FXSetParameters(AFX, &p);
    }
}
} // namespace

void TAudio::AddLPF()
{
    ApplyFilter(FMainMixer, FLPF, FPlayerIni && FPlayerIni->UseLPF, FPlayerIni ? FPlayerIni->LPFCutOffFreq : 0,
                BASS_BFX_BQF_LOWPASS);
}

void TAudio::AddHPF()
{
    ApplyFilter(FMainMixer, FHPF, FPlayerIni && FPlayerIni->UseHPF, FPlayerIni ? FPlayerIni->HPFCutOffFreq : 0,
                BASS_BFX_BQF_HIGHPASS);
}

void TAudio::UpdateMixerFlags()
{
    BASS_ChannelFlags(FMusicMixer, FSystemIni->ProduceSilence ? BASS_MIXER_NONSTOP : 0, BASS_MIXER_NONSTOP);
}

// ---- inputs ----------------------------------------------------------------------------

void TAudio::InitMic(int AMicIdx, int AMicDev)
{
    if (AMicIdx < 0)
        return;
    while (FMics.size() <= AMicIdx)
        FMics.append(nullptr);
    if (!FMics[AMicIdx])
        FMics[AMicIdx] = new TSuInput;
    FMics[AMicIdx]->SetInputIdx(AMicDev);
}

void TAudio::InitLine(int ALineIdx, int ALineDev)
{
    if (ALineIdx < 0)
        return;
    while (FLineIns.size() <= ALineIdx)
        FLineIns.append(nullptr);
    if (!FLineIns[ALineIdx])
        FLineIns[ALineIdx] = new TSuInput;
    FLineIns[ALineIdx]->SetInputIdx(ALineDev);
}

void TAudio::InitInputs()
{
    VC_ASSERT_MAIN_THREAD();
    InitMic(0, 0);
    InitLine(0, 1);
    InitLine(1, 2);
    InitLine(2, 3);
}

void TAudio::FreeMic(int AMicIdx)
{
    if (AMicIdx < 0 || AMicIdx >= FMics.size())
        return;
    delete FMics[AMicIdx];
    FMics[AMicIdx] = nullptr;
}

TSuInput *TAudio::GetMic(int Idx) const { return Idx >= 0 && Idx < FMics.size() ? FMics[Idx] : nullptr; }

TSuInput *TAudio::GetLine(int Idx) const { return Idx >= 0 && Idx < FLineIns.size() ? FLineIns[Idx] : nullptr; }

QObject *TAudio::GetLineInput(int32_t AInputIdx) { return GetLine(AInputIdx); }

QObject *TAudio::GetMicInput(int32_t AInputIdx) { return GetMic(AInputIdx); }

// ---- output slots ----------------------------------------------------------------------

void TAudio::InitOutput(int AOutDev, uint32_t AMixer)
{
    VC_ASSERT_MAIN_THREAD();
    SizeOutputs();
    TOutputDevice *D = Device(AOutDev);
    if (!D)
        return;
    D->PrvMethod = D->Method;
    D->PrvDeviceIdx = D->DeviceIdx();
    D->PrvDevType = D->DevType;
    D->PrvDeviceID = D->DeviceID;
    D->PrvChan1 = D->Chan1;
    D->PrvChan2 = D->Chan2;
    if (!AMixer)
        AMixer = FMainMixer;
    uint32_t result = 0;
    try {
        switch (D->Method) {
        case vc::DeviceMethodDirectSound:
        case vc::DeviceMethodWasapi:
            if (IsRegularKind(D->Method, D->DevType, D->DeviceID))
                InitRegular(AOutDev, D, AMixer);
            else
                InitWasapi(AOutDev, D, AMixer);
            break;
        case vc::DeviceMethodAsio:
            InitAsio(AOutDev, D, AMixer);
            break;
        default:
            break;
        }
    } catch (const EAudioException &e) {
        result = uint32_t(e.ErrCode());
    }
    {
        std::unique_lock g(FSplitterLock);
        FOutputs[size_t(AOutDev)].InitResult = result;
    }
    WatchDevice(AOutDev);
    UpdateStreamReader();
}

void TAudio::InitRegular(int ASlot, TOutputDevice *D, uint32_t AMixer)
{
    const int idx = D->PrvDeviceIdx;
    BASS_DEVICEINFO info{};
    BASS_GetDeviceInfo(DWORD(idx), &info);
    CheckBassError();
    if (!(info.flags & BASS_DEVICE_INIT)) {
        DWORD flags = D->Method == vc::DeviceMethodDirectSound ? BASS_DEVICE_DSOUND : 0;
        // A slot that plays on a speaker pair of this card, whichever starts it: the card
        // is opened with all its channels.
        for (int i = 0; i < FSystemIni->OutputDevice->Count(); ++i) {
            TOutputDevice *o = FSystemIni->OutputDevice->Items(i);
            if (o->Speakers != 0 && o->Method == D->Method && o->DeviceIdx() == idx)
                flags |= BASS_DEVICE_SPEAKERS;
        }
        BASS_Init(idx, DWORD(D->SampleFreq), flags, FWnd, nullptr);
        CheckBassError();
    }
    BASS_SetDevice(DWORD(idx));
    CheckBassError();
    BASS_SetConfig(BASS_CONFIG_BUFFER, DWORD(D->BufSize));
    CheckBassError();
    // The no-sound device plays nothing, but its clock pulls what plays on it: a mixer of
    // a slot's own (pre-listen) then keeps time without a sound card. The main mixer is
    // never put there, as the stream reader already pulls it.
    if (idx == 0 && AMixer == FMainMixer)
        return;
    const uint32_t h = BASS_Split_StreamCreate(AMixer, D->Speakers | BASS_SAMPLE_FLOAT, nullptr);
    CheckBassError();
    {
        std::unique_lock g(FSplitterLock);
        FOutputs[size_t(ASlot)].Handle = h;
    }
    BASS_ChannelPlay(h, TRUE);
    CheckBassError();
}

void TAudio::InitWasapi(int ASlot, TOutputDevice *D, uint32_t AMixer)
{
    const int idx = D->PrvDeviceIdx;
    BASS_SetDevice(0);
    BASS_WASAPI_DEVICEINFO info{};
    BASS_WASAPI_GetDeviceInfo(DWORD(idx), &info);
    CheckBassError();
    if (info.flags & BASS_DEVICE_INPUT)
        throw EAudioException(-2);
    DWORD flags = BASS_WASAPI_AUTOFORMAT;
    if (D->EventDriven && !(info.flags & BASS_DEVICE_LOOPBACK))
        flags |= BASS_WASAPI_EVENT;
    if (!(info.flags & BASS_DEVICE_INIT)) {
        void *user = reinterpret_cast<void *>(intptr_t(ASlot));
        const float buf = float(D->BufSize) / 1000.0f;
        if (!BASS_WASAPI_Init(idx, DWORD(D->SampleFreq), 2, flags | (D->Exclusive ? BASS_WASAPI_EXCLUSIVE : 0), buf, 0,
                              WASAPIProc_O, user)
            && D->Exclusive) {
            ReportError(QStringLiteral("'%1' Unable to init device in exclusive mode, using shared.")
                            .arg(GetOutputDeviceName(ASlot)));
            BASS_WASAPI_Init(idx, DWORD(D->SampleFreq), 2, flags, buf, 0, WASAPIProc_O, user);
        }
        CheckBassError();
    }
    BASS_WASAPI_SetDevice(DWORD(idx));
    CheckBassError();
    BASS_WASAPI_GetDeviceInfo(DWORD(idx), &info);
    CheckBassError();
    const uint32_t mixer = BASS_Mixer_StreamCreate(info.mixfreq, info.mixchans, MixerFlags);
    CheckBassError();
    const uint32_t split = BASS_Split_StreamCreate(AMixer, MixerFlags, nullptr);
    CheckBassError();
    {
        std::unique_lock g(FSplitterLock);
        FOutputs[size_t(ASlot)].Handle = mixer;
        FOutputs[size_t(ASlot)].Splitter = split;
    }
    BASS_Mixer_StreamAddChannel(mixer, split, D->Speakers);
    CheckBassError();
    if (!BASS_WASAPI_IsStarted()) {
        BASS_WASAPI_Start();
        CheckBassError();
    }
    BASS_WASAPI_SetNotify(WASAPI_NotifyProc, nullptr);
    CheckBassError();
}

void TAudio::InitAsio(int ASlot, TOutputDevice *D, uint32_t AMixer)
{
    const int idx = D->PrvDeviceIdx;
    if (!BASS_ASIO_SetDevice(DWORD(idx))) {
        BASS_ASIO_Init(idx, 0);
        CheckAsioError();
    }
    const int first = std::min(D->Chan1, D->Chan2);
    const int joined = std::max(D->Chan1, D->Chan2);
    BASS_SetDevice(0);
    BASS_ASIO_SetDevice(DWORD(idx));
    CheckAsioError();
    BASS_CHANNELINFO ci{};
    BASS_ChannelGetInfo(AMixer, &ci);
    CheckBassError();
    if (BASS_ASIO_IsStarted()) {
        BASS_ASIO_Stop();
        CheckAsioError();
    }
    void *user = reinterpret_cast<void *>(intptr_t(ASlot));
    BASS_ASIO_SetRate(D->SampleFreq);
    CheckAsioError();
    BASS_ASIO_ChannelEnable(FALSE, DWORD(first), AsioOutputProc, user);
    CheckAsioError();
    BASS_ASIO_ChannelJoin(FALSE, DWORD(joined), first);
    CheckAsioError();
    BASS_ASIO_ChannelSetRate(FALSE, DWORD(first), ci.freq);
    CheckAsioError();
    BASS_ASIO_ChannelSetFormat(FALSE, DWORD(first), BASS_ASIO_FORMAT_FLOAT);
    CheckAsioError();
    BASS_ASIO_ChannelReset(FALSE, first, BASS_ASIO_RESET_PAUSE);
    CheckAsioError();
    const uint32_t h = BASS_Split_StreamCreate(AMixer, MixerFlags, nullptr);
    CheckBassError();
    const uint32_t fx = BASS_ChannelSetFX(h, BASS_FX_BFX_VOLUME, 1);
    CheckBassError();
    {
        std::unique_lock g(FSplitterLock);
        FOutputs[size_t(ASlot)].Handle = h;
        FOutputs[size_t(ASlot)].VolFX = fx;
    }
    BASS_ASIO_SetNotify(AsioNotifyProc, nullptr);
    CheckAsioError();
    BASS_ASIO_Start(0, 1);
    CheckAsioError();
}

void TAudio::WatchDevice(int ASlot)
{
    TOutputDevice *D = Device(ASlot);
    const uint32_t h = ReadHandle(ASlot);
    if (!D || !h || !IsRegularKind(D->PrvMethod, D->PrvDevType, D->PrvDeviceID))
        return;
    BASS_ChannelSetSync(h, BASS_SYNC_DEV_FAIL | BASS_SYNC_ONETIME, 0, DeviceFailSync,
                        reinterpret_cast<void *>(intptr_t(ASlot)));
}

void TAudio::FreeOutput(int AOutDev)
{
    VC_ASSERT_MAIN_THREAD();
    TOutputDevice *D = Device(AOutDev);
    if (!D || D->PrvMethod < 0 || D->PrvMethod > 2 || D->PrvDeviceIdx < 0)
        return;
    SizeOutputs();
    {
        std::unique_lock g(FSplitterLock);
        TSplitter &s = FOutputs[size_t(AOutDev)];
        if (s.Splitter)
            BASS_StreamFree(s.Splitter);
        if (s.Handle)
            BASS_StreamFree(s.Handle);
        s.Handle = 0;
        s.Splitter = 0;
        s.VolFX = 0;
        s.InitResult = 0;
    }
    // Another open slot may share the device: closing this one must not silence it.
    auto sharedWithOpenSlot = [&](int AMethod) {
        const TSplitterArray outs = Outputs();
        for (int i = 0; i < SlotCount() && size_t(i) < outs.size(); ++i) {
            TOutputDevice *o = Device(i);
            if (i != AOutDev && outs[size_t(i)].Handle && o->PrvMethod == AMethod
                && o->PrvDeviceIdx == D->PrvDeviceIdx)
                return true;
        }
        return false;
    };
    if (D->PrvMethod == vc::DeviceMethodAsio) {
        if (BASS_ASIO_SetDevice(DWORD(D->PrvDeviceIdx))) {
            BASS_ASIO_Stop();
            for (int c : {D->PrvChan1, D->PrvChan2})
                if (c != -1)
                    BASS_ASIO_ChannelReset(FALSE, c, BASS_ASIO_RESET_ENABLE | BASS_ASIO_RESET_JOIN);
            BASS_ASIO_Start(0, 0);
        }
    } else if (IsRegularKind(D->PrvMethod, D->PrvDevType, D->PrvDeviceID)) {
        if (D->PrvDeviceIdx != 0 && !sharedWithOpenSlot(D->PrvMethod) && BASS_SetDevice(DWORD(D->PrvDeviceIdx)))
            BASS_Free();
    } else {
        if (!sharedWithOpenSlot(D->PrvMethod) && BASS_WASAPI_SetDevice(DWORD(D->PrvDeviceIdx)))
            BASS_WASAPI_Free();
    }
    UpdateStreamReader();
}

void TAudio::InitMainOutputs(int AOutDev)
{
    VC_ASSERT_MAIN_THREAD();
    BASS_Init(0, DWORD(FSystemIni->MixerFreq), 0, FWnd, nullptr);
    SizeOutputs();
    for (int i = 0; i < SlotCount(); ++i) {
        if (AOutDev != -1 && i != AOutDev)
            continue;
        TOutputDevice *D = Device(i);
        if (D->DevType != TOutputDevType::odMixer)
            continue;
        FreeOutput(i);
        if (D->Method == vc::DeviceMethodNone)
            continue;
        if (D->Method != vc::DeviceMethodDirectSound || D->DeviceIdx() != 0)
            InitOutput(i, FMainMixer);
    }
    BASS_SetDevice(0);
    UpdateStreamReader();
}

void TAudio::SetVolume(int AOutDev, int AVolume)
{
    TOutputDevice *D = Device(AOutDev);
    if (!D)
        return;
    SizeOutputs();
    TSplitter s;
    {
        std::shared_lock g(FSplitterLock);
        s = FOutputs[size_t(AOutDev)];
    }
    if (D->Method == vc::DeviceMethodWasapi && !IsRegularKind(D->Method, D->DevType, D->DeviceID)) {
        if (s.Splitter)
            BASS_ChannelSetAttribute(s.Splitter, BASS_ATTRIB_VOL, float(AVolume) / 100.0f);
    } else if (D->Method == vc::DeviceMethodDirectSound || D->Method == vc::DeviceMethodWasapi) {
        if (s.Handle)
            BASS_ChannelSetAttribute(s.Handle, BASS_ATTRIB_VOL, float(AVolume) / 100.0f);
    } else if (D->Method == vc::DeviceMethodAsio && s.VolFX) {
        BASS_BFX_VOLUME v{};
        v.lChannel = 0;
        v.fVolume = float(AVolume) / 100.0f;
        if (FSystemIni->Lg && AVolume != 0)
            v.fVolume = float(std::pow(10.0, (AVolume - 100) / 20.0));
        BASS_FXSetParameters(s.VolFX, &v);
    }
    std::unique_lock g(FSplitterLock);
    FOutputs[size_t(AOutDev)].Volume = AVolume;
}

void TAudio::ResetDeviceBuffer(int AOutDev)
{
    if (const uint32_t h = ReadHandle(AOutDev))
        BASS_ChannelPlay(h, TRUE);
}

bool TAudio::SlotHasSoundDevice(int ASlot) const { return ReadHandle(ASlot) != 0; }

void TAudio::UpdateStreamReader()
{
    if (FDestroying.load())
        return;
    const bool need = !SlotHasSoundDevice(0) && !SlotHasSoundDevice(1);
    if (!FMainMixer) {
        // Once the mixer failed to come up, say it once; the player runs on without sound.
        if (need && FMixerTried && !FNoMixerShown) {
            FNoMixerShown = true;
            MyMessageBox(QStringLiteral("Fatal error: mixer is not available. Sound processing is impossible."),
                         QStringLiteral("Vellacast"), MB_ICONERROR);
        }
        return;
    }
    if (need && !FReader) {
        BASS_SetDevice(0);
        FReader = BASS_Split_StreamCreate(FMainMixer, BASS_SAMPLE_FLOAT, nullptr);
        if (FReader)
            BASS_ChannelPlay(FReader, FALSE);
        else
            ReportError(QStringLiteral("Unable to start the stream reader: %1")
                            .arg(GetAudioErrorText(BASS_ErrorGetCode(), true)));
    } else if (!need && FReader) {
        BASS_StreamFree(FReader);
        FReader = 0;
    }
}

void TAudio::OutputDeviceLost(int ASlot, int ADelayMs, const QString &ADeviceName)
{
    if (!Device(ASlot))
        return;
    QString text = QStringLiteral("Playback device disconnected (%1). Sound processing stopped. ")
                       .arg(GetOutputDeviceName(ASlot));
    if (ASlot > 1) {
        ReportError(text);
        return;
    }
    text += QStringLiteral("Attempt to reinit device (%1).").arg(ADeviceName);
    ReportError(text);
    // the dead stream goes now, so the reader keeps playout running until the re-open
    FreeOutput(ASlot);
    std::weak_ptr<int> alive = FAlive;
    QTimer::singleShot(ADelayMs, QCoreApplication::instance(), [this, alive, ASlot] {
        if (alive.lock())
            ReinitOutput(ASlot);
    });
}

void TAudio::ReinitOutput(int ASlot)
{
    try {
        InitMainOutputs(ASlot);
        int vol = 100;
        {
            std::shared_lock g(FSplitterLock);
            if (size_t(ASlot) < FOutputs.size())
                vol = FOutputs[size_t(ASlot)].Volume;
        }
        SetVolume(ASlot, vol);
    } catch (const EAudioException &e) {
        ReportError(QStringLiteral("Unable to reinit device: %1").arg(e.Message()));
    }
}
