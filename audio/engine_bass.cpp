/*
 * Plays one audio item through BASS: a decoding stream, wrapped in a mixer of the engine's own
 * when overlays or a start delay need one, is fed into the playback mixer. Time marks become syncs
 * on the item's stream. Plain syncs post a message to the engine's window, which EngineWndProc
 * handles, while mixtime syncs act at once on the mixing thread where the exact sample matters.
 * InitPlayback comes first, then Play, or PrepareStart followed by ConfirmStart, and DoStop
 * releases the streams. The "Called" flags let an event through once, whether a sync, a seek or
 * the watchdog reports it. Data handed to a sync or DSP belongs to the engine and has to outlive
 * it.
 */
#include "audio/engine_bass.h"

#include "audio/autogain_autoamp.h"

#include "core/audioexception.h"
#include "core/settingbases.h"
#include "core/utils.h"

#include <QDebug>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Never destroyed: an engine may still stop while the program's statics go.
vc::SignalOf<void(TPlaybackEngine *AEngine)> &OnEngineStopped = *new vc::SignalOf<void(TPlaybackEngine *AEngine)>;

namespace {

// The sync carries the engine's window handle, never the engine: a sync delivered after
// the engine went away finds no window and is dropped.
inline void *WndAsUser(uint64_t AWnd)
{
    // The handle itself travels in the pointer-sized argument; nothing may dereference the result.
    // SyncToMessage turns it back into a number.
    return reinterpret_cast<void *>(static_cast<uintptr_t>(AWnd));
}

// One instantiation per message gives a sync its own procedure, so the message id needs no room in
// the user argument, which the window handle already fills.
template <uint32_t Msg> void SyncToMessage(HSYNC, DWORD, DWORD, void *user)
{
    QueueEngineMessage(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(user)), Msg, 0, 0);
}

// Un-pauses the prepared successor on the sample the sync fires at. Runs on the mixing
// thread with the stream locked: no allocation, no wait.
template <class TLink> void StartLinkSync(HSYNC, DWORD, DWORD, void *user)
{
    auto *link = static_cast<TLink *>(user);
    // Taken from the output rather than from the item, because MsSincePoint later measures the
    // elapsed time on that same channel.
    const QWORD at = BASS_ChannelGetPosition(link->Output, BASS_POS_BYTE);
    // A failed query is stored as 0, not as a negative number: MsSincePoint reads a negative value
    // as "point not reached yet".
    link->ReachedAt.store(at == QWORD(-1) ? 0 : int64_t(at));
    // The exchange takes the handle out, so it can be used once. A link made without a successor
    // holds 0 here and merely records when the point was reached.
    const HSTREAM next = link->Next.exchange(0);
    // Flags 0 with the pause bit as mask clears that bit and leaves the others alone. DWORD(-1)
    // means the call failed, and then Started stays false, so LinkFired does not claim a start.
    if (next && BASS_Mixer_ChannelFlags(next, 0, BASS_MIXER_CHAN_PAUSE) != DWORD(-1))
        link->Started.store(true);
}

// Brings the successor's silent bed in where the item before it ends. Runs on the mixing
// thread: a handle that is gone is refused by the library.
template <class TBedIn> void BedInSync(HSYNC, DWORD, DWORD, void *user)
{
    auto *in = static_cast<TBedIn *>(user);
    // Done is the bed's own BroughtIn flag. It is set only when the slide was accepted, so a
    // refused one does not count as done.
    if (BASS_ChannelSlideAttribute(in->Bed, BASS_ATTRIB_VOL, 1.0f, in->Ms))
        in->Done->store(true);
}

// An overlay (voice-over, automatic intro) waiting paused in the engine mixer starts on the
// item's sample, and the item is ducked from that sample. Mixing thread.
template <class TOverlay> void OverlayStartSync(HSYNC, DWORD, DWORD, void *user)
{
    auto *o = static_cast<TOverlay *>(user);
    // If the overlay cannot be un-paused, the item is left at its level: ducking it for a voice
    // that does not sound would leave a hole.
    if (BASS_Mixer_ChannelFlags(o->Chan, 0, BASS_MIXER_CHAN_PAUSE) == DWORD(-1))
        return;
    BASS_ChannelSlideAttribute(o->Music, BASS_ATTRIB_VOL, o->Duck, o->DuckMs);
    o->Started.store(true);
}

// The item comes back up before the overlay ends. Mixing thread.
template <class TOverlay> void OverlayUnduckSync(HSYNC, DWORD, DWORD, void *user)
{
    auto *o = static_cast<TOverlay *>(user);
    // An overlay that did not start has ducked nothing, so there is nothing to bring up. Unducked
    // tells the end message handlers in EngineWndProc to leave out their own slide.
    if (o->Started.load() && BASS_ChannelSlideAttribute(o->Music, BASS_ATTRIB_VOL, 1.0f, o->UnduckMs))
        o->Unducked.store(true);
}

// Lets a fade-out ramp that was built ahead and held begin on the sample of the fade-out point.
// PlaceLinkedFade passes the ramp, which has to stay alive while the sync is set.
void ReleaseFadeSync(HSYNC, DWORD, DWORD, void *user)
{
    static_cast<TSliderDSPData *>(user)->Release();
}

// Scales the block in place and expects float samples. The length is in bytes over all channels,
// so 4096 bytes are 1024 values. The multiplier is read once per block, so a level change is heard
// from the next block on. The values behind user must outlive the DSP.
void PreampDSP(HDSP, DWORD, void *buffer, DWORD length, void *user)
{
    const double m = static_cast<const TPreampValues *>(user)->GetSampleMultiplier();
    if (m == 1.0)
        return;
    float *b = static_cast<float *>(buffer);
    const float f = float(m);
    for (DWORD i = 0, n = length / sizeof(float); i < n; ++i)
        b[i] *= f;
}

// Fills whatever is asked for and reports no end, so the silence has no length of its own.
// ApplyStartDelay limits it through the length it gives the mixer.
DWORD SilenceProc(HSTREAM, void *buffer, DWORD length, void *)
{
    std::memset(buffer, 0, length);
    return length;
}

// Clearing the caller's handle makes a second call do nothing. Other methods also read a zero
// handle as "this point is not armed", so a sync should not be removed without going through here.
void RemoveSync(HSTREAM AChan, HSYNC &ASync)
{
    if (ASync) {
        if (AChan)
            BASS_ChannelRemoveSync(AChan, ASync);
        ASync = 0;
    }
}

// A decoding stream makes no sound by itself; a mixer has to pull it. Float output is what
// PreampDSP works on, and BASS_UNICODE matches the UTF-16 file name. Returns 0 on failure, with
// the reason in BASS_ErrorGetCode.
HSTREAM OpenOverlayFile(const QString &AFN, DWORD AExtraFlags = 0)
{
    return BASS_StreamCreateFile(FALSE, AFN.utf16(), 0, 0,
                                 BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | AExtraFlags);
}

// Rounds to the nearest millisecond, so 2.3456 s gives 2346. An unknown length gives 0.
int32_t ChannelLengthMs(HSTREAM AChan)
{
    const QWORD len = BASS_ChannelGetLength(AChan, BASS_POS_BYTE);
    if (len == QWORD(-1))
        return 0;
    return int32_t(std::lround(BASS_ChannelBytes2Seconds(AChan, len) * 1000.0));
}

} // namespace

// The message handler and the preamp callback both capture this engine, so the window has to be
// gone before its members are, which the destructor sees to.
TPlaybackEngineBass::TPlaybackEngineBass(const QString &AFN, uint32_t AMixer) : TPlaybackEngine(AFN, AMixer)
{
    FIntWnd = AllocateEngineWindow(
        [this](uint32_t AMsg, uint64_t AWParam, int64_t ALParam) { EngineWndProc(AMsg, AWParam, ALParam); });
    // Device 0 is the BASS "no sound" device. Decoding streams need no real output, and streams
    // this thread creates from here on belong to it.
    BASS_SetDevice(0);
    FAutoAmp = std::make_unique<TAutoAmp>(this);
    FPreamp->OnChange.connect([this] { PreampChanged(); });
    if (StreamWatchdogEnabled) {
        FWatchdog = std::make_unique<QTimer>();
        FWatchdog->setInterval(200);
        // Calls the handler directly instead of queueing, so the check runs on the timer's thread
        // and still passes through the exception barrier in EngineWndProc.
        QObject::connect(FWatchdog.get(), &QTimer::timeout, [this] { EngineWndProc(WM_ENGINE_TIMER, 1, 0); });
        FWatchdog->start();
        EngineDebugLog(QStringLiteral("Watchdog timer enabled"));
    }
}

// The order matters. The timer goes first so no tick meets a half-destroyed engine, and the window
// goes before DoStop so messages still queued find no receiver. The ramps are cleared last, after
// DoStop has freed the streams whose processing uses them.
TPlaybackEngineBass::~TPlaybackEngineBass()
{
    FWatchdog.reset();
    // The gain stage goes before its stream and while this engine is still whole.
    FAutoAmp.reset();
    DeallocateEngineWindow(FIntWnd);
    FIntWnd = 0;
    DoStop();
    FSliders.clear();
}

// ---- helpers ----------------------------------------------------------------------------

QWORD TPlaybackEngineBass::MsToBytes(int64_t AMs) const
{
    // Times at or before the start, and calls without a stream, give offset 0, so a point
    // calculated as negative lands on the first sample.
    if (AMs <= 0 || !FStream)
        return 0;
    // The offset depends on the stream's format: 500 ms of 44100 Hz stereo float is 0.5 x 44100 x
    // 8 = 176400 bytes.
    const QWORD b = BASS_ChannelSeconds2Bytes(FStream, double(AMs) / 1000.0);
    return b == QWORD(-1) ? 0 : b;
}

