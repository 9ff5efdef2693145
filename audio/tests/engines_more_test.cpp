// The beep, speech, time-announcement and cue-sheet engines on real generated audio,
// chosen through SelectPlaybackEngine as the player does.
#include "audio/engine_beep.h"
#include "audio/engine_cuesheet.h"
#include "audio/engine_select.h"
#include "audio/engine_tts.h"
#include "audio/engine_url.h"
#include "audio/tests/engine_testutil.h"
#include "core/settingbases.h"
#include "platform/audiolib/audiolib.h"
#include "testsupport/icecast.h"
#include "testsupport/testutil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using vc::audiotest::WriteWav;

// Answers the engines' questions from plain fields, so a test sets a value before InitPlayback and
// looks at the outcome afterwards. Each test declares it ahead of the engine that points to it,
// which makes it outlive that engine.
struct THost : TPlaybackEngineHost
{
    TPlayerSettings S;
    // Read once at construction and then standing still; the time announcement test overwrites it
    // to pick the hour and minute.
    QDateTime Now = QDateTime::currentDateTime();
    QStringList Errors;
    const TPlayerSettings *PlayerSettings() const override { return &S; }
    QDateTime CurrentTime() const override { return Now; }
    void ReportPlaybackError(const QString &AText) override { Errors << AText; }
};

// Goes through the real selection, so a test also proves that its entry text leads to the expected
// engine. A wrong class name is recorded as a failure but the engine is still created; an entry
// that selects nothing gives null, which callers must check before use.
std::unique_ptr<TPlaybackEngineBass> MakeEngine(const QString &AFN, const char *AExpectedClass)
{
    TPlaybackEngineClass cls = nullptr;
    EXPECT_TRUE(SelectPlaybackEngine(AFN, cls)) << AFN.toStdString();
    if (!cls)
        return nullptr;
    EXPECT_STREQ(cls->ClassName, AExpectedClass);
    return std::unique_ptr<TPlaybackEngineBass>(static_cast<TPlaybackEngineBass *>(cls->Create(AFN, 0)));
}

// Collects decoded floats over as many calls as it takes, since one call may deliver less than
// asked. `values` counts single floats, not frames, while the library counts bytes, hence the
// factor 4. An error or the end of data stops the loop, and the result is cut to what arrived, so
// its size reveals a short read.
std::vector<float> Read(HSTREAM h, size_t values)
{
    std::vector<float> v(values);
    size_t got = 0;
    while (got < values) {
        const DWORD n = BASS_ChannelGetData(h, v.data() + got, DWORD((values - got) * 4));
        if (n == DWORD(-1) || n == 0)
            break;
        got += n / 4;
    }
    v.resize(got);
    return v;
}

// Goertzel power of AFreq relative to the signal's total power.
double ToneShare(const std::vector<float> &x, double AFreq, int ARate)
{
    const double w = 2 * M_PI * AFreq / ARate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0, total = 0;
    for (float v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
        total += double(v) * v;
    }
    // The squared magnitude at AFreq. For a sine of amplitude A over N samples it is about
    // (A*N/2)^2 while total is about N*A^2/2, so the scaling by 2 / (N * total) brings a pure tone
    // to about 1. Silence or an empty vector yields 0 instead of dividing by zero.
    const double p = s1 * s1 + s2 * s2 - c * s1 * s2;
    return total > 0 ? 2 * p / (double(x.size()) * total) : 0;
}

} // namespace

