// One repeat check over a full history, as a figure to track against a reference in the
// same run (a random pick runs many such checks):
//   BM_RepeatCheck  TRepeatChecker::Check over 10000 entries, all played within the week,
//                   all four rules on with one-week windows and separate artists on; the
//                   candidate matches nothing, so every entry is looked at by every rule;
//   BM_FirstCheck   the same check, the first one over a history just built by adding
//                   its entries;
//   BM_PlainWalk    the reference: one walk over the same entries comparing artist, file,
//                   album and title as exact texts.
// Their time ratio is the cost of accent-insensitive comparison and artist splitting.
#include "core/playedtracks.h"
#include "player/playout/vc_repeatcheck.h"

#include <benchmark/benchmark.h>


namespace {

constexpr TDateTime Now = 46000.5;

// Entries enter the way the player adds them, oldest first, so the newest ends first.
void Fill(TPlayedTracks &h)
{
    for (int i = 9999; i >= 0; --i) {
        auto pt = std::make_unique<TPlayedTrack>();
        pt->T.Artist = QStringLiteral("Artist %1 feat. Guest %2").arg(i).arg(i % 97);
        pt->T.Title = QStringLiteral("Title number %1").arg(i);
        pt->T.Album = QStringLiteral("Album %1").arg(i / 10);
        pt->T.Filename = QStringLiteral("/music/library/%1/track %2.mp3").arg(i / 100).arg(i);
        pt->TS = Now - (i + 1) * (6.0 / 10000); // all within six days
        h.Add(std::move(pt), 0);
    }
}

TPlayedTracks &History()
{
    static TPlayedTracks h;
    if (h.FTracks.empty())
        Fill(h);
    return h;
}

TPlaylistEntry Candidate()
{
    TPlaylistEntry t;
    t.Artist = QStringLiteral("Somebody Else & Another");
    t.Title = QStringLiteral("A title nobody played");
    t.Album = QStringLiteral("An album");
    t.Filename = QStringLiteral("/music/library/new/track.mp3");
    return t;
}

void BM_RepeatCheck(benchmark::State &state)
{
    TRepeatProtection rules;
    rules.Init(true, 10080, true, 10080, true, 10080, true, 10080, true, nullptr, false);
    TPlayedTracks &h = History();
    const TPlaylistEntry t = Candidate();
    for (auto _ : state) {
        TRepeatChecker c(&rules, &h);
        benchmark::DoNotOptimize(c.Check(t, Now));
    }
}
BENCHMARK(BM_RepeatCheck)->Unit(benchmark::kMillisecond);

// The first check over a history just built (each entry added as the player adds it).
void BM_FirstCheck(benchmark::State &state)
{
    TRepeatProtection rules;
    rules.Init(true, 10080, true, 10080, true, 10080, true, 10080, true, nullptr, false);
    const TPlaylistEntry t = Candidate();
    for (auto _ : state) {
        state.PauseTiming();
        auto h = std::make_unique<TPlayedTracks>();
        Fill(*h);
        state.ResumeTiming();
        TRepeatChecker c(&rules, h.get());
        benchmark::DoNotOptimize(c.Check(t, Now));
        state.PauseTiming();
        h.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstCheck)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainWalk(benchmark::State &state)
{
    TPlayedTracks &h = History();
    const TPlaylistEntry t = Candidate();
    for (auto _ : state) {
        std::shared_lock lock(h.FTracksCS);
        bool hit = false;
        for (const auto &pt : h.FTracks)
            hit |= pt->T.Artist == t.Artist || pt->T.Filename == t.Filename || pt->T.Album == t.Album ||
                   pt->T.Title == t.Title;
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
