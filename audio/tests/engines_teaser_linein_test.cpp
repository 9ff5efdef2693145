// The teaser engine on a real montage of generated tracks (creation errors, the ready
// and playback steps driven by hand, the one-time error report) and the line-input
// engine on the test process's ALSA null recording device.
#include "audio/engine_linein.h"
#include "audio/engine_select.h"
#include "audio/engine_teaser.h"
#include "audio/suinput.h"
#include "audio/teaser_builder.h"
#include "audio/tests/engine_testutil.h"
#include "core/playerini.h"
#include "core/services.h"
#include "core/settingbases.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib.h"
#include "testsupport/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using vc::audiotest::WriteConstWav;

// Both fixtures pass one of these to their engines through SetPlayback. It hands out
// default-constructed settings and keeps the error texts in order, so a test can check how many
// were reported as well as what they said.
struct THost : TPlaybackEngineHost
{
    TPlayerSettings S;
    QStringList Errors;
    const TPlayerSettings *PlayerSettings() const override { return &S; }
    void ReportPlaybackError(const QString &AText) override { Errors << AText; }
};

// Reads the engine's timers and sync state.
class TTeaserProbe : public TPlaybackEngineTeaser
{
public:
    using TPlaybackEngineTeaser::TPlaybackEngineTeaser;
    bool NoDuration() const { return FNoDuration; }
    // A sync handle of 0 means no end sync is set on the stream.
    bool EndSyncArmed() const { return FSyncEnd != 0; }
    const QTimer &ReadyTimer() const { return FReadyTimer; }
    // May be null, so the pointer is asserted before the timer's state is read.
    const QTimer *PlaybackTimer() const { return FPlaybackTimer.get(); }
};

// The teaser services and the upcoming provider are set through static calls and their callbacks
// capture this fixture, so they must be gone before it is destroyed. A test controls the loader
// through Upcoming (the tracks on offer) and Hold (whether track information is answered).
class EngineTeaser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        vc::TTeaserSettings settings;
        settings.VOExcludeShort = 5000;
        Svc.Settings = [settings] { return settings; };
        // The loader calls this on its own thread. While Hold is set the call blocks, which keeps
        // the montage untimed for as long as a test needs. Hold starts false, so tests that never
        // set it pass straight through.
        Svc.GetTrackInfo = [this](const QString &, int flags, TPlaylistEntry &e) {
            {
                std::unique_lock l(Lock);
                Cv.wait(l, [&] { return !Hold; });
            }
            // Gives each track asked about this way a 3 s hook, 2000 to 5000 ms. The timing test
            // builds its expected mix and fade-out points on that length.
            if (flags == 1) {
                e.HookIn = 2000;
                e.HookOut = 5000;
            }
        };
        vc::SetTeaserServices(Svc);
        TPlaybackEngineTeaser::SetUpcomingProvider([this](TPlaybackEngine *AEngine, const TTeaser &ATeaser) {
            Asked.push_back({AEngine, ATeaser.TrackAhead});
            return Upcoming;
        });
    }
    void TearDown() override
    {
        // Comes first so that a loader still waiting in GetTrackInfo is let go before the
        // callbacks are taken away.
        Release();
        TPlaybackEngineTeaser::SetUpcomingProvider({});
        vc::SetTeaserServices({});
    }
    void Release()
    {
        {
            // Hold changes under the lock, so a waiter cannot test the old value and then sleep
            // through the notification. The notify comes after the lock is dropped, so the woken
            // thread can take it at once.
            std::lock_guard g(Lock);
            Hold = false;
        }
        Cv.notify_all();
    }
    QString Make(const char *name, double secs, float v)
    {
        const QString p = Dir.filePath(QLatin1String(name));
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(WriteConstWav(p, secs, v));
        return p;
    }
    // Pulls 100 ms of the montage; false at its end.
    static bool Pull100(HSTREAM h)
    {
        // 4800 frames of two float channels are 38400 bytes, which is 100 ms at 48 kHz. Montage
        // time moves only by what is pulled here, not by the clock, so the tests can count it in
        // steps.
        std::vector<float> buf(4800 * 2);
        // BASS returns DWORD(-1) on an error, which includes a stream that has ended. That value
        // and an empty read both count as the end.
        const DWORD got = BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 4));
        return got != DWORD(-1) && got > 0;
    }

    QTemporaryDir Dir;
    THost Host;
    vc::TTeaserServices Svc;
    QString Upcoming;
    // The engine and look-ahead of each call to the upcoming provider, in call order.
    std::vector<std::pair<TPlaybackEngine *, int>> Asked;
    std::mutex Lock;
    std::condition_variable Cv;
    bool Hold = false;
};

} // namespace

