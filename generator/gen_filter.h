#pragma once
// The category filters that run after loading, and the track priorities that weigh the
// random order.
#include "generator/gen_model.h"

class TGenFilter
{
public:
    explicit TGenFilter(const TGenSettings *APreset) : FPreset(APreset) {}
    void FilterTracks(TCategory2 *C);
    int ExcludedNonPlayable() const { return FExcludedNonPlayable; }
    int ExcludedAll() const { return FExcludedAll; }

private:
    void ExcludeTrack(size_t I);
    void FilterNonPlayable();
    void FilterDisabled();
    void FilterTagRules();
    void FilterComment();
    void FilterYear();
    void FilterLength();
    void FilterBPM();
    void FilterRating();
    void FilterDateRange();
    void FilterList(const QString &AList, const std::function<QString(const TGenTrack &)> &AValue);
    void Compact();
    // Walks the remaining tracks while the abort flag is clear; AGoes decides each.
    void Walk(const std::function<bool(const TGenTrack &)> &AGoes);

    const TGenSettings *FPreset;
    TCategory2 *FC = nullptr;
    int FExcludedNonPlayable = 0;
    int FExcludedAll = 0;
};

// ALower/AUpper empty: open. A value without one (AValue < 0) goes exactly when
// AExcludeEmpty is set; both bounds open: nothing goes.
bool RangeExcludes(int64_t AValue, const QString &ALower, const QString &AUpper, bool AExcludeEmpty,
                   const std::function<int64_t(const QString &)> &ABound);

class TGenPriorities
{
public:
    TGenerateReportEvent OnReport;
    TGenerateReportEvent OnLog;
    // Whether lines go to OnLog (the system setting that switches the priority log on).
    bool PriorityLog = false;

    void SetPriorities(TCategory2 *C);
    // One track's priority before squaring, with the cap.
    int ComputePriority(const TCategory2 &C, const TGenTrack &T);

private:
    void ApplyConditionRule(const TCategory2 &C, const TGenTrack &T, const TPriorityRule &R, int N, int &P);
    void ApplyTagsRule(const TGenTrack &T, const TPriorityRule &R, int N, int &P);
    void Report(const QString &S);
    void Log(const QString &S);
};
