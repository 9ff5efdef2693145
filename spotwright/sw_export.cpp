/*
 * Decides which advertisements each block gets and in what order, and holds the random draws,
 * error output and player hand-over around that. AssignTracks matches the list AL against the
 * blocks in BL, so LoadAds and the creation of blocks must come first. Outside preview it then
 * sorts each block by priority and, if the settings ask for it, runs the type-conflict search,
 * which relies on that sort. The advertisement pointers lead into the settings object and are not
 * owned here. Block testers take the same path for a single block and share one cached list of
 * loaded advertisements.
 */
#include "spotwright/sw_export.h"

#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/eventshandover.h"
#include "core/exception.h"
#include "core/log.h"
#include "core/sysutils.h"
#include "core/utils.h"
#include "platform/winapi/ipc_window.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <random>

namespace vc::sw {

// ---- draws -------------------------------------------------------------------------------

namespace {

QMutex gRandomLock;
// Built on first use with a seed from random_device, so draws work without SeedRandom too. The
// reference is used only with gRandomLock held, since each draw changes the generator's state.
std::mt19937 &Gen()
{
    static std::mt19937 g{std::random_device{}()};
    return g;
}

std::atomic<uint64_t> gPlayerWindow{0};
std::atomic<bool> gHeadless{false};

// The shared cache of the block testers (main thread only).
std::unique_ptr<QList<TAdTrackPar *>> gLoadedAds;
// The settings object the cache was taken from: the list points into it.
uint64_t gLoadedAdsGeneration = 0;

} // namespace

void SeedRandom(uint32_t ASeed)
{
    QMutexLocker l(&gRandomLock);
    Gen().seed(ASeed);
}

int RandomInt(int AN)
{
    if (AN <= 0)
        return 0;
    QMutexLocker l(&gRandomLock);
    return std::uniform_int_distribution<int>(0, AN - 1)(Gen());
}

double RandomReal()
{
    QMutexLocker l(&gRandomLock);
    return std::uniform_real_distribution<double>(0.0, 1.0)(Gen());
}

void ShuffleList(QStringList &AList)
{
    // Fisher-Yates from the end: position i swaps with one of 0 .. i, itself included, so each
    // order is equally likely. RandomInt takes the lock for each draw, so it must not be held
    // here: QMutex is not recursive.
    for (qsizetype i = AList.size() - 1; i > 0; --i)
        AList.swapItemsAt(i, RandomInt(int(i + 1)));
}

void ShuffleIndices(QList<int> &AList)
{
    for (qsizetype i = AList.size() - 1; i > 0; --i)
        AList.swapItemsAt(i, RandomInt(int(i + 1)));
}

void SetPlayerWindow(uint64_t AHandle) { gPlayerWindow = AHandle; }
uint64_t PlayerWindow() { return gPlayerWindow.load(); }
void SetHeadless(bool AHeadless) { gHeadless = AHeadless; }
bool IsHeadless() { return gHeadless.load(); }

void ReportError(const QString &AText)
{
    if (IsHeadless()) {
        std::cerr << "Spotwright: " << AText.toStdString() << std::endl;
        try {
            TLog log(UsrDir() + QStringLiteral("Log/ads_export.log"), 5, QStringConverter::Utf8);
            log.Log(AText, true);
        } catch (const Exception &) {
        }
        return;
    }
    MyMessageBox(AText, QStringLiteral("Spotwright"), MB_ICONERROR);
}

// ---- the engine ----------------------------------------------------------------------------

TExport::TExport() : FNow(DateTimeValue(NowInTimeZone())) {}

TExport::~TExport() = default;

void TExport::LogLine(const QString &AText)
{
    if (!EnableLog)
        return;
    if (CustomLogger) {
        CustomLogger->Log(AText, true);
        return;
    }
    if (!FLog)
        FLog = std::make_unique<TLog>(UsrDir() + QStringLiteral("Log/ads_export.log"), 5, QStringConverter::Utf8);
    FLog->Log(AText, true);
}

bool TExport::IsAdInDateRange(const TAdTrackPar &AAd) const
{
    if (!AAd.Active)
        return false;
    // Compared in whole seconds (the fraction dropped), so the day value's rounding cannot
    // move a boundary.
    const auto secs = [](double ADays) { return qint64(std::floor(ADays * 86400.0 + 1e-4)); };
    // The added 1e-4 lifts a value that rounding left just below a whole second: 32399.9999999
    // becomes 32400 (9:00:00), not 32399.
    const qint64 now = secs(FNow);
    if (AAd.IsStart && now < AAd.Start * 86400 + qint64(AAd.StartH) * 3600)
        return false;
    // The end hour counts in full: with EndH = 17 the last second in range is 17:59:59.
    if (AAd.IsEnd && now > AAd.End2 * 86400 + qint64(AAd.EndH) * 3600 + 59 * 60 + 59)
        return false;
    return true;
}

void TExport::LoadAds()
{
    // The list is reused only within one settings generation, since pointers from an earlier one
    // may be dead. It was filtered by date when it was taken and is not filtered again here.
    if (FUseCache && gLoadedAds && gLoadedAdsGeneration == SettingsGeneration()) {
        AL.append(*gLoadedAds);
    } else {
        QList<TAdTrackPar *> list;
        TAdTracks *tracks = Settings()->GetAdTracks();
        for (int i = 0; i < tracks->Count(); ++i) {
            TAdTrackPar *ad = tracks->GetItem(i)->GetValue();
            ad->FItemIndex = i;
            if (ad->GetMarks()->Count() > 0 && IsAdInDateRange(*ad))
                list.append(ad);
        }
        if (FUseCache) {
            gLoadedAds = std::make_unique<QList<TAdTrackPar *>>(list);
            gLoadedAdsGeneration = SettingsGeneration();
        }
        AL.append(list);
    }
    LogLine(QStringLiteral("Loaded %1 ads").arg(AL.size()));
}

void TExport::CreateBlocks()
{
    QStringList hours, minutes;
    Settings()->GetHoursAndMinutesList(hours, minutes);
    BL.reserve(BL.size() + size_t(hours.size() * minutes.size() * 7));
    // The position in BL becomes the number of the event section, and alternative files are dealt
    // out in this order: hour, then minute, then day.
    for (const QString &h : hours)
        for (const QString &m : minutes)
            for (int d = 1; d <= 7; ++d)
                AddBlock(std::make_unique<TBlock>(h.toInt(), m.toInt(), d));
    LogLine(QStringLiteral("Prepared %1 blocks").arg(BL.size()));
}

void TExport::AssignTracks()
{
    for (auto &b : BL)
        for (TAdTrackPar *ad : std::as_const(AL))
            if (ad->HasMark(b->Hour, b->Minute, b->Day)) {
                if (Preview)
                    ++b->AdsCount;
                else
                    b->AddTrack(ad);
            }
    LogLine(QStringLiteral("Tracks assigned to blocks"));
    if (Preview)
        return;
    const bool shuffle = Settings()->EvShuffle;
    for (auto &b : BL) {
        // FOrder sits on the advertisement, which several blocks can share, so it is drawn anew
        // right before each block's sort. Drawing inside the comparison would give the sort no
        // consistent order to work with.
        for (TAdTrackPar *ad : std::as_const(b->Ads))
            ad->FOrder = RandomInt(100);
        // Stable: equal keys keep the order of the profile's advertisements.
        std::stable_sort(b->Ads.begin(), b->Ads.end(), [shuffle](const TAdTrackPar *a, const TAdTrackPar *c) {
            // Lower numbers come first. With A (priority 2, FOrder 70), B (2, 20) and C (1, 90)
            // the result is C, B, A when shuffling and C, A, B when not.
            if (a->Priority != c->Priority)
                return a->Priority < c->Priority;
            return shuffle && a->FOrder < c->FOrder;
        });
    }
    LogLine(QStringLiteral("Priorities processed"));
    if (Settings()->ResolveTypeConflicts)
        for (auto &b : BL)
            ResolveBlockTypeConflicts(*b);
    LogLine(QStringLiteral("Blocks initialized"));
}

// ---- type conflicts -------------------------------------------------------------------------

int TResolveTypeConflict::CountTypeConflicts(const TSolution &S) const
{
    int n = 0;
    for (int i = 1; i < S.Indices.size(); ++i)
        if (TypeAt(S, i) == TypeAt(S, i - 1))
            ++n;
    return n;
}

// Makes no draw: the indices run 0 .. n-1, so the search starts from the order the priority sort
// left.
TResolveTypeConflict::TSolution TResolveTypeConflict::CreateRandomSolution() const
{
    TSolution s;
    for (int i = 0; i < B.Ads.size(); ++i)
        s.Indices.append(i);
    s.Score = CalculateSolutionScore(s);
    return s;
}

TResolveTypeConflict::TSolution TResolveTypeConflict::CreateGreedySolution() const
{
    const int n = int(B.Ads.size());
    QList<int> L;
    if (n > 0)
        L.append(0);
    // Each advertisement goes before the first placed one that fits, otherwise to the end. Types A
    // B B with equal priority grow as A, then B A, then B A B.
    for (int i = 1; i < n; ++i) {
        const TAdTrackPar *ad = B.Ads.at(i);
        bool placed = false;
        for (int j = 0; j < L.size(); ++j) {
            const TAdTrackPar *at = B.Ads.at(L.at(j));
            if (ad->AType == at->AType)
                continue;
            if (j > 0 && ad->AType == B.Ads.at(L.at(j - 1))->AType)
                continue;
            if (j < L.size() - 1 && ad->AType == B.Ads.at(L.at(j + 1))->AType)
                continue;
            // The block is sorted by priority, so nothing placed ranks after ad; with this test it
            // can only go before an equal, and the priority order holds.
            if (at->Priority < ad->Priority)
                continue;
            L.insert(j, i);
            placed = true;
            break;
        }
        if (!placed)
            L.append(i);
    }
    if (L.size() != n)
        throw Exception(QStringLiteral("ResolveTypeConflict item count mismatch"));
    TSolution s;
    s.Indices = L;
    s.Score = CalculateSolutionScore(s);
    return s;
}

TResolveTypeConflict::TSolution TResolveTypeConflict::CreateNeighborSolution(const TSolution &S) const
{
    TSolution r = S;
    const int n = int(S.Indices.size());
    if (n == 0)
        return r;
    QList<int> conflicts;
    for (int p = 1; p < n && conflicts.size() < 3; ++p)
        if (TypeAt(S, p) == TypeAt(S, p - 1))
            conflicts.append(p);
    const int a = conflicts.isEmpty() ? RandomInt(n) : conflicts.at(RandomInt(int(conflicts.size())));
    const auto prio = [&](int p) { return B.Ads.at(S.Indices.at(p))->Priority; };
    int b = RandomInt(n);
    // At most 31 draws look for another position of equal priority. If none turns up, the copy
    // goes back unchanged, score included; swapping only equals keeps the priority order.
    for (int draws = 1; draws < 31 && (b == a || prio(a) != prio(b)); ++draws)
        b = RandomInt(n);
    if (b != a && prio(a) == prio(b)) {
        r.Indices.swapItemsAt(a, b);
        r.Score = CalculateSolutionScore(r);
    }
    return r;
}

void TExport::ResolveBlockTypeConflicts(TBlock &ABlock)
{
    const int n = int(ABlock.Ads.size());
    // Swapping two items leaves them neighbours all the same, so there is nothing to gain.
    if (n <= 2)
        return;
    TResolveTypeConflict r(ABlock);
    TResolveTypeConflict::TSolution s;
    const bool greedy = Settings()->ResolveTypeConflictAlgo == 1;
    if (greedy) {
        s = r.CreateGreedySolution();
        // A score of 0 skips the search below: the greedy order is used as it is, even if
        // conflicts remain.
        s.Score = 0;
    } else {
        s = r.CreateRandomSolution();
    }
    TResolveTypeConflict::TSolution best = s;
    if (best.Score != 0) {
        // The limits grow with the block: 10 advertisements allow 300 steps and 70 idle ones, 5
        // allow 150 and 35.
        const int maxSteps = int(n / 10.0 * 300);
        const int maxIdle = int(n / 10.0 * 70);
        int idle = 0;
        for (int step = 0; step < maxSteps; ++step) {
            const TResolveTypeConflict::TSolution nb = r.CreateNeighborSolution(s);
            if (nb.Score > s.Score) {
                s = nb;
                if (s.Score > best.Score) {
                    best = s;
                    if (best.Score == 0)
                        break;
                    idle = 0;
                } else {
                    ++idle;
                }
            } else if (nb.Score != 0 && (s.Score * 0.2 / nb.Score) * 2 > RandomReal()) {
                // A neighbour that is no better is still taken at times, to get out of a dead end,
                // and does not count as idle. From -20 to -30 the chance is 20 * 0.2 / 30 * 2,
                // about 27%; at equal scores it is 40%.
                s = nb;
            } else {
                ++idle;
            }
            if (idle >= maxIdle)
                break;
        }
    }
    QList<TAdTrackPar *> ordered;
    for (int i : std::as_const(best.Indices))
        ordered.append(ABlock.Ads.at(i));
    ABlock.Ads = ordered;
}

// ---- block testers ----------------------------------------------------------------------------

namespace {

class TBlockTester : public IBlockTester
{
public:
    TBlockTester(int AHour, int AMinute, int ADay)
    {
        FExport.FUseCache = true;
        FExport.AddBlock(std::make_unique<TBlock>(AHour, AMinute, ADay));
    }
    int GetTrackCount() override
    {
        FExport.Preview = true;
        FExport.LoadAds();
        FExport.AssignTracks();
        return FExport.BL.front()->AdsCount;
    }
    QList<TAdTrackPar *> GetAds() override
    {
        FExport.Preview = false;
        FExport.AL.clear();
        FExport.BL.front()->Ads.clear();
        FExport.LoadAds();
        FExport.AssignTracks();
        return FExport.BL.front()->Ads;
    }
    void SetCustomLogger(TLog *ALog) override
    {
        FExport.CustomLogger = ALog;
        // Null turns logging off altogether; LogLine would otherwise fall back to the export's own
        // file.
        FExport.EnableLog = ALog != nullptr;
    }

private:
    TExport FExport;
};

} // namespace

std::shared_ptr<IBlockTester> CreateBlockTester(int AHour, int AMinute, int ADay)
{
    return std::make_shared<TBlockTester>(AHour, AMinute, ADay);
}

void ClearLoadedAdsCache() { gLoadedAds.reset(); }

// ---- hand-over --------------------------------------------------------------------------------

bool SendEventsToPlayer(const QString &AEventsFile, bool AClear, QString *AError)
{
    const auto fail = [&](const QString &AWhy) {
        if (AError)
            *AError = AWhy;
        return false;
    };
    const auto record = EncodeEventsHandOver({AEventsFile, AClear});
    if (!record)
        return fail(QStringLiteral("The events file path is longer than %1 characters and cannot be handed to the player: %2")
                        .arg(kEventsHandOverMaxPath)
                        .arg(AEventsFile));
    const HWND target = HWND(PlayerWindow());
    if (!target || !IsWindow(target))
        return fail(QStringLiteral("The player window %1 was not found; the events were not handed over").arg(quint64(target)));
    HWND sender = AllocateHWnd([](HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); },
                               QStringLiteral("TWindowMessages"));
    COPYDATASTRUCT cds{kEventsHandOverKind, DWORD(record->size()), record->constData()};
    LRESULT answer = 0;
    // The call waits until the player has handled the message or 60 seconds are over, so record,
    // cds and the sender window can stay local. A hung player ends the wait early.
    const LRESULT handled = SendMessageTimeout(target, WM_COPYDATA, WPARAM(sender), LPARAM(&cds), SMTO_ABORTIFHUNG, 60000, &answer);
    // Read before DeallocateHWnd, whose own calls could replace the last error.
    const QString why = handled ? QString() : LastIPCError();
    if (sender)
        DeallocateHWnd(sender);
    if (!handled)
        return fail(QStringLiteral("The player did not take the events (%1)").arg(why));
    return true;
}

} // namespace vc::sw
