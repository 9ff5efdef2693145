#include "generator/gen_order.h"

#include <bit>
#include <memory>
#include <queue>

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

TCumulativeSearch::TCumulativeSearch(const std::vector<int64_t> &AC, int ALevels) : FC(AC)
{
    FLevels = 0;
    while (FLevels < ALevels && (size_t(1) << FLevels) <= AC.size())
        ++FLevels;
    FTop.resize((size_t(1) << FLevels) - 1);
    Fill(0, 0, int(AC.size()) - 1, 0);
}

void TCumulativeSearch::Fill(size_t K, int ALo, int AHi, int ALevel)
{
    if (ALevel >= FLevels || AHi < ALo)
        return;
    const int mid = ALo + (AHi - ALo) / 2;
    FTop[K] = FC[size_t(mid)];
    Fill(2 * K + 1, ALo, mid - 1, ALevel + 1);
    Fill(2 * K + 2, mid + 1, AHi, ALevel + 1);
}

int TCumulativeSearch::Find(int64_t AX) const
{
    int lo = 0, mid = 0, hi = int(FC.size()) - 1;
    int64_t v = 0;
    size_t k = 0;
    for (int level = 0; hi >= lo; ++level) {
        mid = lo + (hi - lo) / 2;
        // the values four halvings on lie together: fetch them while these are compared
        if (const size_t ahead = 16 * k + 15; ahead < FTop.size())
            __builtin_prefetch(FTop.data() + ahead);
        v = level < FLevels ? FTop[k] : FC[size_t(mid)];
        if (AX == v)
            return mid;
        // no branch on the random half
        const bool up = AX > v;
        lo = up ? mid + 1 : lo;
        hi = up ? hi : mid - 1;
        k = 2 * k + 1 + size_t(up);
    }
    return AX < v ? mid - 1 : mid;
}

namespace {

constexpr int DrawsPerTrack = 4;

// The draws' counts and the priorities side by side, one entry a track: the draws touch
// them millions of times in a large library, where the tracks' own records lie far apart.
struct TDrawState
{
    struct TTrack
    {
        int Cnt = 0, Priority = 0;
    };
    std::vector<TTrack> T;
};

// The tracks below 1.1 times their share of the priorities, kept up to date as draws go
// on, so that a balanced draw picks among them without a walk over the category. A
// track's membership can only change when it is drawn (its count grows) or when the
// number of draws grows (which only lets tracks in), so members sit in a bit set by
// index and the others wait, by how many draws they need, in buckets of draws.
class TUnderShare
{
public:
    // ADraws: how many draws there will be; a track that waits for more never comes back.
    TUnderShare(const TDrawState &S, int64_t ASp, int64_t ADraws)
        : FS(S), FSp(ASp), FN(int(S.T.size())), FLast(Limit(ADraws)), FBuckets(size_t(FLast / BucketDraws) + 1)
    {
        FBits.assign((size_t(FN) + 63) / 64, 0);
        FBlocks = int((FBits.size() + WordsPerBlock - 1) / WordsPerBlock);
        FTree.assign(size_t(FBlocks) + 1, 0);
        FDirty.assign(size_t(FN), false);
        FVersion.assign(size_t(FN), 0);
        for (int k = 0; k < FN; ++k)
            if (S.T[size_t(k)].Priority > 0)
                SetMember(k, true);
    }
    // Track K was drawn: its count grew.
    void Drawn(int K)
    {
        if (!FDirty[size_t(K)]) {
            FDirty[size_t(K)] = true;
            FDirtyList.push_back(K);
        }
    }
    // The members for ASc draws (the trial one included): count, then the AR-th by index.
    int64_t Count(int64_t ASc)
    {
        Update(ASc);
        return FCount;
    }
    int Nth(int64_t AR) const
    {
        int pos = 0;
        int64_t rest = AR + 1;
        for (int step = HighBit(); step > 0; step >>= 1)
            if (pos + step <= FBlocks && FTree[size_t(pos + step)] < rest) {
                pos += step;
                rest -= FTree[size_t(pos)];
            }
        // the rest-th member of block pos
        size_t w = size_t(pos) * WordsPerBlock;
        for (int c; (c = std::popcount(FBits[w])) < rest; ++w)
            rest -= c;
        uint64_t x = FBits[w];
        while (--rest > 0)
            x &= x - 1;
        return int(w * 64 + size_t(std::countr_zero(x)));
    }

