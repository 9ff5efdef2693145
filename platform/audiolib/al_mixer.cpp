/*
 * Sums any number of source channels into one block of float frames at the mixer's rate and
 * channel count. ReadSource drives it: it settles the block's length, has MixOne add each active
 * source, then deals with the sources that ended. MixOne reads through ReadMapped, which maps
 * channels first and resamples second. Sync callbacks may add or remove sources in the middle of a
 * block, so while depth is above 0 a removal just marks its entry, and Compact takes marked
 * entries out once depth is back at 0.
 */
#include "platform/audiolib/al_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vc::al {

namespace {
// Length of the fade-in in frames, about 1.3 ms at 48 kHz.
constexpr int kRampIn = 64;
}

std::shared_ptr<Mixer> AsMixer(const ChannelPtr &ch)
{
    // The kind tag stands in for a type check: the static cast below is valid because Kind::Mixer
    // is what Mixer's constructor passes on.
    if (!ch || ch->kind != Kind::Mixer)
        return nullptr;
    return std::static_pointer_cast<Mixer>(ch);
}

Mixer::Mixer(DWORD f, DWORD c, DWORD fl) : Channel(Kind::Mixer, f, c, fl, BASS_CTYPE_STREAM_MIXER)
{
    // Room taken in advance, so that adding a source or burying one within these counts allocates
    // nothing in the vectors during processing.
    sources.reserve(64);
    graveyard.reserve(256);
    accBuf.resize(size_t(kMaxBlock) * c);
}

MixSource *Mixer::FindSource(const Channel *src)
{
    // Entries marked removed are passed over, so a channel taken out and added again within one
    // block is found under its new entry.
    for (auto &s : sources)
        if (!s->removed && s->ch.get() == src)
            return s.get();
    return nullptr;
}

bool Mixer::Add(const ChannelPtr &src, DWORD fl, int64_t startFrames, int64_t lengthFrames)
{
    // Frees earlier removed sources, unless this call comes from a sync during mixing, when depth
    // is above 0 and nothing is cleared.
    ClearGraveyard();
    auto s = std::make_unique<MixSource>();
    s->ch = src;
    s->flags = fl;
    s->delay = std::max<int64_t>(startFrames, 0);
    // added while a source is mixed (its MIXTIME sync): start at that sample
    if (const int64_t at = SyncOffset(); at >= 0)
        s->delay += at;
    // A length of 0 or less means no limit and is stored as -1, since a remaining of 0 makes
    // MixOne end the source.
    s->remaining = lengthFrames > 0 ? lengthFrames : -1;
    s->rampIn = (fl & BASS_MIXER_CHAN_NORAMPIN) || Cfg().noRamp.load() ? 0 : kRampIn;
    const int inC = int(src->chans), outC = int(chans);
    // A speaker pair: the added flags, or a playing channel's own (as it was created).
    const DWORD speakers = (fl | (internalDevice ? src->flags.load() : 0)) & (BASS_SPEAKER_PAIRS | BASS_SPEAKER_LEFT | BASS_SPEAKER_RIGHT);
    // The pair number sits from bit 24 up and counts from 1: 2 gives pair 1, which is outputs 2
    // and 3, and 0 gives -1 for no pair.
    const int pair = int((speakers & BASS_SPEAKER_PAIRS) >> 24) - 1;
    // A pair the output does not have, or a source of more than two channels, falls through to the
    // matrix flag or the default mapping.
    if (pair >= 0 && outC > 2 && 2 * pair + 1 < outC && inC <= 2) {
        s->matrix.assign(size_t(inC) * outC, 0.0f);
        const auto set = [&](int AOut, int AIn) { s->matrix[size_t(AOut) * inC + AIn] = 1.0f; };
        if (speakers & (BASS_SPEAKER_LEFT | BASS_SPEAKER_RIGHT)) {
            // One speaker of the pair: a stereo source is folded to it.
            const int o = 2 * pair + ((speakers & BASS_SPEAKER_RIGHT) ? 1 : 0);
            for (int i = 0; i < inC; ++i)
                s->matrix[size_t(o) * inC + i] = inC == 2 ? 0.5f : 1.0f;
        } else {
            set(2 * pair, 0);
            set(2 * pair + 1, inC == 2 ? 1 : 0);
        }
    } else if (fl & BASS_MIXER_CHAN_MATRIX) {
        // The starting matrix sends a mono source to every output and otherwise input i to output
        // i. Once it is filled, MapChannels uses it before any other mapping and ReadMapped no
        // longer reads straight into the destination.
        s->matrix.assign(size_t(inC) * outC, 0.0f);
        for (int o = 0; o < outC; ++o)
            for (int i = 0; i < inC; ++i)
                if (inC == 1 || i == o)
                    s->matrix[size_t(o) * inC + i] = 1.0f;
    }
    // Sized here for the largest block, so reading the source later needs no allocation.
    s->srcBuf.resize(size_t(kMaxBlock) * inC);
    s->mapBuf.resize(size_t(kMaxBlock) * outC);
    // The resampler gets the mixer's channel count, not the source's, because PullSource maps the
    // frames before handing them over.
    if (src->freq != freq)
        s->rs = std::make_unique<Resampler>(outC, double(src->freq), double(freq), int(Cfg().src.load()), kMaxBlock);
    if (!internalDevice) // a device's output mixer is not a mixer to its callers
        src->mixer = std::static_pointer_cast<Channel>(shared_from_this());
    // The vector may move its storage here while a block is being mixed. The MixSource objects
    // stay where they are, so m_current and the reference held by MixOne remain valid.
    sources.push_back(std::move(s));
    src->Attached();
    return true;
}