TEST_F(EngineTeaser, SelectedForTeaserEntriesAndCreationErrorsEndTheItem)
{
    TPlaybackEngineClass cls = nullptr;
    ASSERT_TRUE(SelectPlaybackEngine(QStringLiteral("TEASER=|||P|10||4|R|5000|R|0"), cls));
    EXPECT_STREQ(cls->ClassName, "TPlaybackEngineTeaser");

    struct Case
    {
        const char *Entry;
        // Number of upcoming tracks on offer. The 901 rows offer 5, so they cannot be failing for
        // want of tracks. The 902 rows offer 0 and 2 against the 4 the entry asks for.
        int Lines;
        uint32_t Error;
    } cases[] = {
        {"TEASER=a|b", 5, 901},                       // too few fields
        {"TEASER=|||P|10||x|R|5000|R|0", 5, 901},     // count not a number
        {"TEASER=|||P|7||4|R|5000|R|0", 0, 902},      // nothing coming up
        {"TEASER=|||P|7||4|R|5000|R|0", 2, 902},      // fewer tracks than asked for
    };
    for (const Case &c : cases) {
        QStringList up;
        for (int i = 0; i < c.Lines; ++i)
            up << QStringLiteral("/nonexistent/%1.wav").arg(i);
        Upcoming = up.join('\n');
        Asked.clear();
        TTeaserProbe e(QLatin1String(c.Entry), 0);
        e.SetPlayback(&Host);
        e.InitPlayback();
        EXPECT_EQ(e.ErrorCode(), c.Error) << c.Entry;
        EXPECT_EQ(e.PlaybackState(), TPlaybackState::psEnd) << c.Entry;
        EXPECT_EQ(e.SourceStream(), 0u) << c.Entry;
        EXPECT_FALSE(e.ReadyTimer().isActive()) << c.Entry;
        if (c.Error == 902) {
            // The upcoming list was asked for with the entry's look-ahead.
            ASSERT_EQ(Asked.size(), 1u) << c.Entry;
            EXPECT_EQ(Asked[0].first, &e);
            EXPECT_EQ(Asked[0].second, 7);
        } else {
            // A malformed entry is rejected before the provider is asked for anything.
            EXPECT_TRUE(Asked.empty()) << c.Entry;
        }
    }
}

