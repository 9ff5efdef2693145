/*
 * Runs a weighted lottery over candidate indexes, on top of a pseudo-random generator shared by
 * the process. SetTrackCount has to come first; SelectTrack then asks the callbacks which tracks
 * may be used, sums their weights, draws a number below that sum and lowers the winner's weight.
 * The first pick after SetTrackCount, every stRandom pick and an aborted check go through
 * RandomPick instead, which ignores weights. The pick counts N are kept on both paths, and for
 * stWeighted the weights are rebuilt from them once the usable sum reaches 0.
 */
#include "playback/trackselector.h"

#include "core/utils.h"

#include <QDateTime>
#include <algorithm>
#include <mutex>

namespace vc {

void TMersenneTwister::Seed(uint32_t ASeed)
{
    FState[0] = ASeed;
    for (uint32_t i = 1; i < 624; ++i)
        FState[i] = i + 1812433253u * (FState[i - 1] ^ (FState[i - 1] >> 30));
    // Marks the block as used up, so the following Next() builds new words before it hands one
    // out.
    FIndex = 624;
}

// Renews all 624 words in place once they are used up, then returns the next one, scrambled by
// shifts and masks. The loops are split so that the index k + 397 wraps without a modulo: from k =
// 227 on, FState[k - 227] is a word this same refill has already renewed, so the order of the runs
// matters.
uint32_t TMersenneTwister::Next()
{
    static constexpr uint32_t Mag01[2] = {0u, 0x9908b0dfu};
    if (FIndex >= 624) {
        int k = 0;
        uint32_t y;
        for (; k < 624 - 397; ++k) {
            y = (FState[k] & 0x80000000u) | (FState[k + 1] & 0x7fffffffu);
            FState[k] = FState[k + 397] ^ (y >> 1) ^ Mag01[y & 1u];
        }
        for (; k < 623; ++k) {
            y = (FState[k] & 0x80000000u) | (FState[k + 1] & 0x7fffffffu);
            FState[k] = FState[k + (397 - 624)] ^ (y >> 1) ^ Mag01[y & 1u];
        }
        y = (FState[623] & 0x80000000u) | (FState[0] & 0x7fffffffu);
        FState[623] = FState[396] ^ (y >> 1) ^ Mag01[y & 1u];
        FIndex = 0;
    }
    uint32_t y = FState[FIndex++];
    y ^= (y >> 11);
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= (y >> 18);
    return y;
}

double TMersenneTwister::NextReal()
{
    // 27 and 26 bits from two draws: a * 2^26 + b stays below the divisor 2^53, so 1.0 is never
    // reached.
    const uint32_t a = Next() >> 5, b = Next() >> 6;
    return (double(a) * 67108864.0 + double(b)) / 9007199254740992.0;
}

int64_t TMersenneTwister::NextInt(int64_t AN)
{
    if (AN <= 0)
        return 0;
    // With a large AN the product can round up to AN itself; the cap keeps the result below it.
    return std::min<int64_t>(int64_t(double(AN) * NextReal()), AN - 1);
}

namespace {
struct TSharedRandom
{
    std::mutex Lock;
    TMersenneTwister Gen{uint32_t(QDateTime::currentMSecsSinceEpoch() ^ (QDateTime::currentMSecsSinceEpoch() >> 32))};
};
// Built on first use; the language makes the initialisation of a local static thread-safe.
TSharedRandom &Shared()
{
    static TSharedRandom r;
    return r;
}
} // namespace

uint32_t RandomNext()
{
    std::lock_guard g(Shared().Lock);
    return Shared().Gen.Next();
}
double RandomReal()
{
    // One lock spans both draws of NextReal, so no other thread can take a number between them.
    std::lock_guard g(Shared().Lock);
    return Shared().Gen.NextReal();
}
int64_t RandomInt(int64_t AN)
{
    std::lock_guard g(Shared().Lock);
    return Shared().Gen.NextInt(AN);
}
void RandomSeed(uint32_t ASeed)
{
    std::lock_guard g(Shared().Lock);
    Shared().Gen.Seed(ASeed);
}

} // namespace vc

TTrackSelector::TTrackSelector(TTrackSelectorAlgo ASelectionAlgo) : FSelectionAlgo(ASelectionAlgo) {}

void TTrackSelector::SetTrackCount(int32_t AValue)
{
    FTrackCount = AValue;
    FWeightSum = 0;
    // With the base and all weights at 0, the first weighted draw finds a sum of 0 and has
    // RecalcWeights compute them for the new count.
    FBaseWeight = 0;
    FTracks.assign(size_t(std::max(AValue, 0)), TTrack());
    FIsFirst = true;
}

void TTrackSelector::ResetSelected()
{
    FLastSelected = -1;
    FLastSelectedWarning.clear();
}

// The callbacks and UserData are not copied; the target keeps its own.
void TTrackSelector::CloneTo(TTrackSelector *ATarget) const
{
    ATarget->FBaseWeight = FBaseWeight;
    ATarget->FTimestamp = FTimestamp;
    ATarget->FWeightSum = FWeightSum;
    ATarget->FTracks = FTracks;
    ATarget->FTrackCount = FTrackCount;
    ATarget->FLastSelected = FLastSelected;
    ATarget->FLastSelectedWarning = FLastSelectedWarning;
    ATarget->FSelectionAlgo = FSelectionAlgo;
    ATarget->FIsFirst = FIsFirst;
}

void TTrackSelector::Warning(const QString &AText)
{
    FLastSelectedWarning = AText;
    OnWarning(this, AText);
}

