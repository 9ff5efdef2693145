// The teaser builder with generated tracks: creation errors, the order and timing of
// the pieces in the mixed output, a piece that is not ready when it is asked for, and
// the release of the loader when the mixer is freed.
#include "audio/teaser_builder.h"
#include "audio/tests/engine_testutil.h"
#include "platform/audiolib/audiolib.h"
#include "testsupport/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace {

using vc::audiotest::WriteConstWav;

// Pulls the teaser mixer; left channel per frame.
std::vector<float> PullAll(HSTREAM mixer, int64_t maxFrames)
{
    std::vector<float> out, buf(4800 * 2);
    while (int64_t(out.size()) < maxFrames) {
        const DWORD got = BASS_ChannelGetData(mixer, buf.data(), DWORD(buf.size() * 4));
        if (got == DWORD(-1) || got == 0)
            break;
        for (DWORD i = 0; i < got / 8; ++i)
            out.push_back(buf[2 * i]);
    }
    return out;
}

class TeaserBuilder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Settings.VOExcludeShort = 5000;
        Svc.Settings = [this] { return Settings; };
        Svc.GetTrackInfo = [this](const QString &fn, int flags, TPlaylistEntry &e) {
            {
                std::unique_lock l(Lock);
                Cv.wait(l, [&] { return !Hold; });
            }
            if (flags == 1 && Hooks.count(fn)) {
                e.HookIn = Hooks[fn].first;
                e.HookOut = Hooks[fn].second;
            }
        };
        vc::SetTeaserServices(Svc);
    }
    void TearDown() override { vc::SetTeaserServices({}); }
    QString Make(const char *name, double secs, float v, int rate = 48000, int chans = 2)
    {
        const QString p = Dir.filePath(QLatin1String(name));
        EXPECT_TRUE(WriteConstWav(p, secs, v, rate, chans));
        return p;
    }
    void Release()
    {
        {
            std::lock_guard g(Lock);
            Hold = false;
        }
        Cv.notify_all();
    }

    QTemporaryDir Dir;
    vc::TTeaserSettings Settings;
    vc::TTeaserServices Svc;
    std::map<QString, std::pair<int, int>> Hooks;
    std::mutex Lock;
    std::condition_variable Cv;
    bool Hold = false;
};

float At(const std::vector<float> &v, int ms)
{
    return v.at(size_t(ms) * 48);
}

} // namespace

TEST_F(TeaserBuilder, CreationErrors)
{
    struct Case
    {
        const char *Entry;
        int Lines;
        int Error;
    } cases[] = {
        {"TEASER=a|b", 5, 901},
        {"TEASER=|||P|10||x|R|5000", 5, 901},
        {"TEASER=|||P|10||4|R|5000|R|0", 3, 902},
    };
    for (const Case &c : cases) {
        QStringList up;
        for (int i = 0; i < c.Lines; ++i)
            up << QStringLiteral("/nonexistent/%1.wav").arg(i);
        EXPECT_EQ(CreateTeaserStream(QLatin1String(c.Entry), BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, up.join('\n')), 0u)
            << c.Entry;
        EXPECT_EQ(GetLastTeaserError(), c.Error) << c.Entry;
    }
    EXPECT_EQ(GetTeaserErrorCode(12345), -1);
}

TEST(TeaserHookWindow, SubtractsTheCueInOnce)
{
    int64_t w = 0, r = 0;
    vc::TeaserHookWindow(1000, 10000, w, r);
    EXPECT_EQ(w, 2000);
    EXPECT_EQ(r, 8000);
    vc::TeaserHookWindow(0, -5, w, r);
    EXPECT_EQ(r, 0);
}