// Mix, fade-out, outro and preload points are counted back from the end, so they mean nothing
// without a length. Callers use this to leave such points unarmed.
bool TPlaybackEngineBass::HasNoDuration() const
{
    return (GetKind() == TPlayerKind::pkNetworkStream && FLength == 0) || FNoDuration;
}

// Turns the outcome of the latest BASS call on this thread into an exception. It must follow that
// call directly, since another BASS call in between replaces the code. BASS_ERROR_ALREADY passes
// as success.
void TPlaybackEngineBass::CheckBassCall()
{
    const int code = BASS_ErrorGetCode();
    if (code != BASS_OK && code != BASS_ERROR_ALREADY)
        throw EAudioException(code);
}

// Difference between the item's time and its stream's time, subtracted wherever a mark is armed or
// a position is compared with one. It is zero here, but both sides of a comparison must keep using
// it.
int64_t TPlaybackEngineBass::GetPosAdjust()
{
    return 0;
}

int TPlaybackEngineBass::GetEngineErrorCode()
{
    return BASS_ErrorGetCode();
}

bool TPlaybackEngineBass::CheckQueuedEvents()
{
    return EngineMsgThread()->Count() > 0;
}

// ---- marks and syncs --------------------------------------------------------------------

void TPlaybackEngineBass::SetTimeMark(TTimeMarkType AIndex, int32_t Value)
{
    // Stored first, because the methods below read the mark back through GetTimeMark.
    TPlaybackEngine::SetTimeMark(AIndex, Value);
    // Before the stream exists a mark is only stored; AddToOutput arms the points later through
    // UpdateSyncPoints.
    if (!FStream)
        return;
    switch (AIndex) {
    case TTimeMarkType::tmFadeOut:
        SetFadeOutSync();
        PlaceLinkedFade();
        break;
    // These marks do not move the fade-out point, but they change the length of the fade built
    // ahead for it, or whether it would run into the fade-in.
    case TTimeMarkType::tmFadeOutDuration:
    case TTimeMarkType::tmFadeIn:
    case TTimeMarkType::tmCueIn: PlaceLinkedFade(); break;
    case TTimeMarkType::tmMix:
        // The sync goes first: PlaceStartLink chooses its point from the mix and cue-out handles
        // and positions that have just been renewed.
        SetMixPointSync();
        PlaceStartLink();
        break;
    case TTimeMarkType::tmCueOut:
        SetCueOutSync();
        PlaceStartLink();
        break;
    case TTimeMarkType::tmOutro: SetOutroSync(); break;
    default: break;
    }
}

// Cue-out is counted from the start of the item, unlike mix, fade-out and outro, which are counted
// back from its end. It posts the same message as the real end, so the item is finished in the
// same way.
void TPlaybackEngineBass::SetCueOutSync()
{
    RemoveSync(FStream, FSyncCueOut);
    const int32_t cueOut = GetTimeMark(TTimeMarkType::tmCueOut);
    // 0 or less is no cue-out: the item plays to its end.
    if (!FStream || HasNoDuration() || cueOut <= 0)
        return;
    FSyncCueOutPos = int32_t(cueOut - GetPosAdjust());
    FSyncCueOut = BASS_ChannelSetSync(FStream, BASS_SYNC_POS | BASS_SYNC_ONETIME, MsToBytes(FSyncCueOutPos),
                                      &SyncToMessage<WM_ENGINE_END>, WndAsUser(FIntWnd));
}

// Tests FNoDuration alone rather than HasNoDuration, so a network stream of unknown length still
// reports its end. The sync fires once, and a looping item has to arm it again after jumping back.
void TPlaybackEngineBass::SetEndPointSync()
{
    RemoveSync(FStream, FSyncEnd);
    if (!FStream || FNoDuration)
        return;
    FSyncEnd = BASS_ChannelSetSync(FStream, BASS_SYNC_END | BASS_SYNC_ONETIME, 0, &SyncToMessage<WM_ENGINE_END>,
                                   WndAsUser(FIntWnd));
    if (!FSyncEnd)
        EngineDebugLog(QStringLiteral("SetEndPointSync failed code: %1").arg(BASS_ErrorGetCode()));
}

void TPlaybackEngineBass::SetMixPointSync()
{
    RemoveSync(FStream, FSyncMix);
    RemoveSync(FStream, FSyncPreload);
    if (!FStream || HasNoDuration())
        return;
    const int64_t adj = GetPosAdjust();
    const int32_t mix = GetTimeMark(TTimeMarkType::tmMix);
    // With a length of 200000 ms, a mix mark of 5000 and a preload time of 10000, mixing is armed
    // at 195000 and preloading at 185000. A mix mark of 0 puts the point on FLength, which
    // PlaceStartLink treats as no mix point.
    FSyncMixPos = int32_t(FLength - mix - adj);
    FSyncMix = BASS_ChannelSetSync(FStream, BASS_SYNC_POS | BASS_SYNC_ONETIME, MsToBytes(FSyncMixPos),
                                   &SyncToMessage<WM_ENGINE_MIX>, WndAsUser(FIntWnd));
    if (!FSyncMix)
        EngineDebugLog(QStringLiteral("SetMixPointSync filed %1").arg(BASS_ErrorGetCode()));
    // On a short item this can be negative and is then armed at offset 0; FinishStart queues the
    // preload message itself in that case.
    FSyncPreloadPos = int32_t(FLength - mix - Settings().PreloadTime - adj);
    FSyncPreload = BASS_ChannelSetSync(FStream, BASS_SYNC_POS | BASS_SYNC_ONETIME, MsToBytes(FSyncPreloadPos),
                                       &SyncToMessage<WM_ENGINE_PRELOAD>, WndAsUser(FIntWnd));
}

// Arms the message that starts the fade. When a fade was also built ahead on the same position,
// the message finds it running and only reports it.
void TPlaybackEngineBass::SetFadeOutSync()
{
    RemoveSync(FStream, FSyncFadeOut);
    if (!FStream || HasNoDuration())
        return;
    FSyncFadeOutPos = int32_t(FLength - GetTimeMark(TTimeMarkType::tmFadeOut) - GetPosAdjust());
    FSyncFadeOut = BASS_ChannelSetSync(FStream, BASS_SYNC_POS | BASS_SYNC_ONETIME, MsToBytes(FSyncFadeOutPos),
                                       &SyncToMessage<WM_ENGINE_FADEOUT>, WndAsUser(FIntWnd));
}

void TPlaybackEngineBass::SetOutroSync()
{
    RemoveSync(FStream, FSyncOutro);
    const int32_t outro = GetTimeMark(TTimeMarkType::tmOutro);
    // An outro mark below 1 means the item has none.
    if (!FStream || HasNoDuration() || outro < 1)
        return;
    FSyncOutroPos = int32_t(FLength - outro - GetPosAdjust());
    FSyncOutro = BASS_ChannelSetSync(FStream, BASS_SYNC_POS | BASS_SYNC_ONETIME, MsToBytes(FSyncOutroPos),
                                     &SyncToMessage<WM_ENGINE_OUTRO>, WndAsUser(FIntWnd));
}

// Arms the start of ANext on the exact sample where this item mixes, cues out or ends. Returns
// false when no such sample can be given, and the caller then has to start the next item itself.
// ANext may be null, which only records when the point was reached; otherwise it must already be
// prepared. A negative ABedInMs leaves the successor's bed alone.
bool TPlaybackEngineBass::LinkSuccessor(TPlaybackEngineBass *ANext, int32_t ABedInMs)
{
    UnlinkSuccessor();
    // The link's sample is exact only where the stream plays on its own timeline (a
    // tempo stream counts in its source's time).
    if ((ANext && !ANext->Prepared()) || !FStream || FTimeStretchPercent != 0 || HasNoDuration() ||
        GetKind() != TPlayerKind::pkDefault || FPlaybackState != TPlaybackState::psPlay || FMixSyncCalled)
        return false;
    FStartLink = std::make_unique<TStartLink>();
    FStartLink->Next.store(ANext ? ANext->Stream() : 0);
    FStartLink->Output = FPlaybackMixer;
    PlaceStartLink();
    // PlaceStartLink arms nothing when the chosen point is already behind the playback position.
    if (!FSyncStartLink) {
        UnlinkSuccessor();
        return false;
    }
    if (ABedInMs >= 0 && ANext && ANext->EngineMixer() && ANext->Bed() && ANext->Bed()->Chan) {
        // From the link's sample to this item's end, on this stream's timeline.
        const QWORD at = FSyncMix && FSyncMixPos < FLength ? MsToBytes(FSyncMixPos)
                         : FSyncCueOut                    ? MsToBytes(FSyncCueOutPos)
                                                          : BASS_ChannelGetLength(FStream, BASS_POS_BYTE);
        const QWORD end =
            FSyncCueOut ? MsToBytes(FSyncCueOutPos) : BASS_ChannelGetLength(FStream, BASS_POS_BYTE);
        if (at != QWORD(-1) && end != QWORD(-1)) {
            FStartLink->BedInChan = ANext->EngineMixer();
            // With a link at 195 s and an end at 200 s, the bed comes in 5 s after the successor
            // starts. If both fall together it comes in at once.
            FStartLink->BedInSync =
                ANext->ArmBedIn(end > at ? BASS_ChannelBytes2Seconds(FStream, end - at) : 0.0, ABedInMs);
        }
    }
    return true;
}

