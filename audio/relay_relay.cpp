/*
 * Plays an outside source, either a network stream or an input channel, over the playlist, and
 * reconnects or pauses it as it drops out or falls silent. A loop on the reader's thread checks
 * the source on each pass and hands work on channels, overlay and state callbacks to the main
 * thread through InMain. Attach fades the source in and has the host bring the playlist down;
 * Detach and RemoveOverlay undo that. The functions at the end manage one current relay: starting
 * a new one first stops the old one, and a counter ties a delayed stop to the relay it was made
 * for.
 */
#include "audio/relay_relay.h"

#include "audio/audio_main.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/log.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/systemini.h"
#include "core/urlsafety.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <chrono>
#include <thread>

namespace {

constexpr int LoopPauseMs = 300;
// Comes on top of the loop's own pause, so a silent or failed source is tried again after about
// 1300 ms.
constexpr int SilentPauseMs = 1000;
constexpr int MuteSlideMs = 150;

TRelay *GRelay = nullptr;
TRelayHost *GHost = nullptr;
TRelayTitleCallback GTitleCb;
TRelayStateCallback GStateCb;
// Counts relays, so a delayed stop only ever stops the relay it was meant for.
uint64_t GRelayGeneration = 0;
std::unique_ptr<TLog> GRelayLog;

TRelayHost &DefaultHost()
{
    static TRelayHost *h = new TRelayHost;
    return *h;
}

void RelayLog(const QString &S)
{
    // The log is opened by the first relay's constructor, so lines written before that are
    // dropped.
    if (GRelayLog)
        GRelayLog->Log(StripUrlCredentials(S), true);
}

void OpenRelayLog()
{
    // Only when the station asked for it by placing a "relaylog" file in the data folder.
    if (GRelayLog)
        return;
    const QDir data(GetDataFolder());
    if (QFile::exists(data.filePath(QStringLiteral("relaylog"))))
        GRelayLog = std::make_unique<TLog>(data.filePath(QStringLiteral("Log/relay.log")), 0,
                                            QStringConverter::Utf8);
}

void CallState(int ACode)
{
    if (GStateCb)
        GStateCb(ACode);
}

} // namespace

// ---- host defaults ------------------------------------------------------------------------

TRelayHost::~TRelayHost() = default;
const TPlayerIni *TRelayHost::Settings() const { return nullptr; }
HSTREAM TRelayHost::TargetMixer() const
{
    TAudio *a = TAudio::Instance();
    if (!a)
        return 0;
    // Without system settings the DSPs count as separate, and the relay goes to the main mixer. A
    // result of 0 means there is no audio object.
    const bool separate = a->SystemIni() ? a->SystemIni()->SeparateMicAndMusicDSP : true;
    return separate ? a->MainMixer() : a->MusicMixer();
}
// With these defaults a relay still plays; the playlist is just left as it is.
void *TRelayHost::AddOverlay(int) { return nullptr; }
void TRelayHost::DelOverlay(void *) {}
int TRelayHost::PlaylistVolume() const { return 100; }
void TRelayHost::SlideStreamVolume(int, int) {}
void TRelayHost::WriteReport(const QString &) {}

// ---- relay --------------------------------------------------------------------------------

TRelay::TRelay(DWORD ASourceChan, const QString &ASourceURL, TRelayHost *AHost)
    : FHost(AHost ? AHost : &DefaultHost())
{
    // The callback is looked up at each title, so one set after the relay was made is used too.
    FNetReader = std::make_unique<TNetStreamReader>(
        ASourceURL,
        [](const QString &ATitle) {
            if (GTitleCb)
                GTitleCb(ATitle);
        },
        FHost->Settings(), QStringLiteral("RelayReader"));
    // Set before Start, because the reader's Execute throws without it.
    FNetReader->OnExecute = [this] { Loop(); };
    FSrcChan = ASourceChan;
    OpenRelayLog();
}

TRelay::~TRelay()
{
    RelayLog(QStringLiteral("Destroy"));
    // Stop joins the reader thread, whose loop uses this object, so it has to run before the
    // members are destroyed.
    if (!FStopped)
        Stop();
}

const TPlayerIni &TRelay::Settings() const
{
    static const TPlayerIni *defaults = new TPlayerIni;
    // The host is asked on each call, so changed settings apply from the next step on.
    const TPlayerIni *s = FHost->Settings();
    return s ? *s : *defaults;
}

