/*
 * Builds a playlist in memory from the preset's parts and writes it out as an M3U file.
 * GeneratePlaylist drives a run: it loads the categories, then goes round the parts, and each fill
 * walks a category's shuffled index list, tests the candidate and appends a clone to FRes. Outro
 * parts are appended after the loop, and with a target length set the result is then trimmed and
 * its last track exchanged for a closer fit. Times inside a fill are milliseconds, while positions
 * given to the repeat rules are seconds. FRepeats, FMultiCurPos and each category's TPos and Taken
 * carry state between fills, so LoadParts must have filled FParts before a run can pick anything.
 */
#include "generator/gen.h"

#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/formatting.h"
#include "core/log.h"
#include "data/tags_manager.h"
#include "playback/commands.h"
#include "playback/m3u.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cmath>
#include <stdexcept>

// The order is tied to the counter indexes that IsTrackFit raises: 0 to 4 for the repeat rules, 5
// for constraints. Reordering one without the other makes the report name the wrong rule.
const char *const TGen::RuleNames[6] = {"norepeat-artist", "norepeat-track",      "norepeat-album",
                                        "norepeat-title",  "norepeat-additional", "constraints"};

QString TGen::TopRuleName(const TCounters &ACounters)
{
    // With all counters at zero this gives the first name, since max_element returns the first of
    // equal values.
    return QLatin1String(RuleNames[std::max_element(ACounters.begin(), ACounters.end()) - ACounters.begin()]);
}

namespace {
// Passes that add nothing before a fill gives up: a category whose picks never add
// length, or a parent whose sub-categories never add a track, would loop for ever.
constexpr int MaxIdlePasses = 200;

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int64_t RoundEven(double V)
{
    return int64_t(std::nearbyint(V));
}
} // namespace

// The id is drawn from 1 to 10000, as the upper bound is exclusive, and it becomes part of the
// playlist window file name that this engine looks for.
TGen::TGen(TGenSettings *APreset, const TComGenSettings *ACom, const TGenSettings *AGlobal)
    : GS(APreset), FCom(ACom), FGlobal(AGlobal), FRepeats(APreset, ACom),
      FTempPlaylistId(int(QRandomGenerator::global()->bounded(1, 10001)))
{
}

TGen::~TGen()
{
    // A file the player wrote but no run has read would otherwise stay behind in the data folder.
    QFile::remove(PlaylistWindowFileName());
}

QString TGen::PlaylistWindowFileName() const
{
    return GetPlaylistWindowTempFileName(FTempPlaylistId);
}

// ---- report channel and log -----------------------------------------------------------------

void TGen::EmitLine(const QString &S)
{
    // The handlers run while Report holds FReportLock. A handler that calls Report on the same
    // thread would block, because the mutex is not recursive.
    if (OnReportLine)
        OnReportLine(S);
    if (OnConsole)
        OnConsole(S);
    GeneratorLog(S);
}

// Folds runs of the same line into a count. The lines A, A, A, B come out as A, "> 2 errors.", B.
// The count is written when a different line arrives, so repetition shows up late, just before
// that line.
void TGen::Report(const QString &S)
{
    if (FPreview)
        return;
    std::lock_guard g(FReportLock);
    if (S == FLastReported) {
        ++FRepeatCount;
        return;
    }
    if (FRepeatCount > 0) {
        EmitLine(QStringLiteral("> %1 errors.").arg(FRepeatCount));
        FRepeatCount = 0;
    }
    EmitLine(S);
    FLastReported = S;
}

void TGen::GeneratorLog(const QString &S)
{
    // The log is opened on first use. GeneratePlaylist drops it at its end, so the next line
    // logged after a run opens it again.
    if (!FLog) {
        const QString folder = GetDataFolder() + QStringLiteral("Log");
        QDir().mkpath(folder);
        FLog = std::make_unique<TLog>(folder + QStringLiteral("/listsmith.log"), 10, QStringConverter::Utf16);
    }
    FLog->Log(S, true);
}

// ---- categories ---------------------------------------------------------------------------------