TEST(EnginesMore, BeepPlaysItsToneForItsTime)
{
    struct Case
    {
        const char *Entry;
        double Freq;
        // Milliseconds: "#5" means five seconds, with or without a space before it. Without a
        // suffix the length is reported as 0, and a frequency that is no number falls back to 200
        // Hz.
        int Len;
    } cases[] = {{"beep.1000#5", 1000, 5000}, {"beep.1000 #5", 1000, 5000}, {"beep.440", 440, 0}, {"beep.x", 200, 0}};
    for (const Case &c : cases) {
        THost host;
        auto e = MakeEngine(QLatin1String(c.Entry), "TPlaybackEngineBeep");
        ASSERT_TRUE(e);
        e->SetPlayback(&host);
        e->InitPlayback();
        ASSERT_EQ(e->ErrorCode(), 0u) << c.Entry;
        EXPECT_EQ(e->GetPlaybackLen(), c.Len) << c.Entry;
        // One second of samples, also for the entries whose length is 0: that value does not mean
        // an empty sound.
        const std::vector<float> x = Read(e->SourceStream(), 44100);
        ASSERT_EQ(x.size(), 44100u);
        int crossings = 0;
        for (size_t i = 1; i < x.size(); ++i)
            crossings += (x[i - 1] < 0) != (x[i] < 0);
        // A sine changes sign twice per cycle, so 1000 Hz gives about 2000 crossings in the second
        // read, and half of them is the frequency.
        EXPECT_NEAR(crossings / 2.0, c.Freq, 2) << c.Entry;
        // Crossings alone would accept other waveforms of the same pitch. A square wave has only
        // about 0.81 of its power in the fundamental and fails here.
        EXPECT_GT(ToneShare(x, c.Freq, 44100), 0.95) << c.Entry;
        e->Stop();
    }
}

TEST(EnginesMore, SpeechIsAudibleAndItsFileGoesWithTheItem)
{
    THost host;
    auto e = MakeEngine(QStringLiteral("tts=This is a test of the station voice."), "TPlaybackEngineTTS_SpeechAPI");
    ASSERT_TRUE(e);
    e->SetPlayback(&host);
    e->InitPlayback();
    ASSERT_EQ(e->ErrorCode(), 0u) << host.Errors.join('\n').toStdString();
    auto *tts = static_cast<TPlaybackEngineTTS *>(e.get());
    // Kept as a copy because the path is needed again after Stop, to see that the file has gone
    // while the engine object still exists.
    const QString file = tts->SpeechFile();
    ASSERT_TRUE(QFile::exists(file));
    // Seven words: about two seconds of speech.
    EXPECT_GT(e->GetPlaybackLen(), 1000);
    EXPECT_LT(e->GetPlaybackLen(), 8000);
    EXPECT_LE(e->Preamp()->GetByIndex(TPreampValues::piTagLevel), 20.0);
    const std::vector<float> x = Read(e->SourceStream(), 48000 * 2);
    double sum = 0;
    for (float v : x)
        sum += double(v) * v;
    // Mean power in dB; -40 corresponds to an RMS of 0.01. The tiny addend keeps the logarithm
    // finite for pure silence, which comes out at -300 and fails.
    EXPECT_GT(10 * std::log10(sum / double(x.size()) + 1e-30), -40.0);
    e->Stop();
    EXPECT_FALSE(QFile::exists(file));
}

TEST(EnginesMore, SpeechOfAFileOutsideTheAllowedFoldersIsRefused)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("secret.txt"));
    ASSERT_TRUE(vctest::writeFile(f, "the secret words"));
    THost host;
    std::vector<QString> reports;
    auto e = MakeEngine(QStringLiteral("tts=") + f, "TPlaybackEngineTTS_SpeechAPI");
    ASSERT_TRUE(e);
    // Connected before InitPlayback because the refusal is reported during that call and counted
    // right after it. The file exists and has content, so a missing file cannot be the cause.
    static_cast<TPlaybackEngineTTS *>(e.get())->OnReportEvent.connect([&](const QString &t, int) { reports.push_back(t); });
    e->SetPlayback(&host);
    e->InitPlayback();
    EXPECT_EQ(e->PlaybackState(), TPlaybackState::psEnd);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].startsWith(QLatin1String("TTS Error: "))) << reports[0].toStdString();
}

