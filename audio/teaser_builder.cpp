/*
 * Builds a teaser as a BASS mixer stream in which pieces follow one another with fades and
 * overlaps. CreateTeaserStream parses the entry, creates the mixer, adds the start piece itself
 * and then starts a TTeaserLoader, whose thread prepares tracks, transitions and the end piece in
 * advance. A sync near the end of a playing piece calls NextPieceStep, which moves the next
 * prepared piece into the mixer or leaves a request that Append fulfils. GRegistry connects a
 * mixer handle with its loader until the mixer is freed, and FLock guards the queue shared by the
 * loader and mixing threads.
 */
#include "audio/teaser_builder.h"

#include "audio/funcs_bass.h"
#include "audio/scanner_trackscan.h"
#include "core/utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace vc;

std::mutex GServicesLock;
TTeaserServices GServices;

// Returns a copy, so the services are called without the lock and a loader keeps its set when
// SetTeaserServices installs another.
TTeaserServices Services()
{
    std::lock_guard g(GServicesLock);
    return GServices;
}

// Kept per thread: GetLastTeaserError has to be called on the thread that called
// CreateTeaserStream.
thread_local int GLastError = 0;

// Shared by all teasers and replaced by each CreateTeaserStream call; empty turns logging off.
QString GLogFile;
std::mutex GLogLock;

struct TChan
{
    HSTREAM H = 0;
    int32_t MS = 0;       // how long it plays in the mixer; 0 = to its end
    int32_t FullLen = 0;  // played length, ms
    int32_t StartPos = 0; // where in its file it starts, ms
};

// Gain and fade-in of one piece, alive as long as its channel.
struct TPieceDSP
{
    float Gain = 1.0f;
    double Fade = 1.0; // factor; 1 = no fade running
    // Added to Fade after each sample, not after each frame.
    double Step = 0;
};

// Applies the gain and, until Fade reaches 1, a linear fade-in. Fade lives in the piece's data, so
// the ramp continues across block borders.
void PieceDSPProc(HDSP, DWORD, void *buffer, DWORD length, void *user)
{
    auto *d = static_cast<TPieceDSP *>(user);
    auto *s = static_cast<float *>(buffer);
    const DWORD n = length / 4;
    for (DWORD i = 0; i < n; ++i) {
        float v = s[i] * d->Gain;
        if (d->Fade < 1.0) {
            v = float(v * d->Fade);
            // Capped at exactly 1.0, which also ends the fade branch for the remaining samples.
            d->Fade = std::min(1.0, d->Fade + d->Step);
        }
        s[i] = v;
    }
}

// The free sync is the owner of the data: it comes when the channel goes, after which the DSP is
// no longer called.
void FreePieceDSP(HSYNC, DWORD, DWORD, void *user)
{
    delete static_cast<TPieceDSP *>(user);
}

struct TFadeOutData
{
    DWORD Time;
};

void FadeOutSyncProc(HSYNC, DWORD channel, DWORD, void *user)
{
    // The user pointer carries the fade time in milliseconds as a number, not an address.
    BASS_ChannelSlideAttribute(channel, BASS_ATTRIB_VOL, 0.0f, DWORD(reinterpret_cast<uintptr_t>(user)));
}

// Never signals an end, so the length given to the mixer decides how long the silence lasts.
DWORD SilenceProc(HSTREAM, void *buffer, DWORD length, void *)
{
    std::memset(buffer, 0, length);
    return length;
}

class TTeaserLoader;

// Living loaders by mixer.
std::mutex GRegistryLock;
// Shared pointers let a sync callback go on using a loader that is being taken out of the map at
// the same moment.
std::map<HSTREAM, std::shared_ptr<TTeaserLoader>> GRegistry;

std::shared_ptr<TTeaserLoader> FindLoader(HSTREAM AMixer)
{
    std::lock_guard g(GRegistryLock);
    const auto it = GRegistry.find(AMixer);
    return it == GRegistry.end() ? nullptr : it->second;
}

class TTeaserLoader
{
public:
    TTeaserLoader(const TTeaser &ATeaser, HSTREAM AMixer, const TTeaserSettings &ASettings,
                  const TTeaserServices &AServices)
        : Q(ATeaser), FMixer(AMixer), S(ASettings), Svc(AServices), FRng(std::random_device{}())
    {
    }
    ~TTeaserLoader()
    {
        // The thread is joined first, as it may still append pieces to the list freed below.
        StopThread();
        // Only pieces that never reached the mixer are left here; those added to it are freed by
        // the mixer.
        for (const TChan &c : FChanList)
            BASS_StreamFree(c.H);
    }