TCategory2 *TGen::AddCategory(TCategory *ACat)
{
    auto c = std::make_unique<TCategory2>();
    c->Cat = ACat;
    // The entries are held by pointer, so the address returned here and kept in FParts stays valid
    // when the vector grows.
    FCategories.push_back(std::move(c));
    ++FCategoriesInPlaylist;
    return FCategories.back().get();
}

TCategory2 *TGen::FindCategory2(const TCategory *ACat) const
{
    for (const auto &c : FCategories)
        if (c->Cat == ACat)
            return c.get();
    return nullptr;
}

// Rebuilds the categories in four steps: those named by the parts, then the sub-categories they
// draw from, then the tracks of each, and last the rotation in FParts. Problems are reported and
// the entry left out, so FParts holds no null pointers.
void TGen::LoadParts()
{
    // FParts points into FCategories, so the two have to be emptied together.
    FParts.clear();
    FCategories.clear();
    FCategoriesInPlaylist = 0;
    const TGenSettings *global = FGlobal ? FGlobal : GlobalCategories();
    const TIntList *parts = GS->GetParts();
    auto isPart = [parts](const TCategory *C) {
        for (int i = 0; i < parts->Count(); ++i)
            if (parts->Items(i)->CatID == C->CategoryID)
                return true;
        return false;
    };
    for (const TGenSettings *s : {static_cast<const TGenSettings *>(GS), global})
        if (s)
            for (int i = 0; i < s->GetCategories()->Count(); ++i)
                if (TCategory *c = s->GetCategories()->Items(i); isPart(c))
                    AddCategory(c);

    // The count is fixed before the loop because AddCategory appends to the same vector.
    // Sub-categories added here have a source type other than 1, so they need no pass of their
    // own.
    const size_t added = FCategories.size();
    for (size_t k = 0; k < added; ++k) {
        TCategory *cat = FCategories[k]->Cat;
        if (cat->SrcType != 1)
            continue;
        TIntList *subs = cat->GetSrcCategories();
        // The counts steer how FillFromSubCategories shares out its picks, so each load starts the
        // balance afresh.
        for (int i = 0; i < subs->Count(); ++i)
            subs->Items(i)->Cnt = 0;
        for (int i = 0; i < subs->Count(); ++i) {
            TCategory *sub = FindCategoryById(subs->Items(i)->CatID, GS, global);
            if (!sub)
                Report(QStringLiteral("Error: source category does not exist"));
            else if (std::any_of(FCategories.begin(), FCategories.end(),
                                 [&](const auto &c) { return c->Cat->CategoryID == sub->CategoryID; }))
                continue;
            else if (sub->SrcType == 1)
                Report(QStringLiteral("Error: category with source type \"Category\" can't be used as a source category"));
            else
                AddCategory(sub);
        }
    }

    // The sources of all track-holding categories are counted before the first one is loaded, so
    // that every loader gets the complete figures.
    TGenSources sources;
    for (const auto &c : FCategories)
        if (c->Cat->SrcType != 1)
            sources.Count(c->Cat);
    for (const auto &c : FCategories) {
        if (GenAborted())
            break;
        if (c->Cat->SrcType == 1)
            continue;
        TGenLoader loader(GS, FPreview, FCategoriesInPlaylist, int(FCategories.size()), &FRepeats, &sources);
        loader.OnReport = [this](const QString &S) { Report(S); };
        loader.OnLog = [this](const QString &S) { GeneratorLog(S); };
        if (!FPreview)
            loader.OnProgress = OnProgress;
        loader.LoadTracks(c.get());
    }

    // A category listed twice in the parts puts the same pointer into the rotation twice. Both
    // places then share one track position and one Taken flag.
    for (int i = 0; i < parts->Count(); ++i) {
        const TCategory *cat = FindCategoryById(parts->Items(i)->CatID, GS, global);
        TCategory2 *c2 = cat ? FindCategory2(cat) : nullptr;
        if (!c2)
            Report(QStringLiteral("Error: unable to find category (invalid category id)"));
        else
            FParts.push_back(c2);
    }
}