void TRelay::Start()
{
    FNetReader->Start();
}

bool TRelay::Silent() const
{
    // Without a detector the source counts as not silent, which lets the first pass of an input
    // relay go on to Attach.
    return FSilenceDet && FSilenceDet->IsSilence();
}

bool TRelay::IsActive() const
{
    // For a stream only the connection counts here; StreamStep weighs silence separately, so that
    // a quiet but healthy stream isn't reconnected.
    if (IsStreamRelay())
        return FNetReader->IsStreamActive();
    return FSrcChan && FRelayChan && !Silent() && FInputActive;
}

void TRelay::Loop()
{
    while (!FNetReader->Terminated()) {
        if (IsStreamRelay())
            StreamStep();
        else
            InputStep();
        // Stop sets this event, which cuts the pause short.
        if (!FNetReader->Terminated())
            FEvent.WaitFor(LoopPauseMs);
    }
}

bool TRelay::InMain(const std::function<void()> &AProc)
{
    // When the relay is stopped, AProc may not have run at all. Variables it should fill then keep
    // their initial values, so callers check Terminated again before they act on them.
    return RunInMainThreadUnless(AProc, [this] { return FNetReader->Terminated(); });
}

void TRelay::Detach(bool AKeepInMixer)
{
    RelayLog(QStringLiteral("StopRelay"));
    const DWORD chan = FRelayChan;
    if (chan) {
        // Kept in the mixer, the channel is only turned down and its silence detector stays in
        // place, so returning sound can be noticed. Removal is for a lost stream or the final
        // stop.
        if (AKeepInMixer)
            BASS_ChannelSetAttribute(chan, BASS_ATTRIB_VOL, 0);
        else
            BASS_Mixer_ChannelRemove(chan);
    }
    // With the handle at 0, another Detach leaves the channel alone.
    FRelayChan = 0;
    FInputActive = false;
}

// One pass for an input channel. A source that is attached and audible needs nothing. Otherwise it
// is detached and tested again: if silent, the pass waits and leaves it muted; if not, it is
// attached and rsConnected is reported.
void TRelay::InputStep()
{
    bool active = false;
    InMain([&] { active = IsActive(); });
    if (active || FNetReader->Terminated())
        return;
    InMain([&] { Detach(true); });
    if (!FNetReader->Terminated()) {
        InMain([&] { RemoveOverlay(); });
        // FExpectedState is true only after a pass that went on to attach, so a long silence
        // reports rsDisconnected once and not on every pass.
        if (FExpectedState && !FNetReader->Terminated())
            InMain([] { CallState(rsDisconnected); });
    }
    // Detach has cleared the handle, and Attach reads it.
    FRelayChan = FSrcChan.load();
    bool silent = false;
    InMain([&] { silent = Silent(); });
    if (silent) {
        RelayLog(QStringLiteral("ES = False"));
        FExpectedState = false;
        FEvent.WaitFor(SilentPauseMs);
        return;
    }
    FExpectedState = true;
    RelayLog(QStringLiteral("ES = True"));
    if (!FNetReader->Terminated())
        InMain([&] { Attach(); });
    if (!FNetReader->Terminated())
        InMain([] { CallState(rsConnected); });
}

// One pass for a network stream. A lost connection is replaced through Connect, while a healthy
// but silent stream stays connected and is only muted until sound returns.
void TRelay::StreamStep()
{
    const bool checkSilence = Settings().RelayStreamCheckSilence;
    bool active = false, silent = false;
    InMain([&] {
        active = IsActive();
        silent = Silent();
    });
    // With the silence check off, a silent stream counts as playing.
    silent = checkSilence && silent;
    if ((active && FInputActive && !silent) || FNetReader->Terminated())
        return;
    // True only for a stream that is still connected but quiet. It makes Detach keep the channel
    // in the mixer, and since active is then true, Connect is skipped.
    FStoppedOnSilence = silent && active;
    InMain([&] { Detach(FStoppedOnSilence); });
    if (!FNetReader->Terminated()) {
        InMain([&] { RemoveOverlay(); });
        if (FExpectedState && !FNetReader->Terminated())
            InMain([] { CallState(rsDisconnected); });
    }
    if (!active) {
        FNetReader->Connect();
        RelayLog(QStringLiteral("Connect"));
        FStoppedOnSilence = false;
    }
    // Asked again because Connect may have taken many seconds and changed the answer.
    InMain([&] {
        active = IsActive();
        silent = checkSilence && Silent();
    });
    // After a new connection only its health counts, as the old detector may still report the
    // silence of the lost one. After a stop on silence, sound has to be back. When sound returns
    // on a later pass, FStoppedOnSilence is already false and the first half applies.
    if ((!FStoppedOnSilence && active) || (FStoppedOnSilence && !silent)) {
        FRelayChan = FNetReader->Chan();
        FExpectedState = true;
        FStoppedOnSilence = false;
        RelayLog(QStringLiteral("ES = True"));
        if (!FNetReader->Terminated())
            InMain([&] { Attach(); });
        if (!FNetReader->Terminated())
            InMain([] { CallState(rsConnected); });
    } else {
        RelayLog(QStringLiteral("ES = False"));
        FExpectedState = false;
        FEvent.WaitFor(SilentPauseMs);
    }
}

