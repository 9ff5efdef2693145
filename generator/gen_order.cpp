#include "generator/gen_order.h"

void PrepareOrder(TCategory2 *C)
{
    const int type = C->Cat ? C->Cat->SrcInsertType : 1;
    if (type == 0 || type == 2) {
        ShuffleOrder(C);
        return;
    }
    C->Tracks2.resize(C->Tracks.size());
    for (size_t i = 0; i < C->Tracks2.size(); ++i)
        C->Tracks2[i] = int(i);
}

void ShuffleOrder(TCategory2 *C)
{
    if (C->Cat->UsePriority()) {
        PriorityOrder(C);
        return;
    }
    const int n = int(C->Tracks.size());
    C->Tracks2.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        C->Tracks2[size_t(i)] = i;
    for (int i = n - 1; i >= 1; --i)
        std::swap(C->Tracks2[size_t(i)], C->Tracks2[size_t(MTRandomRange(i + 1))]);
}

int FindCumulativeIndex(const std::vector<int64_t> &AC, int AHi, int64_t AX)
{
    int lo = 0, mid = 0, hi = AHi;
    while (hi >= lo) {
        mid = lo + (hi - lo) / 2;
        if (AX == AC[size_t(mid)])
            return mid;
        if (AX >= AC[size_t(mid)])
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return AX < AC[size_t(mid)] ? mid - 1 : mid;
}

// A draw that would put a track above 1.25 times its share of the priorities moves to a
// track below 1.1 times its share, once the draws outnumber half the tracks. ASc is the
// number of draws so far (the sum of all Cnt), ASp the sum of all priorities.
static int BalanceTrackChoice(TCategory2 *C, int I, int64_t ASc, int64_t ASp)
{
    const int n = int(C->Tracks.size());
    const int64_t sc = ASc + 1; // with the trial count
    if (sc <= n / 2 || ASp == 0)
        return I;
    auto share = [&](int k, int cnt) {
        const double p = double(cnt) / double(sc), q = double(C->Tracks[size_t(k)]->Priority) / double(ASp);
        return std::pair{p, q};
    };
    const auto [pi, qi] = share(I, C->Tracks[size_t(I)]->Cnt + 1);
    if (qi == 0 || pi / qi <= 1.25)
        return I;
    std::vector<int> under;
    for (int k = 0; k < n; ++k) {
        const auto [p, q] = share(k, C->Tracks[size_t(k)]->Cnt);
        if (q > 0 && p / q < 1.1)
            under.push_back(k);
    }
    return under.empty() ? I : under[size_t(MTRandomRange(int64_t(under.size())))];
}

void PriorityOrder(TCategory2 *C)
{
    const int n = int(C->Tracks.size());
    std::vector<int64_t> c(static_cast<size_t>(n));
    int64_t P = 0;
    for (int i = 0; i < n; ++i) {
        c[size_t(i)] = P;
        P += C->Tracks[size_t(i)]->Priority;
        C->Tracks[size_t(i)]->Cnt = 0;
    }
    C->Tracks2.assign(size_t(n) * 4, 0);
    const bool balance = C->Cat->SrcInsertType == 0;
    int64_t draws = 0;
    for (size_t e = 0; e < C->Tracks2.size(); ++e) {
        int i;
        if (P == 0) {
            // Nothing to weigh by: every track is equally likely.
            i = int(MTRandomRange(n));
        } else {
            i = FindCumulativeIndex(c, n - 1, MTRandomRange(P));
            if (balance)
                i = BalanceTrackChoice(C, i, draws, P);
        }
        C->Tracks2[e] = i;
        C->Tracks[size_t(i)]->Cnt += 1;
        ++draws;
    }
}
