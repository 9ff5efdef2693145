// A prepared engine started by its predecessor's mix point (or end) on the thread that
// pulls the audio, with no event handled in between: the first sample lands on the point
// whatever the pull's block size.
#include "audio/engine_simple.h"
#include "audio/tests/engine_testutil.h"
#include "core/settingbases.h"
#include "platform/audiolib/audiolib_testing.h"
#include "testsupport/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int Rate = 8000;

struct TLinkHost : TPlaybackEngineHost
{
    TPlayerSettings S;
    const TPlayerSettings *PlayerSettings() const override { return &S; }
};

// Mono, each frame's value tells its position: 0.05 + 0.4 * frame / frames.
std::vector<float> Ramp(int frames)
{
    std::vector<float> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[size_t(i)] = float(0.05 + 0.4 * i / frames);
    return v;
}

class EngineStartLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vc::audiolib::SetManualClock(true);
        Mixer = BASS_Mixer_StreamCreate(Rate, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP);
        ASSERT_TRUE(vc::audiotest::WriteWav(Dir.filePath(QStringLiteral("a.wav")),
                                            std::vector<float>(size_t(4) * Rate, 0.5f), 1, Rate));
        NextSamples = Ramp(3 * Rate);
        ASSERT_TRUE(vc::audiotest::WriteWav(Dir.filePath(QStringLiteral("b.wav")), NextSamples, 1, Rate));
    }
    void TearDown() override
    {
        Next.reset();
        Prev.reset();
        // Events queued for engines that are gone are dropped.
        vc::audiolib::DeliverSyncs();
        vctest::waitUntil([] { return !TPlaybackEngineBass::CheckQueuedEvents(); });
        BASS_StreamFree(Mixer);
        vc::audiolib::SetManualClock(false);
    }
    std::unique_ptr<TPlaybackEngineFile> Engine(const char *AName, int32_t AMix, int32_t ACueOut)
    {
        auto e = std::make_unique<TPlaybackEngineFile>(Dir.filePath(QLatin1String(AName)), Mixer);
        e->SetPlayback(&Host);
        e->InitPlayback();
        EXPECT_EQ(e->ErrorCode(), 0u);
        e->SetTimeMark(TTimeMarkType::tmCueOut, ACueOut);
        e->SetTimeMark(TTimeMarkType::tmMix, AMix);
        return e;
    }
    // The first item playing, the second prepared and linked to the first's point.
    void PlayLinked(int32_t AMix, int32_t ACueOut = 4000)
    {
        Prev = Engine("a.wav", AMix, ACueOut);
        Prev->Play();
        Next = Engine("b.wav", 0, 3000);
        ASSERT_TRUE(Next->PrepareStart());
        ASSERT_TRUE(Prev->LinkSuccessor(Next.get()));
    }
    // Pulls AFrames in blocks of ABlock without handling a single event.
    void Pull(int64_t AFrames, int ABlock)
    {
        std::vector<float> buf(static_cast<size_t>(ABlock));
        while (AFrames > 0) {
            const int n = int(std::min<int64_t>(AFrames, ABlock));
            ASSERT_EQ(BASS_ChannelGetData(Mixer, buf.data(), DWORD(n * 4)), DWORD(n * 4));
            Out.insert(Out.end(), buf.begin(), buf.begin() + n);
            AFrames -= n;
        }
    }
    // Frame at which the output first differs from the first item alone.
    int64_t FirstFrameOfNext() const
    {
        for (size_t i = 0; i < Out.size(); ++i)
            if (std::fabs(Out[i] - (i < size_t(4) * Rate ? 0.5f : 0.0f)) > 1e-4f)
                return int64_t(i);
        return -1;
    }
    // The output from AAt on is the second item from its first sample, over the first.
    void ExpectNextFrom(int64_t AAt)
    {
        for (int64_t i = AAt; i < int64_t(Out.size()) && i - AAt < int64_t(NextSamples.size()); i += 7) {
            const float prev = i < 4 * Rate ? 0.5f : 0.0f;
            ASSERT_NEAR(Out[size_t(i)], prev + NextSamples[size_t(i - AAt)], 1e-4) << i;
        }
    }

    QTemporaryDir Dir;
    TLinkHost Host;
    HSTREAM Mixer = 0;
    std::vector<float> NextSamples;
    std::unique_ptr<TPlaybackEngineFile> Prev, Next;
    std::vector<float> Out;
};

} // namespace