    void Start() { FThread = std::thread([this] { Execute(); }); }
    // The loader looks at the flag between steps, so the join can last as long as opening and
    // scanning one piece.
    void StopThread()
    {
        FTerminated = true;
        if (FThread.joinable())
            FThread.join();
    }

    // Opens a piece file (decoding, float, exact length); 0 on failure.
    static HSTREAM OpenPiece(const QString &AFN)
    {
        if (AFN.isEmpty())
            return 0;
        return BASS_StreamCreateFile(FALSE, AFN.utf16(), 0, 0,
                                     BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_STREAM_PRESCAN);
    }

    // Level plus replay gain in whole decibels, limited to 50 either way: -3 and -4.4 add up to
    // -7.4 and give -7.
    double EntryGain(const TPlaylistEntry &AEntry) const
    {
        double g = AEntry.Level;
        if (Svc.GetReplayGainValue)
            g += Svc.GetReplayGainValue(AEntry, S.ReplayGainType, S.ReplayGainPreampRG, S.ReplayGainPreampNoRG);
        return std::clamp(std::nearbyint(g), -50.0, 50.0);
    }

    // Hands the new data over to the channel's free sync. Call it once for each channel, as gains
    // would add up.
    void AttachDSP(HSTREAM h, double AGainDb, bool AFadeIn) const
    {
        auto *d = new TPieceDSP;
        d->Gain = float(std::pow(10.0, AGainDb / 20.0));
        if (AFadeIn) {
            BASS_CHANNELINFO ci{};
            BASS_ChannelGetInfo(h, &ci);
            // A fade-in setting of 0 means 30 ms here, not no fade.
            const double fadeIn = (S.VOFadeIn == 0 ? 30 : S.VOFadeIn) / 1000.0;
            // The step per sample: 30 ms at 48000 Hz stereo gives about 0.000347, so Fade reaches
            // 1 after 2880 samples, which are 1440 frames or 30 ms.
            d->Step = std::clamp(1.0 / fadeIn / std::max<DWORD>(ci.freq, 1) / std::max<DWORD>(ci.chans, 1), -100.0, 100.0);
            d->Fade = 0;
        }
        BASS_ChannelSetDSP(h, &PieceDSPProc, d, 0);
        BASS_ChannelSetSync(h, BASS_SYNC_FREE | BASS_SYNC_MIXTIME, 0, &FreePieceDSP, d);
    }

    // Cue points of a start or end piece: from the entry when set, otherwise measured
    // (only with cut-silence on). Positions the channel at the cue-in.
    void CueStartEnd(HSTREAM h, const QString &AFN, const TPlaylistEntry &AEntry, double ALevel, int64_t &ACueIn,
                     int64_t &AEndSilence, int64_t &ALen) const
    {
        // ACueIn counts bytes from the start of the file, while AEndSilence counts back from its
        // end. The audible end is therefore ALen minus AEndSilence.
        ALen = int64_t(BASS_ChannelGetLength(h, BASS_POS_BYTE));
        ACueIn = 0;
        AEndSilence = 0;
        // One cue point set by hand is enough to skip the measuring; the other end then stays
        // uncut.
        if (AEntry.CueIn < 0 && AEntry.CueOut < 0) {
            if (S.CutSilence) {
                TTrackScanner sc(S.Threshold, S.ThresholdEnd, 0, 0, S.PrescanMP3, ALevel, 0);
                sc.SetChannel(h);
                const TTrackScanData d = sc.Scan(AFN, stSilence);
                ACueIn = std::max<int64_t>(0, d.start_bytes);
                AEndSilence = std::max<int64_t>(0, d.end_bytes);
            }
        } else {
            if (AEntry.CueIn >= 0)
                ACueIn = int64_t(BASS_ChannelSeconds2Bytes(h, AEntry.CueIn / 1000.0));
            if (AEntry.CueOut >= 0)
                AEndSilence = std::max<int64_t>(0, ALen - int64_t(BASS_ChannelSeconds2Bytes(h, AEntry.CueOut / 1000.0)));
        }
        BASS_ChannelSetPosition(h, QWORD(ACueIn), BASS_POS_BYTE);
    }