bool TTrackSelector::Check(int32_t AIndex)
{
    bool ok = true;
    if (OnCheckTrack)
        OnCheckTrack(this, AIndex, ok);
    return ok;
}

// Takes the smallest count off all of them, so N is the lead over the least picked track: with
// counts {1, 0}, picking the second gives {1, 1} and then {0, 0}.
void TTrackSelector::MarkSelected(int32_t AIndex)
{
    FLastSelected = AIndex;
    FTracks[size_t(AIndex)].N++;
    int32_t mn = FTracks.front().N;
    for (const TTrack &t : FTracks)
        mn = std::min(mn, t.N);
    for (TTrack &t : FTracks)
        t.N -= mn;
}

void TTrackSelector::RecalcSum()
{
    FWeightSum = 0;
    for (const TTrack &t : FTracks)
        if (t.UseTrack)
            FWeightSum += t.Weight;
}

void TTrackSelector::RecalcWeights()
{
    if (FBaseWeight == 0)
        FBaseWeight = std::max(4 * FTrackCount, 1000);
    for (TTrack &t : FTracks) {
        if (FSelectionAlgo == TTrackSelectorAlgo::stWeighted) {
            if (t.N < 1) {
                t.Weight = FBaseWeight;
            } else {
                // With a base of 1000, N = 1 gives 5 and N = 2 gives 0.5, raised to 1. The floor
                // of 1 keeps a much-picked track drawable.
                double w = double(FBaseWeight / 200);
                for (int i = 1; i < t.N && w >= 1; ++i)
                    w /= 10;
                t.Weight = std::max<int32_t>(int32_t(w), 1);
            }
        } else {
            t.Weight = 1;
        }
    }
    RecalcSum();
}

void TTrackSelector::RandomPick()
{
    const int64_t maxTries = std::max<int64_t>(500, FTrackCount);
    const int64_t start = GetTickCountMS();
    int32_t idx = -1;
    bool found = false;
    for (int64_t tries = 0; tries < maxTries; ++tries) {
        idx = int32_t(vc::RandomInt(FTrackCount));
        if (Check(idx)) {
            found = true;
            break;
        }
        // Tested only after a refused draw, so at least one draw is made and idx is a real index
        // even when the time runs out.
        if (GetTickCountMS() - start > 1000)
            break;
    }
    if (!found)
        Warning(QStringLiteral("Unable to find suitable track [fts]; selecting a random track"));
    MarkSelected(idx);
}

int32_t TTrackSelector::SelectTrack(TDateTime ATimestamp)
{
    if (FTrackCount == -1)
        throw ETrackSelectorError(QStringLiteral("Track count is not initialized."));
    if (FTrackCount == 0)
        return -1;
    FTimestamp = ATimestamp;
    FLastSelectedWarning.clear();
    if (FIsFirst || FSelectionAlgo == TTrackSelectorAlgo::stRandom) {
        FIsFirst = false;
        RandomPick();
        return FLastSelected;
    }
    FAborted = false;
    for (int32_t i = 0; i < FTrackCount; ++i) {
        FTracks[size_t(i)].UseTrack = Check(i);
        if (OnCheckTerminate) {
            bool term = false;
            OnCheckTerminate(this, term);
            if (term) {
                FAborted = true;
                break;
            }
        }
    }
    if (FAborted) {
        RandomPick();
        return FLastSelected;
    }
    RecalcSum();
    // Either the callback refused every track or the weights of the allowed ones are used up.
    // Rebuilt weights are at least 1, so a sum still at 0 means that all were refused, and the
    // veto is then dropped.
    if (FWeightSum <= 0) {
        RecalcWeights();
        if (FWeightSum <= 0) {
            Warning(QStringLiteral("Unable to find suitable track; selecting a random track"));
            for (TTrack &t : FTracks)
                t.UseTrack = true;
            RecalcSum();
        }
    }
    if (FWeightSum <= 0)
        throw ETrackSelectorError(QStringLiteral("Total count is not valid (0)."));
    const int64_t drawn = vc::RandomInt(FWeightSum);
    int64_t r = drawn;
    int32_t i = 0;
    // Each usable track owns a stretch as long as its weight: with weights 1000, 5, 1000 a draw of
    // 1002 goes to 2, then -3, and picks index 1. A weight of 0 can't turn r negative, so such a
    // track is never picked here.
    for (; i < FTrackCount; ++i) {
        if (!FTracks[size_t(i)].UseTrack)
            continue;
        r -= FTracks[size_t(i)].Weight;
        if (r < 0)
            break;
    }
    if (i >= FTrackCount)
        throw ETrackSelectorError(QStringLiteral("Incorrect index in the tracks list [%1/%2 ws: %3 a: %4 a2: %5].")
                                      .arg(i)
                                      .arg(FTrackCount)
                                      .arg(FWeightSum)
                                      .arg(r)
                                      .arg(drawn));
    MarkSelected(i);
    TTrack &t = FTracks[size_t(i)];
    // Weights only fall until the next rebuild: with a base of 1000 a track goes 1000, 5, 0. With
    // stExclude one pick is enough to sit out the rest of the round.
    if (FSelectionAlgo == TTrackSelectorAlgo::stWeighted)
        t.Weight = t.Weight < FBaseWeight / 2 ? t.Weight / 10 : t.Weight / 200;
    else if (FSelectionAlgo == TTrackSelectorAlgo::stExclude)
        t.Weight = 0;
    return i;
}