TEST(EnginesMore, TimeAnnouncementJoinsHourAndMinute)
{
    QTemporaryDir dir;
    const int rate = 44100;
    // The three lengths differ so that the total tells which files were used: 1 s for the hour, 3
    // s for the full hour, 0.5 s for the minute.
    ASSERT_TRUE(WriteWav(dir.filePath("h07.wav"), std::vector<float>(size_t(rate), 0.2f), 1, rate));
    ASSERT_TRUE(WriteWav(dir.filePath("h07o.wav"), std::vector<float>(size_t(rate) * 3, 0.2f), 1, rate));
    ASSERT_TRUE(WriteWav(dir.filePath("m05.wav"), std::vector<float>(size_t(rate) / 2, 0.2f), 1, rate));
    struct Case
    {
        int H, M;
        uint32_t Error;
        // 7:05 joins 1000 + 500 ms; 7:00 takes the full-hour file alone. 7:06 has its hour but no
        // minute file and gives 3003, 8:05 has no hour file and gives 3002.
        int Len;
    } cases[] = {{7, 5, 0, 1500}, {7, 0, 0, 3000}, {7, 6, 3003, 0}, {8, 5, 3002, 0}};
    for (const Case &c : cases) {
        THost host;
        host.Now = QDateTime(QDate(2024, 5, 1), QTime(c.H, c.M));
        auto e = MakeEngine(QStringLiteral("saytime=") + dir.path(), "TPlaybackEngineTimeAnn");
        ASSERT_TRUE(e);
        e->SetPlayback(&host);
        e->InitPlayback();
        EXPECT_EQ(e->ErrorCode(), c.Error) << c.H << ":" << c.M;
        if (c.Error == 0) {
            EXPECT_NEAR(e->GetPlaybackLen(), c.Len, 2) << c.H << ":" << c.M;
        }
    }
}

TEST(EnginesMore, CueSheetMarksChangeTheTitle)
{
    QTemporaryDir dir;
    const QString audio = dir.filePath(QStringLiteral("mix.wav"));
    // 240 s long, so that the second track's mark at about 210 s lies inside the audio.
    ASSERT_TRUE(WriteWav(audio, std::vector<float>(size_t(8000) * 240, 0.1f), 1, 8000));
    TPlaybackEngineClass cls = nullptr;
    EXPECT_FALSE(SelectPlaybackEngine(audio, cls)); // no cue sheet yet: the file engine stays
    ASSERT_TRUE(vctest::writeFile(dir.filePath(QStringLiteral("mix.cue")),
                                  "FILE \"mix.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    PERFORMER \"A\"\n"
                                  "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"Two\"\n    PERFORMER \"B\"\n"
                                  "    INDEX 01 03:30:37\n"));
    THost host;
    auto e = MakeEngine(audio, "TPlaybackEngineCue");
    ASSERT_TRUE(e);
    auto *cue = static_cast<TPlaybackEngineCue *>(e.get());
    QStringList shown;
    cue->OnCueEntry.connect([&](TPlaybackEngineCue *, const vc::TCueData &d) { shown << d.Artist + " - " + d.Title; });
    e->SetPlayback(&host);
    e->InitPlayback();
    ASSERT_EQ(e->ErrorCode(), 0u);
    ASSERT_EQ(cue->CueList().size(), 2u);
    // Cue positions are minutes:seconds:frames with 75 frames to the second: 03:30:37 is 210 s +
    // 37/75 s = 210493 ms.
    EXPECT_EQ(cue->CueList()[1].Pos, 210493);
    e->SetPlaybackPos(1000);
    cue->CueTimerTick();
    EXPECT_EQ(cue->CueIndex(), 0);
    // 93 ms short of the second mark, so the first entry must hold; 210600 below is just past it.
    e->SetPlaybackPos(210400);
    cue->CueTimerTick();
    EXPECT_EQ(cue->CueIndex(), 0);
    e->SetPlaybackPos(210600);
    cue->CueTimerTick();
    EXPECT_EQ(cue->CueIndex(), 1);
    // Back to the start: one tick at -1, the next finds the first entry again.
    e->SetPlaybackPos(1000);
    cue->CueTimerTick();
    EXPECT_EQ(cue->CueIndex(), -1);
    cue->CueTimerTick();
    EXPECT_EQ(cue->CueIndex(), 0);
    // Only a newly found entry is announced: neither the tick that stayed on the first entry nor
    // the one that fell to -1 adds a title.
    EXPECT_EQ(shown, (QStringList{"A - One", "B - Two", "A - One"}));
}