    int32_t BytesToMs(HSTREAM h, int64_t ABytes) const
    {
        // Bytes count in the format of this channel, so a position must not be carried over from
        // another one. At 44100 Hz stereo float, 352800 bytes are 1000 ms.
        return int32_t(BASS_ChannelBytes2Seconds(h, QWORD(std::max<int64_t>(0, ABytes))) * 1000.0);
    }
    int64_t MsToBytes(HSTREAM h, int64_t AMs) const
    {
        return int64_t(BASS_ChannelSeconds2Bytes(h, std::max<int64_t>(0, AMs) / 1000.0));
    }

    // AEndMs is a position in the file, not a played length. With an end at 20000, a fade-out of
    // 500 and a mix of 300, the fade starts at 19500 and the next piece at 19700.
    void SetPieceSyncs(HSTREAM h, int64_t AEndMs)
    {
        const int64_t fo = std::max<int64_t>(0, AEndMs - S.VOFadeOut);
        BASS_ChannelSetSync(h, BASS_SYNC_POS | BASS_SYNC_MIXTIME | BASS_SYNC_ONETIME, QWORD(MsToBytes(h, fo)),
                            &FadeOutSyncProc, reinterpret_cast<void *>(uintptr_t(std::max(0, S.VOFadeOut))));
        // A piece that ends before the overlap would begin calls the next one at its very end.
        int64_t nx = AEndMs - S.VOMix;
        if (nx < 0)
            nx = AEndMs;
        // Passes the mixer handle rather than the loader, which may be gone when the sync fires.
        BASS_ChannelSetSync(h, BASS_SYNC_POS | BASS_SYNC_MIXTIME | BASS_SYNC_ONETIME, QWORD(MsToBytes(h, nx)),
                            &NextPieceSync, reinterpret_cast<void *>(uintptr_t(FMixer)));
    }

    // A list or folder is passed to GetNextTrack to pick a file; any other text is taken as the
    // file name itself. Empty when there is no service to pick.
    QString Draw(const QString &AText, bool ARandom) const
    {
        bool isList = false;
        const QString name = TeaserSourceName(AText, ARandom, &isList);
        if (!isList)
            return name;
        return Svc.GetNextTrack ? Svc.GetNextTrack(name) : QString();
    }

    // Returns 0 to AMax - 1, and 0 when there is nothing to choose from.
    int64_t Random(int64_t AMax)
    {
        if (AMax <= 0)
            return 0;
        if (Svc.Random)
            return Svc.Random(AMax);
        return std::uniform_int_distribution<int64_t>(0, AMax - 1)(FRng);
    }

    // The mixing thread's step at a piece's next-piece point (or the mixer's end).
    // Takes a prepared piece if there is one; otherwise the loader adds the next piece
    // as soon as it is prepared. Never waits.
    void NextPieceStep(bool AFromMixerEnd)
    {
        WriteTeaserLog(QStringLiteral("S-NextIn"));
        TChan c;
        {
            // Taking a piece and leaving a request are one step under the lock. Otherwise Append
            // could queue a piece just after the list was found empty, and nobody would fetch it.
            std::lock_guard g(FLock);
            if (!FChanList.empty()) {
                c = FChanList.front();
                FChanList.pop_front();
            } else if (!FFinished) {
                // Left only while the loader is still working, as later no Append would answer it.
                FPending = true;
            }
        }
        if (c.H)
            AddToMixer(c, AFromMixerEnd);
        else if (!FFinished)
            WriteTeaserLog(QStringLiteral("NC-Pending"));
        else
            WriteTeaserLog(QStringLiteral("NC-Finished"));
        WriteTeaserLog(QStringLiteral("S-NextOut"));
    }

    void AddToMixer(const TChan &c, bool ARestart)
    {
        // The length is counted in the mixer's format: 15000 ms in a 48000 Hz stereo float mixer
        // are 5760000 bytes. 0 lets the piece play to its end.
        const QWORD len = c.MS > 0 ? BASS_ChannelSeconds2Bytes(FMixer, c.MS / 1000.0) : 0;
        // Start 0 means the mixer's current position, which is why this is called at the moment
        // the piece is due. AUTOFREE makes the mixer responsible for freeing the channel.
        BASS_Mixer_StreamAddChannelEx(FMixer, c.H, BASS_STREAM_AUTOFREE | BASS_MIXER_CHAN_NORAMPIN, 0, len);
        if (ARestart && BASS_ChannelIsActive(FMixer) == BASS_ACTIVE_STOPPED) {
            // The mixer ran out before this piece was ready; let it go on from where it stopped.
            BASS_ChannelSetPosition(FMixer, BASS_ChannelGetPosition(FMixer, BASS_POS_BYTE), BASS_POS_BYTE);
        }
    }

