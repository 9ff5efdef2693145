// The next item starts at its predecessor's point from the thread that pulls the audio,
// while the main thread is held busy: no gap, the same start sample whatever the block
// size, and afterwards every event once and in order. Without a prepared item the start
// waits for the main thread, and the time lost is logged.
#include "audio/engine_bass.h"
#include "audio/engine_select.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/settingscollections.h"
#include "playback/container_engine.h"
#include "playback/containers.h"
#include "playback/playback.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"
#include "platform/audiolib/audiolib_testing.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vctest::Chunk;
using vctest::Rate;

class Transitions : public vctest::PlayoutFixture
{
protected:
    void ConfigurePlayback() override
    {
        TPlayback::EnableDebugLog(LogDir.path());
        Pb->OnMixPoint.connect([this](TPlaybackEngine *e) { Events << QStringLiteral("mix ") + Name(e); });
        Pb->OnTrackEnd.connect([this](TPlaybackEngine *e) { Events << QStringLiteral("end ") + Name(e); });
        Pb->OnAfterPlay.connect([this](TPlayback *, bool) {
            Events << QStringLiteral("start ") + Name(Pb->MainStream());
            StartPos.push_back(Pb->MainStream()->GetPlaybackPos());
        });
    }
    void TearDown() override
    {
        PlayoutFixture::TearDown();
        TPlayback::DisableDebugLog();
    }
    static QString Name(TPlaybackEngine *e)
    {
        if (e && IsContainerEntry(e->FN()))
            return QStringLiteral("container");
        return e ? QFileInfo(e->FN()).fileName() : QStringLiteral("-");
    }
    // Container entries get their engine.
    void PlayContainers()
    {
        RegisterContainerEngine();
        Pb->SetOnGetStreamType([](const QString &f, TPlaybackEngineClass &c) { SelectPlaybackEngine(f, c); });
    }
    // A constant level: where it starts in the output is plain to see.
    QString Level(const QString &AName, double ASec, float AValue)
    {
        const QString f = Dir.filePath(AName);
        EXPECT_TRUE(vctest::writeFloatWav(f, std::vector<float>(size_t(ASec * Rate), AValue), 1, Rate));
        return f;
    }
    // Frame from which the output is more than the tone AFreq that plays from frame 0.
    int64_t FirstFrameOver(double AFreq, int64_t AToneEnd) const
    {
        for (size_t i = 0; i < Out.size(); ++i) {
            const double tone = int64_t(i) < AToneEnd ? 0.3 * std::sin(2 * M_PI * AFreq * double(i) / Rate) : 0.0;
            if (std::fabs(Out[i] - tone) > 0.05)
                return int64_t(i);
        }
        return -1;
    }
    // Starts and plays to half a second, letting the next evaluation run (which sets the
    // next item up when it was preloaded).
    void PlayToTheSetUp()
    {
        Start();
        Run(Rate / 2);
        if (Pb->EvaluationPending())
            Pb->OnEvalNextTrackTimer();
        Run(Chunk);
    }
    // Plays to half a second, lets the next evaluation run, holds the main thread for
    // 5 s of audio in blocks of ABlock, then runs a second more.
    void HoldAcrossThePoint(int ABlock)
    {
        PlayToTheSetUp();
        HoldMainThread(int64_t(5) * Rate, ABlock);
        Run(Rate);
    }
    QStringList LogLines() const
    {
        TPlayback::DisableDebugLog();
        const QStringList r = QString::fromUtf8(vctest::readFile(LogDir.filePath(QStringLiteral("playbackdebug.log"))))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        TPlayback::EnableDebugLog(LogDir.path());
        return r;
    }
    // The ms the log says the main thread lost at a point; -1 when it says none.
    int LostMs() const
    {
        static const QRegularExpression re(QStringLiteral("starts on the main thread (\\d+) ms after its point"));
        for (const QString &l : LogLines())
            if (const auto m = re.match(l); m.hasMatch())
                return m.captured(1).toInt();
        return -1;
    }

    QTemporaryDir LogDir;
    QStringList Events;
    std::vector<int32_t> StartPos;
};

} // namespace