// ---- picking --------------------------------------------------------------------------------------

static bool IsStreamOrCommand(const QString &FN)
{
    return IsURL(FN) || IsCommand(FN) || FN.endsWith(QLatin1String(".command"), Qt::CaseInsensitive);
}

// Tells whether the track at C's current position may be added. S is the length of the current
// fill in seconds and A the position where that fill began; their sum is the time the repeat rules
// judge. A rejection by a rule raises one counter, that of the first rule to fail; a position
// outside the order list gives false without counting.
bool TGen::IsTrackFit(TCategory2 *C, int64_t S, int64_t A, TCounters &ACounters)
{
    if (!C)
        throw std::runtime_error("IsTrackFit E1");
    if (C->TPos < 0 || size_t(C->TPos) >= C->Tracks2.size())
        return false;
    // A preview takes the track without looking at constraints or repeats.
    if (FPreview)
        return true;
    if (!C->Cat)
        throw std::runtime_error("IsTrackFit E3");
    const int idx = C->Tracks2[size_t(C->TPos)];
    if (idx < 0 || size_t(idx) >= C->Tracks.size())
        throw std::runtime_error(QStringLiteral("Wrong src index (idx: %1 cnt: %2 name: %3)")
                                     .arg(idx)
                                     .arg(C->Tracks.size())
                                     .arg(C->Cat->Name)
                                     .toStdString());
    const TPlaylistEntryEx &cand = *C->Tracks[size_t(idx)];
    // Constraints compare the candidate with the last track in the result, so the first track of a
    // playlist has nothing to be checked against.
    if (!FRes.empty() && !FConstraints.CheckTrack(cand, FRes, int(FRes.size()) - 1)) {
        ++ACounters[5];
        return false;
    }
    const TGenTrack &T = *cand.T;
    // Streams, commands and categories that opt out skip the repeat rules, but they have already
    // had to pass the constraints above.
    if (C->Cat->IgnoreDoNotRepeat || IsStreamOrCommand(T.Filename))
        return true;
    const int64_t ts = S + A;
    int failed = -1;
    if (!FRepeats.AcceptArtist(T.Artist, ts))
        failed = 0;
    else if (!FRepeats.AcceptTrackRpt(T.Filename, ts))
        failed = 1;
    else if (!FRepeats.AcceptAlbum(T.Album, T.Artist, ts))
        failed = 2;
    else if (!FRepeats.AcceptTitle(T.Title, ts))
        failed = 3;
    else
        for (int f = 0; f < TGenRepeats::GetUsedFieldCount(); ++f)
            if (!FRepeats.AcceptField(T, f, ts)) {
                failed = 4;
                break;
            }
    if (failed < 0)
        return true;
    ++ACounters[size_t(failed)];
    return false;
}

// Appends a clone of the current track and adds its share to ADur. With AAddUsed false the track
// is not entered in the repeat history, which lets FitLastTrack try candidates and drop them
// again.
void TGen::AddTrackToResult(TCategory2 *C, int &N, int64_t &ADur, int64_t A, bool AAddUsed)
{
    ++N;
    TPlaylistEntryEx &src = *C->Tracks[size_t(C->Tracks2[size_t(C->TPos)])];
    const TGenTrack &T = *src.T;
    int o = T.MixPoint;
    // Measures the overlap from the cue-out point instead of the file's end. With a duration of
    // 200000, a cue-out of 198000 and a mix point of 5000 the overlap is 3000.
    if (T.CueOut >= 0)
        o = T.MixPoint + T.CueOut - T.Duration;
    // A negative mix point means the track has none of its own; the preset's overlap then replaces
    // whatever was worked out above.
    if (T.MixPoint < 0)
        o = GS->OverlapAmount;
    src.Overlap = o;
    // Adds the stretch between cue-in and mix start. With an overlap of 3000, a mix start of 4000
    // and a cue-in of 1000 the result is 6000.
    if (T.CueIn >= 0 && T.MixStart >= 0 && T.CueIn < T.MixStart)
        src.Overlap = T.MixStart + o - T.CueIn;
    FLastCategory = C;
    auto clone = src.Clone();
    clone->Constraints = C->Cat->CheckConstraints;
    FRes.push_back(std::move(clone));
    ADur += TrackShare(src);
    if (AAddUsed) {
        // ADur already includes this track, so the time recorded is where the track ends, not
        // where it starts.
        const int64_t ts = ADur / 1000 + A;
        FRepeats.AddTrackKeys(T, ts);
        FRepeats.AddFieldToUsed(T, ts);
    }
}