int64_t Mixer::SyncOffset() const
{
    if (depth <= 0 || !m_current)
        return -1;
    // Frames the source has moved since MixOne began reading it. With 441 frames at 44100 Hz, a
    // 48000 Hz mixer and m_curOff 100, this becomes 480 mixer frames and the result is 580. A
    // position that went back, as in a loop, counts as 0.
    int64_t elapsed = m_current->ch->pos - m_curSrcPos0;
    // A mixer being mixed counts its position per piece: add how far into the piece the
    // sync of one of its own sources is.
    if (m_current->ch->kind == Kind::Mixer)
        elapsed += std::max<int64_t>(static_cast<const Mixer &>(*m_current->ch).SyncOffset(), 0);
    if (m_current->rs)
        elapsed = int64_t(std::llround(double(elapsed) * freq / m_current->ch->freq));
    return m_curOff + std::max<int64_t>(elapsed, 0);
}

void Mixer::ClearGraveyard()
{
    // Sources may still be in use by an outer call while depth is above 0.
    if (depth == 0)
        graveyard.clear();
}

void Mixer::Remove(MixSource *s, bool freeIt)
{
    if (!s || s->removed)
        return;
    s->removed = true;
    // This copy keeps the channel alive for the lines below, as Compact may give up the entry.
    // After a removal at depth 0 the caller must not use s any more.
    ChannelPtr ch = s->ch;
    if (!internalDevice)
        ch->mixer.reset();
    if (depth == 0)
        Compact();
    if (freeIt) {
        // Within a block, or on a realtime thread, the channel is handed over to be freed later
        // instead of here.
        if (depth > 0 || RealtimeThread())
            FreeDeferred(ch);
        else
            FreeChannel(ch);
    }
}

void Mixer::Compact()
{
    // Moving an entry to the graveyard leaves a null pointer behind, so the erase below has to
    // test for null before it looks at removed. The remaining sources keep their order.
    for (auto &s : sources)
        if (s->removed && graveyard.size() < graveyard.capacity())
            graveyard.push_back(std::move(s));
    sources.erase(std::remove_if(sources.begin(), sources.end(),
                                 [](const std::unique_ptr<MixSource> &s) { return !s || s->removed; }),
                  sources.end());
}