// Which point starts the next item: the mix point, the end of an item without one, the
// mix point of an item whose fade-out starts there, or of an item with a bed under it
// (which plays through an engine mixer); or the next item is a container, whose first
// file plays in the container's own mixer.
struct TPointCase
{
    const char *Name;
    bool Mix, FadeOutOnMix, Bed, Container;
    int64_t Start; // the second item's first frame
};
const TPointCase PointCases[] = {
    {"MixPoint", true, false, false, false, 2 * Rate},
    {"EndWithoutMix", false, false, false, false, 3 * Rate},
    {"FadeOutOnMix", true, true, false, false, 2 * Rate},
    {"BedUnderTheItem", true, false, true, false, 2 * Rate},
    {"Container", true, false, false, true, 2 * Rate},
};

class TransitionsAt : public Transitions, public ::testing::WithParamInterface<std::tuple<int, int>>
{
};

TEST_P(TransitionsAt, TheNextItemStartsOnThePointWhileTheMainThreadIsHeld)
{
    const TPointCase &c = PointCases[std::get<0>(GetParam())];
    const int block = std::get<1>(GetParam());
    Types[1]->IsMix = c.Mix;
    if (c.FadeOutOnMix) {
        Types[1]->IsFadeOut = true;
        Types[1]->FadeOut = 0.5f;
        Types[1]->StartFadeoutOnMix = true;
    }
    if (c.Bed) {
        // A faint bed under every item: 0.01 more wherever an item plays.
        Types[1]->UseBed = true;
        Types[1]->BedFilename = Level(QStringLiteral("bed.wav"), 1, 0.01f);
    }
    // Under a bed a's tone repeats every 20 frames (400 Hz): b's level shows as a step.
    Add(Track(QStringLiteral("a.wav"), 3, c.Bed ? 400 : 440));
    const QString b = Level(QStringLiteral("b.wav"), 6, 0.2f);
    if (c.Container) {
        PlayContainers();
        Add(MakeContainerText({b, Level(QStringLiteral("b2.wav"), 2, 0.1f)}));
    } else {
        Add(b);
    }
    HoldAcrossThePoint(block);
    if (c.Bed) {
        int64_t step = -1;
        for (int64_t i = Rate; i < int64_t(Out.size()) && step < 0; ++i)
            if (std::fabs(Out[size_t(i)] - Out[size_t(i - 20)]) > 0.001)
                step = i;
        // b plays through its own engine mixer (its bed), which brings it in from 0 over
        // 64 frames: its first sample is silent, its second is the first heard.
        EXPECT_EQ(step, c.Start + 1);
    } else {
        EXPECT_EQ(FirstFrameOver(440, 3 * Rate), c.Start);
    }
    // b from its first sample on, never cut: alone after a, over a's tone before.
    for (int64_t i = c.Start + 10; i < 6 * Rate && !c.Bed; i += 13) {
        if (i < 3 * Rate && c.FadeOutOnMix)
            continue; // a's fade
        const double a = i < 3 * Rate ? 0.3 * std::sin(2 * M_PI * 440 * double(i) / Rate) : 0.0;
        ASSERT_NEAR(Out[size_t(i)], a + 0.2, 1e-3) << i;
    }
    if (c.FadeOutOnMix) {
        // a's fade-out begins on the mix point too, while the main thread is held.
        for (int64_t i = 2 * Rate - 200; i < 2 * Rate; ++i)
            ASSERT_NEAR(Out[size_t(i)], 0.3 * std::sin(2 * M_PI * 440 * double(i) / Rate), 1e-4) << i;
        EXPECT_NEAR(ToneAmplitude(440, 2 * Rate - Rate / 10), 0.3, 0.01);
        EXPECT_LT(ToneAmplitude(440, 2 * Rate), 0.299);
        const double fading = ToneAmplitude(440, 2 * Rate + 3 * Rate / 10);
        EXPECT_GT(fading, 0.05);
        EXPECT_LT(fading, 0.25);
        EXPECT_LT(ToneAmplitude(440, 2 * Rate + Rate / 2 + Rate / 10), 0.005);
    }
    EXPECT_EQ(SilentWindows(0, 6 * Rate), 0);
    // After the hold each event once, in today's order, and b's position as it played.
    EXPECT_EQ(Events.join(QLatin1Char('|')).toStdString(),
              c.Container ? "start a.wav|start container|mix a.wav|end a.wav" : "start a.wav|start b.wav|mix a.wav|end a.wav");
    ASSERT_EQ(StartPos.size(), 2u);
    const int64_t handledAt = Rate / 2 + Chunk + 5 * Rate + Chunk;
    EXPECT_NEAR(StartPos[1], double(handledAt - c.Start) * 1000 / Rate, 15);
    EXPECT_EQ(LostMs(), -1);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
    if (c.Container) {
        // Inside the container its second file follows the first at the first's mix point.
        Run(3 * Rate);
        EXPECT_NEAR(Out[size_t(15 * Rate / 2)], 0.3, 1e-3);
        EXPECT_NEAR(Out[size_t(17 * Rate / 2)], 0.1, 1e-3);
        EXPECT_EQ(SilentWindows(6 * Rate, 9 * Rate), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(PointsAndBlocks, TransitionsAt,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3, 4), ::testing::Values(64, 441, 4096, 16384)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>> &i) {
                             return std::string(PointCases[std::get<0>(i.param)].Name) + "_" +
                                    std::to_string(std::get<1>(i.param));
                         });

// The next item changes after it was set up to start: the one set up is never heard, and
// the new one follows (by the main thread, as it was not prepared).
TEST_F(Transitions, AnEditAfterTheSetUpStartsTheNewNextItemAndNeverTheOldOne)
{
    Add(Track(QStringLiteral("a.wav"), 3, 440));
    Add(Level(QStringLiteral("b.wav"), 6, 0.2f));
    PlayToTheSetUp();
    ASSERT_EQ(LogLines().filter(QStringLiteral("Next start armed")).size(), 1);
    Pl.DelTrack(1);
    Add(Level(QStringLiteral("c.wav"), 6, 0.1f));
    Run(Rate);
    if (Pb->EvaluationPending())
        Pb->OnEvalNextTrackTimer();
    Run(2 * Rate);
    ASSERT_EQ(Starts.size(), 2u) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QFileInfo(Starts[1].second).fileName(), QStringLiteral("c.wav"));
    const int64_t at = FirstFrameOver(440, 3 * Rate);
    ASSERT_GE(at, 2 * Rate);
    for (int64_t i = at + 10; i < int64_t(Out.size()); i += 13) {
        const double a = i < 3 * Rate ? 0.3 * std::sin(2 * M_PI * 440 * double(i) / Rate) : 0.0;
        ASSERT_NEAR(Out[size_t(i)], a + 0.1, 1e-3) << i;
    }
    EXPECT_EQ(SilentWindows(0, int64_t(Out.size())), 0);
}

