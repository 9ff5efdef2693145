// The random generator against the reference MT19937, and the weighted track selector.
#include "playback/trackselector.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

TEST(Random, ReferenceMT19937AndTheProcessWideGeneratorUnderThreads)
{
    // 5489 is the default seed of the reference MT19937, and 3499211612 is the first 32-bit output
    // it gives for that seed.
    vc::TMersenneTwister mt(5489);
    EXPECT_EQ(mt.Next(), 3499211612u);
    // Draws from several threads at once stay in range and never tear the state.
    std::vector<std::thread> ts;
    std::atomic<int> bad{0};
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
                if (int64_t v = vc::RandomInt(7); v < 0 || v >= 7)
                    ++bad;
        });
    // The workers hold references to bad, so all are joined before it is read or goes out of
    // scope.
    for (auto &t : ts)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(TrackSelector, CountErrorsAndBaseWeights)
{
    TTrackSelector s(TTrackSelectorAlgo::stWeighted);
    try {
        s.SelectTrack(0);
        FAIL();
    } catch (const ETrackSelectorError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Track count is not initialized."));
    }
    // A count of 0 counts as set: the pick returns -1 instead of throwing.
    s.SetTrackCount(0);
    EXPECT_EQ(s.SelectTrack(0), -1);
    // Two sizes, because the base depends on the track count: 1000 for 10 tracks, 1200 for 300.
    for (auto [count, base] : std::vector<std::pair<int, int>>{{10, 1000}, {300, 1200}}) {
        TTrackSelector w(TTrackSelectorAlgo::stWeighted);
        w.SetTrackCount(count);
        w.SelectTrack(0); // first: plain random
        w.SelectTrack(0); // weighted: computes the weights
        EXPECT_EQ(w.BaseWeight(), base);
    }
}

TEST(TrackSelector, WeightsDecayAfterChoices)
{
    TTrackSelector s(TTrackSelectorAlgo::stWeighted);
    s.SetTrackCount(10);
    const int first = s.SelectTrack(0);
    // The generator is not seeded here, so this pick may repeat the first. The weight then goes
    // from 5 to 5 / 200, which is 0 in whole numbers; otherwise both tracks end at 5.
    const int second = s.SelectTrack(0);
    const auto &t = s.Tracks();
    // The weights were computed from N after the first pick: N 1 gives 5, the rest 1000;
    // the second pick divided its 1000 by 200.
    EXPECT_EQ(t[size_t(first)].Weight, first == second ? 0 : 5);
    if (first != second) {
        EXPECT_EQ(t[size_t(second)].Weight, 5);
    }
}

TEST(TrackSelector, VetoOfEveryCandidateWarnsAndStillChooses)
{
    for (auto algo : {TTrackSelectorAlgo::stWeighted, TTrackSelectorAlgo::stRandom}) {
        TTrackSelector s(algo);
        s.SetTrackCount(5);
        s.OnCheckTrack = [](TTrackSelector *, int32_t, bool &ok) { ok = false; };
        QStringList warnings;
        s.OnWarning.connect([&](TTrackSelector *, const QString &m) { warnings << m; });
        EXPECT_GE(s.SelectTrack(0), 0);
        // value() gives an empty string when no warning came, so a missing one fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(warnings.value(0), QStringLiteral("Unable to find suitable track [fts]; selecting a random track"));
        // The first weighted pick is plain random and warns with [fts]; only the second goes
        // through the weights and gives the other text.
        if (algo == TTrackSelectorAlgo::stWeighted) {
            EXPECT_GE(s.SelectTrack(0), 0);
            EXPECT_EQ(warnings.value(1), QStringLiteral("Unable to find suitable track; selecting a random track"));
        }
    }
}

TEST(TrackSelector, ExcludeChoosesEachOncePerRound)
{
    TTrackSelector s(TTrackSelectorAlgo::stExclude);
    s.SetTrackCount(3);
    // This pick falls outside the rounds counted below.
    s.SelectTrack(0);
    for (int round = 0; round < 5; ++round) {
        std::set<int> got;
        for (int i = 0; i < 3; ++i)
            got.insert(s.SelectTrack(0));
        // Three picks give a set of 3 only if no track came twice.
        EXPECT_EQ(got.size(), 3u) << round;
    }
}