namespace {

// A real Icecast 2 server on a loopback port fed by ffmpeg.
class EngineURLIcecast : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running, but TearDown is still called, so stop()
        // also has to cope with a server that was never started.
        if (!vctest::IcecastServer::available())
            GTEST_SKIP() << "icecast2 or ffmpeg not installed";
        std::string why;
        if (!icecast_.start(vctest::IcecastFeed{}, &why))
            FAIL() << why;
    }
    void TearDown() override { icecast_.stop(); }
    QByteArray url(const QByteArray &path) const { return icecast_.url(path); }

    vctest::IcecastServer icecast_;
};

} // namespace

TEST_F(EngineURLIcecast, ReconnectsIntoTheSameMixerAfterTheSourceDrops)
{
    THost host;
    host.S.NetBuffer = 500;
    host.S.NetReadTimeout = 3000;
    host.S.StreamRestartAttempts = 3;
    host.S.StreamRestartTimeoutMS = 300;
    host.S.StreamStallTimeout = 1000;
    // A planned play time of 30 minutes: a lost stream reconnects instead of ending.
    const QString entry = QString::fromUtf8(url("/test")) + QStringLiteral(" 30");
    TPlaybackEngineClass cls = &TPlaybackEngineURL::Class;
    std::unique_ptr<TPlaybackEngineURL> e(static_cast<TPlaybackEngineURL *>(cls->Create(entry, 0)));
    e->SetPlayback(&host);
    QStringList reports;
    e->OnReportEvent.connect([&](const QString &t, int) { reports << t; });
    int ends = 0;
    e->OnEndEvent.connect([&](TPlaybackEngine *) { ++ends; });
    e->InitPlayback();
    ASSERT_EQ(e->ErrorCode(), 0u);
    EXPECT_EQ(e->GetPlaybackLen(), 1800000);
    // Remembered to prove later that the reconnect keeps this very handle, so whoever pulls from
    // it need not be told of the loss.
    const HSTREAM mixer = e->SourceStream();
    std::vector<float> buf(9600);
    auto pull = [&] { BASS_ChannelGetData(mixer, buf.data(), DWORD(buf.size() * 4)); };
    // An error code ends the wait as well, so a failed connection shows up at once in the next
    // assertion and not after the full 30 s.
    ASSERT_TRUE(vctest::waitUntil([&] { return e->NetworkStream()->Chan() != 0 || e->NSErrCode() != 0; }, 30000));
    ASSERT_EQ(e->NSErrCode(), 0);
    e->StartChecker();
    e->NetworkStream()->UseDisconnectTimeout = true;
    icecast_.killSource(); // the source goes: the server closes the listeners
    ASSERT_TRUE(vctest::waitUntil(
        [&] {
            // The test stands in for both the audio output and the timer: each poll pulls a block
            // and then ticks the checker until the loss is reported.
            pull();
            e->CheckTimerTick();
            return !reports.isEmpty();
        },
        20000));
    EXPECT_EQ(reports.front(), QStringLiteral("Stream connection lost/unstable: reconnecting"));
    // The checker is off while reconnecting, which is why StartChecker is called again once the
    // new channel is there.
    EXPECT_FALSE(e->CheckTimerEnabled());
    EXPECT_EQ(e->SourceStream(), mixer);
    icecast_.restartSource();
    // The new connection joins the same engine mixer.
    ASSERT_TRUE(vctest::waitUntil(
        [&] {
            pull();
            return e->NetworkStream()->Chan() != 0;
        },
        30000))
        << e->NSErrCode();
    EXPECT_EQ(BASS_Mixer_ChannelGetMixer(e->NetworkStream()->Chan()), mixer);
    e->StartChecker();
    EXPECT_TRUE(e->CheckStream());
    // The loss must not have reached listeners as the end of the item, or a player would move on
    // while the stream comes back.
    EXPECT_EQ(ends, 0);
    e->Stop();
}