int64_t Mixer::Available()
{
    std::lock_guard g(lock);
    // The smallest amount among the unpaused sources with BASS_MIXER_CHAN_LIMIT; -1 when none of
    // them sets a limit.
    int64_t best = -1;
    for (auto &s : sources) {
        if (s->removed || s->ended || !(s->flags & BASS_MIXER_CHAN_LIMIT) || (s->flags & BASS_MIXER_CHAN_PAUSE))
            continue;
        int64_t a = s->ch->Available();
        if (a < 0)
            continue;
        // Converted to mixer frames, rounded down and less one as a margin: 441 frames at 44100 Hz
        // count as 479 at 48000 Hz, not 480.
        if (s->rs)
            a = std::max<int64_t>(0, int64_t(std::floor(double(a) * freq / s->ch->freq)) - 1);
        // The source needs no data during its delay, so those frames can be had on top.
        a += s->delay;
        best = best < 0 ? a : std::min(best, a);
    }
    return best;
}

bool Mixer::SeekFrames(int64_t frame, DWORD mode)
{
    // Moves the mixer's own position and clears its end state; the sources are not sought.
    // BASS_POS_MIXER_RESET also resets their resamplers.
    std::lock_guard g(lock);
    pos = frame;
    ended = false;
    endFired = false;
    lastSyncPos = -1;
    if (mode & BASS_POS_MIXER_RESET)
        for (auto &s : sources)
            if (s->rs)
                s->rs->Reset();
    return true;
}

void Mixer::MapChannels(MixSource &s, const float *in, float *outBuf, int frames)
{
    // The first case that fits wins: matrix, equal layout, mono source, mono mixer, flagged
    // downmix, then channel by channel. The order matters, since a matrix must override even an
    // equal layout.
    const int inC = int(s.ch->chans), outC = int(chans);
    if (!s.matrix.empty()) {
        for (int f = 0; f < frames; ++f) {
            const float *x = in + size_t(f) * inC;
            float *y = outBuf + size_t(f) * outC;
            for (int o = 0; o < outC; ++o) {
                float acc = 0;
                // Row o of the matrix holds one gain for each input channel.
                const float *m = s.matrix.data() + size_t(o) * inC;
                for (int i = 0; i < inC; ++i)
                    acc += m[i] * x[i];
                y[o] = acc;
            }
        }
        return;
    }
    if (inC == outC) {
        std::memcpy(outBuf, in, size_t(frames) * inC * 4);
        return;
    }
    if (inC == 1) {
        for (int f = 0; f < frames; ++f)
            for (int o = 0; o < outC; ++o)
                outBuf[size_t(f) * outC + o] = in[f];
        return;
    }
    if (outC == 1) {
        // The average, not the sum, so that full-scale channels still give full scale.
        const float k = 1.0f / float(inC);
        for (int f = 0; f < frames; ++f) {
            float acc = 0;
            for (int i = 0; i < inC; ++i)
                acc += in[size_t(f) * inC + i];
            outBuf[f] = acc * k;
        }
        return;
    }
    if (inC > outC && outC == 2 && (s.flags & BASS_MIXER_CHAN_DOWNMIX)) {
        // front L/R, centre, LFE, back L/R, side L/R: centre and surrounds at -3 dB
        const float h = 0.70710678f;
        // Adds up the gains each side will receive, then divides by them so that full-scale input
        // cannot exceed full scale. With six channels a side gets 1 + 0.707 + 0.707 = 2.414 and is
        // scaled by 0.414.
        float gainL = 1.0f, gainR = 1.0f;
        for (int i = 2; i < inC; ++i) {
            if (i == 3)
                continue; // LFE left out
            if (i == 2) {
                gainL += h;
                gainR += h;
            } else if (i % 2 == 0) {
                gainL += h;
            } else {
                gainR += h;
            }
        }
        const float nl = 1.0f / gainL, nr = 1.0f / gainR;
        for (int f = 0; f < frames; ++f) {
            const float *x = in + size_t(f) * inC;
            float l = x[0], r = x[1];
            for (int i = 2; i < inC; ++i) {
                if (i == 3)
                    continue;
                if (i == 2) {
                    l += h * x[i];
                    r += h * x[i];
                } else if (i % 2 == 0) {
                    l += h * x[i];
                } else {
                    r += h * x[i];
                }
            }
            outBuf[size_t(f) * 2] = l * nl;
            outBuf[size_t(f) * 2 + 1] = r * nr;
        }
        return;
    }
    // channel i to channel i; missing ones silent
    for (int f = 0; f < frames; ++f)
        for (int o = 0; o < outC; ++o)
            outBuf[size_t(f) * outC + o] = o < inC ? in[size_t(f) * inC + o] : 0.0f;
}