// A break asked for after the point (the main thread was held when the point passed):
// the item started there is stopped, not left playing without an owner.
TEST_F(Transitions, ABreakAskedForAfterThePointStopsTheItemStartedThere)
{
    Add(Track(QStringLiteral("a.wav"), 3, 440));
    Add(Level(QStringLiteral("b.wav"), 6, 0.2f));
    PlayToTheSetUp();
    HoldMainThread(int64_t(3) * Rate, 441);
    EXPECT_NEAR(Out.back(), 0.2, 1e-3); // b plays
    Pb->Options().SetBreak(true);
    Run(Rate);
    EXPECT_EQ(Starts.size(), 1u);
    EXPECT_EQ(SilentWindows(int64_t(Out.size()) - Rate / 2, int64_t(Out.size())), Rate / 2 / Chunk);
}

// An item with a duration limit is set up ahead too: it starts on the point while the main
// thread is held, and its limit counts from that sample.
TEST_F(Transitions, AnItemWithADurationLimitStartsOnThePointAndCountsFromThere)
{
    Add(Track(QStringLiteral("a.wav"), 3, 440));
    Add(Level(QStringLiteral("b.wav"), 9, 0.2f));
    Pl.GetPlaylistItem(1)->EventId = 24;
    Pl.GetPlaylistItem(1)->DurationLimit = 4; // seconds
    std::vector<int64_t> limits;
    Pb->OnDurationLimit.connect([&](TPlayback *) { limits.push_back(Frames); });
    PlayToTheSetUp();
    HoldMainThread(int64_t(5) * Rate, 441);
    EXPECT_EQ(FirstFrameOver(440, 3 * Rate), 2 * Rate);
    EXPECT_EQ(SilentWindows(0, int64_t(Out.size())), 0);
    EXPECT_TRUE(limits.empty());
    // 4 s of b: reached at 6 s, handled with the block pulled there.
    Run(Rate);
    EXPECT_EQ(LostMs(), -1);
    ASSERT_EQ(limits.size(), 1u);
    EXPECT_NEAR(double(limits[0]), 6.0 * Rate, Chunk);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// The next item queued from another playlist is set up ahead as well: it starts on the point
// while the main thread is held, and that playlist becomes the current one when the start
// is handled.
TEST_F(Transitions, AnItemQueuedFromAnotherPlaylistStartsOnThePoint)
{
    TPlaylist other;
    Pb->PlaybackQueue().OnGetPlaylistList = [&](TPlaylistList &L) { L << &Pl << &other; };
    Add(Track(QStringLiteral("a.wav"), 3, 440));
    Add(Level(QStringLiteral("c.wav"), 6, 0.1f));
    TPlaylistAddParams p;
    TPlaylistItem *b = other.AddTrack(Level(QStringLiteral("b.wav"), 6, 0.2f), p);
    Pb->PlaybackQueue().Add(&other, b);
    HoldAcrossThePoint(441);
    ASSERT_EQ(Starts.size(), 2u) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QFileInfo(Starts[1].second).fileName(), QStringLiteral("b.wav"));
    EXPECT_EQ(Pb->CurrentPlaylist(), &other);
    EXPECT_EQ(FirstFrameOver(440, 3 * Rate), 2 * Rate);
    for (int64_t i = 2 * Rate + 10; i < int64_t(Out.size()); i += 13) {
        const double a = i < 3 * Rate ? 0.3 * std::sin(2 * M_PI * 440 * double(i) / Rate) : 0.0;
        ASSERT_NEAR(Out[size_t(i)], a + 0.2, 1e-3) << i;
    }
    EXPECT_EQ(LostMs(), -1);
    EXPECT_EQ(Events.join(QLatin1Char('|')).toStdString(), "start a.wav|start b.wav|mix a.wav|end a.wav");
    // The other playlist goes first: the playback lets go of it.
    Pb->Stop(0);
    Pb->SetCurrentPlaylist(&Pl);
    Pb->PlaybackQueue().Clear();
    Pb->PlaybackQueue().OnGetPlaylistList = [this](TPlaylistList &L) { L << &Pl; };
}

