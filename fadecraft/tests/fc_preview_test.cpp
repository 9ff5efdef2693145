// The preview against live playout: the preview's playback and a playout playback whose
// items carry the result record's values, each on a decoding mixer of its own, pulled in
// step on the manual clock, must give the same samples.
#include "audio/engine_bass.h"
#include "core/crossfaderecords.h"
#include "fadecraft/fc_exchange.h"
#include "fadecraft/fc_preview.h"
#include "platform/audiolib/audiolib_testing.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vc::fadecraft;

constexpr int kRate = 8000;
constexpr int kChunk = 80;

struct PreviewAgainstPlayout : ::testing::Test
{
    QTemporaryDir Dir;
    HSTREAM PreviewMixer = 0, PlayoutMixer = 0;
    int64_t Frames = 0;
    std::unique_ptr<TPreview> Preview;
    TPlaylist Playout;
    std::unique_ptr<TPlayback> PlayoutPb;
    std::vector<float> OutPreview, OutPlayout;

    void SetUp() override
    {
        vc::audiolib::SetManualClock(true);
        for (HSTREAM *m : {&PreviewMixer, &PlayoutMixer})
            *m = BASS_Mixer_StreamCreate(kRate, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP);
        auto clock = [this] { return QDateTime(QDate(2024, 5, 1), QTime(0, 0)).addMSecs(Frames * 1000 / kRate); };
        Preview = std::make_unique<TPreview>(PreviewMixer, clock);
        Preview->Playback()->TickCount = [this] { return Frames * 1000 / kRate; };
        PlayoutPb = std::make_unique<TPlayback>(PlayoutMixer, nullptr, clock);
        PlayoutPb->SetFileTypes(Preview->FileTypes()); // the same two-type profile
        PlayoutPb->TickCount = [this] { return Frames * 1000 / kRate; };
        PlayoutPb->PlaycountUpdate = false;
        PlayoutPb->MarkAsPlayed = false;
        Playout.SetPlayback(PlayoutPb.get());
        PlayoutPb->SetCurrentPlaylist(&Playout);
    }
    void TearDown() override
    {
        Preview.reset();
        Playout.SetPlayback(nullptr);
        PlayoutPb.reset();
        BASS_StreamFree(PreviewMixer);
        BASS_StreamFree(PlayoutMixer);
        vc::audiolib::SetManualClock(false);
    }
    QString Track(const char *AName, double ASec, double AFreq)
    {
        std::vector<float> s(size_t(ASec * kRate));
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = float(0.3 * std::sin(2 * M_PI * AFreq * double(i) / kRate));
        const QString f = Dir.filePath(QLatin1String(AName));
        EXPECT_TRUE(vctest::writeFloatWav(f, s, 1, kRate));
        return f;
    }
    void Run(int64_t AFrames)
    {
        float a[kChunk], b[kChunk];
        for (int64_t done = 0; done < AFrames; done += kChunk) {
            ASSERT_EQ(BASS_ChannelGetData(PreviewMixer, a, kChunk * 4), DWORD(kChunk * 4));
            ASSERT_EQ(BASS_ChannelGetData(PlayoutMixer, b, kChunk * 4), DWORD(kChunk * 4));
            OutPreview.insert(OutPreview.end(), a, a + kChunk);
            OutPlayout.insert(OutPlayout.end(), b, b + kChunk);
            Frames += kChunk;
            vc::audiolib::DeliverSyncs();
            vctest::waitUntil([] { return !TPlaybackEngineBass::CheckQueuedEvents(); });
            QCoreApplication::processEvents();
            Evaluate();
        }
    }
    // The set's edited copies as the window leaves them, and the playout's items given the
    // result record the editor sends, as the playlist applies it.
    void Prepare(const QStringList &AFiles, TTracks &ATracks)
    {
        const int n = int(AFiles.size());
        Preview->Fill(AFiles);
        for (int i = 0; i < n; ++i)
            ATracks[size_t(i)].ST.Filename = AFiles[i];
        vc::TCrossfadeResultData r;
        QString err;
        ASSERT_TRUE(BuildResult(ATracks, n, r, err)) << err.toStdString();
        TPlaylistAddParams p;
        p.Init();
        for (int i = 0; i < n; ++i) {
            TPlaylistItem *it = Playout.AddTrack(AFiles[i], p);
            auto none = [](int32_t v) { return v < 0 ? -1 : v; };
            it->CueIn = none(r.CueIn[i]);
            it->FadeIn = none(r.FadeIn[i]);
            it->FadeOut = none(r.FadeOut[i]);
            it->CueOut = none(r.CueOut[i]);
            it->Mix = none(r.Mix[i]);
            it->Level = r.Level[i];
        }
    }
    void StartPlayout()
    {
        Playout.SetCurrentTrack(Playout.GetPlaylistItem(0));
        PlayoutPb->Play(0, true);
        for (const auto &e : PlayoutPb->StreamManager()->List())
            e->ProcessTimeMarks();
    }
    // The next item is found as the playbacks' timer finds it on a device, here within the
    // chunk: so both arm their starts at the sample, whatever the machine's load.
    void Evaluate()
    {
        for (TPlayback *pb : {Preview->Playback(), PlayoutPb.get()})
            if (pb->EvaluationPending())
                pb->OnEvalNextTrackTimer();
    }
    void RunPlayoutAlone(int64_t AFrames)
    {
        float b[kChunk];
        for (int64_t done = 0; done < AFrames; done += kChunk) {
            ASSERT_EQ(BASS_ChannelGetData(PlayoutMixer, b, kChunk * 4), DWORD(kChunk * 4));
            Frames += kChunk;
            vc::audiolib::DeliverSyncs();
            vctest::waitUntil([] { return !TPlaybackEngineBass::CheckQueuedEvents(); });
            QCoreApplication::processEvents();
            Evaluate();
        }
    }
    // The amplitude of a tone of AFreq in the preview's 100 ms from AFrom.
    double ToneAmplitude(double AFreq, int AFrom) const
    {
        double re = 0, im = 0;
        for (int i = 0; i < kRate / 10; ++i) {
            re += OutPreview[size_t(i + AFrom)] * std::cos(2 * M_PI * AFreq * i / kRate);
            im += OutPreview[size_t(i + AFrom)] * std::sin(2 * M_PI * AFreq * i / kRate);
        }
        return 2 * std::hypot(re, im) / (kRate / 10);
    }
    int64_t FirstDifference() const
    {
        for (size_t i = 0; i < OutPreview.size(); ++i)
            if (OutPreview[i] != OutPlayout[i])
                return int64_t(i);
        return -1;
    }
    double Peak(int64_t AFrom, int64_t ATo) const
    {
        double p = 0;
        for (int64_t i = AFrom; i < ATo && i < int64_t(OutPreview.size()); ++i)
            p = std::max(p, double(std::fabs(OutPreview[size_t(i)])));
        return p;
    }
    void FromTheCursorAtZero(int ACount)
    {
        const QStringList files =
            QStringList{Track("a.wav", 4, 400), Track("b.wav", 3, 600), Track("c.wav", 3, 1000)}.mid(0, ACount);
        TTracks t;
        t[0].ST.CueIn = 0;
        t[0].ST.CueOut = 4000;
        t[0].ST.FadeIn = 0;
        t[0].ST.FadeOut = 1000;
        t[0].ST.MixPoint = 1500;
        t[0].ST.Level = -3;
        t[1].ST.CueIn = 200;
        t[1].ST.CueOut = 3000;
        t[1].ST.FadeIn = 500;
        t[1].ST.FadeOut = 500;
        t[1].ST.MixPoint = ACount == 3 ? 800 : -1;
        t[1].ST.Level = 2;
        t[2].ST.CueIn = 0;
        t[2].ST.CueOut = 3000;
        t[2].ST.MixPoint = -1;
        Prepare(files, t);
        Preview->Play({0, -1, -1}, t, ACount);
        StartPlayout();
        ASSERT_TRUE(Preview->Playing());
        Run(kRate * 9);
        EXPECT_EQ(FirstDifference(), -1) << "preview and playout differ";
        EXPECT_GT(Peak(0, kRate), 0.1) << "something was heard";
        EXPECT_GT(Peak(kRate * 3, kRate * 4), 0.1) << "the second track follows";
    }
};

