// The video engine over libVLC: a generated video's sound arrives in a decoding mixer,
// starting never waits on the calling thread, and a file libVLC cannot play ends the
// item with error 4005. Skipped where libVLC is not installed.
#include "audio/video_engine.h"
#include "audio/funcs_bass.h"
#include "testsupport/testutil.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Used both as the mixer's sample rate and to turn elapsed time into frames, so the two cannot
// drift apart.
constexpr int Rate = 44100;

// Gives each test a mixer that no sound device drives: a 20 ms timer pulls it at the pace of the
// wall clock, and LevelDb measures what came out. Pull runs only from timer events, so the level
// changes only while a test waits with the event loop running.
class VideoEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip leaves SetUp here, with Mixer still 0 and the timer not started; TearDown still
        // runs and copes with both.
        if (!LoadLibVLC(GetLibVLCFolder()))
            GTEST_SKIP() << "libVLC not installed";
        // A decoding channel renders only when data is asked for. The nonstop flag keeps it
        // delivering silence while no source is attached, so pulling can start before a video
        // plays.
        Mixer = BASS_Mixer_StreamCreate(Rate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP);
        QObject::connect(&Pump, &QTimer::timeout, [this] { Pull(); });
        Clock.start();
        Pump.start(20);
    }
    void TearDown() override
    {
        // The timer stops before the mixer is freed, so no late Pull reads a dead handle. The
        // engines are locals of the test bodies and are gone by now.
        Pump.stop();
        if (Mixer)
            BASS_StreamFree(Mixer);
    }
    // Pulls the mixer in real time, keeping the last 100 ms.
    void Pull()
    {
        // Frames that should have been pulled by now, less those already pulled: after 1000 ms
        // with 43218 pulled, 882 are due.
        const int64_t due = Clock.elapsed() * Rate / 1000 - Pulled;
        if (due <= 0)
            return;
        std::vector<float> buf(size_t(due) * 2);
        const DWORD got = BASS_ChannelGetData(Mixer, buf.data(), DWORD(buf.size() * 4) | BASS_DATA_FLOAT);
        // Counts the frames asked for even when the read fails, so a failure does not make the
        // next request larger.
        Pulled += due;
        if (got == DWORD(-1))
            return;
        Recent.insert(Recent.end(), buf.begin(), buf.begin() + got / 4);
        // Recent holds interleaved stereo samples, so Rate / 5 = 8820 values are 4410 frames, or
        // 100 ms.
        if (Recent.size() > size_t(Rate) / 5)
            Recent.erase(Recent.begin(), Recent.end() - Rate / 5);
    }
    double LevelDb() const
    {
        double s = 0;
        for (float f : Recent)
            s += double(f) * f;
        // The tiny addend keeps the logarithm finite: pure silence gives -300 dB, the same as an
        // empty buffer.
        return Recent.empty() ? -300 : 10 * std::log10(s / double(Recent.size()) + 1e-30);
    }
    QString MakeVideo(const QString &AName, double ASeconds)
    {
        const QString f = Dir.filePath(AName);
        const QString d = QString::number(ASeconds);
        EXPECT_EQ(vctest::runProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                                                "-i", "testsrc=d=" + d + ":s=160x120:r=10", "-f", "lavfi", "-i",
                                                "sine=f=440:d=" + d, "-c:v", "mpeg4", "-c:a", "mp2", "-ar", "44100",
                                                "-shortest", f}),
                  0);
        return f;
    }

    QTemporaryDir Dir;
    HSTREAM Mixer = 0;
    QTimer Pump;
    QElapsedTimer Clock;
    int64_t Pulled = 0;
    std::vector<float> Recent;
};

TEST_F(VideoEngine, SoundOfTheVideoGoesIntoTheMixer)
{
    const QString f = MakeVideo("clip.avi", 3);
    TPlaybackEngineVideoVLC e(f, Mixer);
    int ends = 0, updates = 0;
    e.OnEndEvent.connect([&](TPlaybackEngine *) { ++ends; });
    e.OnUpdate.connect([&](TPlaybackEngine *) { ++updates; });
    e.InitPlayback();
    ASSERT_EQ(e.ErrorCode(), 0u);
    ASSERT_NE(e.AudioChan(), 0u);
    e.Play();
    EXPECT_TRUE(e.StartPending()); // Play returned before libVLC was playing
    EXPECT_EQ(e.PlaybackState(), TPlaybackState::psPlay);
    ASSERT_TRUE(vctest::waitUntil([&] { return LevelDb() > -30; }, 10000)) << LevelDb();
    EXPECT_FALSE(e.StartPending());
    ASSERT_TRUE(vctest::waitUntil([&] { return e.GetTimeMark(TTimeMarkType::tmLen) > 0; }, 5000));
    // The length is in milliseconds; the margin allows for the encoder not cutting at exactly 3 s.
    EXPECT_NEAR(e.GetTimeMark(TTimeMarkType::tmLen), 3000, 300);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(vctest::waitUntil([&] { return e.PlaybackState() == TPlaybackState::psEnd || ends > 0; }, 10000));
}

TEST_F(VideoEngine, FileThatCannotPlayEndsWithoutBlocking)
{
    const QString f = Dir.filePath("broken.avi");
    // The file exists and can be read but holds no media, so opening it succeeds and the failure
    // comes only after Play.
    ASSERT_TRUE(vctest::writeFile(f, QByteArray(4096, 'x')));
    TPlaybackEngineVideoVLC e(f, Mixer);
    int ends = 0;
    e.OnEndEvent.connect([&](TPlaybackEngine *) { ++ends; });
    e.InitPlayback();
    ASSERT_EQ(e.ErrorCode(), 0u); // libVLC only finds out while playing
    EXPECT_NO_THROW(e.Play());
    EXPECT_TRUE(e.StartPending());
    EXPECT_TRUE(vctest::waitUntil([&] { return !e.StartPending(); }, 8000));
    EXPECT_TRUE(vctest::waitUntil([&] { return e.PlaybackState() == TPlaybackState::psEnd || ends > 0; }, 8000));
    EXPECT_EQ(e.GetEngineErrorCode(), 4005);
}

TEST_F(VideoEngine, OneMainVideoAtATime)
{
    const QString f = MakeVideo("short.avi", 1);
    TPlaybackEngineVideoVLC first(f, Mixer);
    first.InitPlayback();
    first.Play();
    TPlaybackEngineVideoVLC second(f, Mixer); // stops the first
    // The constructor alone ends the running video, before the second engine is initialised or
    // played.
    EXPECT_EQ(first.PlaybackState(), TPlaybackState::psEnd);
    second.InitPlayback();
    second.Play();
    TPlaybackEngineVideoVLC::SetSecondaryVideo(true);
    TPlaybackEngineVideoVLC overlay(f, Mixer); // an overlay's video leaves the main one alone
    EXPECT_EQ(second.PlaybackState(), TPlaybackState::psPlay);
    second.Stop();
    overlay.Stop();
}

} // namespace