void TRelay::Attach()
{
    const TPlayerIni &s = Settings();
    const DWORD chan = FRelayChan;
    // Starts from zero so that the slide below is heard as a fade-in.
    BASS_ChannelSetAttribute(chan, BASS_ATTRIB_VOL, 0);
    // already in the mixer after a stop on silence: only the volume comes back
    if (BASS_Mixer_ChannelGetMixer(chan) == 0)
        BASS_Mixer_StreamAddChannel(FHost->TargetMixer(), chan, BASS_MIXER_CHAN_DOWNMIX);
    // Negative times are raised to 0, because -1 as a DWORD would be a fade of 4294967295 ms.
    BASS_ChannelSlideAttribute(chan, BASS_ATTRIB_VOL, 1.0f, DWORD(std::max(0, s.RelayFadeIn)));
    RefOverlay = FHost->AddOverlay(s.RelayPlaylistVolume);
    FHost->SlideStreamVolume(FHost->PlaylistVolume(), s.RelayPlaylistFadeout);
    if (IsStreamRelay() && !s.RelayStreamCheckSilence) {
        FInputActive = true;
        return;
    }
    // The old detector is freed before the new one is built, so there are never two on the
    // channel.
    FSilenceDet.reset();
    FSilenceDet = std::make_unique<TSilenceDetector>(chan, nullptr);
    FSilenceDet->SetThreshold(s.RelaySilenceThreshold);
    FSilenceDet->SetDuration(s.RelaySilenceDuration);
    // The handler holds the host and not the relay, so the host has to outlive the detector.
    TRelayHost *host = FHost;
    FSilenceDet->OnSilence.connect([host](TSilenceDetector *) {
        host->WriteReport(QStringLiteral("Relay: silence detected"));
    });
    // Set last: both steps take this flag to mean that the relay is fully attached.
    FInputActive = true;
}

void TRelay::RemoveOverlay()
{
    RelayLog(QStringLiteral("StopOverlay"));
    if (!IsMainThread())
        throw Exception(QStringLiteral("Relay.StopOverlay called from background thread"));
    // This also runs when no overlay was added, and again in Stop after a FadeOut, so a host has
    // to accept null here.
    FHost->DelOverlay(RefOverlay);
    RefOverlay = nullptr;
    FHost->SlideStreamVolume(FHost->PlaylistVolume(), Settings().RelayPlaylistFadeIn);
}

// Has to run on the main thread, since RemoveOverlay throws elsewhere. The reader thread is
// stopped and joined first; only then are the detector, the channel and the overlay taken down, as
// the loop could otherwise attach them again.
void TRelay::Stop()
{
    if (FStopped)
        return;
    FStopped = true;
    FNetReader->StopThread();
    FEvent.SetEvent();
    // A main-thread call the reader is waiting for is given up once it sees the stop.
    if (FNetReader->Started())
        FNetReader->WaitHandle()->WaitFor(-1);
    FSilenceDet.reset();
    Detach(false);
    RemoveOverlay();
    // The relay owns the source channel it was given; the exchange makes sure it is freed only
    // once.
    if (const DWORD src = FSrcChan.exchange(0))
        BASS_StreamFree(src);
    FEvent.SetEvent();
}

