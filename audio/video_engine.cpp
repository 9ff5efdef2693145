/*
 * Plays a video as a track by letting libVLC decode it and draw the picture while its sound goes
 * through a BASS push stream. CreateStream opens the file and builds a paused push channel inside
 * the decode mixer FStream, and Play starts libVLC and a 50 ms timer. From then on two threads
 * share FData: AudioCallback pushes blocks on libVLC's thread and unpauses the channel, while Poll
 * on the timer's thread applies delays, picks up the length and detects the end. Each teardown
 * goes through ReleaseVLC, which must finish before FData dies.
 */
#include "audio/video_engine.h"

#include "audio/funcs_bass.h"
#include "core/audioexception.h"
#include "core/datafolder.h"
#include "core/log.h"
#include "core/playerini.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// libVLC 3 entry points, resolved from the library LoadLibVLC loaded.
using play_cb = void (*)(void *data, const void *samples, unsigned count, int64_t pts);
// Signatures are declared by hand with plain void pointers for libVLC's handles. Sym casts
// whatever dlsym finds to the member's type, so nothing checks a wrong signature here at compile
// or load time.
struct TVLCApi
{
    void *(*new_)(int, const char *const *) = nullptr;
    int64_t (*clock)() = nullptr;
    void *(*media_new_path)(void *, const char *) = nullptr;
    void (*media_release)(void *) = nullptr;
    void *(*player_new_from_media)(void *) = nullptr;
    void (*player_release)(void *) = nullptr;
    void (*video_set_mouse_input)(void *, unsigned) = nullptr;
    void (*video_set_key_input)(void *, unsigned) = nullptr;
    void (*set_xwindow)(void *, uint32_t) = nullptr;
    void (*audio_set_format)(void *, const char *, unsigned, unsigned) = nullptr;
    void (*audio_set_callbacks)(void *, play_cb, void *, void *, void *, void *, void *) = nullptr;
    int (*audio_set_delay)(void *, int64_t) = nullptr;
    int (*play)(void *) = nullptr;
    void (*stop)(void *) = nullptr;
    int (*get_state)(void *) = nullptr;
    int64_t (*get_length)(void *) = nullptr;
    float (*get_position)(void *) = nullptr;
    void (*set_position)(void *, float) = nullptr;
    void (*set_pause)(void *, int) = nullptr;
};

// Values of libVLC's libvlc_state_t. The paused state, 4, is left out, so a paused player does not
// count as ended in Poll.
constexpr int vlcPlaying = 3, vlcStopped = 5, vlcEnded = 6, vlcError = 7;
constexpr int StartPollLimit = 100; // 100 × 50 ms: the 5 s libVLC gets to start
constexpr int32_t ErrPlayerEnded = 4005;
// In bytes of 16-bit stereo at 44100 Hz (176400 per second), so the lead silence stops at about
// 119 s however far ahead a timestamp lies.
constexpr QWORD MaxLeadSilence = 0x1400000;

std::mutex GApiLock;
TVLCApi GApi;
bool GApiLoaded = false;
void *GInstance = nullptr; // one libVLC instance for every video engine, kept to the end
// In milliseconds. Atomic because libVLC's audio thread writes it and Poll reads it.
std::atomic<int32_t> GAudioDelay{0};
bool GSecondaryVideo = false;
// Live engines, added by the constructor and removed by the destructor. No lock guards the list,
// so engines have to be made and destroyed on one thread.
std::vector<TPlaybackEngineVideoVLC *> GEngines;
std::function<uint64_t(bool)> GOutputProvider;
std::unique_ptr<TLog> GVideoLog;

template <class F> bool Sym(void *AModule, F &AFn, const char *AName)
{
    AFn = reinterpret_cast<F>(dlsym(AModule, AName));
    return AFn != nullptr;
}