TEST_F(EngineStartLink, StartsOnTheMixSampleWhateverTheBlockSize)
{
    for (const int block : {64, 441, 4096, 16384}) {
        SCOPED_TRACE(block);
        Out.clear();
        PlayLinked(1000); // mix point at 3 s
        Pull(int64_t(5) * Rate, block);
        EXPECT_EQ(FirstFrameOfNext(), int64_t(3) * Rate);
        ExpectNextFrom(int64_t(3) * Rate);
        EXPECT_TRUE(Prev->LinkFired());
        EXPECT_TRUE(Next->StartedInMixer());
        // The main thread catches up later: the start is not repeated.
        Next->ConfirmStart();
        EXPECT_EQ(Next->PlaybackState(), TPlaybackState::psPlay);
        Pull(Rate / 2, block);
        ExpectNextFrom(int64_t(3) * Rate);
        Next.reset();
        Prev.reset();
        vc::audiolib::DeliverSyncs();
        vctest::waitUntil([] { return !TPlaybackEngineBass::CheckQueuedEvents(); });
    }
}

TEST_F(EngineStartLink, WithoutAMixPointStartsOnTheEndOrCueOut)
{
    struct TCase
    {
        int32_t CueOut;
        int64_t Start;
    };
    for (const TCase c : {TCase{4000, 4 * Rate}, TCase{0, 4 * Rate}}) {
        SCOPED_TRACE(c.CueOut);
        Out.clear();
        PlayLinked(0, c.CueOut);
        Pull(int64_t(6) * Rate, 441);
        EXPECT_EQ(FirstFrameOfNext(), c.Start);
        ExpectNextFrom(c.Start);
        Next.reset();
        Prev.reset();
    }
}

TEST_F(EngineStartLink, UnlinkedSuccessorWaitsForItsConfirmation)
{
    PlayLinked(1000);
    Pull(Rate, 441);
    Prev->UnlinkSuccessor();
    EXPECT_FALSE(Prev->Linked());
    Pull(int64_t(3) * Rate, 441);
    EXPECT_EQ(FirstFrameOfNext(), -1);
    EXPECT_FALSE(Next->StartedInMixer());
    EXPECT_EQ(Next->PlaybackState(), TPlaybackState::psNone);
    Next->ConfirmStart();
    EXPECT_TRUE(Next->StartedInMixer());
    Pull(Rate, 441);
    EXPECT_EQ(FirstFrameOfNext(), int64_t(4) * Rate);
    ExpectNextFrom(int64_t(4) * Rate);
}

TEST_F(EngineStartLink, AMixPointMovedLaterMovesTheStart)
{
    PlayLinked(1000);
    Pull(Rate, 441);
    Prev->SetTimeMark(TTimeMarkType::tmMix, 500);
    Pull(int64_t(4) * Rate, 441);
    EXPECT_EQ(FirstFrameOfNext(), int64_t(7) * Rate / 2);
    ExpectNextFrom(int64_t(7) * Rate / 2);
}

TEST_F(EngineStartLink, NoLinkWhereTheSampleCannotBeToldExactly)
{
    Prev = Engine("a.wav", 1000, 4000);
    Next = Engine("b.wav", 0, 3000);
    // Not prepared yet.
    Prev->Play();
    EXPECT_FALSE(Prev->LinkSuccessor(Next.get()));
    ASSERT_TRUE(Next->PrepareStart());
    // The mix point is already behind the position.
    Pull(int64_t(7) * Rate / 2, 441);
    EXPECT_FALSE(Prev->LinkSuccessor(Next.get()));
    EXPECT_FALSE(Prev->Linked());
    // A stream whose tempo is changed counts in its source's time.
    auto stretched = std::make_unique<TPlaybackEngineFile>(Dir.filePath(QStringLiteral("a.wav")), Mixer);
    stretched->SetPlayback(&Host);
    stretched->SetTimeStretchPercent(10);
    stretched->InitPlayback();
    stretched->SetTimeMark(TTimeMarkType::tmCueOut, 4000);
    stretched->SetTimeMark(TTimeMarkType::tmMix, 1000);
    stretched->Play();
    EXPECT_FALSE(stretched->LinkSuccessor(Next.get()));
}