    // A prepared piece: queued, or straight into the mixer when a piece asked for it.
    void Append(const TChan &c)
    {
        bool addNow = false;
        {
            std::lock_guard g(FLock);
            // Records each piece, queued or not, so that EndState can find the last one.
            FChanList2.push_back(c);
            if (FPending) {
                FPending = false;
                addNow = true;
            } else {
                FChanList.push_back(c);
            }
        }
        // Outside the lock, because NextPieceStep takes FLock from within the mixing; calling the
        // mixer while holding it could leave both threads waiting for each other.
        if (addNow)
            AddToMixer(c, true);
    }

    static void NextPieceSync(HSYNC, DWORD, DWORD, void *user)
    {
        const auto l = FindLoader(HSTREAM(reinterpret_cast<uintptr_t>(user)));
        if (l)
            l->NextPieceStep(false);
    }

    // Reads five random stretches of AutoHook length and takes the loudest by RMS as the hook.
    // Leaves the channel's position wherever the last read ended, so the caller has to set it
    // again.
    bool FindAutoHook(HSTREAM h, TPlaylistEntry &AEntry)
    {
        TTrackScanner sc(S.Threshold, S.ThresholdEnd, 0, 0, S.PrescanMP3, AEntry.Level, 0);
        sc.SetChannel(h);
        const TTrackScanData d = sc.Scan(AEntry.Filename, stSilence);
        const int64_t length = int64_t(BASS_ChannelGetLength(h, BASS_POS_BYTE));
        const int64_t s = std::max<int64_t>(0, d.start_bytes);
        const int64_t e = std::max<int64_t>(0, d.end_bytes);
        BASS_ChannelSetPosition(h, QWORD(s), BASS_POS_BYTE);
        int64_t w = 0, r = 0;
        // Silence at both ends is removed first, then the window drops a further tenth on each
        // side.
        TeaserHookWindow(s, length - s - e, w, r);
        // Rounded down to whole floats, so the buffer is filled exactly.
        const int64_t hb = MsToBytes(h, Q.AutoHook) & ~int64_t(3);
        if (hb <= 0)
            return false;
        std::vector<float> buf(size_t(hb / 4));
        double best = 0;
        int64_t bestPos = -1;
        for (int i = 0; i < 5; ++i) {
            // The start leaves room for a full stretch within the window. If the window is too
            // short, each try starts at its beginning.
            int64_t p = w + Random(std::max<int64_t>(0, r - hb));
            // Aligned down to 8 bytes, one stereo float frame.
            p = std::max<int64_t>(0, p) & ~int64_t(7);
            double rms = 0;
            if (BASS_ChannelSetPosition(h, QWORD(p), BASS_POS_BYTE)) {
                const DWORD got = BASS_ChannelGetData(h, buf.data(), DWORD(hb));
                // A short read keeps an RMS of 0 and so cannot win.
                if (got == DWORD(hb)) {
                    double sum = 0;
                    for (float v : buf)
                        sum += double(v) * v;
                    rms = std::sqrt(sum / double(buf.size()));
                }
            }
            // Strictly greater than 0 at first, so a file with nothing but digital silence in its
            // tries yields no hook.
            if (rms > best) {
                best = rms;
                bestPos = p;
            }
        }
        if (bestPos < 0)
            return false;
        const int32_t lenMs = BytesToMs(h, length);
        AEntry.HookIn = std::clamp(BytesToMs(h, bestPos), 0, lenMs);
        // Cut at the end of the file, so the hook may be shorter than AutoHook.
        AEntry.HookOut = std::clamp(AEntry.HookIn + Q.AutoHook, 0, lenMs);
        return true;
    }