TEST_F(EngineTeaser, BecomesReadyWhenTheMontageIsTimedThenDrivesMixAndFadeOut)
{
    const QString t1 = Make("t1.wav", 10, 0.6f);
    Upcoming = t1;
    Hold = true; // the loader stops at the track's information: the montage is not timed yet
    TTeaserProbe e(QStringLiteral("TEASER=|||P|3||1|S|-5000|S|0"), 0);
    e.SetPlayback(&Host);
    int mixes = 0, fades = 0;
    e.OnMixEvent.connect([&](TPlaybackEngine *) { ++mixes; });
    e.OnFadeOutEvent.connect([&](TPlaybackEngine *) { ++fades; });
    e.InitPlayback();
    ASSERT_EQ(e.ErrorCode(), 0u);
    ASSERT_NE(e.SourceStream(), 0u);
    EXPECT_EQ(e.Teaser().TrackAhead, 3);
    EXPECT_EQ(e.GetPlaybackLen(), 0);
    EXPECT_TRUE(e.NoDuration());
    EXPECT_TRUE(e.ReadyTimer().isActive());
    EXPECT_EQ(e.ReadyTimer().interval(), 150);
    e.SetTimeMark(TTimeMarkType::tmMix, 1000);
    e.SetTimeMark(TTimeMarkType::tmFadeOut, 500);
    e.SetTimeMark(TTimeMarkType::tmFadeOutDuration, 200);

    // Never ready while the pieces are being prepared: no duration, no end sync.
    const HSTREAM h = e.SourceStream();
    // These three pulls move the montage to 300 ms while the loader is held, which is why the hook
    // later starts at about that point.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Pull100(h));
        e.ReadyTimerTick();
        e.PlaybackTimerTick();
    }
    EXPECT_FALSE(e.Ready());
    EXPECT_TRUE(e.NoDuration());
    EXPECT_FALSE(e.EndSyncArmed());
    EXPECT_EQ(mixes, 0);

    // The hook (2000 .. 5000 of the track) is the last piece: ready once it plays.
    Release();
    DWORD chans[4];
    // Nothing is pulled while waiting for the second mixer source, so montage time stays at 300
    // ms. Pulling here would push the hook's start back and shift the expected times below.
    ASSERT_TRUE(vctest::waitUntil([&] { return BASS_Mixer_StreamGetChannels(h, chans, 4) == 2; }));
    int mixAt = -1, fadeAt = -1;
    // The hook plays from about 300 ms; the loader marks the montage finished on its own
    // thread, so the ready step is retried until it sees that.
    ASSERT_TRUE(Pull100(h));
    const bool ready = vctest::waitUntil([&] {
        e.ReadyTimerTick();
        return e.Ready();
    });
    ASSERT_TRUE(ready);
    // The pull before the ready step brought the montage to 400 ms, so the first pull here ends at
    // 500 and ms is the position after each pull. The hook ends near 3300 ms: less than 1000 ms is
    // left just after 2300, first seen at the 2400 step, and less than 500 ms just after 2800,
    // seen at 2900. The 6000 limit ends the loop if the fade-out never fires.
    for (int ms = 500; ms < 6000 && fadeAt < 0; ms += 100) {
        if (!Pull100(h))
            break;
        e.PlaybackTimerTick();
        if (mixes && mixAt < 0)
            mixAt = ms;
        if (fades && fadeAt < 0)
            fadeAt = ms;
    }
    EXPECT_FALSE(e.NoDuration());
    EXPECT_TRUE(e.EndSyncArmed());
    EXPECT_FALSE(e.ReadyTimer().isActive());
    // Becoming ready swaps the timers: the ready timer stops and the playback timer takes over the
    // watch for the mix and fade-out marks.
    ASSERT_NE(e.PlaybackTimer(), nullptr);
    EXPECT_TRUE(e.PlaybackTimer()->isActive());
    EXPECT_EQ(e.PlaybackTimer()->interval(), 75);
    // The hook starts at about 300 ms of montage time and lasts 3 s: mix under 1 s left
    // (about 2300 ms), fade-out under 0.5 s left (about 2800 ms).
    EXPECT_NEAR(mixAt, 2400, 150);
    EXPECT_NEAR(fadeAt, 2900, 150);
    EXPECT_EQ(mixes, 1);
    EXPECT_EQ(fades, 1);
    // Both handled: further ticks do nothing.
    e.PlaybackTimerTick();
    EXPECT_EQ(mixes, 1);
    EXPECT_EQ(fades, 1);
    EXPECT_TRUE(Host.Errors.isEmpty()) << Host.Errors.join('\n').toStdString();
}