// Through an engine mixer (a start delay puts the stream into one, behind 0.5 s of
// silence) the point is still the stream's own sample.
TEST_F(EngineStartLink, APointInsideAnEngineMixerStartsOnItsSample)
{
    for (const int block : {64, 441, 4096, 16384}) {
        SCOPED_TRACE(block);
        Out.clear();
        Prev = Engine("a.wav", 1000, 4000);
        Prev->SetStartDelay(500);
        Prev->Play();
        ASSERT_NE(Prev->EngineMixer(), 0u);
        Next = Engine("b.wav", 0, 3000);
        ASSERT_TRUE(Next->PrepareStart());
        ASSERT_TRUE(Prev->LinkSuccessor(Next.get()));
        Pull(int64_t(5) * Rate, block);
        // The item's first sample is where the delay ends, its point 3 s later.
        const int64_t first = Rate / 2;
        ASSERT_NEAR(Out[size_t(first + 100)], 0.5f, 1e-4);
        int64_t next = -1;
        for (size_t i = size_t(first + 100); i < Out.size() && next < 0; ++i)
            if (std::fabs(Out[i] - 0.5f) > 1e-4f)
                next = int64_t(i);
        EXPECT_EQ(next, first + 3 * Rate);
        Next.reset();
        Prev.reset();
        vc::audiolib::DeliverSyncs();
        vctest::waitUntil([] { return !TPlaybackEngineBass::CheckQueuedEvents(); });
    }
}

TEST_F(EngineStartLink, AFadeOutDueInsideTheItemBeginsOnItsSampleWithoutTheMainThread)
{
    Host.S.CrossfadeCurve = TCrossfadeCurveShape::csLine;
    Prev = Engine("a.wav", 1000, 4000);
    Prev->SetTimeMark(TTimeMarkType::tmFadeOut, 1500); // at 2.5 s
    Prev->SetTimeMark(TTimeMarkType::tmFadeOutDuration, 500);
    Prev->Play();
    Next = Engine("b.wav", 0, 3000);
    ASSERT_TRUE(Next->PrepareStart());
    ASSERT_TRUE(Prev->LinkSuccessor(Next.get()));
    int fades = 0;
    Prev->OnFadeOutEvent.connect([&](TPlaybackEngine *) { ++fades; });
    Pull(int64_t(29) * Rate / 10, 441);
    const int64_t at = int64_t(5) * Rate / 2;
    for (int64_t i = at - 100; i < at; ++i)
        ASSERT_FLOAT_EQ(Out[size_t(i)], 0.5f) << i;
    // The first item's part falls along the line from the fade's first sample on.
    for (int64_t i = at; i < int64_t(Out.size()); i += 37)
        ASSERT_NEAR(Out[size_t(i)], 0.5 * (1.0 - double(i - at) / (Rate / 2)), 2e-3) << i;
    EXPECT_EQ(fades, 0); // the main thread has not been asked yet
    // The main thread catches up: the fade that runs is taken over, not started again.
    vc::audiolib::DeliverSyncs();
    ASSERT_TRUE(vctest::waitUntil([] { return !TPlaybackEngineBass::CheckQueuedEvents(); }));
    EXPECT_EQ(fades, 1);
    Pull(Rate / 5, 441);
    EXPECT_LT(std::fabs(Out.back() - NextSamples[size_t(int64_t(Out.size()) - 1 - 3 * Rate)]), 1e-4);
}