TEST_F(Transitions, AFailedPreloadStartsTheNextPlayableItemOnceTheMainThreadIsFree)
{
    const QString broken = Dir.filePath(QStringLiteral("broken.wav"));
    ASSERT_TRUE(vctest::writeFile(broken, QByteArray("RIFF....WAVEfmt not really")));
    Add(Track(QStringLiteral("a.wav"), 3, 440));
    Add(broken);
    Add(Level(QStringLiteral("c.wav"), 6, 0.2f));
    HoldAcrossThePoint(441);
    Run(Rate);
    ASSERT_EQ(Starts.size(), 2u) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QFileInfo(Starts[1].second).fileName(), QStringLiteral("c.wav"));
    // Started as soon as the main thread was free: in the first pulls after the hold.
    const int64_t freeAt = Rate / 2 + Chunk + 5 * Rate;
    EXPECT_LE(Starts[1].first - freeAt, 3 * Chunk);
    EXPECT_EQ(FirstFrameOver(440, 3 * Rate), Starts[1].first);
    // The point was 2 s in; the main thread was free 3.51 s later.
    EXPECT_NEAR(LostMs(), double(freeAt - 2 * Rate) * 1000 / Rate, 15);
    EXPECT_EQ(Errors.size(), 1);
}

// A day on the manual clock with the main thread held now and then for up to 3 s of
// audio (every two to five minutes, at random but repeatable moments): the air never
// goes silent, and every item follows in turn.
TEST_F(Transitions, ADayWithAMainThreadHeldAtRandomHasNoDeadAir)
{
    Types[1]->Mix = 3.0f;
    QStringList files;
    for (int i = 0; i < 3; ++i)
        files << Track(QStringLiteral("t%1.wav").arg(i), 63, 300 + 100 * i);
    for (const QString &f : files)
        Add(f);
    Pb->Options().SetRepeatList(true);
    TPlayback::DisableDebugLog(); // a day of lines is not what this looks at
    Start();
    QRandomGenerator rnd(24);
    const int64_t span = int64_t(24) * 3600 * Rate;
    constexpr int Block = Rate;
    int64_t nextHold = int64_t(rnd.bounded(120, 300)) * Rate, silentWindows = 0, holds = 0;
    size_t checked = 0;
    auto countSilence = [&] {
        for (; checked + Chunk <= Out.size(); checked += Chunk) {
            float peak = 0;
            for (size_t k = checked; k < checked + Chunk; ++k)
                peak = std::max(peak, std::fabs(Out[k]));
            silentWindows += peak < 0.01f;
        }
        // Only what is still to be looked at is kept.
        Out.erase(Out.begin(), Out.begin() + std::ptrdiff_t(checked));
        checked = 0;
    };
    std::vector<float> buf(static_cast<size_t>(Block));
    while (Frames < span) {
        if (Frames >= nextHold) {
            HoldMainThread(int64_t(rnd.bounded(0, 3 * Rate + 1)), 441);
            ++holds;
            nextHold = Frames + int64_t(rnd.bounded(120, 300)) * Rate;
        } else {
            ASSERT_EQ(BASS_ChannelGetData(Mixer, buf.data(), Block * 4), DWORD(Block * 4));
            Out.insert(Out.end(), buf.begin(), buf.end());
            Frames += Block;
            vc::audiolib::DeliverSyncs();
        }
        countSilence();
        // A block of audio is longer than the next evaluation's 100 ms.
        if (Pb->EvaluationPending())
            Pb->OnEvalNextTrackTimer();
        do
            QCoreApplication::processEvents();
        while (TPlaybackEngineBass::CheckQueuedEvents());
    }
    EXPECT_GT(holds, 200);
    EXPECT_EQ(silentWindows, 0) << "dead air";
    ASSERT_GT(Starts.size(), size_t(24 * 60 - 2));
    for (size_t i = 1; i < Starts.size(); ++i)
        ASSERT_EQ(Starts[i].second, files[int(i % 3)]) << i;
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

namespace {

// Playout with player settings of its own, file types found by folder, and a folder of
// voice tracks.
class SettingsTransitions : public Transitions
{
protected:
    void ConfigurePlayback() override
    {
        Transitions::ConfigurePlayback();
        Settings.Types = &Types;
        Player.MusicAttForVT = 0; // the music under the voice track keeps its level
        Player.VTBedFadeIn = 500;
        Player.VTBedLevel = 0;
        Pb->SetPlayerSettings(&Player);
        Pb->SetProfileSettings(&Profile);
        VoiceTracksFolder(PlayerObject, QStringLiteral("vt"));
    }
    void TearDown() override
    {
        vc::SetPlayerSettingsObject(nullptr);
        Transitions::TearDown();
    }

    TTestSettings Settings;
    TPlayerSettings Player;
    TProfileSettings Profile;
    QObject PlayerObject;
};

class VoiceTrackTransitions : public SettingsTransitions, public ::testing::WithParamInterface<std::tuple<bool, int>>
{
protected:
    // First frame from AFrom on where the output leaves AValue (plus a's tone before 3 s).
    int64_t FirstFrameOff(int64_t AFrom, double AValue) const
    {
        for (int64_t i = AFrom; i < int64_t(Out.size()); ++i) {
            const double a = i < 3 * Rate ? 0.3 * std::sin(2 * M_PI * 440 * double(i) / Rate) : 0.0;
            if (std::fabs(Out[size_t(i)] - a - AValue) > 1e-6)
                return i;
        }
        return -1;
    }
};

} // namespace

// A voice track next after a song: it starts on the song's mix point with its bed and any
// delay worked out ahead, and its bed, silent while the song plays, comes in where the song
// ends, all while the main thread is held. Delayed (the song after it has a longer intro
// than the voice track lasts), its speech begins that much after its start.
TEST_P(VoiceTrackTransitions, TheVoiceTrackAndItsBedStartOnTheirSamplesWhileTheMainThreadIsHeld)
{
    const bool delayed = std::get<0>(GetParam());
    const int block = std::get<1>(GetParam());
    Player.VTBed = Level(QStringLiteral("bed.wav"), 1, 0.05f);
    Add(Track(QStringLiteral("a.wav"), 3, 440));
    Add(Level(QStringLiteral("vt/v.wav"), 6, 0.2f));
    Add(Level(QStringLiteral("c.wav"), 6, 0.1f));
    // The song after the voice track: its intro decides whether the voice track waits.
    Pl.GetPlaylistItem(1)->T.Duration = 6000;
    Pl.GetPlaylistItem(1)->InfoLoaded = true;
    Pl.GetPlaylistItem(2)->T.Intro = delayed ? 8000 : 1000;
    Pl.GetPlaylistItem(2)->InfoLoaded = true;
    PlayToTheSetUp();
    EXPECT_EQ(Pb->DelayTrackStart(), delayed ? 2000 : 0);
    ASSERT_EQ(LogLines().filter(QStringLiteral("Next start armed")).size(), 1);
    HoldMainThread(int64_t(5) * Rate, block);
    const int64_t speech = delayed ? 4 * Rate : 2 * Rate;
    // a alone up to the voice track's start, which comes in through its engine mixer
    // (its bed): its first sample is silent, its second the first heard. Delayed, the bed
    // is heard first, from a's end (a linear slide from 0).
    EXPECT_EQ(FirstFrameOff(0, 0.0), delayed ? 3 * Rate + 1 : speech + 1);
    if (!delayed) {
        // Faded in over 150 ms, then the voice over a's tone, the bed still silent.
        for (int64_t i = 2 * Rate + 2 * Rate / 10; i < 3 * Rate; i += 7)
            ASSERT_NEAR(Out[size_t(i)], 0.3 * std::sin(2 * M_PI * 440 * double(i) / Rate) + 0.2, 1e-4) << i;
    }
    // The bed comes in from a's end over 500 ms.
    const double voice = delayed ? 0.0 : 0.2;
    for (int64_t i = 3 * Rate; i < 3 * Rate + Rate / 2; i += 11)
        ASSERT_NEAR(Out[size_t(i)], voice + 0.05 * double(i - 3 * Rate) / (Rate / 2), 1e-3) << i;
    if (delayed) {
        EXPECT_NEAR(Out[size_t(7 * Rate / 2 + 10)], 0.05, 1e-4);
        EXPECT_EQ(FirstFrameOff(7 * Rate / 2 + 10, 0.05), speech + 1);
    }
    EXPECT_NEAR(Out[size_t(5 * Rate)], 0.25, 1e-3);
    // (Delayed, the song after the voice track is due at the voice track's own start:
    // that start waits for the main thread, and the bed's first 100 ms are faint.)
    if (!delayed) {
        EXPECT_EQ(SilentWindows(0, 11 * Rate / 2), 0);
    }
    // After the hold each event once, in order; the bed stays in (delayed, the song
    // started after the hold takes it out again).
    Run(Chunk);
    EXPECT_EQ(Events.join(QLatin1Char('|')).toStdString(),
              delayed ? "start a.wav|start v.wav|mix a.wav|end a.wav|start c.wav|mix v.wav"
                      : "start a.wav|start v.wav|mix a.wav|end a.wav");
    TPlaybackEngine *vt = nullptr;
    for (const auto &e : Pb->StreamManager()->List())
        if (e->IsVoicetrack())
            vt = e.get();
    ASSERT_NE(vt, nullptr);
    EXPECT_EQ(vt->Bed()->IsMuted, delayed);
    Run(Rate / 2);
    if (!delayed) {
        EXPECT_NEAR(Out.back(), 0.25, 1e-3);
    }
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// The voice track was set up without a delay; then the song after it gets a longer intro
// than the voice track lasts: the set-up is dropped, never heard, and the start (on the
// main thread) gives the voice track its delay.
TEST_F(SettingsTransitions, AVoiceTrackSetUpForAnotherDelayIsDropped)
{
    VoiceTracksFolder(PlayerObject, QStringLiteral("vt"));
    Add(Track(QStringLiteral("a.wav"), 3, 440));
    Add(Level(QStringLiteral("vt/v.wav"), 6, 0.2f));
    Add(Level(QStringLiteral("c.wav"), 6, 0.1f));
    Pl.GetPlaylistItem(1)->T.Duration = 6000;
    Pl.GetPlaylistItem(1)->InfoLoaded = true;
    Pl.GetPlaylistItem(2)->T.Intro = 1000;
    Pl.GetPlaylistItem(2)->InfoLoaded = true;
    PlayToTheSetUp();
    ASSERT_EQ(LogLines().filter(QStringLiteral("Next start armed")).size(), 1);
    Pl.GetPlaylistItem(2)->T.Intro = 8000;
    Add(Level(QStringLiteral("d.wav"), 1, 0.1f)); // a change of the playlist: evaluated again
    if (Pb->EvaluationPending())
        Pb->OnEvalNextTrackTimer();
    EXPECT_EQ(Pb->DelayTrackStart(), 2000);
    EXPECT_EQ(LogLines().filter(QStringLiteral("Prepared stream not taken: dropped")).size(), 1);
    HoldMainThread(int64_t(2) * Rate, 441);
    Run(4 * Rate);
    ASSERT_GE(Starts.size(), 2u) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QFileInfo(Starts[1].second).fileName(), QStringLiteral("v.wav"));
    // The voice is heard only after its delay, from its start after the hold.
    const int64_t started = Starts[1].first;
    for (int64_t i = 3 * Rate; i < started + 2 * Rate - Chunk; i += 13)
        ASSERT_LT(std::fabs(Out[size_t(i)]), 0.15f) << i;
    EXPECT_GT(LostMs(), 0);
}

INSTANTIATE_TEST_SUITE_P(DelayAndBlocks, VoiceTrackTransitions,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(64, 441, 4096, 16384)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>> &i) {
                             return std::string(std::get<0>(i.param) ? "Delayed" : "OnThePoint") + "_" +
                                    std::to_string(std::get<1>(i.param));
                         });