    // The plain test of one track, exactly as the walk makes it.
    static bool Under(int ACnt, int APriority, int64_t ASc, int64_t ASp)
    {
        const double p = double(ACnt) / double(ASc), q = double(APriority) / double(ASp);
        return q > 0 && p / q < 1.1;
    }

private:
    struct TWaiting
    {
        double Key; // draws at which the track comes back under its share, about
        int K;
        unsigned Version;
    };

    int HighBit() const
    {
        int b = 1;
        while (b * 2 <= FBlocks)
            b *= 2;
        return b;
    }
    void Fenwick(int K, int ADelta)
    {
        for (int i = K / (64 * WordsPerBlock) + 1; i <= FBlocks; i += i & -i)
            FTree[size_t(i)] += ADelta;
    }
    bool IsMember(int K) const { return (FBits[size_t(K) / 64] >> (K % 64)) & 1; }
    void SetMember(int K, bool AIn)
    {
        if (IsMember(K) == AIn)
            return;
        FBits[size_t(K) / 64] ^= uint64_t(1) << (K % 64);
        Fenwick(K, AIn ? 1 : -1);
        FCount += AIn ? 1 : -1;
    }
    // a margin for the rounding of the key; the exact test decides
    static double Limit(int64_t ASc) { return double(ASc) * (1 + 1e-9) + 1e-9; }
    void Wait(int K)
    {
        const double key = double(FS.T[size_t(K)].Cnt) * double(FSp) / (1.1 * double(FS.T[size_t(K)].Priority));
        if (key <= FLast)
            FBuckets[std::max(size_t(key / BucketDraws), FNextBucket)].push_back({key, K, FVersion[size_t(K)]});
    }
    void Near(const TWaiting &W)
    {
        if (W.Version == FVersion[size_t(W.K)] && !IsMember(W.K))
            FNear.push_back(W);
    }
    void Place(int K, int64_t ASc)
    {
        if (Under(FS.T[size_t(K)].Cnt, FS.T[size_t(K)].Priority, ASc, FSp))
            SetMember(K, true);
        else
            Wait(K);
    }
    void Update(int64_t ASc)
    {
        for (int k : FDirtyList) {
            FDirty[size_t(k)] = false;
            ++FVersion[size_t(k)];
            SetMember(k, false);
            if (FS.T[size_t(k)].Priority > 0)
                Place(k, ASc);
        }
        FDirtyList.clear();
        const double limit = Limit(ASc);
        const size_t last = std::min(size_t(limit / BucketDraws), FBuckets.size() - 1);
        for (; FNextBucket < last; ++FNextBucket) {
            for (const TWaiting &w : FBuckets[FNextBucket])
                Near(w);
            std::vector<TWaiting>().swap(FBuckets[FNextBucket]);
        }
        std::erase_if(FBuckets[last], [&](const TWaiting &W) {
            if (W.Key > limit)
                return false;
            Near(W);
            return true;
        });
        std::erase_if(FNear, [&](const TWaiting &W) {
            if (W.Version != FVersion[size_t(W.K)] || IsMember(W.K))
                return true;
            if (!Under(FS.T[size_t(W.K)].Cnt, FS.T[size_t(W.K)].Priority, ASc, FSp))
                return false;
            SetMember(W.K, true);
            return true;
        });
    }