void TGen::AdvancePosition(TCategory2 *C)
{
    // At the end of the list a new order is prepared before the position returns to 0, so each
    // round through the category may run differently.
    if (++C->TPos >= int(C->Tracks2.size())) {
        PrepareOrder(C);
        C->TPos = 0;
    }
}

// Adds tracks until the category's length rule is met and returns the milliseconds added. The
// result is 0 if the category was skipped or has no tracks, and -1 if the last search failed and
// no length was gained; GeneratePlaylist weighs that -1 far more heavily than a 0.
int64_t TGen::FillFromCategory(TCategory2 *C, int64_t A)
{
    const TCategory *cat = C->Cat;
    const bool takenBefore = C->Taken;
    // Taken is cleared at the start of each run, so such a category contributes once per playlist
    // however often the rotation comes round.
    if ((cat->DoNotLoop || cat->Outro) && takenBefore)
        return 0;
    C->Taken = true;
    const int count = int(C->Tracks.size());
    if (count == 0) {
        if (!takenBefore)
            Report(QStringLiteral("Warning: No appropriate tracks in category \"%1\".").arg(cat->Name));
        FWarnFlag = true;
        return 0;
    }
    int64_t dur = 0;
    int n = 0;
    // Limits one search to about two rounds through the category. With 10 tracks k is 20, and the
    // loop makes at most 21 checks.
    const int k = std::min(5000, 2 * count);
    FRepeats.SetCurP(C);
    FConstraints.SetCurP(C);
    // SrcPos counts from 1 and is applied on the category's first fill of a run; later fills go on
    // from TPos. With 10 tracks, a SrcPos of 3 starts at index 2, while 12 is past the end and is
    // set back to 1.
    if (cat->SrcInsertType == 1 && !takenBefore) {
        if (cat->SrcPos - 1 >= count)
            C->Cat->SrcPos = 1;
        C->TPos = (cat->SrcPos - 1) % count;
    }
    if (C->TPos < 0)
        C->TPos = 0;
    TCounters counters{};
    int j = 0, idle = 0;
    bool ok = false;
    while (true) {
        int t = 0;
        do {
            ok = IsTrackFit(C, dur / 1000, A, counters);
            ++t;
            if (!ok)
                AdvancePosition(C);
        } while (!ok && !GenAborted() && t <= k);
        const int64_t before = dur;
        if (ok) {
            counters = {};
            // Moves the stored start on by one for each track taken, wrapping after the last: with
            // 10 tracks 10 is followed by 1. A preview leaves the preset's value as it is.
            if (cat->SrcPosAutoAdvance && !FPreview) {
                C->Cat->SrcPos += 1;
                if (C->Cat->SrcPos - 1 >= count)
                    C->Cat->SrcPos = 1;
            }
            AddTrackToResult(C, n, dur, A, true);
        }
        AdvancePosition(C);
        if (!ok) {
            // The first failed search of a fill is reported, and the sixth ends the fill through
            // the j == 6 test below.
            if (j == 0) {
                Report(QStringLiteral("Error: No suitable track found (rule: %1). Category: \"%2\" ")
                           .arg(TopRuleName(counters), cat->Name));
            }
            ++j;
        }
        bool met = false;
        // OverrideLength is set by FillFromSubCategories, which wants a single track per call
        // whatever the category's own length rule says.
        if (C->OverrideLength)
            met = n >= 1;
        else
            switch (cat->LengthType) {
            case 0: met = n >= cat->Length0; break;
            case 1: met = dur >= int64_t(cat->Length1) * 60000; break;
            case 2: met = n >= count; break;
            default: met = n >= 1; break; // an unknown rule takes one track per fill
            }
        if (met || j == 6 || GenAborted())
            break;
        // Matters for the rule in minutes: tracks that add no length would never reach the target,
        // although each search succeeds.
        idle = dur > before ? 0 : idle + 1;
        if (cat->LengthType == 1 && idle >= MaxIdlePasses) {
            Report(QStringLiteral("Error: tracks of category \"%1\" add no length; the category is left.").arg(cat->Name));
            FErrFlag = true;
            break;
        }
    }
    FErrFlag = FErrFlag || j > 0;
    return !ok && dur == 0 ? -1 : dur;
}

