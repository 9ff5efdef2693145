// Container entries played through a real playback on the manual clock: the inner files
// play in order as one outer item, and a malformed entry is a failed item that playout
// steps over.
#include "audio/engine_bass.h"
#include "audio/engine_select.h"
#include "core/settingscollections.h"
#include "playback/container_engine.h"
#include "playback/containers.h"
#include "playback/playback.h"
#include "platform/audiolib/audiolib_testing.h"
#include "playback/tests/playout_fixture.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vctest::Chunk;
using vctest::Rate;

class ContainerPlayout : public vctest::PlayoutFixture
{
protected:
    void SetUp() override
    {
        RegisterContainerEngine();
        PlayoutFixture::SetUp();
    }
    // A short overlap: without one, each hand-over costs a pulled chunk of silence.
    float MixSeconds() const override { return 0.1f; }
    void ConfigurePlayback() override
    {
        Pb->SetOnGetStreamType([](const QString &f, TPlaybackEngineClass &c) { SelectPlaybackEngine(f, c); });
        // The container fires it whenever an inner file starts.
        Pb->OnPlayingTitleUpdate.connect([this](TPlayback *) { ++TitleUpdates; });
    }
    // The tone's frequency over [AFrom, ATo) from its zero crossings; 0 for silence.
    double Frequency(int64_t AFrom, int64_t ATo) const
    {
        int crossings = 0;
        double peak = 0;
        for (int64_t i = AFrom + 1; i < ATo; ++i) {
            peak = std::max(peak, double(std::fabs(Out[size_t(i)])));
            if ((Out[size_t(i - 1)] < 0) != (Out[size_t(i)] < 0))
                ++crossings;
        }
        return peak < 0.05 ? 0 : crossings / 2.0 / (double(ATo - AFrom) / Rate);
    }
};

} // namespace

TEST(ContainerEngineSelection, ContainerEntriesGetTheRegisteredClass)
{
    RegisterContainerEngine();
    TPlaybackEngineClass cls = nullptr;
    ASSERT_TRUE(SelectPlaybackEngine(QStringLiteral("container=%2Fa.wav|%2Fb.wav"), cls));
    EXPECT_EQ(cls, &TPlaybackEngineContainer::Class);
    RegisterContainerEngineClass(nullptr);
    cls = nullptr;
    EXPECT_FALSE(SelectPlaybackEngine(QStringLiteral("container=%2Fa.wav"), cls));
    EXPECT_EQ(cls, nullptr);
    RegisterContainerEngine();
}