    // Returns the next file that exists and has a permitted length, or an empty string when the
    // source has run out. With type F files are drawn from TrackSrc; otherwise the names in
    // FUpcoming are used up one by one.
    QString NextSourceFile()
    {
        WriteTeaserLog(QStringLiteral("TL_GNT-In"));
        QString fn;
        for (;;) {
            if (Q.TrackSrcType == QLatin1String("F")) {
                fn = Draw(Q.TrackSrc, Q.Shuffle);
            } else {
                fn = FUpcoming.isEmpty() ? QString() : FUpcoming.takeFirst();
            }
            if (fn.isEmpty() || FTerminated)
                break;
            if (QFileInfo::exists(fn)) {
                const int64_t d = Svc.MediaDuration ? Svc.MediaDuration(fn) : GetMediaDuration(fn, -1);
                // Both limits are exclusive: a track exactly as long as either is skipped.
                if (d > S.VOExcludeShort && d < S.VOExcludeLong)
                    break;
            }
            if (Q.TrackSrcType == QLatin1String("F") && !TeaserSourceName(Q.TrackSrc, Q.Shuffle, nullptr).contains(QLatin1Char('*')))
                return {}; // a single file that does not qualify would be drawn forever
        }
        WriteTeaserLog(QStringLiteral("TL_GNT-Out. FN = ") + fn);
        return fn;
    }

    TPlaylistEntry Info(const QString &AFN, int AFlags) const
    {
        TPlaylistEntry e;
        e.Filename = AFN;
        // Without the service the entry keeps its defaults apart from the file name.
        if (Svc.GetTrackInfo)
            Svc.GetTrackInfo(AFN, AFlags, e);
        return e;
    }