// Fills a part by drawing a sub-category by weight and taking one track from it, again and again
// until the part's own length rule is met. The Cnt values keep the shares close to the weights
// over time.
int64_t TGen::FillFromSubCategories(TCategory2 *C, int64_t A)
{
    TIntList *items = C->Cat->GetSrcCategories();
    const int count = items->Count();
    int64_t d = 0;
    int m = 0, idle = 0;
    const TGenSettings *global = FGlobal ? FGlobal : GlobalCategories();
    while (!GenAborted()) {
        int64_t w = 0;
        for (int i = 0; i < count; ++i)
            w += items->Items(i)->Weight;
        const int64_t r = MTRandomRange(w);
        int chosen = count - 1;
        int64_t run = 0;
        // Picks the first item whose running weight sum exceeds r. With weights 1 and 3, an r of 0
        // selects the first item and 1 to 3 the second. The preset value of chosen covers a draw
        // that no sum exceeds.
        for (int i = 0; i < count; ++i) {
            run += items->Items(i)->Weight;
            if (run > r) {
                chosen = i;
                break;
            }
        }
        TCategory2 *sub = nullptr;
        if (chosen >= 0) {
            // a trial count decides whether the pick already had more than its share
            TIntListItem *it = items->Items(chosen);
            it->Cnt += 1;
            int64_t sc = 0, sw = 0;
            for (int i = 0; i < count; ++i)
                sc += items->Items(i)->Cnt, sw += items->Items(i)->Weight;
            it->Cnt -= 1;
            // Balancing waits until there are more picks than items, as shares mean little before
            // that.
            if (sc > count && sw > 0 && it->Weight != 0) {
                auto ratio = [&](const TIntListItem *x, int cnt) {
                    return (double(cnt) / double(sc)) / (double(x->Weight) / double(sw));
                };
                // A ratio of 1 is exactly the share the weight grants. Take two items of weight 1
                // with counts 3 and 1, and the first drawn again: its ratio is (4/5)/(1/2) = 1.6,
                // above 1.25, while the second stands at (1/5)/(1/2) = 0.4, below 1.1, so the pick
                // goes to the second.
                if (ratio(it, it->Cnt + 1) > 1.25) {
                    std::vector<int> under;
                    for (int i = 0; i < count; ++i)
                        if (items->Items(i)->Weight > 0 && ratio(items->Items(i), items->Items(i)->Cnt) < 1.1)
                            under.push_back(i);
                    if (!under.empty())
                        chosen = under[size_t(MTRandomRange(int64_t(under.size())))];
                }
            }
            items->Items(chosen)->Cnt += 1;
            const TCategory *cat = FindCategoryById(items->Items(chosen)->CatID, GS, global);
            sub = cat ? FindCategory2(cat) : nullptr;
        }
        if (!sub || sub->Cat->SrcType == 1) {
            Report(QStringLiteral("Category \"%1\": subcategory is not valid.").arg(C->Cat->Name));
            return 0;
        }
        const size_t before = FRes.size();
        // The flag belongs to the shared category object, which can also be a part in its own
        // right, so it must be cleared again straight after the call.
        sub->OverrideLength = true;
        d += FillFromCategory(sub, A + d / 1000);
        sub->OverrideLength = false;
        // Tracks are counted by the growth of the result, because the returned length says nothing
        // about how many were added.
        m += int(FRes.size() - before);
        idle = FRes.size() > before ? 0 : idle + 1;
        // Rule 0 counts tracks and rule 1 minutes; with any other rule one pass is enough.
        if (C->Cat->LengthType == 0 ? m >= C->Cat->Length0
                                    : C->Cat->LengthType != 1 || d >= int64_t(C->Cat->Length1) * 60000)
            break;
        if (idle >= MaxIdlePasses) {
            Report(QStringLiteral("Error: no sub-category of category \"%1\" adds a track; the category is left.")
                       .arg(C->Cat->Name));
            FErrFlag = true;
            break;
        }
    }
    return d;
}