// Called on the successor by the engine playing before it. The time is counted on the successor's
// own mixer, which stands still while paused, so the count begins with its start. The returned
// handle lets the caller cancel the bed; 0 means nothing was armed.
HSYNC TPlaybackEngineBass::ArmBedIn(double ASeconds, int32_t AFadeMs)
{
    DropBedIn();
    if (!FMixer || !FBed->Chan)
        return 0;
    FBedIn = std::make_unique<TBedIn>();
    FBedIn->Bed = FBed->Chan;
    FBedIn->Ms = DWORD(std::max(AFadeMs, 0));
    FBedIn->Done = FBed->BroughtIn;
    FSyncBedIn = BASS_ChannelSetSync(FMixer, BASS_SYNC_POS | BASS_SYNC_ONETIME | BASS_SYNC_MIXTIME,
                                     BASS_ChannelSeconds2Bytes(FMixer, ASeconds), &BedInSync<TBedIn>, FBedIn.get());
    // Without a sync nothing would read the data, so it is dropped.
    if (!FSyncBedIn)
        FBedIn.reset();
    return FSyncBedIn;
}

void TPlaybackEngineBass::DropBedIn()
{
    // Off the mixer first: once the sync is removed its procedure no longer runs.
    RemoveSync(FMixer, FSyncBedIn);
    FBedIn.reset();
}

// Puts the link on the mix point if that lies inside the item, else on the cue-out, else on the
// end of the stream. It is called again whenever one of these moves, and starts by taking the old
// sync off.
void TPlaybackEngineBass::PlaceStartLink()
{
    if (!FStartLink)
        return;
    RemoveSync(FStream, FSyncStartLink);
    // The successor's bed counted from the old point: its start fades it in instead.
    if (FStartLink->BedInSync && !LinkFired()) {
        BASS_ChannelRemoveSync(FStartLink->BedInChan, FStartLink->BedInSync);
        FStartLink->BedInSync = 0;
    }
    // Once the mix has been handled the next item is already the listeners' business, so the link
    // is not armed again.
    if (!FStream || FMixSyncCalled)
        return;
    const int64_t pos = int64_t(GetPlaybackPos()) - GetPosAdjust();
    void *user = FStartLink.get();
    if (FSyncMix && FSyncMixPos < FLength) {
        // A sync behind the position would not fire. The handle then stays 0, which LinkSuccessor
        // takes as failure.
        if (FSyncMixPos > pos)
            FSyncStartLink = BASS_ChannelSetSync(FStream, BASS_SYNC_POS | BASS_SYNC_ONETIME | BASS_SYNC_MIXTIME,
                                                 MsToBytes(FSyncMixPos), &StartLinkSync<TStartLink>, user);
    } else if (FSyncCueOut) {
        if (FSyncCueOutPos > pos)
            FSyncStartLink = BASS_ChannelSetSync(FStream, BASS_SYNC_POS | BASS_SYNC_ONETIME | BASS_SYNC_MIXTIME,
                                                 MsToBytes(FSyncCueOutPos), &StartLinkSync<TStartLink>, user);
    } else {
        FSyncStartLink =
            BASS_ChannelSetSync(FStream, BASS_SYNC_END | BASS_SYNC_ONETIME | BASS_SYNC_MIXTIME, 0, &StartLinkSync<TStartLink>, user);
    }
    // The fade built ahead exists only together with a link, so it is placed anew along with it.
    PlaceLinkedFade();
}

// Builds the fade-out ramp before it is due and holds it until ReleaseFadeSync fires, so the fade
// begins on its own sample instead of when the message is handled. When a condition below fails,
// ProcessFadeOutSync starts the fade as usual.
void TPlaybackEngineBass::PlaceLinkedFade()
{
    TakeLinkedFade();
    // Through an engine mixer the ramp would run from the start of the mixer's piece.
    if (!FStartLink || !FStream || FMixer || FFadeOutSyncCalled || !FSyncFadeOut)
        return;
    const int64_t pos = int64_t(GetPlaybackPos()) - GetPosAdjust();
    // With a cue-in of 1000 and a fade-in of 3000 the fade-in is over at 4000, so a fade-out point
    // at 3500 gets no ramp ahead of time.
    const int64_t fadeInEnd = int64_t(std::max(GetTimeMark(TTimeMarkType::tmCueIn), 0)) +
                              std::max(GetTimeMark(TTimeMarkType::tmFadeIn), 0);
    // Inside the item, ahead of the position, and after the fade-in (which it would
    // otherwise take over from at the fade-in's level).
    if (FSyncFadeOutPos >= FLength || FSyncFadeOutPos <= pos || FSyncFadeOutPos < fadeInEnd)
        return;
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(Stream(), &info);
    // The ramp starts at 1.0 without asking for the current level, which is why it is kept clear
    // of the fade-in.
    FLinkedFade = std::make_unique<TSliderDSPData>(1.0, std::max(GetTimeMark(TTimeMarkType::tmFadeOutDuration), 0), true,
                                                   FIntWnd, Stream(), info, Settings().CrossfadeCurve, true);
    FSyncLinkedFade = BASS_ChannelSetSync(FStream, BASS_SYNC_POS | BASS_SYNC_ONETIME | BASS_SYNC_MIXTIME,
                                          MsToBytes(FSyncFadeOutPos), &ReleaseFadeSync, FLinkedFade.get());
    // With no sync to release it, the ramp would be held for good.
    if (!FSyncLinkedFade)
        FLinkedFade.reset();
}

// Ends the preparation of the linked fade. A ramp already released moves into FSliders and true is
// returned; one still held is thrown away and false tells the caller that no fade is under way.
bool TPlaybackEngineBass::TakeLinkedFade()
{
    // Off the stream first: once the sync is removed its procedure no longer runs.
    RemoveSync(FStream, FSyncLinkedFade);
    if (!FLinkedFade)
        return false;
    if (FLinkedFade->Held()) {
        FLinkedFade.reset();
        return false;
    }
    // As StartFadeOut does: the fade takes over from every other ramp.
    DropPauseRamps();
    for (auto &r : FSliders)
        r->Stop();
    // The last entry in FSliders counts as the current ramp: GetRampValue reads the level there.
    FSliders.push_back(std::move(FLinkedFade));
    return true;
}

void TPlaybackEngineBass::UnlinkSuccessor()
{
    // A successor the link started keeps its bed coming in at this item's end; one that
    // was not started must not count from a start that is not this point.
    if (FStartLink && FStartLink->BedInSync && !LinkFired())
        BASS_ChannelRemoveSync(FStartLink->BedInChan, FStartLink->BedInSync);
    // Off the stream first: once the sync is removed its procedure no longer runs.
    RemoveSync(FStream, FSyncStartLink);
    // Keeps a fade that is already running and discards one still held.
    TakeLinkedFade();
    FStartLink.reset();
}

// True only if the successor was really un-paused. A link without a successor does not become
// fired, even after its point was reached.
bool TPlaybackEngineBass::LinkFired() const
{
    return FStartLink && FStartLink->Started.load();
}

// Gives the time since the link's sample passed, on the output's timeline, or -1 if it has not
// been reached or the position cannot be read. With 44100 Hz stereo float output, a difference of
// 352800 bytes is 1000 ms.
int64_t TPlaybackEngineBass::MsSincePoint() const
{
    if (!FStartLink || FStartLink->ReachedAt.load() < 0)
        return -1;
    const QWORD now = BASS_ChannelGetPosition(FStartLink->Output, BASS_POS_BYTE);
    if (now == QWORD(-1))
        return -1;
    const int64_t d = int64_t(now) - FStartLink->ReachedAt.load();
    return d <= 0 ? 0 : int64_t(std::lround(BASS_ChannelBytes2Seconds(FStartLink->Output, QWORD(d)) * 1000.0));
}

// The start link comes last because it depends on the handles and positions the calls before it
// renew.
void TPlaybackEngineBass::UpdateSyncPoints()
{
    SetCueOutSync();
    SetEndPointSync();
    SetMixPointSync();
    SetFadeOutSync();
    SetOutroSync();
    PlaceStartLink();
}

// AKeepEnd leaves the end sync and this item's own bed-in in place, for an item that goes on
// sounding while it fades out.
void TPlaybackEngineBass::RemoveSyncs(bool AKeepEnd)
{
    RemoveSync(FStream, FSyncMix);
    if (!AKeepEnd)
        RemoveSync(FStream, FSyncEnd);
    RemoveSync(FStream, FSyncCueOut);
    RemoveSync(FStream, FSyncOutro);
    RemoveSync(FStream, FSyncPreload);
    RemoveSync(FStream, FSyncFadeOut);
    RemoveSync(FStream, FSyncStartLink);
    TakeLinkedFade();
    if (!AKeepEnd)
        DropBedIn();
    // Marks the mix as done although no event went out: from here on this item announces no mix,
    // and no start link can be placed on it.
    FMixSyncCalled = true;
}

// Catches up with points the position has already reached, after a start or a seek. It only queues
// messages; a point handled before is dropped by its flag in the handler, so asking twice has no
// effect.
void TPlaybackEngineBass::ProcessTimeMarks()
{
    if (!FStream || GetKind() == TPlayerKind::pkNetworkStream || HasNoDuration())
        return;
    // Positions on the source's own timeline, where the syncs were armed.
    const int64_t pos = int64_t(GetPlaybackPos()) - GetPosAdjust();
    // At position 0 nothing counts as passed, so a fresh start does not set off points armed at
    // offset 0.
    const bool played = GetPlaybackPos() > 0;
    auto passed = [&](int64_t APoint, HSYNC ASync) { return played && ASync != 0 && pos >= APoint; };
    // The first test covers a mix mark as long as the item or longer: length 4000 and mark 5000
    // give -1000, so mixing is due at once, even before anything has played.
    if (FLength - GetTimeMark(TTimeMarkType::tmMix) <= 0 || passed(FSyncMixPos, FSyncMix))
        QueueEngineMessage(FIntWnd, WM_ENGINE_MIX, 0, 0);
    if (FLength - GetTimeMark(TTimeMarkType::tmFadeOut) <= 0 || passed(FSyncFadeOutPos, FSyncFadeOut))
        QueueEngineMessage(FIntWnd, WM_ENGINE_FADEOUT, 0, 0);
    // A sync behind the position never fires: an outro, preload or cue-out point that a
    // seek or a mark change put behind us is handled here.
    if (!FOutroSyncCalled && passed(FSyncOutroPos, FSyncOutro))
        QueueEngineMessage(FIntWnd, WM_ENGINE_OUTRO, 0, 0);
    if (!FPreloadSyncCalled && passed(FSyncPreloadPos, FSyncPreload))
        QueueEngineMessage(FIntWnd, WM_ENGINE_PRELOAD, 0, 0);
    if (!FEndSyncCalled && passed(FSyncCueOutPos, FSyncCueOut))
        QueueEngineMessage(FIntWnd, WM_ENGINE_END, 0, 0);
}