    // Step n decides the kind of piece: odd steps are tracks, even ones transitions, and step 2 *
    // Cnt is the end piece. With Cnt 3 that makes track, transition, track, transition, track,
    // end.
    void Execute()
    {
        FUpcoming = Q.Upcoming.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString &s : FUpcoming)
            s = s.trimmed();
        FUpcoming.removeAll(QString());
        if (Q.Shuffle)
            for (qsizetype i = FUpcoming.size() - 1; i > 0; --i)
                FUpcoming.swapItemsAt(i, qsizetype(Random(i + 1)));
        int n = 1, attempts = 0;
        bool endPlaced = false;
        // The step limit ends the loop even if the end piece is never reached; with 120 attempts
        // it is 140 steps.
        while (!FTerminated && n <= FMaxAttempts + 20 && !endPlaced) {
            TChan c;
            if (n % 2 == 0 && n / 2 == Q.Cnt) {
                const QString fn = Draw(Q.E, true);
                c.H = OpenPiece(fn);
                if (c.H) {
                    const TPlaylistEntry e = Info(fn, 2);
                    const double g = EntryGain(e);
                    int64_t cueIn = 0, endSil = 0, len = 0;
                    CueStartEnd(c.H, fn, e, e.Level, cueIn, endSil, len);
                    AttachDSP(c.H, g, true);
                    c.StartPos = BytesToMs(c.H, cueIn);
                    // Played length without the cut parts: an 8000 ms file with 200 ms cut in
                    // front and 500 ms behind plays for 7300 ms. No syncs are set, as nothing
                    // follows the end piece.
                    c.MS = c.FullLen = BytesToMs(c.H, len - endSil) - c.StartPos;
                    WriteTeaserLog(QStringLiteral("TL-E"));
                } else {
                    WriteTeaserLog(QStringLiteral("Ending insert error: %1 (%2)").arg(BASS_ErrorGetCode()).arg(fn));
                }
                // Set even when the file could not be opened, so that the loop ends either way.
                endPlaced = true;
            } else if (n % 2 == 0 || attempts >= FMaxAttempts) {
                const QString fn = Draw(Q.T, Q.ShuffleTransition);
                c.H = OpenPiece(fn);
                if (c.H) {
                    const TPlaylistEntry e = Info(fn, 2);
                    AttachDSP(c.H, EntryGain(e), true);
                    // A transition plays whole, without cue points; MS stays 0, which the mixer
                    // takes as to its end.
                    SetPieceSyncs(c.H, BytesToMs(c.H, int64_t(BASS_ChannelGetLength(c.H, BASS_POS_BYTE))));
                    WriteTeaserLog(QStringLiteral("TL-T"));
                } else {
                    WriteTeaserLog(QStringLiteral("Transition insert error: %1 (%2)").arg(BASS_ErrorGetCode()).arg(fn));
                }
            } else {
                const QString fn = NextSourceFile();
                if (fn.isEmpty()) {
                    // No piece is added, but the step counts, so the loop still moves on to the
                    // end piece.
                    FErrorCode = 902;
                    WriteTeaserLog(QStringLiteral("Not enough source tracks (Loader)"));
                    WriteTeaserLog(QStringLiteral("TL-M"));
                } else {
                    TPlaylistEntry e = Info(fn, 1);
                    c.H = OpenPiece(fn);
                    if (!c.H) {
                        WriteTeaserLog(QStringLiteral("Track insert error: %1 (%2)").arg(BASS_ErrorGetCode()).arg(fn));
                    } else {
                        // Measured only where a hook point is missing; a complete pair in the
                        // entry is kept.
                        if (Q.AutoHook > 0 && (e.HookIn < 0 || e.HookOut < 0))
                            FindAutoHook(c.H, e);
                        // Also catches a failed FindAutoHook, which leaves the entry as it was.
                        // The length must stay below MaxHookDuration, not reach it.
                        if (!(e.HookIn >= 0 && e.HookOut >= 0 && e.HookIn < e.HookOut &&
                              e.HookOut - e.HookIn < S.MaxHookDuration)) {
                            // Freed here because the piece has not entered a list yet and nothing
                            // else would do it.
                            BASS_StreamFree(c.H);
                            WriteTeaserLog(QStringLiteral("TL-BadHook: %1").arg(fn));
                            if (++attempts == FMaxAttempts) {
                                FErrorCode = 903;
                                WriteTeaserLog(QStringLiteral("Too many attempts to find a track; giving up."));
                            }
                            continue; // the same step again
                        }
                        AttachDSP(c.H, EntryGain(e), true);
                        // Needed even for a hook found automatically, as the search moved the
                        // channel. For HookIn 30000 and HookOut 45000 playing starts at 30 seconds
                        // and lasts 15000 ms.
                        BASS_ChannelSetPosition(c.H, QWORD(MsToBytes(c.H, e.HookIn)), BASS_POS_BYTE);
                        c.MS = c.FullLen = e.HookOut - e.HookIn;
                        c.StartPos = e.HookIn;
                        SetPieceSyncs(c.H, e.HookOut);
                        WriteTeaserLog(QStringLiteral("TL-M"));
                    }
                }
            }
            if (c.H)
                Append(c);
            if (endPlaced) {
                std::lock_guard g(FLock);
                FComplete = true;
            }
            ++n;
        }
        WriteTeaserLog(QStringLiteral("TL-Done"));
        // From here on NextPieceStep leaves no more requests, and EndState starts to answer.
        std::lock_guard g(FLock);
        FEndChan = FChanList2.empty() ? -1 : int64_t(FChanList2.back().H);
        FFinished = true;
        if (FPending && FChanList.empty())
            FPending = false;
    }

    // Tells how far the last piece has played, in milliseconds of its own file. The result is true
    // only once that piece has moved past its start; on false the outputs may already have been
    // written.
    bool EndState(int64_t &APos, int64_t &AEnd)
    {
        TChan last;
        {
            std::lock_guard g(FLock);
            if (!FFinished)
                return false;
            if (FChanList2.empty()) {
                // With no pieces at all a position beyond the end is returned, so the teaser
                // counts as played out.
                APos = 1;
                AEnd = 0;
                return true;
            }
            last = FChanList2.back();
        }
        AEnd = int64_t(last.StartPos) + last.FullLen;
        const QWORD p = BASS_ChannelGetPosition(last.H, BASS_POS_BYTE);
        // The position cannot be read once the mixer has freed the channel.
        if (p == QWORD(-1))
            return false;
        APos = int64_t(BASS_ChannelBytes2Seconds(last.H, p) * 1000.0);
        return APos > last.StartPos;
    }

    TTeaser Q;
    HSTREAM FMixer;
    TTeaserSettings S;
    TTeaserServices Svc;
    std::mt19937_64 FRng;
    std::mutex FLock;
    // Prepared pieces not yet in the mixer, in playing order; guarded by FLock.
    std::deque<TChan> FChanList;
    // All pieces appended so far, including played ones whose handles may be freed. For lookup
    // only, never for freeing.
    std::vector<TChan> FChanList2;
    QStringList FUpcoming;
    bool FComplete = false;
    bool FFinished = false;
    // A piece asked for its successor and none was ready.
    bool FPending = false;
    std::atomic<int64_t> FEndChan{0};
    std::atomic<int> FErrorCode{0};
    std::atomic<bool> FTerminated{false};
    // Replaced from the settings before the thread starts.
    int FMaxAttempts = 120;
    std::thread FThread;
};