namespace {
struct PullCtx
{
    Mixer *mixer;
    MixSource *src;
};
} // namespace

static int PullSource(void *vctx, float *buf, int n, bool &ended)
{
    auto *ctx = static_cast<PullCtx *>(vctx);
    MixSource &s = *ctx->src;
    // srcBuf holds kMaxBlock frames, so a larger request is answered in part.
    n = std::min(n, kMaxBlock);
    int got = s.ch->Process(s.srcBuf.data(), n, true);
    ctx->mixer->MapChannelsPublic(s, s.srcBuf.data(), buf, got);
    // A source stopped by its slide counts as ended, although it may have more data.
    ended = s.ch->ended || s.ch->slideStop;
    return got;
}

void Mixer::MapChannelsPublic(MixSource &s, const float *in, float *outBuf, int frames)
{
    MapChannels(s, in, outBuf, frames);
}

// Delivers up to frames frames in the mixer's layout and rate. Without a resampler it reads
// directly or through srcBuf; with one, the resampler fetches what it needs through PullSource.
int Mixer::ReadMapped(MixSource &s, float *dst, int frames, bool &srcEnded)
{
    srcEnded = false;
    if (!s.rs) {
        int got;
        if (s.matrix.empty() && s.ch->chans == chans) {
            got = s.ch->Process(dst, frames, true); // same layout: no copy
        } else {
            got = s.ch->Process(s.srcBuf.data(), frames, true);
            MapChannels(s, s.srcBuf.data(), dst, got);
        }
        srcEnded = s.ch->ended || s.ch->slideStop;
        return got;
    }
    PullCtx ctx{this, &s};
    bool done = false;
    int got = s.rs->Produce(dst, frames, &PullSource, &ctx, done);
    srcEnded = done || s.ch->slideStop;
    return got;
}

// Adds m × the envelope (from time t0 on) into out, one straight piece at a time.
static void AddWithEnvelope(const std::vector<BASS_MIXER_NODE> &env, bool loop, int64_t t0, const float *m, float *out,
                            int frames, int c)
{
    // env must not be empty, and its nodes must be in ascending order of position.
    const size_t n = env.size();
    // The last node's position is the loop length. A last node at 0 gives no period, which keeps
    // the modulo below from dividing by zero.
    const int64_t period = (loop && env[n - 1].pos > 0) ? int64_t(env[n - 1].pos) : 0;
    int f = 0;
    while (f < frames) {
        int64_t t = t0 + f;
        if (period)
            t %= period;
        // the piece t lies in: before the first node, between two, or after the last
        size_t i = 0;
        while (i < n && int64_t(env[i].pos) <= t)
            ++i;
        int64_t pieceEnd;
        double v0, dv = 0;
        if (i == 0) {
            v0 = env[0].value;
            pieceEnd = int64_t(env[0].pos);
        } else if (i == n) {
            v0 = env[n - 1].value;
            pieceEnd = period ? period : INT64_MAX;
        } else {
            const double p0 = double(env[i - 1].pos), p1 = double(env[i].pos);
            // The search above leaves node i-1 at or before t and node i after it, so the divisor
            // is above 0 even when nodes share a position. Nodes (0, 0.0) and (1000, 1.0) at t =
            // 250 give dv 0.001 and v0 0.25.
            dv = (double(env[i].value) - env[i - 1].value) / (p1 - p0);
            v0 = env[i - 1].value + dv * (double(t) - p0);
            pieceEnd = int64_t(env[i].pos);
        }
        // Runs to the end of the piece or of the block, and at least one frame so the loop
        // advances. At t = 900 with a piece ending at 1000, a block of 512 is split after 100
        // frames.
        const int run = int(std::min<int64_t>(frames - f, std::max<int64_t>(1, pieceEnd - t)));
        const float *__restrict p = m + size_t(f) * c;
        float *__restrict o = out + size_t(f) * c;
        if (dv == 0) {
            const float v = float(v0);
            if (v != 0.0f)
                for (int k = 0; k < run * c; ++k)
                    o[k] += p[k] * v;
        } else if (c == 2) {
            const float a = float(v0), d = float(dv);
            for (int k = 0; k < run; ++k) {
                const float v = a + d * float(k);
                o[2 * k] += p[2 * k] * v;
                o[2 * k + 1] += p[2 * k + 1] * v;
            }
        } else {
            for (int k = 0; k < run; ++k) {
                const float v = float(v0 + dv * k);
                for (int ch = 0; ch < c; ++ch)
                    o[k * c + ch] += p[k * c + ch] * v;
            }
        }
        f += run;
    }
}