// ---- opening and playing ----------------------------------------------------------------

void TPlaybackEngineBass::InitPlayback()
{
    CreateStream();
    if (!FStream) {
        // Read directly after the failed creation, before another BASS call replaces the code.
        FErrorCode = uint32_t(GetEngineErrorCode());
        SetPlaybackState(TPlaybackState::psEnd);
        return;
    }
    // Describes the source as decoded, before a tempo stream wraps it. SeekToCueIn relies on the
    // type here and ConvertToMixer on the rate and channel count.
    BASS_ChannelGetInfo(FStream, &FChanInfo);
    if (FTimeStretchPercent != 0) {
        const HSTREAM old = FStream;
        // A failed time stretch does not stop the item: it is reported and the unstretched stream
        // is played.
        try {
            ApplyTempo();
        } catch (const EAudioException &e) {
            FStream = old;
            if (FPlayback)
                FPlayback->ReportPlaybackError(QStringLiteral("Error applying time stretch (code %1)").arg(e.ErrCode()));
            EngineDebugLog(QStringLiteral("Error applying time stretch"));
        }
    }
}

// Replaces FStream with a tempo stream around it. BASS_FX_FREESOURCE ties the source to the new
// stream, so from here on only the new handle has to be freed.
void TPlaybackEngineBass::ApplyTempo()
{
    EngineDebugLog(QStringLiteral("Tempo"));
    const HSTREAM t = BASS_FX_TempoCreate(FStream, (FChanInfo.flags & 0x7250098u) | BASS_FX_FREESOURCE);
    if (!t)
        throw EAudioException(BASS_ErrorGetCode());
    FStream = t;
    // The attribute is a percentage change, so 5 plays five per cent faster and -5 slower.
    BASS_ChannelSetAttribute(FStream, BASS_ATTRIB_TEMPO, float(FTimeStretchPercent));
}

// Puts the item into a mixer of the engine's own. Each overlay asks for it and the first request
// creates it. It must run before the item joins the playback mixer, since a stream can have only
// one mixer.
void TPlaybackEngineBass::ConvertToMixer()
{
    EngineDebugLog(QStringLiteral("ConvertToMixer"));
    if (FMixer)
        return;
    if (BASS_Mixer_ChannelGetMixer(FStream) != 0)
        throw EAudioException(BASS_ERROR_ALREADY, QStringLiteral("Stream already uses a mixer."));
    // A mono item gets a stereo mixer, so stereo overlays keep both sides.
    const DWORD chans = FChanInfo.chans == 1 ? 2 : FChanInfo.chans;
    // BASS_MIXER_END lets the mixer end when its sources have, which passes the item's end on to
    // the output.
    const HSTREAM m = BASS_Mixer_StreamCreate(FChanInfo.freq, chans, (FChanInfo.flags & 0x7273199u) | BASS_MIXER_END);
    if (!m)
        throw EAudioException(BASS_ErrorGetCode());
    if (!BASS_Mixer_StreamAddChannel(m, FStream, BASS_STREAM_AUTOFREE)) {
        // Saved before BASS_StreamFree, which would overwrite it.
        const int code = BASS_ErrorGetCode();
        BASS_StreamFree(m);
        throw EAudioException(code);
    }
    // Set only after both steps succeeded, so a failure leaves the engine without a mixer and a
    // later call can try again.
    FMixer = m;
}

// Sets the item up in a fixed order. Overlays may wrap the stream in a mixer, so they come before
// anything attached to Stream(). The sync points come before the fades, which look at the fade-out
// sync. Joining the playback mixer is last, so nothing is heard half set up.
void TPlaybackEngineBass::AddToOutput(bool APaused)
{
    if (!FStream)
        throw EAudioException(BASS_ERROR_HANDLE);
    ApplyOverlays();
    SeekToCueIn();
    BASS_ChannelSetDSP(Stream(), &PreampDSP, FPreamp.get(), 2);
    UpdateSyncPoints();
    StartFadesAtCueIn();
    // Without NORAMPIN the mixer would ramp the first samples up and soften a hard attack.
    const DWORD flags = BASS_MIXER_CHAN_NORAMPIN | (APaused ? BASS_MIXER_CHAN_PAUSE : 0);
    if (!BASS_Mixer_StreamAddChannel(FPlaybackMixer, Stream(), flags)) {
        const int code = BASS_ErrorGetCode();
        SetPlaybackState(TPlaybackState::psEnd);
        FErrorCode = uint32_t(code);
        throw EAudioException(code);
    }
}

void TPlaybackEngineBass::Play()
{
    if (FPrepared) {
        ConfirmStart();
        return;
    }
    AddToOutput(false);
    FinishStart();
}

// Does the slow part of a start ahead of time. Normally the item waits paused in the playback
// mixer; with AStarted it runs at once, and ConfirmStart still has to follow to set the state. A
// failure is logged and returned as false instead of thrown.
bool TPlaybackEngineBass::PrepareStart(bool AStarted)
{
    if (FPrepared)
        return true;
    try {
        AddToOutput(!AStarted);
    } catch (const EAudioException &e) {
        EngineDebugLog(QStringLiteral("PrepareStart failed (code %1)").arg(e.ErrCode()));
        return false;
    }
    FPrepared = true;
    return true;
}

// A mask of 0 reads the flags without changing them. For a prepared item this turns true once the
// predecessor's link has un-paused it.
bool TPlaybackEngineBass::StartedInMixer() const
{
    const HSTREAM h = Stream();
    if (!h || BASS_Mixer_ChannelGetMixer(h) == 0)
        return false;
    const DWORD f = BASS_Mixer_ChannelFlags(h, 0, 0);
    return f != DWORD(-1) && !(f & BASS_MIXER_CHAN_PAUSE);
}

// Completes a prepared start. The link may already have started the sound on the mixing thread, in
// which case only the state and the marks are left to do.
void TPlaybackEngineBass::ConfirmStart()
{
    if (!FPrepared) {
        Play();
        return;
    }
    // Cleared first, so a later Play does not come back here.
    FPrepared = false;
    if (!StartedInMixer())
        BASS_Mixer_ChannelFlags(Stream(), 0, BASS_MIXER_CHAN_PAUSE);
    FinishStart();
}

void TPlaybackEngineBass::FinishStart()
{
    SetPlaybackState(TPlaybackState::psPlay);
    ProcessTimeMarks();
    // The preload point lies at or before the start: length 12000, mix 3000 and preload time 10000
    // give -1000, so preloading is asked for at once.
    if (FLength - GetTimeMark(TTimeMarkType::tmMix) - Settings().PreloadTime < 1 &&
        GetKind() != TPlayerKind::pkNetworkStream && !HasNoDuration())
        QueueEngineMessage(FIntWnd, WM_ENGINE_PRELOAD, 0, 0);
}

void TPlaybackEngineBass::SeekToCueIn()
{
    const int32_t cueIn = GetTimeMark(TTimeMarkType::tmCueIn);
    if (cueIn <= 0)
        return;
    const QWORD target = MsToBytes(cueIn);
    if (FChanInfo.ctype >= BASS_CTYPE_STREAM_MP1 && FChanInfo.ctype <= BASS_CTYPE_STREAM_MP3) {
        // MPEG decoders are primed from 3 s before the cue-in, so its first sample is exact.
        const QWORD pre = std::min(MsToBytes(3000), target);
        // A cue-in of 10000 ms begins decoding at 7000 and throws 3000 ms away; one of 2000 begins
        // at 0 and throws away 2000.
        const QWORD start = target - pre;
        BASS_ChannelSetPosition(FStream, start, BASS_POS_BYTE);
        std::vector<char> buf(65536);
        QWORD left = pre;
        // The data is read only to move the decoder forward. An error or an empty read ends the
        // loop, so a file shorter than its cue-in cannot hang here.
        while (left > 0) {
            const DWORD want = DWORD(std::min<QWORD>(left, buf.size()));
            const DWORD got = BASS_ChannelGetData(FStream, buf.data(), want);
            if (got == DWORD(-1) || got == 0)
                break;
            left -= got;
        }
    } else {
        BASS_ChannelSetPosition(FStream, target, BASS_POS_BYTE);
    }
}

// Hands the level meant for mixed-in sources to whichever overlay preamps exist. It uses a gain
// slot of its own, so the overlay's own level stays untouched. Each overlay calls it after
// creating its preamp, to pick up the present value.
void TPlaybackEngineBass::PreampChanged()
{
    const double l = FPreamp->GetLevelForMixed();
    for (TPreampValues *p : {FAJPreamp.get(), FVOPreamp.get(), FBedPreamp.get()})
        if (p)
            p->SetByIndex(TPreampValues::piGain2, l);
}

// ---- overlays ---------------------------------------------------------------------------

