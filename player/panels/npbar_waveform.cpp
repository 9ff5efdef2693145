// The waveform reader of the now-playing bar: decodes a track as mono float on the no-sound
// device and hands the bar the peak of every four samples, chunk by chunk. Chunks go to the
// main thread queued and tagged with their reader's number; only the current reader's reach
// the bar, so a superseded reader never writes and the main thread never waits for one.
#include "player/panels/npbar.h"

#include "core/entrykinds.h"
#include "core/mainthread.h"
#include "core/suthread.h"
#include "core/threadassert.h"
#include "data/tags_manager.h"
#include "platform/audiolib/audiolib.h"
#include "platform/winapi/thread.h"
#include "playback/playback.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace vc {

namespace {

constexpr int64_t MaxTrackLenMs = 10800000;      // 3 hours
constexpr int64_t MaxByteLen = 0x60000000;       // 1.5 GiB of mono float
constexpr DWORD ReadBytes = 10485760;            // 10 MiB a read
constexpr int64_t RepaintSamples = 1500000;      // one repaint per this many samples read

std::atomic<uint64_t> GCurrentReader{0};

// -127..127, rounded to the nearest (halves to even).
inline int8_t ToByte(float AValue)
{
    return int8_t(std::clamp(std::lrintf(AValue * 127.0f), -127L, 127L));
}
uint64_t GNextReader = 0;
class TTrackWaveFormThrd;
TTrackWaveFormThrd *GThread = nullptr; // main thread only

class TTrackWaveFormThrd : public TSuThread
{
public:
    TTrackWaveFormThrd(const QString &AFN, TNowPlayingBar *ANPBar, uint64_t AId)
        : TSuThread(true), FN(AFN), TrackLen(ANPBar->Len()), NPBar(ANPBar), FId(AId)
    {
        ANPBar->WF.clear();
        ANPBar->InvalidateWaveform();
    }
    ~TTrackWaveFormThrd() override { TerminateAndWait(); }
    std::atomic<bool> Done{false};

protected:
    void Execute() override
    {
        SetThreadName(QStringLiteral("WaveformThrd"));
        try {
            Read();
        } catch (...) {
            // Nothing more is drawn; what was handed over stays.
        }
        Done = true;
    }

private:
    bool Current() const { return !Terminated() && GCurrentReader.load() == FId; }