bool LoadApi()
{
    std::lock_guard g(GApiLock);
    if (GApiLoaded)
        return true;
    const QString folder = GetLibVLCFolder();
    if (!LoadLibVLC(folder))
        return false;
    // the same library LoadLibVLC opened (a private copy first), so its handle is shared
    const QString priv = QDir(folder).filePath(QStringLiteral("libvlc.so.5"));
    // RTLD_NOLOAD only returns a handle to a library that is already in the process, so a second
    // copy of libVLC can never be mapped here. The handle is not closed, which keeps the resolved
    // pointers valid.
    void *m = QFileInfo::exists(priv) ? dlopen(QFile::encodeName(priv).constData(), RTLD_NOW | RTLD_NOLOAD)
                                      : dlopen("libvlc.so.5", RTLD_NOW | RTLD_NOLOAD);
    if (!m)
        return false;
    // The symbols go into a local table first, and GApi is assigned only when every one was found.
    // A failed load therefore leaves GApi untouched and the next call tries again.
    TVLCApi a;
    const bool ok = Sym(m, a.new_, "libvlc_new") && Sym(m, a.clock, "libvlc_clock") &&
                    Sym(m, a.media_new_path, "libvlc_media_new_path") &&
                    Sym(m, a.media_release, "libvlc_media_release") &&
                    Sym(m, a.player_new_from_media, "libvlc_media_player_new_from_media") &&
                    Sym(m, a.player_release, "libvlc_media_player_release") &&
                    Sym(m, a.video_set_mouse_input, "libvlc_video_set_mouse_input") &&
                    Sym(m, a.video_set_key_input, "libvlc_video_set_key_input") &&
                    Sym(m, a.set_xwindow, "libvlc_media_player_set_xwindow") &&
                    Sym(m, a.audio_set_format, "libvlc_audio_set_format") &&
                    Sym(m, a.audio_set_callbacks, "libvlc_audio_set_callbacks") &&
                    Sym(m, a.audio_set_delay, "libvlc_audio_set_delay") &&
                    Sym(m, a.play, "libvlc_media_player_play") && Sym(m, a.stop, "libvlc_media_player_stop") &&
                    Sym(m, a.get_state, "libvlc_media_player_get_state") &&
                    Sym(m, a.get_length, "libvlc_media_player_get_length") &&
                    Sym(m, a.get_position, "libvlc_media_player_get_position") &&
                    Sym(m, a.set_position, "libvlc_media_player_set_position") &&
                    Sym(m, a.set_pause, "libvlc_media_player_set_pause");
    if (!ok)
        return false;
    GApi = a;
    GApiLoaded = true;
    return true;
}

// libVLC's decoder thread: 16-bit stereo frames. Touches only the shared record, the
// push stream and the process-wide delay.
void AudioCallback(void *AData, const void *ASamples, unsigned ACount, int64_t APts)
{
    auto *d = static_cast<TAudioCallbackData *>(AData);
    // Zero before the add marks the first block since the start or a seek. Only that block
    // compares its timestamp with the clock; later ones are just queued.
    const int64_t before = d->SampleCount.fetch_add(1);
    const int64_t now = GApi.clock();
    if (before == 0) {
        // Both times are microseconds on libVLC's clock, so the offset is in ms: a block due
        // 250000 µs from now gives 250, which is 44100 bytes of silence. A block 120000 µs late
        // gives -120, which goes to Poll as a delay instead.
        const int32_t offset = int32_t((APts - now) / 1000);
        if (offset <= 0) {
            GAudioDelay.store(offset);
            d->DelayState.store(1);
        } else {
            // the audio is due later than now: that much silence goes first
            static const char zeros[65536] = {};
            QWORD left = std::min<QWORD>(BASS_ChannelSeconds2Bytes(d->Chan, offset / 1000.0), MaxLeadSilence);
            // Whole frames only (2 channels × 2 bytes); a partial frame would shift all later
            // samples between left and right.
            left -= left % 4;
            while (left > 0) {
                const DWORD n = DWORD(std::min<QWORD>(left, sizeof zeros));
                BASS_StreamPutData(d->Chan, zeros, n);
                left -= n;
            }
        }
    }
    // ACount counts frames, hence 4 bytes each. The result is the amount now queued, or -1 on
    // failure, which as a DWORD would pass the 300 ms test below (52920 bytes) and so is excluded
    // by name.
    const DWORD queued = BASS_StreamPutData(d->Chan, ASamples, ACount * 4);
    if (!d->Mixer.load() && queued != DWORD(-1) && queued > BASS_ChannelSeconds2Bytes(d->Chan, 0.3)) {
        // start the sound with 300 ms in hand
        d->Mixer.store(true);
        // Flags 0 under the PAUSE mask clears the pause that CreateStream set. Mixer makes this
        // happen once per CreateStream; a seek does not reset it.
        BASS_Mixer_ChannelFlags(d->Chan, 0, BASS_MIXER_CHAN_PAUSE);
    }
}

} // namespace