void TPlaybackEngineBass::ApplyOverlays()
{
    if (GetKind() == TPlayerKind::pkVideo)
        return;
    // Each step creates the engine mixer when it needs it; with none of them in use the item's
    // stream goes to the output unwrapped.
    ApplyBed();
    ApplyVoiceover();
    ApplyAutoIntro();
    ApplyStartDelay();
}

void TPlaybackEngineBass::ApplyBed()
{
    if (!FBed->Enabled || FBed->FN.isEmpty())
        return;
    EngineDebugLog(QStringLiteral("ApplyBed"));
    // Looped, so a short bed file lasts as long as the item needs it.
    const HSTREAM chan = OpenOverlayFile(FBed->FN, BASS_SAMPLE_LOOP);
    if (!chan) {
        if (FPlayback)
            FPlayback->ReportPlaybackError(
                QStringLiteral("Bed playback error: %1 (%2)").arg(BASS_ErrorGetCode()).arg(FBed->FN));
        return;
    }
    ConvertToMixer();
    FBedPreamp = std::make_unique<TPreampValues>();
    FBedPreamp->SetByIndex(TPreampValues::piGain, FBed->Level);
    PreampChanged();
    BASS_ChannelSetDSP(chan, &PreampDSP, FBedPreamp.get(), 0);
    EngineDebugLog(QString::asprintf("Bed preamp: %.1f IsVT: %d", FBed->Level, int(FBed->IsVTBed)));
    FBed->Chan = chan;
    if (!BASS_Mixer_StreamAddChannel(FMixer, chan, BASS_STREAM_AUTOFREE)) {
        if (FPlayback)
            FPlayback->ReportPlaybackError(QString::asprintf("Bed mixing error: %d (c: %u m: %u)", BASS_ErrorGetCode(),
                                                             unsigned(chan), unsigned(FMixer)));
        // The mixer did not take the stream, so it will not free it either.
        BASS_StreamFree(chan);
        FBed->Chan = 0;
        return;
    }
    if (FBed->IsVTBed) {
        // Starts silent and waits to be brought in: BedInSync slides it to full volume when the
        // item before it ends.
        BASS_ChannelSetAttribute(chan, BASS_ATTRIB_VOL, 0.0f);
        FBed->IsMuted = true;
    }
}

void TPlaybackEngineBass::ApplyVoiceover()
{
    TEngineItemInfo item;
    // A negative VoiceIns means the item has no insertion point for a voice-over.
    if (!VoiceOverEnabled || !FItem || !FPlayback || !FPlayback->GetItemInfo(*FItem, item) || item.VoiceIns < 0)
        return;
    TVIParams p;
    if (!FPlayback->ParseVIParams(item.VoiceInsParams, p))
        return;
    if (!FIsSimpleStream && FPlayback->VoicetrackNow())
        return;
    // Draws a number from 1 to 100, as the upper bound is excluded. A probability of 30 passes for
    // 1 to 30, 100 passes for each draw and 0 for none.
    if (p.Probability < QRandomGenerator::global()->bounded(1, 101))
        return;
    if (p.Expiration && FPlayback->CurrentTime() > p.Expires)
        return;
    QString file = p.Path;
    if (QFileInfo(p.Path).isDir()) {
        // A folder stands for a choice of voice-overs, and one supported file in it is picked at
        // random each time.
        TPlaybackEngineHost *host = FPlayback;
        const QStringList files =
            GetFolderFiles(p.Path, false, [host](const QString &F) { return host->IsSupportedEntryFile(F); });
        if (files.isEmpty())
            return;
        file = files.at(QRandomGenerator::global()->bounded(int(files.size())));
    }
    const HSTREAM chan = OpenOverlayFile(file);
    if (!chan)
        return;
    const int32_t voiceIns = item.VoiceIns;
    FVOPos = voiceIns;
    FVOLen = ChannelLengthMs(chan);
    // Position 1 means VoiceIns is where the voice-over ends, not where it begins: with VoiceIns
    // 15000 and a length of 6000 it starts at 9000.
    if (p.Position == 1)
        FVOPos = voiceIns - FVOLen;
    const int32_t cueIn = GetTimeMark(TTimeMarkType::tmCueIn);
    // Leaves out a voice-over that would be over before the item is heard. With a cue-in of 5000,
    // Position 0, VoiceIns 1000 and a length of 3000, it would end at 4000.
    if ((p.Position == 1 && voiceIns < cueIn) || (p.Position == 0 && voiceIns + FVOLen < cueIn)) {
        BASS_StreamFree(chan);
        FVOPos = 0;
        FVOLen = 0;
        return;
    }
    FVOPreamp = std::make_unique<TPreampValues>();
    FVOPreamp->SetByIndex(TPreampValues::piGain, p.Level);
    PreampChanged();
    BASS_ChannelSetDSP(chan, &PreampDSP, FVOPreamp.get(), 2);
    // Kept in the member before scheduling, which can throw, so DoStop can free it in either case.
    FVOChan = chan;
    ScheduleOverlay(chan, FVOPos, FVOLen, WM_ENGINE_VOEND, true);
}

void TPlaybackEngineBass::ApplyAutoIntro()
{
    if (!FAutoIntro.Enabled || FAutoIntro.FN.isEmpty() || FIsVoicetrack)
        return;
    const HSTREAM chan = OpenOverlayFile(FAutoIntro.FN);
    if (!chan)
        return;
    FAJLen = ChannelLengthMs(chan);
    if (BASS_ErrorGetCode() != BASS_OK && FPlayback)
        FPlayback->ReportPlaybackError(
            QStringLiteral("Warning: error getting auto intro duration (%1)").arg(BASS_ErrorGetCode()));
    // From here pos is where the intro ends. With Pos 8000 and a length of 3000 it runs from 5000
    // to 8000; with StartAt set, pos becomes 11000 and it runs from 8000 to 11000.
    int64_t pos = FAutoIntro.Pos;
    if (FAutoIntro.StartAt)
        pos += FAJLen;
    if (pos < GetTimeMark(TTimeMarkType::tmCueIn)) {
        BASS_StreamFree(chan);
        FAJLen = 0;
        return;
    }
    FAJPreamp = std::make_unique<TPreampValues>();
    double rg = 0;
    if (FPlayback && FPlayback->GetReplayGain(FAutoIntro.T, rg))
        FAJPreamp->SetByIndex(TPreampValues::piReplayGain, rg);
    FAJPreamp->SetByIndex(TPreampValues::piTagLevel, FAutoIntro.T.Level);
    PreampChanged();
    BASS_ChannelSetDSP(chan, &PreampDSP, FAJPreamp.get(), 2);
    FAJChan = chan;
    ScheduleOverlay(chan, pos - FAJLen, FAJLen, WM_ENGINE_AJEND, false);
    FAJPosStart = pos - FAJLen;
}

// Times an overlay against the item in one of two ways. One that begins after the cue-in waits
// paused and is started by the item's own syncs. One that begins at the cue-in or before starts
// right away, and the item is moved back to wait for it.
void TPlaybackEngineBass::ScheduleOverlay(HSTREAM AChan, int64_t AStart, int32_t ALen, uint32_t AEndMsg,
                                          bool AVoiceOver)
{
    const TPlayerSettings &s = Settings();
    const float duck = float(DBToAmplitude(AVoiceOver ? s.MusicAttForVT : s.MusicAttForAutoIntro));
    const int32_t duckTime = AVoiceOver ? s.MusicAttForVTFade : s.MusicAttForAutoIntoFade;
    const int32_t unduck = AVoiceOver ? s.MusicAttForVTFadeIn : s.MusicAttForAutoIntoFade;
    const int32_t cueIn = GetTimeMark(TTimeMarkType::tmCueIn);
    ConvertToMixer();
    // The syncs below hold a raw pointer to this data, so it stays in a member until DoStop has
    // freed the streams.
    std::unique_ptr<TOverlayStart> &o = AVoiceOver ? FVOStart : FAJStart;
    o = std::make_unique<TOverlayStart>();
    o->Chan = AChan;
    o->Music = FStream;
    o->Duck = duck;
    o->DuckMs = DWORD(std::max(duckTime, 0));
    o->UnduckMs = DWORD(std::max(unduck, 0));
    SYNCPROC *endProc = AEndMsg == WM_ENGINE_VOEND ? &SyncToMessage<WM_ENGINE_VOEND> : &SyncToMessage<WM_ENGINE_AJEND>;
    // The item starts to rise early enough to be at full level when the overlay ends: a length of
    // 6000 and a rise of 1000 give 5000.
    const QWORD endPos = BASS_ChannelSeconds2Bytes(AChan, std::max(0, ALen - unduck) / 1000.0);
    if (AStart > cueIn) {
        // It waits paused in the engine mixer (its envelope with it); the item's own syncs
        // start it and duck the item on its sample, and bring the item back up before it
        // ends, from the mixing thread. Its end messages only tell the main thread.
        BASS_Mixer_StreamAddChannel(FMixer, AChan, BASS_STREAM_AUTOFREE | BASS_MIXER_CHAN_PAUSE);
        CheckBassCall();
        if (!AVoiceOver)
            SetAutoIntroEnvelope(AChan, FMixer, ALen, s.AutoIntroFadeIn, s.AutoIntroFadeOut);
        BASS_ChannelSetSync(AChan, BASS_SYNC_POS | BASS_SYNC_ONETIME, endPos, endProc, WndAsUser(FIntWnd));
        // Covers an overlay that goes away without reaching the position above, so the item does
        // not stay ducked.
        BASS_ChannelSetSync(AChan, BASS_SYNC_FREE | BASS_SYNC_ONETIME, 0, endProc, WndAsUser(FIntWnd));
        // For a start at 20000, a length of 6000 and a rise of 1000, the item is ducked at 20000
        // and this pair's second sync brings it up from 25000.
        BASS_ChannelSetSync(FStream, BASS_SYNC_POS | BASS_SYNC_ONETIME | BASS_SYNC_MIXTIME, MsToBytes(AStart),
                            &OverlayStartSync<TOverlayStart>, o.get());
        CheckBassCall();
        BASS_ChannelSetSync(FStream, BASS_SYNC_POS | BASS_SYNC_ONETIME | BASS_SYNC_MIXTIME,
                            MsToBytes(AStart + std::max(0, ALen - unduck)), &OverlayUnduckSync<TOverlayStart>, o.get());
        CheckBassCall();
        return;
    }
    // The overlay begins before the track: it starts now and the track waits for it.
    o->Started.store(true);
    BASS_ChannelSetSync(AChan, BASS_SYNC_POS | BASS_SYNC_ONETIME, endPos, endProc, WndAsUser(FIntWnd));
    CheckBassCall();
    BASS_ChannelSetSync(AChan, BASS_SYNC_FREE | BASS_SYNC_ONETIME, 0, endProc, WndAsUser(FIntWnd));
    CheckBassCall();
    BASS_Mixer_StreamAddChannel(FMixer, AChan, BASS_STREAM_AUTOFREE);
    CheckBassCall();
    if (!AVoiceOver)
        SetAutoIntroEnvelope(AChan, FMixer, ALen, s.AutoIntroFadeIn, s.AutoIntroFadeOut);
    // The engine mixer's timeline starts with the overlay.
    BASS_ChannelSetSync(FMixer, BASS_SYNC_POS | BASS_SYNC_ONETIME | BASS_SYNC_MIXTIME,
                        BASS_ChannelSeconds2Bytes(FMixer, std::max(0, ALen - unduck) / 1000.0),
                        &OverlayUnduckSync<TOverlayStart>, o.get());
    CheckBassCall();
    // Autofree is taken off for the move, as the stream has to live on between leaving the mixer
    // and being added again.
    BASS_Mixer_ChannelFlags(FStream, 0, BASS_STREAM_AUTOFREE);
    CheckBassCall();
    BASS_Mixer_ChannelRemove(FStream);
    CheckBassCall();
    // An overlay starting at 2000 with a cue-in of 5000 makes the item wait 3000 ms on the mixer's
    // timeline.
    const QWORD offset = BASS_ChannelSeconds2Bytes(FMixer, double(std::llabs(AStart - cueIn)) / 1000.0);
    BASS_Mixer_StreamAddChannelEx(FMixer, FStream, BASS_STREAM_AUTOFREE, offset, 0);
    CheckBassCall();
    // Set without a slide: the overlay is already sounding when the item comes in, so the item
    // must begin at the ducked level.
    BASS_ChannelSetAttribute(FStream, BASS_ATTRIB_VOL, duck);
    CheckBassCall();
}