// Returns the frame of the block where the source's sound ends, or frames if it goes on. A delay
// of 100 and a remaining of 200 in a block of 512 read frames 100 to 299, mark the source ended
// and return 300.
int Mixer::MixOne(MixSource &s, float *out, int frames, bool AInPlace)
{
    const int c = int(chans);
    int off = 0;
    if (s.delay > 0) {
        const int64_t d = std::min<int64_t>(s.delay, frames);
        s.delay -= d;
        off = int(d);
        // Still waiting: the full length is returned so that the block is not cut short on its
        // account.
        if (off >= frames)
            return frames;
    }
    int cnt = frames - off;
    if (s.remaining >= 0)
        cnt = int(std::min<int64_t>(cnt, s.remaining));
    bool srcEnded = false;
    int got = 0;
    // Set just around the read, so that SyncOffset can tell a sync fired by this source from a
    // call at any other time.
    m_current = &s;
    m_curOff = off;
    {
        // a seek on another thread moves the source's position under its lock
        std::lock_guard g(s.ch->lock);
        m_curSrcPos0 = s.ch->pos;
    }
    if (cnt > 0)
        got = ReadMapped(s, AInPlace ? out : s.mapBuf.data(), cnt, srcEnded);
    m_current = nullptr;
    if (AInPlace) {
        std::memset(out + size_t(got) * c, 0, size_t(frames - got) * c * 4); // what it left is silence
    } else {
        float *m = s.mapBuf.data();
        if (s.rampIn > 0) {
            // The gain climbs from 0 to 63/64 over 64 frames. rampIn keeps what is left, so a fade
            // cut off by the block's end goes on in the next one.
            for (int f = 0; f < got && s.rampIn > 0; ++f, --s.rampIn) {
                const float v = float(kRampIn - s.rampIn) / kRampIn;
                for (int k = 0; k < c; ++k)
                    m[size_t(f) * c + k] *= v;
            }
        }
        float *__restrict o = out + size_t(off) * c;
        if (!s.env.empty()) {
            AddWithEnvelope(s.env, s.envLoop, s.mixPos, m, o, got, c);
        } else {
            const float *__restrict mm = m;
            for (int i = 0; i < got * c; ++i)
                o[i] += mm[i];
        }
    }
    // Counts frames received, not frames asked for, so the envelope and the length limit stand
    // still while a source has no data.
    s.mixPos += got;
    if (s.remaining >= 0)
        s.remaining -= got;
    // Fewer frames than asked for do not end a source by themselves; it stays in the mix and is
    // read again in the next block.
    if (s.remaining == 0 || srcEnded) {
        s.ended = true;
        return off + got;
    }
    return frames;
}