void TPlaybackEngineVideoVLC::SetAudioDelay(int32_t ADelayMS) { GAudioDelay.store(ADelayMS); }
void TPlaybackEngineVideoVLC::SetSecondaryVideo(bool AValue) { GSecondaryVideo = AValue; }
void TPlaybackEngineVideoVLC::SetVideoOutputProvider(std::function<uint64_t(bool)> AProvider)
{
    GOutputProvider = std::move(AProvider);
}
bool TPlaybackEngineVideoVLC::HasVideoOutputProvider() { return bool(GOutputProvider); }

namespace {
TPlaybackEngine *MakeVideo(const QString &AFN, uint32_t AMixer)
{
    return new TPlaybackEngineVideoVLC(AFN, AMixer);
}
} // namespace

// Pairs the class name with a factory, so an engine can be made from the record without naming the
// type.
const TPlaybackEngineClassRec TPlaybackEngineVideoVLC::Class{"TPlaybackEngineVideoVLC", &MakeVideo};

TPlaybackEngineVideoVLC::TPlaybackEngineVideoVLC(const QString &AFN, uint32_t AMixer)
    : TPlaybackEngineBass(AFN, AMixer)
{
    // The new engine is not in GEngines yet, so it cannot stop itself. Secondary videos are left
    // running, and a new secondary video stops nobody.
    if (!GSecondaryVideo) {
        // only one main video plays at a time
        const std::vector<TPlaybackEngineVideoVLC *> others = GEngines;
        // The loop runs over a copy, which stays valid even if a Stop leads to an engine's removal
        // from GEngines.
        for (TPlaybackEngineVideoVLC *e : others)
            if (!e->FSecondaryHandle)
                e->Stop();
    }
    FSecondaryHandle = GSecondaryVideo;
    // The flag serves one engine only; left set, the next main video would also count as
    // secondary.
    GSecondaryVideo = false;
    GEngines.push_back(this);
    FTimer = std::make_unique<QTimer>();
    FTimer->setInterval(50);
    // The timer is its own context object, so the connection goes with it and Poll cannot be
    // called through it once the destructor has reset FTimer.
    QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [this] { Poll(); });
    FData = std::make_unique<TAudioCallbackData>();
}

TPlaybackEngineVideoVLC::~TPlaybackEngineVideoVLC()
{
    GEngines.erase(std::remove(GEngines.begin(), GEngines.end(), this), GEngines.end());
    FTimer.reset();
    // no libVLC callback may outlive the shared record
    ReleaseVLC();
}

void TPlaybackEngineVideoVLC::VideoLog(const QString &S) const
{
    const auto *ini = dynamic_cast<const TPlayerIni *>(&Settings());
    if (!ini || !ini->VideoLog)
        return;
    // The log is created on the first line written with the setting on, then shared by all video
    // engines.
    if (!GVideoLog)
        GVideoLog = std::make_unique<TLog>(QDir(GetDataFolder()).filePath(QStringLiteral("Log/video.log")), 0,
                                            QStringConverter::Utf8);
    GVideoLog->Log(S, true);
}