TEST_F(ContainerPlayout, TwoTracksPlayInOrderAsOneItem)
{
    const QString a = Track(QStringLiteral("a b.wav"), 2, 400), b = Track(QStringLiteral("b.wav"), 2, 800),
                  c = Track(QStringLiteral("c.wav"), 1, 600);
    const QString container = MakeContainerText({a, b});
    Add(container);
    Add(c);
    Start();
    auto *engine = dynamic_cast<TPlaybackEngineContainer *>(Pb->MainStream());
    ASSERT_NE(engine, nullptr) << Errors.join(QLatin1Char('|')).toStdString();
    ASSERT_NE(engine->InnerPlaylist(), nullptr);
    EXPECT_EQ(engine->InnerPlaylist()->Count(), 2);
    Run(Rate * 9 / 2);
    ASSERT_EQ(Starts.size(), 2u) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Starts[0].second, container);
    EXPECT_EQ(Starts[1].second, c);
    // b follows a at a's mix point (1.9 s). Without the inner tracks' information the
    // container's length stays unknown, so the next outer item follows its end (3.9 s),
    // not the end of its first file.
    EXPECT_NEAR(double(Starts[1].first), 3.9 * Rate, 3 * Chunk);
    EXPECT_NEAR(Frequency(Rate / 5, Rate * 9 / 5), 400, 15);
    EXPECT_NEAR(Frequency(Rate * 21 / 10, Rate * 36 / 10), 800, 15);
    EXPECT_NEAR(Frequency(Rate * 40 / 10, Rate * 9 / 2), 600, 25);
    EXPECT_LE(SilentWindows(0, Rate * 9 / 2), 1); // the unmixed hand-over's one chunk
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// Once the inner tracks' information is in, the container has a length (the inner
// durations less the inner overlap) and the last file's mix point: the next outer item
// mixes in there.
TEST_F(ContainerPlayout, KnownLengthAndTheLastFilesMixPointReachTheOuterPlayback)
{
    const QString a = Track(QStringLiteral("a.wav"), 2, 400), b = Track(QStringLiteral("b.wav"), 2, 800),
                  c = Track(QStringLiteral("c.wav"), 1, 600);
    Add(MakeContainerText({a, b}));
    Add(c);
    int updates = 0;
    Pb->OnStreamInfoUpdate.connect([&](TPlayback *p) {
        ++updates;
        p->UpdateCurrentTrackMixFade(false);
    });
    Start();
    auto *engine = dynamic_cast<TPlaybackEngineContainer *>(Pb->MainStream());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetPlaybackLen(), 0); // unknown until the information is in
    for (int i = 0; i < engine->InnerPlaylist()->Count(); ++i) {
        TPlaylistItem *it = engine->InnerPlaylist()->GetPlaylistItem(i);
        it->T.Duration = 2000;
        it->InfoLoaded = true;
    }
    engine->TracksInfoLoaded();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(engine->GetPlaybackLen(), 3900);
    EXPECT_EQ(engine->GetTimeMark(TTimeMarkType::tmCueOut), 3900);
    // Seeking a container does nothing; the item's entry follows the inner file playing.
    Run(Rate / 2);
    engine->SetPlaybackPos(100);
    EXPECT_GE(engine->GetPlaybackPos(), 450);
    EXPECT_EQ(Pl.GetPlaylistItem(0)->T.Filename, a);
    Run(Rate * 2);
    EXPECT_EQ(Pl.GetPlaylistItem(0)->T.Filename, b);
    Run(Rate * 2);
    ASSERT_EQ(Starts.size(), 2u) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Starts[1].second, c);
    EXPECT_NEAR(double(Starts[1].first), 3.8 * Rate, 3 * Chunk);
    EXPECT_EQ(SilentWindows(0, Rate * 9 / 2), 0);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// A malformed entry is a failed item: reported, and the next item plays (first as the
// item that starts playout, then as the item after a playing one, where it is also met
// by the preload).
TEST_F(ContainerPlayout, MalformedEntryIsReportedAndTheNextItemPlays)
{
    const QString a = Track(QStringLiteral("a.wav"), 2, 400), b = Track(QStringLiteral("b.wav"), 2, 800);
    const QString bad = QStringLiteral("container=%ZZbroken|%2Fx.wav");
    QStringList files;
    ASSERT_FALSE(vc::TryGetContainerFiles(bad, files));
    Add(bad);
    Add(a);
    Add(bad);
    Add(QStringLiteral("container="));
    Add(b);
    Start();
    Run(Rate * 9 / 2);
    ASSERT_EQ(Starts.size(), 2u) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Starts[0].second, a);
    EXPECT_EQ(Starts[1].second, b);
    EXPECT_NEAR(double(Starts[1].first), 1.9 * Rate, 3 * Chunk);
    ASSERT_GE(Errors.size(), 3) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("Container entry cannot be read: "))) << Errors[0].toStdString();
    EXPECT_TRUE(Errors.contains(QStringLiteral("Container entry has no files."))) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(SilentWindows(0, Rate * 38 / 10), 0); // b ends at 3.9 s: the end of the list
}

// An inner file that cannot be played is reported as the container's and the container
// goes on with its next file.
TEST_F(ContainerPlayout, InnerFailureIsReportedAsTheContainersAndItsNextFilePlays)
{
    const QString b = Track(QStringLiteral("b.wav"), 2, 800);
    Add(MakeContainerText({Dir.filePath(QStringLiteral("missing.wav")), b}));
    Start();
    Run(Rate);
    ASSERT_EQ(Errors.size(), 1) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("[Container] error: Unable to play! Error code"))) << Errors[0].toStdString();
    EXPECT_NEAR(Frequency(Rate / 5, Rate), 800, 15);
}