int Mixer::ReadSource(float *out, int frames, bool &isEnded)
{
    const int c = int(chans);
    // Marks the block as in progress. Each return below has to undo this, or removed sources would
    // never be taken out.
    ++depth;
    int n = frames;
    bool anyActive = false;
    bool anyLive = false; // not ended (paused ones included)
    for (auto &s : sources) {
        if (s->removed || s->ended)
            continue;
        anyLive = true;
        if (!(s->flags & BASS_MIXER_CHAN_PAUSE))
            anyActive = true;
    }
    const DWORD fl = flags.load();
    if (!anyLive && (fl & BASS_MIXER_END)) {
        --depth;
        isEnded = true;
        return 0;
    }
    // Everything is paused, or ended without BASS_MIXER_END: NONSTOP gives a block of silence,
    // otherwise 0 frames are returned without reporting the end.
    if (!anyActive) {
        --depth;
        if (fl & BASS_MIXER_NONSTOP) {
            std::memset(out, 0, size_t(frames) * c * 4);
            return frames;
        }
        return 0;
    }
    // Limited sources shorten the block for the whole mix, so that they do not run dry inside it:
    // with 300 frames to be had, a request for 512 becomes 300. A negative count sets no limit.
    for (auto &s : sources) {
        if (s->removed || s->ended || !(s->flags & BASS_MIXER_CHAN_LIMIT) || (s->flags & BASS_MIXER_CHAN_PAUSE))
            continue;
        int64_t a = s->ch->Available();
        if (a < 0)
            continue;
        if (s->rs)
            a = std::max<int64_t>(0, int64_t(std::floor(double(a) * freq / s->ch->freq)) - 1);
        a += s->delay;
        n = int(std::min<int64_t>(n, a));
    }
    int end = 0; // where the last source's sound ends in this block
    bool written = false; // out holds the block: silence or the first source's sound
    if (n > 0) {
        // index loop: a MIXTIME sync may add sources while we mix
        for (size_t i = 0; i < sources.size(); ++i) {
            MixSource *s = sources[i].get();
            if (s->removed || s->ended || (s->flags & BASS_MIXER_CHAN_PAUSE))
                continue;
            // the first source goes straight into the block, no silence to add it to
            const bool inPlace = !written && s->delay == 0 && s->rampIn == 0 && s->env.empty();
            if (!written && !inPlace)
                std::memset(out, 0, size_t(n) * c * 4);
            written = true;
            end = std::max(end, MixOne(*s, out, n, inPlace));
        }
    }
    if (!written)
        std::memset(out, 0, size_t(n) * c * 4);
    // Sources ending at frames 200 and 350 of a 512-frame block make it return 350. A paused
    // source counts as live and keeps the full length.
    if (!(fl & BASS_MIXER_NONSTOP)) {
        // when every source ended inside this block, so does the output
        bool live = false;
        for (auto &s : sources)
            if (!s->removed && !s->ended)
                live = true;
        if (!live)
            n = end;
    }
    // sources that ended: a device stops them, AUTOFREE frees them
    for (size_t i = 0; i < sources.size(); ++i) {
        MixSource *s = sources[i].get();
        if (s->removed || !s->ended)
            continue;
        const bool stopBySlide = s->ch->slideStop;
        // The flag may have been given when the source was added or when its channel was created.
        const bool autoFree = (s->flags & BASS_STREAM_AUTOFREE) || (s->ch->flags.load() & BASS_STREAM_AUTOFREE);
        // depth is still above 0, so Remove marks entries without shifting them and the index
        // stays valid. In a mixer that is not a device's, an ended source with neither AUTOFREE
        // nor a slide stop stays listed and is skipped.
        if (internalDevice) {
            s->ch->playing.store(false);
            Remove(s, autoFree);
        } else if (autoFree || stopBySlide) {
            // a slide to -1 takes the source out; AUTOFREE frees it too
            Remove(s, autoFree);
        }
    }
    --depth;
    if (depth == 0)
        Compact();
    return n;
}

} // namespace vc::al