TEST_F(PreviewAgainstPlayout, TwoTracksFromTheCursorAtZeroSoundAsPlayoutPlaysThem)
{
    FromTheCursorAtZero(2);
}

TEST_F(PreviewAgainstPlayout, ThreeTracksFromTheCursorAtZeroSoundAsPlayoutPlaysThem)
{
    FromTheCursorAtZero(3);
}

// Playout alone runs on to the cursor's moment; from there the preview, started at the
// cursor, must give what playout gives.
struct OverlapCase
{
    int Count;
    int64_t CursorMs;                   // on track 0's time line
    std::array<int64_t, kMaxTracks> At; // the cursor's place in each file
    double Freq;                        // the later track's tone
    int HeardAfterMs = 0;               // when it is first heard after the cursor
};

void PrintTo(const OverlapCase &c, std::ostream *os)
{
    *os << c.Count << " tracks, cursor at " << c.CursorMs << " ms";
}

struct CursorInTheOverlap : PreviewAgainstPlayout, ::testing::WithParamInterface<OverlapCase>
{
};

TEST_P(CursorInTheOverlap, StartsEveryTrackUnderWayAtItsPlaceAsPlayoutPlaysIt)
{
    const OverlapCase &c = GetParam();
    const QStringList files =
        QStringList{Track("a.wav", 4, 400), Track("b.wav", 4, 600), Track("c.wav", 3, 1000)}.mid(0, c.Count);
    TTracks t;
    t[0].ST.CueIn = 0;
    t[0].ST.CueOut = 4000;
    t[0].ST.FadeIn = 0;
    t[0].ST.FadeOut = 0;
    t[0].ST.MixPoint = 2000;
    t[0].ST.Level = -3;
    t[1].ST.CueIn = 300;
    t[1].ST.CueOut = 3500;
    t[1].ST.FadeIn = 600;
    t[1].ST.FadeOut = 0;
    t[1].ST.MixPoint = c.Count == 3 ? 1000 : -1;
    t[1].ST.Level = 2;
    t[2].ST.CueIn = 0;
    t[2].ST.CueOut = 3000;
    t[2].ST.FadeIn = 0;
    t[2].ST.FadeOut = 0;
    t[2].ST.MixPoint = -1;
    Prepare(files, t);
    StartPlayout();
    RunPlayoutAlone(c.CursorMs * kRate / 1000);
    Preview->Play(c.At, t, c.Count);
    ASSERT_TRUE(Preview->Playing());
    Run(kRate * 2);
    EXPECT_EQ(FirstDifference(), -1) << "preview and playout differ";
    const int heard = c.HeardAfterMs * kRate / 1000;
    if (heard > 0)
        EXPECT_LT(ToneAmplitude(c.Freq, heard - kRate / 10), 0.01) << "the later track waits for its start";
    // Past a fade-in that the start still has to play.
    EXPECT_GT(ToneAmplitude(c.Freq, heard > 0 ? heard + kRate * 3 / 10 : 0), 0.05) << "the later track is heard";
    if (c.CursorMs < 4000)
        EXPECT_GT(ToneAmplitude(400, 0), 0.05) << "track 0 goes on";
}

// Track 0: 4 s, mix point 2000: track 1 (cue-in 300) starts at 2.0 s, its file then at
// 1.7 s on track 0's line; track 1: cue-out 3500, mix point 1000 (three tracks): track 2
// (cue-in 0) starts at 1.7 + 3.0 = 4.7 s.
INSTANTIATE_TEST_SUITE_P(Cursors, CursorInTheOverlap,
                         ::testing::Values(
                             // inside 0 and 1, past track 1's fade-in
                             OverlapCase{2, 3000, {3000, 1300, -1}, 600},
                             // the same with a third track still to come
                             OverlapCase{3, 3000, {3000, 1300, -1}, 600},
                             // track 0 ended: inside 1 and 2
                             OverlapCase{3, 5000, {5000, 3300, 300}, 1000},
                             // track 0 ended: inside 1 and just past 2's start
                             OverlapCase{3, 4800, {4800, 3100, 100}, 1000},
                             // on lane 1 before its cue-in: track 1 starts when playout starts it
                             OverlapCase{2, 1800, {1800, 100, -1}, 600, 200}));

} // namespace