// Gives the intro its fades as four volume points in the mixer's bytes. A length of 6000 with
// fades of 500 and 1000 rises until 500, stays full until 5000 and reaches silence at 6000.
void TPlaybackEngineBass::SetAutoIntroEnvelope(HSTREAM AChan, HSTREAM AMixer, int32_t ALen, int32_t AFadeIn,
                                               int32_t AFadeOut)
{
    // A fade-in of zero or less becomes a short one, so the first two points do not share a
    // position.
    if (AFadeIn <= 0)
        AFadeIn = 50;
    auto b = [AMixer](int64_t AMs) { return BASS_ChannelSeconds2Bytes(AMixer, std::max<int64_t>(AMs, 0) / 1000.0); };
    const BASS_MIXER_NODE nodes[4] = {
        {0, 0.0f}, {b(AFadeIn), 1.0f}, {b(int64_t(ALen) - AFadeOut), 1.0f}, {b(ALen), 0.0f}};
    if (!BASS_Mixer_ChannelSetEnvelope(AChan, BASS_MIXER_ENV_VOL, nodes, 4))
        throw EAudioException(BASS_ErrorGetCode());
}

void TPlaybackEngineBass::ApplyStartDelay()
{
    if (FStartDelay <= 0)
        return;
    FSilenceNow = true;
    ConvertToMixer();
    BASS_Mixer_ChannelFlags(FStream, 0, BASS_STREAM_AUTOFREE);
    CheckBassCall();
    BASS_Mixer_ChannelRemove(FStream);
    CheckBassCall();
    FSilenceChan = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE, &SilenceProc, nullptr);
    CheckBassCall();
    // Used both as the length of the silence and as the start of the item, so the two meet without
    // a gap or an overlap.
    const QWORD len = BASS_ChannelSeconds2Bytes(FMixer, FStartDelay / 1000.0);
    BASS_Mixer_StreamAddChannelEx(FMixer, FSilenceChan, BASS_STREAM_AUTOFREE, 0, len);
    CheckBassCall();
    BASS_Mixer_StreamAddChannelEx(FMixer, FStream, BASS_STREAM_AUTOFREE, len, 0);
    CheckBassCall();
    // The mixer frees the silence when it has run out, and that release is the signal that the
    // delay is over.
    BASS_ChannelSetSync(FSilenceChan, BASS_SYNC_FREE, 0, &SyncToMessage<WM_ENGINE_SILENCEEND>, WndAsUser(FIntWnd));
    CheckBassCall();
}

// Milliseconds until the intro begins, 0 once it has, and -1 if there is none or it is no longer
// active.
int64_t TPlaybackEngineBass::GetAJBeforeStart()
{
    if (!FAJChan || BASS_ChannelIsActive(FAJChan) == BASS_ACTIVE_STOPPED)
        return -1;
    return std::max<int64_t>(0, FAJPosStart - GetPlaybackPos());
}

// Milliseconds the intro still has to play, or -1 while it waits for its start and after it has
// left the mixer. Of a 3000 ms intro at position 1.2 s, 1800 remain.
int64_t TPlaybackEngineBass::GetAJRemain()
{
    if (!FAJChan || BASS_Mixer_ChannelGetMixer(FAJChan) == 0 || (FAJStart && !FAJStart->Started.load()))
        return -1;
    const QWORD p = BASS_ChannelGetPosition(FAJChan, BASS_POS_BYTE);
    if (p == QWORD(-1))
        return -1;
    return FAJLen - int64_t(BASS_ChannelBytes2Seconds(FAJChan, p) * 1000.0);
}

// ---- events -----------------------------------------------------------------------------

void TPlaybackEngineBass::EngineWndProc(uint32_t AMsg, uint64_t AWParam, int64_t)
{
    const TPlayerSettings &s = Settings();
    // Exceptions end here: the callers are the message loop and the timer, which have no use for
    // them.
    try {
        switch (AMsg) {
        case WM_ENGINE_MIX: ProcessMixSync(); break;
        case WM_ENGINE_END: ProcessEndSync(); break;
        case WM_ENGINE_FADEOUT: ProcessFadeOutSync(); break;
        // AWParam is the ramp's id rather than a pointer, since the ramp may be gone by the time
        // the message arrives.
        case WM_ENGINE_RAMPEND: ProcessRampEnd(AWParam); break;
        // An overlay's end: the item comes back up, unless the mixing thread did it on time.
        case WM_ENGINE_VOEND:
            if (FStream && !(FVOStart && FVOStart->Unducked.load()))
                BASS_ChannelSlideAttribute(FStream, BASS_ATTRIB_VOL, 1.0f, DWORD(std::max(s.MusicAttForVTFadeIn, 0)));
            break;
        case WM_ENGINE_AJEND:
            if (FStream && !(FAJStart && FAJStart->Unducked.load()))
                BASS_ChannelSlideAttribute(FStream, BASS_ATTRIB_VOL, 1.0f,
                                           DWORD(std::max(s.MusicAttForAutoIntoFade, 0)));
            break;
        case WM_ENGINE_OUTRO: ProcessOutroSync(); break;
        case WM_ENGINE_SILENCEEND: ProcessStartSilenceEnd(); break;
        case WM_ENGINE_PRELOAD: ProcessPreloadSync(); break;
        case WM_ENGINE_DURATIONLIMIT:
            if (!FDurationEventCalled) {
                FDurationEventCalled = true;
                Fire(OnDurationLimit, this);
            }
            break;
        case WM_ENGINE_TIMER: CheckWatchdog(); break;
        default: break;
        }
    } catch (const std::exception &e) {
        qCritical().noquote() << QStringLiteral("Playback engine: %1").arg(QString::fromUtf8(e.what()));
    }
}

void TPlaybackEngineBass::ProcessMixSync()
{
    EngineDebugLog(QStringLiteral("ProcessMixSync"));
    if (FMixSyncCalled)
        return;
    EngineDebugLog(QStringLiteral("ProcessMixSync-call"));
    // Set before the event, so a handler that leads back here finds the mix already done.
    FMixSyncCalled = true;
    Fire(OnMixEvent, this);
}

void TPlaybackEngineBass::ProcessFadeOutSync()
{
    // A looping item has no fade-out point: the end of the file starts it again.
    if (FFadeOutSyncCalled || FLoop)
        return;
    FFadeOutSyncCalled = true;
    // A fade made ahead has been running since its sample, one joined at the start since
    // then; otherwise it starts now.
    if (!TakeLinkedFade() && !FFadeOutJoined)
        StartFadeOut(GetTimeMark(TTimeMarkType::tmFadeOutDuration), true);
    Fire(OnFadeOutEvent, this);
}

void TPlaybackEngineBass::ProcessOutroSync()
{
    if (FOutroSyncCalled)
        return;
    FOutroSyncCalled = true;
    Fire(OnOutroEvent, this);
}