TEST_F(EngineTeaser, ALoaderErrorIsReportedOnceAtTheMix)
{
    TTeaserProbe e(
        QStringLiteral("TEASER=|||F|0|%1|2|S|-5000|S|0").arg(Dir.filePath(QStringLiteral("missing.wav"))), 0);
    e.SetPlayback(&Host);
    int mixes = 0;
    e.OnMixEvent.connect([&](TPlaybackEngine *) { ++mixes; });
    e.InitPlayback();
    // Creation succeeds although the file is missing. The loader finds that out later, so the
    // error has to be fetched from the stream.
    ASSERT_EQ(e.ErrorCode(), 0u);
    const HSTREAM h = e.SourceStream();
    ASSERT_TRUE(vctest::waitUntil([&] { return GetTeaserErrorCode(h) == 902; }));
    // The second call must neither fire the mix event nor report the error again.
    e.ProcessMixSync();
    e.ProcessMixSync();
    EXPECT_EQ(mixes, 1);
    EXPECT_EQ(Host.Errors, QStringList{QStringLiteral("Teaser playback error (code: 902)")});
}

TEST_F(EngineTeaser, NoErrorIsReportedForAGoodMontage)
{
    Upcoming = Make("t1.wav", 10, 0.6f);
    TTeaserProbe e(QStringLiteral("TEASER=|||P|3||1|S|-5000|S|0"), 0);
    e.SetPlayback(&Host);
    e.InitPlayback();
    ASSERT_EQ(e.ErrorCode(), 0u);
    const HSTREAM h = e.SourceStream();
    int64_t p = 0, end = 0;
    // Pulls inside the condition, so the montage keeps moving while the loader works. The mix step
    // then runs on a montage whose end is known, and it must leave the host's error list empty.
    ASSERT_TRUE(vctest::waitUntil([&] {
        Pull100(h);
        return GetTeaserEndState(h, p, end);
    }));
    e.ProcessMixSync();
    EXPECT_TRUE(Host.Errors.isEmpty()) << Host.Errors.join('\n').toStdString();
}

// ---- line input -------------------------------------------------------------------------

namespace {

// Owns three line inputs and one microphone input, all bound to input slot 0. Since they share
// that slot, only Asked shows which kind and index an entry resolved to.
struct TInputs : TInputManager
{
    TSuInput Line[3], Mic;
    std::vector<std::pair<char, int>> Asked;
    TInputs()
    {
        for (TSuInput &l : Line)
            l.SetInputIdx(0);
        Mic.SetInputIdx(0);
    }
    QObject *GetLineInput(int32_t AInputIdx) override
    {
        Asked.push_back({'L', AInputIdx});
        // An index outside 0 to 2 gives null, like an input that does not exist.
        return AInputIdx >= 0 && AInputIdx < 3 ? &Line[AInputIdx] : nullptr;
    }
    QObject *GetMicInput(int32_t AInputIdx) override
    {
        Asked.push_back({'M', AInputIdx});
        return AInputIdx == 0 ? &Mic : nullptr;
    }
};

class EngineLineIn : public vc::audiotest::RecordingInputsTest
{
protected:
    void SetUp() override
    {
        RecordingInputsTest::SetUp();
        // Made after the base SetUp and dropped before the base TearDown, so the inputs exist only
        // while the base fixture is set up.
        Inputs = std::make_unique<TInputs>();
    }
    void TearDown() override
    {
        // The engine class holds a plain pointer to the manager, so it is cleared before Inputs is
        // destroyed.
        TPlaybackEngineLineIn::SetInputManager(nullptr);
        Inputs.reset();
        RecordingInputsTest::TearDown();
    }
    // Takes the same route as a playlist entry: the class is selected from the text and then
    // creates the engine. The caller owns the result, which is null if no class matched.
    std::unique_ptr<TPlaybackEngineLineIn> Make(const QString &AFN)
    {
        TPlaybackEngineClass cls = nullptr;
        EXPECT_TRUE(SelectPlaybackEngine(AFN, cls)) << AFN.toStdString();
        if (!cls)
            return nullptr;
        EXPECT_STREQ(cls->ClassName, "TPlaybackEngineLineIn");
        // The downcast relies on the class name checked just above.
        auto e = std::unique_ptr<TPlaybackEngineLineIn>(static_cast<TPlaybackEngineLineIn *>(cls->Create(AFN, 0)));
        e->SetPlayback(&Host);
        return e;
    }
    THost Host;
    std::unique_ptr<TInputs> Inputs;
};

} // namespace