// Source type 0 takes the category's own tracks and 1 draws on its sub-categories; any other type
// adds nothing and returns 0.
int64_t TGen::GeneratePart(TCategory2 *APart, int64_t A)
{
    GeneratorLog(QStringLiteral("Selecting from category: ") + APart->Cat->Name);
    int64_t r = 0;
    if (APart->Cat->SrcType == 0)
        r = FillFromCategory(APart, A);
    else if (APart->Cat->SrcType == 1)
        r = FillFromSubCategories(APart, A);
    GeneratorLog(QStringLiteral("Selected duration: ") + FormatTimeTenths(r));
    return r;
}

// Runs after the rotation, which skips these parts, so their tracks land at the end. The position
// passed is 0, so the repeat rules see each outro fill as starting there.
void TGen::GenerateOutroParts()
{
    for (TCategory2 *p : FParts)
        if (p && p->Cat->Outro)
            GeneratePart(p, 0);
}

// ---- length -----------------------------------------------------------------------------------------

int64_t TGen::TrimToLength(int AX)
{
    // A track's share is its playing time less its overlap, and the sum includes any outro tracks
    // behind AX.
    int64_t sum = 0;
    for (const auto &e : FRes)
        sum += int64_t(e->T->RealDuration()) - e->Overlap;
    const int64_t target = int64_t(GS->Len) * 60000;
    while (AX >= 0 && size_t(AX) < FRes.size()) {
        const int64_t share = int64_t(FRes[size_t(AX)]->T->RealDuration()) - FRes[size_t(AX)]->Overlap;
        // A track goes only if the rest stays above the target. With a target of 3600000, a sum of
        // 3900000 and a last share of 200000, the track is removed and 3700000 remains; if the
        // next share is 180000, that would leave 3520000, so trimming stops.
        if (!(target < sum - share))
            break;
        FRes.erase(FRes.begin() + AX);
        sum -= share;
        --AX;
    }
    return sum;
}

// Tries other tracks of C in place of the last one, keeping whichever overshoots the target least
// without falling short. ATotal goes in as the full length and comes out matching the track
// finally kept.
void TGen::FitLastTrack(TCategory2 *C, int64_t &ATotal)
{
    if (FRes.empty())
        return;
    const size_t L = FRes.size() - 1;
    const int64_t g = int64_t(GS->Len) * 60000;
    if (ATotal < g)
        return;
    auto share = [](const TPlaylistEntryEx &E) { return int64_t(E.T->RealDuration()) - E.Overlap; };
    // o is the best overshoot so far. With a target of 3600000, a total of 3700000 and a last
    // share of 200000, o starts at 100000 and ATotal drops to 3500000. A candidate of 130000
    // overshoots by 30000 and is taken; one of 90000 falls short and is not.
    int64_t o = ATotal - g;
    ATotal -= share(*FRes[L]);
    TCounters counters{};
    for (int tries = 0; tries <= 300 && !GenAborted() && o != 0; ++tries) {
        if (IsTrackFit(C, 0, ATotal / 1000, counters)) {
            int n = 0;
            int64_t dummy = 0;
            // Appending and popping at once yields a finished clone with its overlap worked out,
            // without touching the repeat history.
            AddTrackToResult(C, n, dummy, ATotal / 1000, false);
            auto cand = std::move(FRes.back());
            FRes.pop_back();
            const int64_t f = ATotal + share(*cand) - g;
            if (f >= 0 && f < o) {
                // The new track takes the place of the old one, so it keeps the constraint setting
                // of that place.
                cand->Constraints = FRes[L]->Constraints;
                FRes[L] = std::move(cand);
                o = f;
            }
        }
        AdvancePosition(C);
    }
    ATotal += share(*FRes[L]);
}