void TPlaybackEngineVideoVLC::CreateStream()
{
    VideoLog(QStringLiteral("DoCreate In ") + FFN);
    try {
        // The instance is made for the first video and reused, so LoadApi runs only while there is
        // none.
        if (!GInstance) {
            if (!LoadApi())
                throw EVideoException(4001);
            GInstance = GApi.new_(0, nullptr);
            if (!GInstance)
                throw EVideoException(4002);
        }
        vlcMedia = GApi.media_new_path(GInstance, FFN.toUtf8().constData());
        if (!vlcMedia)
            throw EVideoException(4003);
        vlcMediaPlayer = GApi.player_new_from_media(vlcMedia);
        if (!vlcMediaPlayer)
            throw EVideoException(4004);
        GApi.video_set_mouse_input(vlcMediaPlayer, 0);
        GApi.video_set_key_input(vlcMediaPlayer, 0);
        // A null window id, or no provider at all, leaves the output unset.
        if (GOutputProvider)
            if (const uint64_t wnd = GOutputProvider(FSecondaryHandle))
                GApi.set_xwindow(vlcMediaPlayer, uint32_t(wnd));

        BASS_SetDevice(0);
        FStream = BASS_Mixer_StreamCreate(44100, 2, BASS_STREAM_DECODE);
        FAudioChan = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE, STREAMPROC_PUSH, nullptr);
        // The channel joins the mixer paused, so the mixer does not drain it before AudioCallback
        // has 300 ms queued.
        BASS_Mixer_StreamAddChannel(FStream, FAudioChan, BASS_MIXER_CHAN_PAUSE | BASS_STREAM_AUTOFREE);

        // The format must match the push stream above, as AudioCallback passes the samples on
        // unconverted and counts 4 bytes per frame.
        GApi.audio_set_format(vlcMediaPlayer, "S16L", 44100, 2);
        FData->Chan = FAudioChan;
        FData->SampleCount = 0;
        FData->Mixer = false;
        FData->DelayState = 0;
        // The record is filled in before the callback is registered. The four null pointers are
        // libVLC's pause, resume, flush and drain hooks; only the play hook is used.
        GApi.audio_set_callbacks(vlcMediaPlayer, &AudioCallback, nullptr, nullptr, nullptr, nullptr, FData.get());
        FLength = 0;
        // The length is not known until libVLC plays; Poll fills it in.
        FNoDuration = true;
        FError = 0;
        VideoLog(QStringLiteral("DoCreate Out ") + FFN);
    } catch (const EVideoException &e) {
        FError = e.ErrorCode;
        ReleaseVLC();
        if (FStream) {
            BASS_StreamFree(FStream);
            FStream = 0;
        }
    }
}

void TPlaybackEngineVideoVLC::Play()
{
    // The delay is shared by the whole process, so one left by an earlier video is dropped before
    // this one starts.
    GAudioDelay.store(0);
    if (vlcMediaPlayer) {
        GApi.play(vlcMediaPlayer);
        // the wait for libVLC's playing state runs in the poll, never on this thread
        FStartWaiting = true;
        FStartPolls = 0;
        VideoLog(QStringLiteral("Play."));
    }
    FTimer->start();
    TPlaybackEngineBass::Play();
}

