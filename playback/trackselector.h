#pragma once
// Picks one of N candidate tracks: plainly at random, or weighted so that tracks chosen
// often or recently become unlikely, with a veto callback through which the caller rules
// candidates out. All selectors draw from one process-wide MT19937 generator.
//
//   TTrackSelector s(TTrackSelectorAlgo::stWeighted);
//   s.SetTrackCount(list.size());
//   s.OnCheckTrack = [&](TTrackSelector *, int32_t i, bool &ok) { ok = !recent(i); };
//   int i = s.SelectTrack(now);
#include "core/exception.h"
#include "core/signal.h"
#include "core/formatting.h" // TDateTime

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// "Track count is not initialized." and the other selection failures.
class ETrackSelectorError : public Exception
{
public:
    using Exception::Exception;
};

enum class TTrackSelectorAlgo { stRandom = 0, stWeighted = 1, stExclude = 2 };

class TTrackSelector;
using TCheckTrackCallback = std::function<void(TTrackSelector *ASender, int32_t AIndex, bool &AResult)>;
using TTrackSelectorNotify = std::function<void(TTrackSelector *ASender, const QString &AMessage)>;
using TTrackSelectorCheckTerminate = std::function<void(TTrackSelector *ASender, bool &ATerminate)>;

class TTrackSelector
{
public:
    struct TTrack
    {
        int32_t Weight = 0;
        bool UseTrack = false;
        int32_t N = 0;
    };

    explicit TTrackSelector(TTrackSelectorAlgo ASelectionAlgo);

    // Starts afresh with AValue candidates.
    void SetTrackCount(int32_t AValue);
    int32_t TrackCount() const { return FTrackCount; }
    // The chosen index, -1 when the count is 0.
    int32_t SelectTrack(TDateTime ATimestamp);
    void ResetSelected();
    void CloneTo(TTrackSelector *ATarget) const;

    TDateTime Timestamp() const { return FTimestamp; }
    int32_t LastSelected() const { return FLastSelected; }
    const QString &LastSelectedWarning() const { return FLastSelectedWarning; }
    TTrackSelectorAlgo SelectionAlgo() const { return FSelectionAlgo; }
    const std::vector<TTrack> &Tracks() const { return FTracks; }
    int32_t BaseWeight() const { return FBaseWeight; }
    int64_t WeightSum() const { return FWeightSum; }

    TCheckTrackCallback OnCheckTrack;
    vc::SignalOf<TTrackSelectorNotify> OnWarning;
    TTrackSelectorCheckTerminate OnCheckTerminate;
    void *UserData = nullptr; // not owned

private:
    void RandomPick();
    void MarkSelected(int32_t AIndex);
    void RecalcWeights();
    void RecalcSum();
    void Warning(const QString &AText);
    bool Check(int32_t AIndex);

    int32_t FBaseWeight = 0;
    TDateTime FTimestamp = 0;
    int64_t FWeightSum = 0;
    std::vector<TTrack> FTracks;
    int32_t FTrackCount = -1;
    int32_t FLastSelected = -1;
    QString FLastSelectedWarning;
    bool FIsFirst = false;
    TTrackSelectorAlgo FSelectionAlgo;
    bool FAborted = false;
};

namespace vc {

// The MT19937 generator (the reference 32-bit Mersenne Twister).
class TMersenneTwister
{
public:
    explicit TMersenneTwister(uint32_t ASeed = 5489) { Seed(ASeed); }
    void Seed(uint32_t ASeed);
    uint32_t Next();
    // [0, 1) with 53-bit resolution.
    double NextReal();
    // 0 .. AN-1 (0 when AN <= 0).
    int64_t NextInt(int64_t AN);

private:
    uint32_t FState[624];
    int FIndex = 624;
};

// The process-wide generator, seeded once from the clock. Draws are serialised by a
// lock, so the main thread and the selection workers may draw at the same time.
uint32_t RandomNext();
double RandomReal();
int64_t RandomInt(int64_t AN);
void RandomSeed(uint32_t ASeed);

} // namespace vc