// ---- the player's playlist window -----------------------------------------------------------------

void TGen::LoadPlaylistWindowTracks(const QString &AFN)
{
    TPlaylistEntryArr entries;
    LoadM3UFile(AFN, entries);
    Report(QStringLiteral("Loaded tracks from the playlist window: %1").arg(entries.size()));
    // The file is removed once read, so a later run does not load the same tracks again.
    QFile::remove(AFN);
    if (entries.isEmpty())
        return;
    const int M = std::min<int>(GS->PlaylistWindowTracksMaxTracks, int(entries.size()) - 1);
    int x = M;
    double sum = 0;
    for (int i = 0; i <= M; ++i) {
        sum += entries[i].Duration / 1000.0;
        // Durations are in milliseconds and the limit in minutes. The entry that crosses the limit
        // still counts, since x is included in the walk below.
        if (sum > GS->PlaylistWindowTracksMaxMinutes * 60.0) {
            x = i;
            break;
        }
    }
    double v = 0;
    for (int i = x; i >= 0; --i) {
        if (entries[i].Duration == 0)
            continue;
        // Places the tracks before the playlist's start, at negative seconds. With three entries
        // of 200 s each, index 2 gets -200, index 1 gets -400 and index 0 gets -600. Without this
        // option they all count as time 0.
        if (GS->PlaylistWindowTracksConsiderStartTime)
            v -= entries[i].Duration / 1000.0;
        TPlaylistEntry t;
        GetTrackInfo(entries[i].Filename, t, rfAddInfo, nullptr);
        // A lookup that yields no file name would leave the repeat rule for files without a key to
        // match.
        if (t.Filename.isEmpty())
            t.Filename = entries[i].Filename;
        FRepeats.AddTrackKeys(TGenTrack(t), int64_t(v));
    }
}

// ---- the run -------------------------------------------------------------------------------------------