    void Read()
    {
        if (IsCDATrack(FN) || !TPlayback::IsPlainAudioFile(FN) || TrackLen > MaxTrackLenMs || TrackLen < 0)
            return;
        // The track's level change; without readable tags the waveform is drawn unchanged.
        try {
            TPlaylistEntry info;
            GetTrackInfo(FN, info, rfAddInfo, nullptr);
            FLevel = info.Level;
        } catch (const std::exception &) {
            FLevel = 0;
        }
        if (!Current())
            return;
        BASS_SetDevice(0);
        const HSTREAM stream =
            BASS_StreamCreateFile(FALSE, FN.utf16(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_SAMPLE_MONO);
        BASS_CHANNELINFO ci{};
        const HSTREAM mixer = stream && BASS_ChannelGetInfo(stream, &ci)
                                  ? BASS_Mixer_StreamCreate(ci.freq, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT)
                                  : 0;
        if (!stream || !mixer || !BASS_Mixer_StreamAddChannel(mixer, stream, BASS_MIXER_DOWNMIX)) {
            if (mixer)
                BASS_StreamFree(mixer);
            if (stream)
                BASS_StreamFree(stream);
            return;
        }
        const int64_t byteLen = int64_t(BASS_ChannelSeconds2Bytes(mixer, double(TrackLen) / 1000.0));
        if (byteLen >= 0 && byteLen <= MaxByteLen)
            ReadAll(mixer, byteLen);
        BASS_StreamFree(mixer);
        BASS_StreamFree(stream);
    }

    void ReadAll(HSTREAM AMixer, int64_t AByteLen)
    {
        const int64_t total = AByteLen / 4; // samples in TrackLen
        const size_t wfLen = size_t(AByteLen / 16 + 1);
        std::vector<float> buf(ReadBytes / 4);
        int64_t pos = 0, repPos = 0;
        while (Current() && pos < total) {
            const DWORD got = BASS_ChannelGetData(AMixer, buf.data(), ReadBytes);
            if (got == 0 || got == DWORD(-1))
                break;
            const int64_t n = std::min<int64_t>(got / 4, total - pos);
            // The peak of each four samples, counted from the file's first sample, so the
            // groups run on across chunks.
            const int64_t firstGroup = pos / 4;
            const int64_t groups = (pos + n + 3) / 4 - firstGroup;
            std::vector<int8_t> piece(static_cast<size_t>(groups));
            const float *b = buf.data();
            const auto peakOf = [b](int64_t AFrom, int64_t ATo) {
                float peak = 0, mag = 0;
                for (int64_t i = AFrom; i < ATo; ++i) {
                    const float m = std::fabs(b[i]);
                    if (m > mag) {
                        mag = m;
                        peak = b[i];
                    }
                }
                return ToByte(peak);
            };
            // A group begun in the read before, the whole groups, a group the next read ends.
            int64_t g = 0, i = 0;
            if (pos % 4 != 0) {
                i = std::min<int64_t>(4 - pos % 4, n);
                piece[0] = peakOf(0, i);
                g = 1;
            }
            for (; i + 4 <= n; i += 4, ++g) {
                const float *q = b + i;
                const float v01 = std::fabs(q[1]) > std::fabs(q[0]) ? q[1] : q[0];
                const float v23 = std::fabs(q[3]) > std::fabs(q[2]) ? q[3] : q[2];
                piece[size_t(g)] = ToByte(std::fabs(v23) > std::fabs(v01) ? v23 : v01);
            }
            if (i < n)
                piece[size_t(g)] = peakOf(i, n);
            pos += n;
            const bool repaint = pos - repPos > RepaintSamples;
            if (repaint)
                repPos = pos;
            Hand(firstGroup, wfLen, std::move(piece), repaint || pos >= total);
        }
        if (Current())
            Hand(0, wfLen, {}, true);
    }

    // The chunk's groups from group AFirst; a group that began in the chunk before keeps
    // the larger of its two parts.
    void Hand(int64_t AFirst, size_t AWFLen, std::vector<int8_t> APiece, bool ARepaint)
    {
        if (!Current())
            return;
        QPointer<TNowPlayingBar> bar = NPBar;
        const uint64_t id = FId;
        const double level = FLevel;
        QueueInMainThread([bar, id, level, AFirst, AWFLen, piece = std::move(APiece), ARepaint] {
            if (!bar || GCurrentReader.load() != id)
                return;
            bar->LevelChange = level;
            if (bar->WF.size() != AWFLen)
                bar->WF.resize(AWFLen, 0);
            const size_t at = size_t(AFirst);
            if (at < AWFLen && !piece.empty()) {
                const size_t n = std::min(piece.size(), AWFLen - at);
                // A group split between two reads keeps the larger of its parts.
                const bool keepFirst = std::abs(int(bar->WF[at])) > std::abs(int(piece[0]));
                const int8_t first = bar->WF[at];
                std::copy_n(piece.begin(), n, bar->WF.begin() + std::ptrdiff_t(at));
                if (keepFirst)
                    bar->WF[at] = first;
            }
            if (ARepaint) {
                bar->InvalidateWaveform();
                bar->update();
            }
        });
    }

    QString FN;
    int64_t TrackLen;
    QPointer<TNowPlayingBar> NPBar; // read only on the main thread
    uint64_t FId;
    double FLevel = 0;
};

} // namespace

void StartWaveformThread(const QString &AFN, TNowPlayingBar *ANPBar)
{
    VC_ASSERT_MAIN_THREAD();
    StopWaveformThread();
    if (!ANPBar)
        return;
    const uint64_t id = ++GNextReader;
    auto *t = new TTrackWaveFormThrd(AFN, ANPBar, id);
    GCurrentReader = id;
    GThread = t;
    t->Start();
}

void StopWaveformThread(int AWaitMs)
{
    VC_ASSERT_MAIN_THREAD();
    GCurrentReader = 0; // what is still queued is dropped
    if (TTrackWaveFormThrd *t = std::exchange(GThread, nullptr))
        TerminateThreadBackground(t, AWaitMs);
}

bool WaveformThreadDone() { return !GThread || GThread->Done.load(); }

} // namespace vc