// Mixer freed: the loader leaves the registry and is stopped and freed on a worker.
void MixerFreeSync(HSYNC, DWORD channel, DWORD, void *)
{
    WriteTeaserLog(QStringLiteral("S-ReleaseIn"));
    std::shared_ptr<TTeaserLoader> l;
    {
        std::lock_guard g(GRegistryLock);
        const auto it = GRegistry.find(channel);
        if (it != GRegistry.end()) {
            l = std::move(it->second);
            GRegistry.erase(it);
        }
    }
    // Destroying the loader joins its thread, which can take a while, so this callback must not do
    // it itself.
    if (l)
        std::thread([l = std::move(l)]() mutable { l.reset(); }).detach();
    WriteTeaserLog(QStringLiteral("S-ReleaseOut"));
}

// The mixer ran dry. Passing true allows AddToMixer to start it again if a piece is waiting.
void MixerEndSync(HSYNC, DWORD channel, DWORD, void *)
{
    const auto l = FindLoader(channel);
    if (l)
        l->NextPieceStep(true);
}

} // namespace

namespace vc {

void SetTeaserServices(const TTeaserServices &AServices)
{
    std::lock_guard g(GServicesLock);
    GServices = AServices;
}

// MediaDuration and Random do not count, as the loader has its own substitutes for them.
bool HasTeaserServices()
{
    std::lock_guard g(GServicesLock);
    const TTeaserServices &s = GServices;
    return s.Settings || s.GetNextTrack || s.PurgeTrackList || s.GetTrackInfo || s.GetReplayGainValue;
}

// Appends a marker to folders and playlists: a folder "jingles" becomes "jingles*9" when random
// and "jingles*8" otherwise, while "jingles*" becomes "jingles*D" or "jingles*C". Other text comes
// back unchanged, star included.
QString TeaserSourceName(const QString &AText, bool ARandom, bool *AIsList)
{
    const bool sub = AText.endsWith(QLatin1Char('*'));
    const QString base = sub ? AText.left(AText.size() - 1) : AText;
    const bool isList = !base.isEmpty() && (QFileInfo(base).isDir() || base.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive) ||
                                            base.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive));
    if (AIsList)
        *AIsList = isList;
    if (!isList)
        return AText;
    const char *suffix = ARandom ? (sub ? "*D" : "*9") : (sub ? "*C" : "*8");
    return base + QLatin1String(suffix);
}

// Leaves out a tenth at both ends: a cue-in of 1000 and a length of 10000 give a start of 2000 and
// a range of 8000. A negative length gives an empty range at the cue-in.
void TeaserHookWindow(int64_t ACueIn, int64_t ALen, int64_t &AStart, int64_t &ARange)
{
    const int64_t tenth = std::max<int64_t>(0, ALen) / 10;
    AStart = ACueIn + tenth;
    ARange = std::max<int64_t>(0, ALen - 2 * tenth);
}

void WriteTeaserLog(const QString &S)
{
    // Held through the write, as loader and mixing threads log at the same time.
    std::lock_guard g(GLogLock);
    if (GLogFile.isEmpty())
        return;
    QDir().mkpath(QFileInfo(GLogFile).absolutePath());
    QFile f(GLogFile);
    // Above 5242880 bytes the log is deleted and begins anew.
    if (f.size() > 5 * 1048576)
        f.remove();
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write(QStringLiteral("[%1] %2\n").arg(GetTickCountMS(), 10).arg(S).toUtf8());
}

} // namespace vc