namespace {

// A file type's rules after the item before: decided when the item is set up.
struct TSkipCase
{
    const char *Name;
    bool AfterScheduled;      // else after the file type "songs"
    bool Skipped;
};
const TSkipCase SkipCases[] = {
    {"AfterScheduledPlays", true, false},
    {"AfterScheduledSkips", true, true},
    {"AfterFileTypesPlays", false, false},
    {"AfterFileTypesSkips", false, true},
};

class SkipRuleTransitions : public SettingsTransitions, public ::testing::WithParamInterface<int>
{
};

} // namespace

// An item whose file type would not skip it after the playing one starts on the point while
// the main thread is held; one it would skip is never heard.
TEST_P(SkipRuleTransitions, TheRulesAfterTheItemBeforeAreDecidedAtTheSetUp)
{
    const TSkipCase &c = SkipCases[GetParam()];
    TPlFileType *songs = FolderType(QStringLiteral("songs"));
    songs->IsMix = true;
    songs->Mix = 1.0f;
    TPlFileType *jingles = FolderType(QStringLiteral("jingles"));
    if (c.AfterScheduled) {
        jingles->SkipAfterScheduled = true;
    } else {
        jingles->SkipAfterFileTypes = true;
        jingles->SkipFTList = QStringList{c.Skipped ? QStringLiteral("Songs") : QStringLiteral("Ads")};
    }
    Add(c.AfterScheduled ? Track(QStringLiteral("a.wav"), 3, 440) : Track(QStringLiteral("songs/a.wav"), 3, 440));
    Add(Level(QStringLiteral("jingles/j.wav"), 6, 0.2f));
    Add(Level(QStringLiteral("c.wav"), 6, 0.1f));
    Pl.GetPlaylistItem(0)->Scheduled = c.AfterScheduled && c.Skipped;
    HoldAcrossThePoint(441);
    Run(Rate);
    ASSERT_GE(Starts.size(), 2u) << Errors.join(QLatin1Char('|')).toStdString();
    // The item it would skip is passed over by the next evaluation already: the one after
    // it is set up and starts on the point instead.
    EXPECT_EQ(QFileInfo(Starts[1].second).fileName(), c.Skipped ? QStringLiteral("c.wav") : QStringLiteral("j.wav"));
    EXPECT_EQ(FirstFrameOver(440, 3 * Rate), 2 * Rate);
    EXPECT_EQ(SilentWindows(0, int64_t(Out.size())), 0);
    EXPECT_EQ(LostMs(), -1);
    if (c.Skipped) {
        for (size_t i = 3 * Rate; i < Out.size(); ++i)
            ASSERT_LT(Out[i], 0.15f) << i; // j's level is never heard
    }
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rules, SkipRuleTransitions, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int> &i) { return std::string(SkipCases[i.param].Name); });
