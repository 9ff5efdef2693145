// The transition editor's preview against live playout. The preview's own playback runs on
// the pre-listen mixer (output 2 is the no-sound device, so the test pulls that mixer as the
// device would); the playout fixture's playback plays a playlist whose items got the editor's
// result record through the playlist frame's own hand-off. Both are pulled in step on the
// manual clock and must give the same samples.
#include "../playback/tests/playout_fixture.h"
#include "core/crossfaderecords.h"
#include "fadecraft/fc_exchange.h"
#include "fadecraft/fc_preview.h"
#include "player/panels/fr_playlisthandoff.h"

#include <cmath>
#include <ostream>

namespace {

using namespace vc::fadecraft;
using vctest::Chunk;
using vctest::Rate;

// The frame as the hand-off sees it: the playout's playlist and playback, no window.
class TFrame : public IPlaylistHandoffFrame
{
public:
    TFrame(TPlaylist &APl, TPlayback &APb) : FPl(APl), FPb(APb) {}
    TPlaylist *Playlist() const override { return &FPl; }
    TPlayback *Playback() const override { return &FPb; }
    TTrackListBase *TrackList() const override { return nullptr; }
    int FirstSelectedIndex() const override { return 0; }
    void SelectRow(int) override {}
    void RefreshRows() override {}
    bool CheckEditRight() override { return true; }
    HWND FrameWnd() const override { return 0; }
    HWND MainWnd() const override { return 0; }

private:
    TPlaylist &FPl;
    TPlayback &FPb;
};

struct TCase
{
    int Count;
    int64_t CursorMs;                   // on track 0's time line: where playout stands
    std::array<int64_t, kMaxTracks> At; // the cursor's place in each file (CursorToMs)
    double Freq = 0;                    // a later track's tone that must be heard
    int HeardAfterMs = 0;               // when it first is, after the cursor
    int32_t FadeOut0 = 1000;            // track 0's fade-out, ms before its end
    // The cursor lies in a fade-out that begins after the mix: playout starts that fade when
    // its main thread hears of the point, one output block after it.
    bool FadeOutLateOnAir = false;
};

void PrintTo(const TCase &c, std::ostream *os)
{
    *os << c.Count << " tracks, cursor at " << c.CursorMs << " ms";
}

class PreviewEqualsPlayout : public vctest::PlayoutFixture, public ::testing::WithParamInterface<TCase>
{
protected:
    void SetUp() override
    {
        PlayoutFixture::SetUp();
        PreviewMixer = BASS_Mixer_StreamCreate(Rate, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP);
        ASSERT_NE(PreviewMixer, 0u);
        Preview = std::make_unique<TPreview>(
            PreviewMixer, [this] { return QDateTime(QDate(2024, 5, 1), QTime(0, 0)).addMSecs(Frames * 1000 / Rate); });
        Preview->Playback()->TickCount = [this] { return Frames * 1000 / Rate; };
        // Playout under the preview's settings: the same two-type profile, no play counts.
        Pb->SetFileTypes(Preview->FileTypes());
        Pb->PlaycountUpdate = false;
        Pb->MarkAsPlayed = false;
        Pb->SetCurrentPlaylist(&Pl);
        Pl.SetPlayback(Pb.get());
    }
    void TearDown() override
    {
        Preview.reset();
        Pl.SetPlayback(nullptr);
        BASS_StreamFree(PreviewMixer);
        PlayoutFixture::TearDown();
    }
    // The next item is found as the playbacks' timer finds it on a device, here within the
    // chunk: both arm their starts at the sample, whatever the machine's load.
    void Evaluate()
    {
        for (TPlayback *pb : {Preview->Playback(), Pb.get()})
            if (pb->EvaluationPending())
                pb->OnEvalNextTrackTimer();
    }
    void Deliver()
    {
        Frames += Chunk;
        vc::audiolib::DeliverSyncs();
        vctest::waitUntil([] { return !TPlaybackEngineBass::CheckQueuedEvents(); });
        QCoreApplication::processEvents();
        Evaluate();
    }
    // AWithPreview false: playout alone, up to the cursor's moment.
    void Step(int64_t AFrames, bool AWithPreview)
    {
        float a[Chunk], b[Chunk];
        for (int64_t done = 0; done < AFrames; done += Chunk) {
            if (AWithPreview) {
                ASSERT_EQ(BASS_ChannelGetData(PreviewMixer, a, Chunk * 4), DWORD(Chunk * 4));
                OutPreview.insert(OutPreview.end(), a, a + Chunk);
            }
            ASSERT_EQ(BASS_ChannelGetData(Mixer, b, Chunk * 4), DWORD(Chunk * 4));
            if (AWithPreview)
                Out.insert(Out.end(), b, b + Chunk);
            Deliver();
        }
    }
    double PreviewTone(double AFreq, int64_t AFrom) const
    {
        const int64_t n = Rate / 10;
        double re = 0, im = 0;
        for (int64_t i = 0; i < n; ++i) {
            re += OutPreview[size_t(AFrom + i)] * std::cos(2 * M_PI * AFreq * double(i) / Rate);
            im += OutPreview[size_t(AFrom + i)] * std::sin(2 * M_PI * AFreq * double(i) / Rate);
        }
        return 2 * std::hypot(re, im) / double(n);
    }
    int64_t FirstDifference() const
    {
        for (size_t i = 0; i < OutPreview.size(); ++i)
            if (OutPreview[i] != Out[i])
                return int64_t(i);
        return -1;
    }