void TRelay::FadeOut(int AMs)
{
    if (const DWORD chan = FRelayChan)
        BASS_ChannelSlideAttribute(chan, BASS_ATTRIB_VOL, -1.0f, DWORD(std::max(0, AMs)));
    RemoveOverlay();
}

void TRelay::SetMuted(bool AMute)
{
    const DWORD chan = FRelayChan;
    if (!chan)
        return;
    // Muting slides to the configured override volume, which need not be 0; unmuting takes the
    // normal fade-in time.
    if (AMute)
        BASS_ChannelSlideAttribute(chan, BASS_ATTRIB_VOL, float(Settings().RelayVolumeOnOverlayEventOverride),
                                   MuteSlideMs);
    else
        BASS_ChannelSlideAttribute(chan, BASS_ATTRIB_VOL, 1.0f, DWORD(std::max(0, Settings().RelayFadeIn)));
}

// ---- unit functions -------------------------------------------------------------------------

void SetRelayHost(TRelayHost *AHost) { GHost = AHost; }
void SetRelayTitleCallback(TRelayTitleCallback ACallback) { GTitleCb = std::move(ACallback); }
void SetRelayStateCallback(TRelayStateCallback ACallback) { GStateCb = std::move(ACallback); }
bool HasRelayTitleCallback() { return bool(GTitleCb); }
bool HasRelayStateCallback() { return bool(GStateCb); }
TRelay *CurrentRelay() { return GRelay; }

void StartRelay(DWORD ASourceChan, const QString &AURL)
{
    RelayLog(QStringLiteral("Start 1"));
    // Stops the old relay without reporting rsStopped; the listener hears only of the new start.
    StopRelay(false);
    RelayLog(QStringLiteral("Start 2"));
    // The relay keeps the host set at this moment; a later SetRelayHost applies to the next relay.
    GRelay = new TRelay(ASourceChan, AURL, GHost);
    ++GRelayGeneration;
    GRelay->Start();
    CallState(rsStarted);
}

void StopRelay(bool ANotify)
{
    RelayLog(QStringLiteral("Stop"));
    TRelay *r = GRelay;
    // Cleared first, so that code asking for the current relay while Stop waits for the thread
    // finds none.
    GRelay = nullptr;
    if (r) {
        r->Stop();
        delete r;
    }
    if (ANotify && r)
        CallState(rsStopped);
}

void FadeOutAndStopRelay()
{
    int fade = 400;
    {
        static const TPlayerIni *defaults = new TPlayerIni;
        const TPlayerIni *s = GHost ? GHost->Settings() : nullptr;
        fade = (s ? s : defaults)->RelayFadeOut;
    }
    if (GRelay) {
        GRelay->FadeOut(fade);
        // Reported at the start of the fade, which is why the delayed stop below passes false.
        CallState(rsStopped);
    }
    // The delayed stop is tied to this relay: a relay started meanwhile keeps running.
    const uint64_t generation = GRelayGeneration;
    // The sleep runs on a thread of its own so the caller isn't held up, and the stop itself is
    // queued to the main thread, where it has to run.
    TThread *t = TThread::CreateAnonymousThread([fade, generation] {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, fade)));
        QueueInMainThread([generation] {
            // If relay 5 is fading and a new start raises the counter to 6, this compares 5 with 6
            // and does nothing.
            if (generation == GRelayGeneration)
                StopRelay(false);
        });
    });
    t->Start();
}

void SetRelayMuted(bool AMute)
{
    RelayLog(QStringLiteral("Mute: %1").arg(AMute ? -1 : 0));
    // Applies only to a relay that is active now; one still connecting comes in at full volume
    // when attached.
    if (GRelay && GRelay->IsActive())
        GRelay->SetMuted(AMute);
}

bool IsRelayActive() { return GRelay && GRelay->IsActive(); }
bool RelayExists() { return GRelay != nullptr; }

QString GetRelayStatusText()
{
    if (!GRelay)
        return QString();
    const QString source =
        (QStringLiteral("Relaying ") + StripUrlCredentials(GRelay->NetReader()->SourceURL().trimmed())).trimmed();
    QString caption = GRelay->NetReader()->Caption();
    // An input relay never connects a stream, so its caption stays empty and the text comes from
    // its activity.
    if (caption.isEmpty())
        caption = IsRelayActive() ? QStringLiteral("active") : QStringLiteral("connecting...");
    return QStringLiteral("%1 - %2").arg(source, caption);
}