TEST_F(EngineLineIn, WithoutAnInputManagerTheItemFailsToStart)
{
    TPlaybackEngineLineIn::SetInputManager(nullptr);
    auto e = Make(QStringLiteral("line.in"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetKind(), TPlayerKind::pkLineInput);
    // Selecting the class and reading its kind work without a manager. The failure shows only
    // here, as no stream, an error code and the end state.
    e->InitPlayback();
    EXPECT_EQ(e->SourceStream(), 0u);
    EXPECT_NE(e->ErrorCode(), 0u);
    EXPECT_EQ(e->PlaybackState(), TPlaybackState::psEnd);
}

TEST_F(EngineLineIn, AnInputTheManagerDoesNotHaveFailsToStart)
{
    struct TNone : TInputManager
    {
        QObject *GetLineInput(int32_t) override { return nullptr; }
        QObject *GetMicInput(int32_t) override { return nullptr; }
    } none;
    // A manager that is present but answers null ends the same way as no manager at all: no stream
    // and an error code.
    TPlaybackEngineLineIn::SetInputManager(&none);
    auto e = Make(QStringLiteral("mic.in"));
    e->InitPlayback();
    EXPECT_EQ(e->SourceStream(), 0u);
    EXPECT_NE(e->ErrorCode(), 0u);
}

TEST_F(EngineLineIn, EntriesTakeTheirInputAndTime)
{
    TPlaybackEngineLineIn::SetInputManager(Inputs.get());
    struct Case
    {
        // The number in the name counts from 1 and the index from 0, so line2.in asks for index 1.
        // A bare number after the name is minutes (30 gives 1800000 ms) and one after # is seconds
        // (45 gives 45000 ms).
        const char *Entry;
        char Kind;
        int Index;
        int Len; // ms; 0 plays until stopped
    } cases[] = {
        {"line.in", 'L', 0, 0},       {"line2.in 30", 'L', 1, 30 * 60000}, {"line2.in", 'L', 1, 0},
        {"line3.in #45", 'L', 2, 45000}, {"mic.in", 'M', 0, 0},
    };
    for (const Case &c : cases) {
        Inputs->Asked.clear();
        auto e = Make(QLatin1String(c.Entry));
        ASSERT_TRUE(e);
        e->InitPlayback();
        // Checked before the skip below, so the first entry's kind and index are tested even on a
        // machine with no recording device.
        ASSERT_EQ(Inputs->Asked.size(), 1u) << c.Entry;
        EXPECT_EQ(Inputs->Asked[0].first, c.Kind) << c.Entry;
        EXPECT_EQ(Inputs->Asked[0].second, c.Index) << c.Entry;
        if (!e->SourceStream())
            GTEST_SKIP() << "no recording device: " << Reports.join("; ").toStdString();
        EXPECT_EQ(e->ErrorCode(), 0u) << c.Entry;
        EXPECT_EQ(e->GetPlaybackLen(), c.Len) << c.Entry;
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(e->SourceStream(), &info));
        EXPECT_TRUE(info.flags & BASS_SAMPLE_FLOAT) << c.Entry;
        EXPECT_TRUE(info.flags & BASS_STREAM_DECODE) << c.Entry;
        // The pre-buffer is there at once: the input feeds the item.
        EXPECT_GT(BASS_StreamPutData(e->SourceStream(), nullptr, 0), 0u) << c.Entry;
        e->Stop();
    }
    EXPECT_TRUE(Reports.isEmpty()) << Reports.join("; ").toStdString();
}