TEST_F(TeaserBuilder, PiecesAndTransitionsLandInOrder)
{
    const QString s = Make("start.wav", 2, 0.1f), t = Make("trans.wav", 1, 0.3f), e = Make("end.wav", 2, 0.5f);
    const QString bad = Make("bad.wav", 40, 0.9f, 8000, 1);
    const QString t1 = Make("t1.wav", 10, 0.6f), t2 = Make("t2.wav", 10, 0.7f), t3 = Make("t3.wav", 10, 0.8f);
    Hooks[bad] = {1000, 26000}; // 25 s: longer than the default limit
    for (const QString &f : {t1, t2, t3})
        Hooks[f] = {2000, 5000};
    const QString entry = QStringLiteral("TEASER=%1|%2|%3|P|10||3|S|-5000|S|0").arg(s, t, e);
    const HSTREAM mixer =
        CreateTeaserStream(entry, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, QStringList{bad, t1, t2, t3}.join('\n'));
    ASSERT_NE(mixer, 0u) << GetLastTeaserError();
    EXPECT_EQ(GetLastTeaserError(), 0);
    // The end piece is the last one prepared: it plays 0 .. 2000 of its file.
    ASSERT_TRUE(vctest::waitUntil([&] {
        int64_t p, e2;
        GetTeaserEndState(mixer, p, e2);
        return e2 == 2000;
    }));
    EXPECT_EQ(GetTeaserErrorCode(mixer), 0);

    const std::vector<float> out = PullAll(mixer, int64_t(20) * 48000);
    // start 0..2000, hook 1 1500..4500, transition 4000..5000, hook 2 4500..7500,
    // transition 7000..8000, hook 3 7500..10500, end 10000..12000.
    struct Expect
    {
        int Ms;
        float Value;
    } expects[] = {{1000, 0.1f}, {3000, 0.6f}, {4700, 0.3f + 0.7f * 0.5f}, {6000, 0.7f}, {7800, 0.3f * 2 / 3 + 0.8f * 0.75f},
                   {9000, 0.8f}, {11000, 0.5f}};
    for (const Expect &x : expects)
        EXPECT_NEAR(At(out, x.Ms), x.Value, 0.02) << x.Ms;
    // The start piece has faded out by its end; a hook is fully faded in 400 ms after it starts.
    EXPECT_NEAR(At(out, 1999), 0.6f, 0.03);
    EXPECT_NEAR(double(out.size()) / 48, 12000, 5);
    BASS_StreamFree(mixer);
    EXPECT_TRUE(vctest::waitUntil([&] { return !TeaserLoaderAlive(mixer); }));
}

TEST_F(TeaserBuilder, APieceNotReadyIsAddedByTheLoaderWithoutBlockingTheMixer)
{
    const QString t1 = Make("t1.wav", 10, 0.6f);
    Hooks[t1] = {2000, 5000};
    Hold = true; // the loader stops at the first track's information
    const QString entry = QStringLiteral("TEASER=|||P|10||1|S|-5000|S|0");
    const HSTREAM mixer = CreateTeaserStream(entry, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, t1);
    ASSERT_NE(mixer, 0u);
    // The silent start second: its next-piece point (100 ms) passes while the loader is held.
    std::vector<float> buf(4800 * 2);
    ASSERT_EQ(BASS_ChannelGetData(mixer, buf.data(), DWORD(buf.size() * 4)), DWORD(buf.size() * 4)); // 100 ms
    ASSERT_EQ(BASS_ChannelGetData(mixer, buf.data(), DWORD(buf.size() * 4)), DWORD(buf.size() * 4)); // 200 ms
    DWORD chans[8];
    EXPECT_EQ(BASS_Mixer_StreamGetChannels(mixer, chans, 8), 1u);
    int64_t p = 0, e = 0;
    EXPECT_FALSE(GetTeaserEndState(mixer, p, e));
    Release();
    ASSERT_TRUE(vctest::waitUntil([&] { return BASS_Mixer_StreamGetChannels(mixer, chans, 8) == 2; }));
    const std::vector<float> out = PullAll(mixer, int64_t(20) * 48000);
    // 200 ms pulled before; the hook plays its 3 s at full level after the fade-in.
    EXPECT_NEAR(At(out, 2000), 0.6f, 0.02);
    EXPECT_GT(out.size(), size_t(2800) * 48);
    BASS_StreamFree(mixer);
    EXPECT_TRUE(vctest::waitUntil([&] { return !TeaserLoaderAlive(mixer); }));
}

TEST_F(TeaserBuilder, SourceRunsDrySetsTheLoaderError)
{
    const QString entry = QStringLiteral("TEASER=|||F|0|%1|2|S|-5000|S|0").arg(Dir.filePath(QStringLiteral("missing.wav")));
    const HSTREAM mixer = CreateTeaserStream(entry, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, {});
    ASSERT_NE(mixer, 0u);
    int64_t p = 0, e = 0;
    ASSERT_TRUE(vctest::waitUntil([&] { return GetTeaserEndState(mixer, p, e) || GetTeaserErrorCode(mixer) == 902; }));
    EXPECT_EQ(GetTeaserErrorCode(mixer), 902);
    BASS_StreamFree(mixer);
    EXPECT_TRUE(vctest::waitUntil([&] { return !TeaserLoaderAlive(mixer); }));
}