int64_t TGen::GeneratePlaylist(const QString &AFN, bool ALoadParts, bool AFirstPlaylist)
{
    FStartedMS = QDateTime::currentMSecsSinceEpoch();
    GeneratorLog(QString(36, u'-'));
    Report(QStringLiteral("Generation started."));
    if (const QString err = GetLastDatabaseError(); !err.isEmpty())
        Report(QStringLiteral("Error! Unable to use database: ") + err);
    if (GS->UsePlaylistWindowTracks && AFirstPlaylist && QFile::exists(PlaylistWindowFileName()))
        LoadPlaylistWindowTracks(PlaylistWindowFileName());
    if (ComGenSettings() && (!FCom || FCom == ComGenSettings()))
        ComGenSettings()->PrepareRelatedArtists();
    FRepeats.PrepareArtistSeparators();
    if (ALoadParts)
        LoadParts();
    // The position is kept between playlists of one series, so repeat distances span them: after a
    // first list of 3600 s the second starts at 3600.
    if (AFirstPlaylist)
        FMultiCurPos = 0;

    FRes.clear();
    for (TCategory2 *p : FParts)
        p->Taken = false;
    FErrFlag = FWarnFlag = false;
    FLastCategory = nullptr;
    Report(QStringLiteral("Creating playlist..."));
    double val = 0;
    const int count = int(FParts.size());
    if (count > 0) {
        // e is a budget for fruitless parts over the whole run and is not reset by a success. A
        // failed search costs 50 and a part adding nothing costs 1, so 21 failures or 1001 empty
        // turns end the loop. Outro parts passed over here cost 1 as well.
        int i = 0, e = 0;
        while (true) {
            TCategory2 *part = FParts[size_t(i)];
            int64_t c = 0;
            if (!part)
                Report(QStringLiteral("Unknown error generating part #%1").arg(i));
            else if (!part->Cat->Outro)
                c = GeneratePart(part, RoundEven(FMultiCurPos));
            if (c > 0) {
                FMultiCurPos += c / 1000.0;
                val += c / 1000.0;
            }
            i = (i + 1) % count;
            if (c == -1)
                e += 50;
            else if (c <= 0)
                e += 1;
            int64_t f;
            // Progress in thousandths, of the target length or of one round of the parts. At 1800
            // s of a 60 minute target f is 500, reported as 750 because this stage covers the
            // upper half of the scale.
            if (GS->UseLen)
                f = val != 0 && GS->Len != 0 ? RoundEven(val / (GS->Len * 60.0) * 1000.0) : 900;
            else
                f = i == 0 ? 990 : RoundEven(double(i) / count * 1000.0);
            if (OnProgress && !FPreview)
                OnProgress(0, int(f / 2 + 500));
            // Without a target length, and in a preview, one round of the rotation is enough. With
            // one, the rounds go on until the length is reached.
            if ((FPreview && i == 0) || (GS->UseLen && val >= GS->Len * 60.0) || e > 1000 || (!GS->UseLen && i == 0) ||
                GenAborted())
                break;
        }
        if (e > 1000)
            GeneratorLog(QStringLiteral("! Interrupted to prevent endless loop (global)"));
        // The count is taken before the outros are added, so trimming starts at the last track of
        // the rotation and leaves the outros in place.
        const int b = int(FRes.size());
        GenerateOutroParts();
        if (GS->UseLen) {
            int64_t total = TrimToLength(b - 1);
            // The exchange walks a category's own tracks in shuffled order, so a category with a
            // set start position or one made of sub-categories keeps its last track.
            if (FLastCategory && FLastCategory->Cat->SrcInsertType == 0 && FLastCategory->Cat->SrcType == 0)
                FitLastTrack(FLastCategory, total);
            val = total / 1000.0;
        }
    }
    // With this option a warning empties the playlist just as an error does, while the exit code
    // below depends on errors alone. The code is not set back by a later good run.
    if ((FErrFlag || FWarnFlag) && GS->EmptyOnError && !FPreview) {
        FRes.clear();
        val = 0;
    }
    if (FErrFlag)
        FExitCode = 1;
    Report(QStringLiteral("Total time spent: %1").arg(GenTimeText(QDateTime::currentMSecsSinceEpoch() - FStartedMS)));
    const int64_t ms = RoundEven(std::max(0.0, val) * 1000.0);
    Report((GenAborted() ? QStringLiteral("Aborted. Playlist duration: %1") : QStringLiteral("Completed. Playlist duration: %1"))
               .arg(GenTimeText(ms)));
    if (OnProgress && !FPreview)
        OnProgress(1, 0);
    if (!AFN.isEmpty() && SaveM3UFile(AFN))
        Report(QStringLiteral("Saved file: %1").arg(AFN));
    GeneratorLog(QString(32, u'-'));
    FLog.reset();
    return RoundEven(val);
}

bool TGen::SaveM3UFile(const QString &AFN)
{
    QList<TM3UWriteEntry> entries;
    // Lengths are cut to whole seconds: 215900 ms is written as 215.
    for (const auto &e : FRes)
        entries << TM3UWriteEntry{e->T->Filename, e->T->RealDuration() / 1000,
                                  e->T->Artist.trimmed() + QStringLiteral(" - ") + e->T->Title.trimmed()};
    QString error;
    // The namespace is needed, because inside the class the bare name finds this method instead of
    // the free function.
    if (!vc::SaveM3UFile(AFN, MakeM3UText(entries, AFN, false), false, &error)) {
        Report(QStringLiteral("Unable to save playlist to: %1. Error: %2").arg(AFN, error));
        return false;
    }
    if (OnProgress && !FPreview)
        OnProgress(2, 0);
    return true;
}