void TPlaybackEngineVideoVLC::Poll()
{
    if (!vlcMediaPlayer)
        return;
    const int state = GApi.get_state(vlcMediaPlayer);
    if (FStartWaiting) {
        if (state == vlcEnded || state == vlcError) {
            // FPlaying is not yet set when a file fails at once, so the end test at the bottom
            // would miss it; this branch reports the error and ends the item itself.
            FStartWaiting = false;
            FPlaying = true;
            FError = ErrPlayerEnded;
            VideoLog(QStringLiteral("Ended ") + FFN);
            if (FPlayback)
                FPlayback->ReportPlaybackError(GetAudioErrorText(ErrPlayerEnded, true));
            ReleaseVLC();
            ProcessEndSync();
            return;
        }
        // The counter only moves while the state is not playing. On the 100th such poll FPlaying
        // is forced to true, so the end test below can finish the item if libVLC stops later.
        if (state == vlcPlaying || ++FStartPolls >= StartPollLimit) {
            // not playing after the wait: the poll ends it when libVLC stops
            FStartWaiting = false;
            FPlaying = FPlaying || state != vlcPlaying;
        }
    }
    if (FData->DelayState.load() == 1) {
        // Marked applied before the value is read, so a request the callback raises afterwards
        // sets 1 again and is taken by the next poll. The delay goes from ms to µs: -120 becomes
        // -120000.
        FData->DelayState.store(2);
        GApi.audio_set_delay(vlcMediaPlayer, int64_t(GAudioDelay.load()) * 1000);
    }
    // libVLC can report playing before it knows the length, so this repeats on each poll until a
    // nonzero length arrives. OnUpdate fires after both time marks are set.
    if (FLength == 0 && FNoDuration && state == vlcPlaying) {
        FPlaying = true;
        const int64_t len = GApi.get_length(vlcMediaPlayer);
        if (len != 0) {
            FLength = int32_t(len);
            FNoDuration = false;
            SetTimeMark(TTimeMarkType::tmLen, FLength);
            SetTimeMark(TTimeMarkType::tmCueOut, FLength);
            VideoLog(QStringLiteral("Enter Play state (Len=%1) ").arg(FLength) + FFN);
            Fire(OnUpdate, this);
        } else {
            VideoLog(QStringLiteral("Enter Play state no duration ") + FFN);
        }
    }
    const float pos = GApi.get_position(vlcMediaPlayer);
    // FPlaying keeps the states and positions seen before the start from counting as an end.
    // ReleaseVLC clears the player first, so a further Poll returns at once and the end is not
    // signalled twice.
    if (FPlaying && (state == vlcStopped || state == vlcEnded || state == vlcError || pos >= 1.0f || pos < 0)) {
        VideoLog(QStringLiteral("Ended ") + FFN);
        ReleaseVLC();
        ProcessEndSync();
    }
}

int32_t TPlaybackEngineVideoVLC::GetPlaybackPos()
{
    if (!vlcMediaPlayer)
        return 0;
    // The position is a fraction of the file: 0.25 of 240000 ms gives 60000. While the length is
    // unknown the result is 0.
    return int32_t(GApi.get_position(vlcMediaPlayer) * float(FLength));
}

void TPlaybackEngineVideoVLC::SetPlaybackPos(int32_t Value)
{
    // Without a length there is no fraction to compute, so a seek before Poll has found it is
    // ignored.
    if (!vlcMediaPlayer || FLength <= 0)
        return;
    GApi.set_position(vlcMediaPlayer, float(Value) / float(FLength));
    BASS_ChannelSetPosition(FAudioChan, 0, BASS_POS_BYTE); // drops the queued audio
    // Makes the next block count as the first again, so its offset to the clock is measured anew
    // at the new position.
    FData->SampleCount = 0;
    FData->DelayState = 0;
}

void TPlaybackEngineVideoVLC::Pause(int32_t AFadeLen)
{
    TPlaybackEngineBass::Pause(AFadeLen);
    if (vlcMediaPlayer)
        GApi.set_pause(vlcMediaPlayer, 1);
}

void TPlaybackEngineVideoVLC::Unpause(int32_t AFadeLen)
{
    TPlaybackEngineBass::Unpause(AFadeLen);
    if (vlcMediaPlayer)
        GApi.set_pause(vlcMediaPlayer, 0);
}

void TPlaybackEngineVideoVLC::Stop()
{
    // Polling ends before the base class stops the sound, so no poll can take the stop for the end
    // of the file. The player itself is released in DoStop.
    if (FTimer)
        FTimer->stop();
    TPlaybackEngineBass::Stop();
}

void TPlaybackEngineVideoVLC::DoStop()
{
    ReleaseVLC();
    TPlaybackEngineBass::DoStop();
}

void TPlaybackEngineVideoVLC::ReleaseVLC()
{
    // FTimer is null when the destructor calls this. The null tests also let Poll, DoStop and a
    // failed CreateStream call it in any order, more than once.
    if (FTimer)
        FTimer->stop();
    // The player holds its own reference to the media, so this one can go first.
    if (vlcMedia) {
        GApi.media_release(vlcMedia);
        vlcMedia = nullptr;
    }
    if (vlcMediaPlayer) {
        GApi.stop(vlcMediaPlayer); // joins libVLC's threads: no callback runs after this
        GApi.player_release(vlcMediaPlayer);
        vlcMediaPlayer = nullptr;
    }
}