    const TDrawState &FS;
    int64_t FSp;
    int FN;
    // Members as bits, with their counts a block of WordsPerBlock words in a Fenwick tree:
    // both stay in the cache for a category of a million tracks.
    static constexpr int WordsPerBlock = 8;
    std::vector<uint64_t> FBits;
    int FBlocks = 0;
    int64_t FCount = 0;
    std::vector<int> FTree;
    std::vector<char> FDirty;
    std::vector<unsigned> FVersion;
    std::vector<int> FDirtyList;
    static constexpr int BucketDraws = 64;
    double FLast;
    std::vector<std::vector<TWaiting>> FBuckets; // by the draws they wait for, 64 a bucket
    size_t FNextBucket = 0;                      // the ones before are empty
    std::vector<TWaiting> FNear;
};

// Whether a draw of I (before its count) puts it above 1.25 times its share.
bool OverShare(const TDrawState &S, int I, int64_t ASc, int64_t ASp)
{
    const int n = int(S.T.size());
    if (ASc <= n / 2 || ASp == 0)
        return false;
    const TDrawState::TTrack &t = S.T[size_t(I)];
    const double p = double(t.Cnt + 1) / double(ASc), q = double(t.Priority) / double(ASp);
    return q != 0 && p / q > 1.25;
}

// ABalance(i, draws with this one, priority sum) may move an over-share draw; ADrawn(i)
// hears of every draw once its count has grown. The counts go to the tracks at the end.
template <typename TFind, typename TBalance, typename TDrawn>
void DrawByPriority(TCategory2 *C, TDrawState &S, TBalance ABalance, TDrawn ADrawn)
{
    const int n = int(C->Tracks.size());
    std::vector<int64_t> c(static_cast<size_t>(n));
    int64_t P = 0;
    for (int i = 0; i < n; ++i) {
        c[size_t(i)] = P;
        P += S.T[size_t(i)].Priority;
    }
    const TFind find(c);
    C->Tracks2.assign(size_t(n) * DrawsPerTrack, 0);
    const bool balance = C->Cat->SrcInsertType == 0;
    for (size_t e = 0; e < C->Tracks2.size(); ++e) {
        int i;
        if (P == 0) {
            // Nothing to weigh by: every track is equally likely.
            i = int(MTRandomRange(n));
        } else {
            i = find(MTRandomRange(P));
            if (balance && OverShare(S, i, int64_t(e) + 1, P))
                i = ABalance(i, int64_t(e) + 1, P);
        }
        C->Tracks2[e] = i;
        S.T[size_t(i)].Cnt += 1;
        ADrawn(i);
    }
    for (int i = 0; i < n; ++i)
        C->Tracks[size_t(i)]->Cnt = S.T[size_t(i)].Cnt;
}

// The walk of FindCumulativeIndex, for the plain draws.
struct TPlainFind
{
    const std::vector<int64_t> &C;
    int operator()(int64_t AX) const { return FindCumulativeIndex(C, int(C.size()) - 1, AX); }
};

struct TFastFind
{
    TCumulativeSearch S;
    explicit TFastFind(const std::vector<int64_t> &C) : S(C) {}
    int operator()(int64_t AX) const { return S.Find(AX); }
};

TDrawState DrawStateOf(const TCategory2 &C)
{
    TDrawState s;
    s.T.resize(C.Tracks.size()); // every count is 0 when the draws begin
    for (size_t i = 0; i < C.Tracks.size(); ++i)
        s.T[i].Priority = C.Tracks[i]->Priority;
    return s;
}

} // namespace

void PriorityOrderPlain(TCategory2 *C)
{
    TDrawState s = DrawStateOf(*C);
    DrawByPriority<TPlainFind>(
        C, s,
        [&s](int I, int64_t ASc, int64_t ASp) {
        std::vector<int> under;
        for (int k = 0; k < int(s.T.size()); ++k)
            if (TUnderShare::Under(s.T[size_t(k)].Cnt, s.T[size_t(k)].Priority, ASc, ASp))
                under.push_back(k);
        return under.empty() ? I : under[size_t(MTRandomRange(int64_t(under.size())))];
    }, [](int) {});
}

void PriorityOrder(TCategory2 *C)
{
    TDrawState s = DrawStateOf(*C);
    int64_t sp = 0;
    for (const TDrawState::TTrack &t : s.T)
        sp += t.Priority;
    TUnderShare under(s, sp, int64_t(C->Tracks.size()) * DrawsPerTrack);
    DrawByPriority<TFastFind>(
        C, s,
        [&](int I, int64_t ASc, int64_t) {
            const int64_t n = under.Count(ASc);
            return n == 0 ? I : under.Nth(MTRandomRange(n));
        },
        [&](int I) { under.Drawn(I); });
}