    HSTREAM PreviewMixer = 0;
    std::unique_ptr<TPreview> Preview;
    std::vector<float> OutPreview;
};

TEST_P(PreviewEqualsPlayout, FromTheCursorAsPlayoutPlaysTheEditedTransition)
{
    const TCase &c = GetParam();
    const QStringList files =
        QStringList{Track(QStringLiteral("a.wav"), 4, 400), Track(QStringLiteral("b.wav"), 4, 600),
                    Track(QStringLiteral("c.wav"), 3, 1000)}
            .mid(0, c.Count);
    // Track 0 mixes 2000 ms before its end into track 1 (cue-in 300): track 1 starts at
    // 2.0 s with its file at 1.7 s on track 0's line; with three tracks track 1 mixes 1000 ms
    // before its end into track 2, which starts at 1.7 + 3.0 = 4.7 s.
    TTracks t;
    const auto points = [&](int AIndex, int32_t ACueIn, int32_t ACueOut, int32_t AFadeIn, int32_t AFadeOut,
                            int32_t AMix, double ALevel) {
        TPlaylistEntry &e = t[size_t(AIndex)].ST;
        e.CueIn = ACueIn;
        e.CueOut = ACueOut;
        e.FadeIn = AFadeIn;
        e.FadeOut = AFadeOut;
        e.MixPoint = AMix;
        e.Level = ALevel;
    };
    points(0, 0, 4000, 0, c.FadeOut0, 2000, -3);
    points(1, 300, 3500, 600, 0, c.Count == 3 ? 1000 : -1, 2);
    points(2, 0, 3000, 0, 500, -1, 0);
    for (int i = 0; i < c.Count; ++i)
        t[size_t(i)].ST.Filename = files[i];

    // The editor's side: its preview playlist and the record OK would send.
    Preview->Fill(files);
    vc::TCrossfadeResultData r;
    QString err;
    ASSERT_TRUE(BuildResult(t, c.Count, r, err)) << err.toStdString();
    // The player's side: a playlist holding the transition, given the record by the frame.
    for (const QString &f : files)
        Add(f);
    TFrame frame(Pl, *Pb);
    TPlaylistHandoff handoff(frame);
    handoff.ApplyCrossfadeResult(r);
    ASSERT_EQ(Pl.GetPlaylistItem(0)->Mix, 2000) << "the record reached the playlist";

    Pl.SetCurrentTrack(Pl.GetPlaylistItem(0));
    Pb->Play(0, true);
    Step(c.CursorMs * Rate / 1000, false);
    Preview->Play(c.At, t, c.Count);
    ASSERT_TRUE(Preview->Playing());
    Step(Rate * 7 - c.CursorMs * Rate / 1000, true);

    if (c.FadeOutLateOnAir) {
        // The preview runs the fade from its point; playout one block later. They differ by
        // no more than the fade moves in a block (its slope is at most 2 / its length, on
        // track 0's tone at -3 dB), and not at all once track 0 has ended.
        const int64_t end0 = (4000 - c.CursorMs) * Rate / 1000;
        const double bound = 0.3 * std::pow(10.0, -3 / 20.0) * 2.0 * Chunk / (Rate * c.FadeOut0 / 1000.0);
        double most = 0;
        for (int64_t i = 0; i < end0; ++i)
            most = std::max(most, double(std::abs(OutPreview[size_t(i)] - Out[size_t(i)])));
        EXPECT_LE(most, bound) << "the fade goes on from where it stands at the cursor";
        EXPECT_EQ(std::vector<float>(OutPreview.begin() + end0, OutPreview.end()),
                  std::vector<float>(Out.begin() + end0, Out.end()))
            << "preview and playout differ after track 0";
    } else {
        EXPECT_EQ(FirstDifference(), -1) << "preview and playout differ";
    }
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    if (c.CursorMs < 3000) {
        EXPECT_GT(PreviewTone(400, 0), 0.05) << "track 0 is heard from the cursor";
    }
    const int64_t heard = c.HeardAfterMs * Rate / 1000;
    if (heard > 0) {
        EXPECT_LT(PreviewTone(c.Freq, heard - Rate / 10), 0.01) << "a later track waits for its start";
    }
    EXPECT_GT(PreviewTone(c.Freq, heard > 0 ? heard + Rate * 3 / 10 : 0), 0.05) << "the later track is heard";
}

INSTANTIATE_TEST_SUITE_P(
    Cursors, PreviewEqualsPlayout,
    ::testing::Values(
        // From the start: the whole transition of two and of three tracks.
        TCase{2, 0, {0, -1700, -1}, 600, 2000}, TCase{3, 0, {0, -1700, -4700}, 1000, 4700},
        // Inside the overlap of 0 and 1 (past track 1's fade-in): both at their places.
        TCase{2, 3000, {3000, 1300, -1}, 600}, TCase{3, 3000, {3000, 1300, -1700}, 600},
        // Track 0 ended, inside 1 and 2.
        TCase{3, 5000, {5000, 3300, 300}, 1000}, TCase{3, 4800, {4800, 3100, 100}, 1000},
        // On lane 1 before its cue-in: track 1 starts when playout starts it.
        TCase{2, 1800, {1800, 100, -1}, 600, 200},
        // Inside track 1's fade-in (its file 0.3 to 0.6 s): the fade goes on from its level there.
        TCase{2, 2150, {2150, 450, -1}, 600}, TCase{3, 2150, {2150, 450, -2550}, 600},
        // Inside track 0's fade-out, which begins before the mix (at 1.5 s) and which playout
        // runs from its very sample: the same, sample for sample.
        TCase{2, 1800, {1800, 100, -1}, 600, 200, 2500}, TCase{3, 1800, {1800, 100, -2900}, 600, 200, 2500},
        // Inside track 0's fade-out after the mix (3.0 to 4.0 s).
        TCase{2, 3500, {3500, 1800, -1}, 600, 0, 1000, true}, TCase{3, 3500, {3500, 1800, -1200}, 600, 0, 1000, true}));

} // namespace