void TPlaybackEngineBass::ProcessPreloadSync()
{
    if (FPreloadSyncCalled)
        return;
    FPreloadSyncCalled = true;
    Fire(OnPreloadEvent, this);
}

void TPlaybackEngineBass::ProcessStartSilenceEnd()
{
    FSilenceNow = false;
    Fire(OnStartSilenceEnd, this);
}

// Several paths lead here: the end sync, the cue-out, a finished fade-out, and the watchdog. The
// first one ends the item and FEndSyncCalled turns the others away.
void TPlaybackEngineBass::ProcessEndSync()
{
    EngineDebugLog(QStringLiteral("ProcessEndSync"));
    if (FEndSyncCalled)
        return;
    if (FLoop && FStream) {
        // Asks for a plain jump: a smooth seek would play on audio from a place that has just
        // ended.
        FRegularSeek = true;
        SetPlaybackPos(0);
        // The end sync fires once and has been used up, so the next round needs a new one.
        SetEndPointSync();
        return;
    }
    EngineDebugLog(QStringLiteral("ProcessEndSync - call"));
    FEndSyncCalled = true;
    // An item that ends before its mix point still announces the mix, ahead of its end. It has to
    // happen before DoStop, whose RemoveSyncs marks the mix as done.
    ProcessMixSync();
    SetPlaybackState(TPlaybackState::psEnd);
    Fire(OnEndEvent, this);
    DoStop();
}

// Can run more than once, for instance after the end and again from the destructor: handles are
// zeroed as they are freed, so a repeat frees nothing twice.
void TPlaybackEngineBass::DoStop()
{
    EngineDebugLog(QStringLiteral("DoStop"));
    // The syncs come off while the stream handles are still valid.
    RemoveSyncs();
    for (HSTREAM *h : {&FStream, &FVOChan, &FAJChan, &FSilenceChan, &FBed->Chan, &FMixer}) {
        if (*h) {
            BASS_StreamFree(*h);
            *h = 0;
        }
    }
    // Their syncs went with the streams.
    FVOStart.reset();
    FAJStart.reset();
    if (FPlaybackState != TPlaybackState::psEnd)
        SetPlaybackState(TPlaybackState::psEnd);
    // The ramps are cut loose from the freed streams but stay in FSliders, since ProcessRampEnd
    // may still be working with one of them.
    for (auto &r : FSliders)
        r->Detach();
    // Sent on each call, also from the destructor, so a receiver may be given an engine that is
    // already being taken down.
    OnEngineStopped(this);
}

void TPlaybackEngineBass::Stop()
{
    DoStop();
}

// Ends an item whose end was not reported by a sync. A paused item is left alone, as are kinds
// other than pkDefault, for which a standstill need not be the end.
void TPlaybackEngineBass::CheckWatchdog()
{
    if (FPlaybackState != TPlaybackState::psPlay || GetKind() != TPlayerKind::pkDefault || FEndSyncCalled || !FStream)
        return;
    const DWORD a = BASS_ChannelIsActive(FStream);
    const QWORD p = BASS_ChannelGetPosition(FStream, BASS_POS_BYTE);
    const QWORD l = BASS_ChannelGetLength(FStream, BASS_POS_BYTE);
    // The position is compared only when both values could be read, as QWORD(-1) would otherwise
    // pass for a huge number.
    if (a == BASS_ACTIVE_STOPPED || a == BASS_ACTIVE_STALLED || (l != QWORD(-1) && p != QWORD(-1) && p >= l)) {
        EngineDebugLog(QStringLiteral("WatchdogTimer - stream end detected. A = %1 P = %2 L = %3")
                           .arg(a)
                           .arg(qint64(p))
                           .arg(qint64(l)));
        ProcessEndSync();
    }
}

// ---- fades, pause, ramps ----------------------------------------------------------------

double TPlaybackEngineBass::GetRampValue(double ADefault) const
{
    // The newest ramp sets the level. An inactive one no longer does, and the caller's default is
    // used.
    if (!FSliders.empty() && FSliders.back()->Active())
        return FSliders.back()->Value();
    return ADefault;
}

// Removes every ramp that would not end the item, fade-ins as well as pause fades. Callers read
// the current level first, because it is lost with the ramp.
void TPlaybackEngineBass::DropPauseRamps()
{
    FSliders.erase(std::remove_if(FSliders.begin(), FSliders.end(),
                                  [](const std::unique_ptr<TSliderDSPData> &r) { return !r->StopOnFadeOutEnd; }),
                   FSliders.end());
}

void TPlaybackEngineBass::StartFadesAtCueIn()
{
    const int32_t cueIn = std::max(GetTimeMark(TTimeMarkType::tmCueIn), 0);
    // The fade-in is counted from the cue-in. If it really began at 1000, the cue-in is 3000 and
    // the mark is 4000, the ramp is 6000 ms long with 2000 already behind it.
    const int32_t fadeIn = GetTimeMark(TTimeMarkType::tmFadeIn);
    // A start past the fade-in's beginning (a preview from its cursor) goes on from the
    // level the fade has there, as if it had run from its beginning.
    if (FFadeInFrom >= 0 && FFadeInFrom < cueIn && fadeIn > 0)
        StartFadeIn(fadeIn + cueIn - FFadeInFrom, RampSamplesBetween(FFadeInFrom, cueIn));
    else
        FadeIn();
    // Likewise a start past the fade-out point, when no fade-in runs: the fade-out is under
    // way from its first sample, not begun afresh at full level.
    // (A fade-out longer than the file keeps starting afresh at the item's start.)
    if (FSyncFadeOut && !FLoop && !FFadeOutSyncCalled && fadeIn <= 0 && FSyncFadeOutPos >= 0 &&
        FSyncFadeOutPos < cueIn && FSyncFadeOutPos < FLength) {
        // With a fade-out point at 190000 and a start at 192000, the ramp is entered 2000 ms in.
        StartFadeOut(GetTimeMark(TTimeMarkType::tmFadeOutDuration), true, RampSamplesBetween(FSyncFadeOutPos, cueIn));
        // Keeps ProcessFadeOutSync from starting a second fade, while its event still goes out.
        FFadeOutJoined = true;
    }
}

int64_t TPlaybackEngineBass::RampSamplesBetween(int64_t AFromMs, int64_t AToMs) const
{
    // Counted as the stream's sample frames, then as the ramp's channel counts them.
    const QWORD from = MsToBytes(AFromMs), to = MsToBytes(AToMs);
    // Bytes per sample frame of the source: 8 for stereo float, 4 for stereo 16-bit.
    const QWORD frame = QWORD(std::max<DWORD>(FChanInfo.chans, 1)) * ((FChanInfo.flags & BASS_SAMPLE_FLOAT) ? 4 : 2);
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(Stream(), &info);
    // Two seconds of 44100 Hz mono are 88200 frames; on a stereo ramp channel that makes 176400
    // samples. An empty or reversed span gives 0.
    return to > from ? int64_t((to - from) / frame) * int64_t(std::max<DWORD>(info.chans, 1)) : 0;
}

void TPlaybackEngineBass::StartFadeIn(int32_t ADuration, int64_t AElapsed)
{
    // Read before the ramps are dropped. With none running the fade starts from silence.
    const double start = GetRampValue(0);
    DropPauseRamps();
    // With no length there is nothing to ramp: removing the pause ramps is enough to bring the
    // item back to full level.
    if (ADuration <= 0)
        return;
    // The new ramp takes over from the running one at its current level; two ramps on
    // one stream would multiply into a jump.
    for (auto &r : FSliders)
        r->Stop();
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(Stream(), &info);
    FSliders.push_back(std::make_unique<TSliderDSPData>(start, ADuration, false, FIntWnd, Stream(), info,
                                                        Settings().CrossfadeCurve, false, AElapsed));
}

void TPlaybackEngineBass::StartFadeOut(int32_t ADuration, bool AStopAtEnd, int64_t AElapsed)
{
    // With no ramp running the item is taken to be at full level; otherwise the fade goes down
    // from wherever the running one stands.
    const double start = GetRampValue(1);
    DropPauseRamps();
    const HSTREAM st = Stream();
    if (AStopAtEnd) {
        // Finds out whether anything is left to fade. A ramp on an empty mixer or a freed stream
        // would get no data and not finish, so the end is queued instead. On a stream that is not
        // a mixer the count is DWORD(-1), not 0.
        const DWORD n = BASS_Mixer_StreamGetChannels(st, nullptr, 0);
        const bool emptyMixer = n == 0 && BASS_ErrorGetCode() == BASS_OK;
        // BASS_ChannelIsActive is called for the error code it leaves, not for its result.
        const bool gone = !st || (BASS_ChannelIsActive(st), BASS_ErrorGetCode() == BASS_ERROR_HANDLE);
        if (emptyMixer || gone) {
            QueueEngineMessage(FIntWnd, WM_ENGINE_END, 0, 0);
            return;
        }
    }
    for (auto &r : FSliders)
        r->Stop();
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(st, &info);
    auto ramp = std::make_unique<TSliderDSPData>(start, std::max(ADuration, 0), true, FIntWnd, st, info,
                                                 Settings().CrossfadeCurve, false, AElapsed);
    // Tells ProcessRampEnd to end the item at the bottom of the fade instead of pausing it.
    ramp->StopOnFadeOutEnd = AStopAtEnd;
    FSliders.push_back(std::move(ramp));
}