HSTREAM CreateTeaserStream(const QString &AEntry, DWORD AFlags, const QString &AUpcoming)
{
    const TTeaserServices svc = Services();
    TTeaserSettings s = svc.Settings ? svc.Settings() : TTeaserSettings{};
    s.MaxHookDuration = std::clamp(s.MaxHookDuration, 0, 180000);
    {
        std::lock_guard g(GLogLock);
        GLogFile = s.LogFile;
    }
    // Stands until a more exact code or, at the end, 0 replaces it.
    GLastError = 900;
    WriteTeaserLog(AEntry);
    TTeaser q;
    if (!ParseTeaserEntry(AEntry, q)) {
        GLastError = 901;
        return 0;
    }
    const QStringList up = AUpcoming.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With type P the tracks come from the upcoming list, which needs at least one line for each
    // of the Cnt tracks.
    if (q.TrackSrcType == QLatin1String("P") && up.size() < q.Cnt) {
        GLastError = 902;
        return 0;
    }
    q.Upcoming = AUpcoming;
    // The mask removes the top bit, which BASS uses for BASS_UNICODE and which means nothing to a
    // mixer. BASS_MIXER_END makes the mixer end when its last source has.
    const HSTREAM mixer = BASS_Mixer_StreamCreate(48000, 2, (AFlags & 0x7FFFFFFF) | BASS_MIXER_END);
    if (!mixer) {
        GLastError = BASS_ErrorGetCode();
        return 0;
    }
    if (svc.PurgeTrackList) {
        bool isList = false;
        // The names are built as in Draw, so the service sees the same text it later gets in
        // GetNextTrack.
        for (const auto &[text, random] : {std::pair{q.S, true}, std::pair{q.E, true}, std::pair{q.T, q.ShuffleTransition}}) {
            const QString name = TeaserSourceName(text, random, &isList);
            if (isList)
                svc.PurgeTrackList(name);
        }
        if (!q.Shuffle && q.TrackSrcType == QLatin1String("F")) {
            const QString name = TeaserSourceName(q.TrackSrc, false, &isList);
            if (isList)
                svc.PurgeTrackList(name);
        }
    }
    auto loader = std::make_shared<TTeaserLoader>(q, mixer, s, svc);
    loader->FMaxAttempts = s.TeaserMaxFindTrackAttempts;
    {
        // Registered before any piece is added, because the syncs find the loader through this
        // map.
        std::lock_guard g(GRegistryLock);
        GRegistry[mixer] = loader;
    }
    BASS_ChannelSetSync(mixer, BASS_SYNC_FREE | BASS_SYNC_MIXTIME, 0, &MixerFreeSync, nullptr);
    BASS_ChannelSetSync(mixer, BASS_SYNC_END | BASS_SYNC_MIXTIME, 0, &MixerEndSync, nullptr);

    // The start piece.
    const QString fn = loader->Draw(q.S, true);
    HSTREAM h = TTeaserLoader::OpenPiece(fn);
    int64_t c = 0;
    QWORD mixLen = 0;
    if (h) {
        const TPlaylistEntry e = loader->Info(fn, 2);
        int64_t cueIn = 0, endSil = 0, len = 0;
        loader->CueStartEnd(h, fn, e, e.Level, cueIn, endSil, len);
        // The audible end as a byte position in the file, from which the fade-out and next-piece
        // points are counted.
        c = len - endSil;
        // The mixer gets the audible part plus fade-out and mix time: 5 seconds with 500 and 300
        // ms make 5.8 seconds.
        const double secs = (s.VOFadeOut + s.VOMix) / 1000.0 + BASS_ChannelBytes2Seconds(h, QWORD(std::max<int64_t>(0, len - cueIn - endSil)));
        mixLen = BASS_ChannelSeconds2Bytes(mixer, secs);
        loader->AttachDSP(h, loader->EntryGain(e), false);
    } else {
        // Without a start piece, a second of silence takes its place. Its end mark at 0.1 seconds
        // asks for the first track almost at once.
        h = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | (AFlags & BASS_SAMPLE_FLOAT), &SilenceProc, nullptr);
        c = int64_t(BASS_ChannelSeconds2Bytes(h, 0.1));
        mixLen = BASS_ChannelSeconds2Bytes(mixer, 1.0);
    }
    if (h) {
        const int32_t cMs = loader->BytesToMs(h, c);
        loader->SetPieceSyncs(h, cMs);
        BASS_Mixer_StreamAddChannelEx(mixer, h, BASS_STREAM_AUTOFREE, 0, mixLen);
    }
    // Started last, so the thread does not run while this function still uses the loader.
    loader->Start();
    GLastError = 0;
    return mixer;
}

int GetLastTeaserError()
{
    return GLastError;
}

// Returns -1 when the mixer has no loader, 0 while there is no error, otherwise the last of the
// codes 902 and 903 that Execute set.
int GetTeaserErrorCode(HSTREAM AMixer)
{
    const auto l = FindLoader(AMixer);
    return l ? l->FErrorCode.load() : -1;
}

bool GetTeaserEndState(HSTREAM AMixer, int64_t &APos, int64_t &AEnd)
{
    const auto l = FindLoader(AMixer);
    return l && l->EndState(APos, AEnd);
}

bool TeaserLoaderAlive(HSTREAM AMixer)
{
    return FindLoader(AMixer) != nullptr;
}