void TPlaybackEngineBass::ProcessRampEnd(uint64_t ARampId)
{
    // The ramp may be gone already (a pause ramp that Unpause or a new fade dropped).
    auto it = std::find_if(FSliders.begin(), FSliders.end(),
                           [ARampId](const std::unique_ptr<TSliderDSPData> &r) { return r->Id() == ARampId; });
    if (it == FSliders.end())
        return;
    TSliderDSPData *r = it->get();
    // Only a fade-out that has reached silence stops or pauses anything; a finished fade-in is
    // just taken off.
    if (r->Reverse() && r->Value() <= 0) {
        // Stop or pause first, then take the ramp off: the stream never sounds again at
        // full level in between.
        if (r->StopOnFadeOutEnd) {
            FLoop = false; // a faded-out item ends, looping or not
            ProcessEndSync();
        } else if (r->Chan()) {
            BASS_Mixer_ChannelFlags(r->Chan(), BASS_MIXER_CHAN_PAUSE, BASS_MIXER_CHAN_PAUSE);
        }
    }
    // The end path detaches the ramps without clearing FSliders, so r still points to a ramp here.
    r->Stop();
}

void TPlaybackEngineBass::FadeIn()
{
    StartFadeIn(GetTimeMark(TTimeMarkType::tmFadeIn));
}

// Fades the item out on request and then ends it. RemoveSyncs marks the mix as handled, so no mix
// event follows.
void TPlaybackEngineBass::FadeOut()
{
    // The end sync stays: a stream that runs out during the fade still ends the item.
    RemoveSyncs(true);
    // Marks set later (the next item's evaluation) re-arm the syncs; the item's own
    // fade-out point must not start a second fade over this one.
    FFadeOutSyncCalled = true;
    StartFadeOut(GetTimeMark(TTimeMarkType::tmFadeOutDuration), true);
}

void TPlaybackEngineBass::Pause(int32_t AFadeLen)
{
    if (FPlaybackState == TPlaybackState::psEnd)
        return;
    // The state changes at once, although the item may still be heard while it fades;
    // ProcessRampEnd sets the pause flag when the ramp reaches silence.
    SetPlaybackState(TPlaybackState::psPause);
    if (AFadeLen != 0)
        StartFadeOut(AFadeLen, false);
    else
        BASS_Mixer_ChannelFlags(Stream(), BASS_MIXER_CHAN_PAUSE, BASS_MIXER_CHAN_PAUSE);
}

// Runs the stream first and then fades from the level the pause ramp had reached: interrupted at
// 0.4, the sound rises from 0.4 instead of from silence. A length of 0 goes straight to full
// level.
void TPlaybackEngineBass::Unpause(int32_t AFadeLen)
{
    if (FPlaybackState == TPlaybackState::psEnd)
        return;
    SetPlaybackState(TPlaybackState::psPlay);
    BASS_Mixer_ChannelFlags(Stream(), 0, BASS_MIXER_CHAN_PAUSE);
    StartFadeIn(AFadeLen);
}

double TPlaybackEngineBass::GetVolume()
{
    // -1 stands for "no ramp running", which a real level cannot be.
    return GetRampValue(-1);
}

// ---- positions --------------------------------------------------------------------------

int32_t TPlaybackEngineBass::GetPlaybackPos()
{
    if (!FStream)
        return 0;
    const QWORD p = BASS_ChannelGetPosition(FStream, BASS_POS_BYTE);
    if (p == QWORD(-1))
        return 0;
    return int32_t(BASS_ChannelBytes2Seconds(FStream, p) * 1000.0);
}

int32_t TPlaybackEngineBass::GetPlaybackLen()
{
    return FLength;
}

// The smooth seek plays half a second of the old place on, read from the item's own
// stream. That read stops short of every point the item's syncs watch (and of its end):
// passing one would fire its mix, preload, outro, fade-out or cue-out for a place the item
// is leaving, on this thread and under the stream's lock.
QWORD TPlaybackEngineBass::SmoothSeekTailBytes(const BASS_CHANNELINFO &AInfo) const
{
    const QWORD half = BASS_ChannelSeconds2Bytes(FStream, 0.5);
    const QWORD now = BASS_ChannelGetPosition(FStream, BASS_POS_BYTE);
    if (half == QWORD(-1) || now == QWORD(-1))
        return 0;
    const QWORD frame = QWORD(std::max<DWORD>(AInfo.chans, 1)) * ((AInfo.flags & BASS_SAMPLE_FLOAT) ? 4 : 2);
    QWORD tail = half;
    const auto stopBefore = [&](QWORD AAt) {
        // Points at or behind the position set no limit. With the position at 100000, a point at
        // 100800 and 8-byte frames, at most 792 bytes are read; a point one frame away leaves
        // nothing.
        if (AAt > now)
            tail = std::min(tail, AAt - now > frame ? AAt - now - frame : 0);
    };
    if (const QWORD len = BASS_ChannelGetLength(FStream, BASS_POS_BYTE); len != QWORD(-1))
        stopBefore(len);
    // The start link sits on the mix point, the cue-out or the end: each bounded here too.
    const std::pair<HSYNC, int32_t> points[] = {{FSyncMix, FSyncMixPos},       {FSyncPreload, FSyncPreloadPos},
                                                {FSyncCueOut, FSyncCueOutPos}, {FSyncFadeOut, FSyncFadeOutPos},
                                                {FSyncOutro, FSyncOutroPos}};
    for (const auto &[sync, ms] : points)
        if (sync && ms > 0)
            stopBefore(MsToBytes(ms));
    // Cut down to whole frames, so the channels do not change places.
    return tail - tail % frame;
}

// Moves the item, and while it plays covers the jump with a crossfade of half a second: the old
// audio goes on in a stream of its own and fades out while the item fades in at the new place.
void TPlaybackEngineBass::SetPlaybackPos(int32_t Value)
{
    EngineDebugLog(QStringLiteral("SetPlaybackPos"));
    if (!FStream)
        return;
    const QWORD target = BASS_ChannelSeconds2Bytes(FStream, std::max(Value, 0) / 1000.0);
    // A volume slide under way, such as ducking under an overlay, is not disturbed: the smooth
    // path sets the same attribute and would break it off.
    const bool smooth = Settings().SmoothSeek && FPlaybackState == TPlaybackState::psPlay &&
                        !BASS_ChannelIsSliding(FStream, BASS_ATTRIB_VOL) && !FRegularSeek;
    // The request for a plain jump holds for one seek.
    FRegularSeek = false;
    if (!smooth) {
        BASS_ChannelSetPosition(FStream, target, BASS_POS_BYTE);
    } else {
        BASS_CHANNELINFO info{};
        BASS_ChannelGetInfo(FStream, &info);
        const HSTREAM push = BASS_StreamCreate(info.freq, info.chans, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT,
                                               STREAMPROC_PUSH, nullptr);
        float vol = 1.0f;
        if (!BASS_ChannelGetAttribute(FStream, BASS_ATTRIB_VOL, &vol))
            vol = 1.0f;
        if (push)
            BASS_ChannelSetAttribute(push, BASS_ATTRIB_VOL, vol);
        // Held while its data is read and its position moved, so the mixer does not take audio
        // from it in between.
        BASS_Mixer_ChannelFlags(FStream, BASS_MIXER_CHAN_PAUSE, BASS_MIXER_CHAN_PAUSE);
        const QWORD half = SmoothSeekTailBytes(info);
        if (push && half > 0) {
            std::vector<char> buf(static_cast<size_t>(half));
            const DWORD got = BASS_ChannelGetData(FStream, buf.data(), DWORD(half));
            const DWORD n = got == DWORD(-1) ? 0 : got;
            // The end mark lets the stream finish after these bytes; without it the stream would
            // wait for more data and stay in the mixer.
            BASS_StreamPutData(push, buf.data(), n | BASS_STREAMPROC_END);
            // The old audio goes on where it was: no ramp-in dip at the seek.
            BASS_Mixer_StreamAddChannel(FPlaybackMixer, push, BASS_STREAM_AUTOFREE | BASS_MIXER_CHAN_NORAMPIN);
            // A slide to -1 fades to silence and then stops the channel, so the tail removes
            // itself.
            BASS_ChannelSlideAttribute(push, BASS_ATTRIB_VOL, -1.0f, 500);
        } else if (push) {
            BASS_StreamFree(push);
        }
        // Comes after the tail has been read, as that read has to start from the old position.
        BASS_ChannelSetPosition(FStream, target, BASS_POS_BYTE);
        BASS_ChannelSetAttribute(FStream, BASS_ATTRIB_VOL, 0.0f);
        BASS_ChannelSlideAttribute(FStream, BASS_ATTRIB_VOL, vol, 500);
        BASS_Mixer_ChannelFlags(FStream, 0, BASS_MIXER_CHAN_PAUSE);
    }
    // The jump may have gone over armed points, which will not fire any more.
    if (FPlaybackState == TPlaybackState::psPlay || FPlaybackState == TPlaybackState::psPause)
        ProcessTimeMarks();
}

void TPlaybackEngineBass::SetDurationLimit(int32_t AEventID, int32_t ADurationLimit)
{
    // Set again (an item set up ahead, then started): the count already running goes on.
    if (FDurationLimitData && FDurationLimitData->FEventID == AEventID && FDurationLimitData->FLimit == ADurationLimit)
        return;
    // Off the stream before its data goes: once removed the procedure no longer runs.
    if (FDurationLimitDSP && FStream)
        BASS_ChannelRemoveDSP(FStream, FDurationLimitDSP);
    FDurationLimitDSP = 0;
    // A different limit or event id gets new data, so its count begins from nothing. The DSP set
    // below keeps a raw pointer to it.
    FDurationLimitData = std::make_unique<TDurationLimitData>(ADurationLimit, AEventID, FIntWnd);
    FDurationLimitEventId = AEventID;
    RegisterDurationEvent(AEventID);
    if (FStream)
        FDurationLimitDSP = BASS_ChannelSetDSP(FStream, &DurationLimitDSP, FDurationLimitData.get(), 0);
}
