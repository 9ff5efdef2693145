/*
 * Drops the tracks a category's rules shut out, then gives the rest the weights used for the
 * random order. FilterTracks sets the category that the single filters share through FC; they
 * empty slots through Walk, and Compact closes the gaps at the end. SetPriorities then relies on a
 * list without empty slots and on the category's play count figures being set. It spreads
 * ComputePriority over the thread pool, squares the results and erases the tracks that came out
 * negative.
 */
#include "generator/gen_filter.h"

#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "playback/commands.h"
#include "playback/filetypes.h"

#include <QDate>
#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>
#include <stdexcept>

// Empties the slot instead of erasing it, so the indexes stay steady while Walk runs; the gaps
// remain until Compact.
void TGenFilter::ExcludeTrack(size_t I)
{
    FC->Tracks[I].reset();
}

void TGenFilter::Walk(const std::function<bool(const TGenTrack &)> &AGoes)
{
    // Slots emptied by an earlier filter are passed over, so a track is dropped and counted once
    // at most.
    for (size_t i = 0; i < FC->Tracks.size() && !GenAborted(); ++i)
        if (FC->Tracks[i] && AGoes(*FC->Tracks[i]->T))
            ExcludeTrack(i);
}

static bool NeverCountsAsFile(const QString &FN)
{
    return IsM3UFile(FN) || IsLineInEntry(FN) || IsCommand(FN) || IsURL(FN);
}

void TGenFilter::FilterNonPlayable()
{
    // A missing local file cannot play either; entries that are no file stay.
    Walk([this](const TGenTrack &T) {
        // This test must come first: these entries would otherwise be judged by a duration or a
        // disk file they need not have.
        if (NeverCountsAsFile(T.Filename))
            return false;
        const bool goes = T.Duration <= 0 || !QFileInfo::exists(T.Filename);
        // Counted apart from FExcludedAll, which includes these too; the loader subtracts one from
        // the other for its two report lines.
        FExcludedNonPlayable += goes ? 1 : 0;
        return goes;
    });
}

void TGenFilter::FilterDisabled()
{
    Walk([](const TGenTrack &T) { return T.DisableSong; });
}

static QStringList TabList(const QString &S)
{
    // Lower case and whole items make the later lookups exact: "Rock", two tabs and "Pop" give
    // "rock" and "pop", and "pop" does not match "pop rock".
    return S.toLower().split(u'\t', Qt::SkipEmptyParts);
}

void TGenFilter::FilterTagRules()
{
    TTagRules *rules = FC->Cat->GetTagRules();
    // Done once before the walk, since the lambda reads TagsArray for each track.
    for (int i = 0; i < rules->Count(); ++i)
        rules->Items(i)->InitTagsArray();
    Walk([rules](const TGenTrack &T) {
        const QStringList have = TabList(T.Rare().TagsList);
        for (int i = 0; i < rules->Count(); ++i) {
            const TTagRule *r = rules->Items(i);
            if (r->TagsArray.isEmpty())
                continue;
            const bool any = std::any_of(r->TagsArray.begin(), r->TagsArray.end(),
                                         [&](const QString &t) { return have.contains(t); });
            // An include rule drops a track that has none of its tags, the other kind drops one
            // that has any of them. The first rule that objects decides, so a track must pass all
            // the rules to stay; an untagged track fails an include rule that names tags.
            if (r->Kind == TTagRuleKind::tkInclude ? !any : (any && !have.isEmpty()))
                return true;
        }
        return false;
    });
}

static QStringList CommentItems(const QString &S)
{
    QString s = S.toLower();
    // Semicolons count as commas: "Live; Not Slow" gives "live" and "not slow". Empty text gives
    // one empty item, not an empty list.
    s.replace(u';', u',');
    QStringList out;
    for (const QString &i : s.split(u','))
        out << i.trimmed();
    return out;
}

void TGenFilter::FilterComment()
{
    QStringList forbidden, required, plain;
    // Items are trimmed first: a blank after the separator must not hide "not "/"require ".
    for (const QString &i : CommentItems(FC->Cat->FComment)) {
        // The prefix is four characters long, so "not slow" forbids "slow"; at most 100 characters
        // after it are kept.
        if (i.startsWith(u"not "))
            forbidden << i.mid(4, 100).trimmed();
        else if (i.startsWith(u"require "))
            required << i.mid(8, 100).trimmed();
        else
            plain << i;
    }
    // Forbidden words are tested first, then the required ones, which must all be there, then the
    // plain ones, of which one is enough. With "a, b, require c, not d" a track stays if it has c,
    // lacks d and has a or b.
    Walk([&](const TGenTrack &T) {
        const QStringList words = CommentItems(T.Rare().Comment);
        for (const QString &w : forbidden)
            if (words.contains(w))
                return true;
        for (const QString &w : required)
            if (!words.contains(w))
                return true;
        if (!plain.isEmpty())
            return std::none_of(plain.begin(), plain.end(), [&](const QString &w) { return words.contains(w); });
        return false;
    });
}

bool RangeExcludes(int64_t AValue, const QString &ALower, const QString &AUpper, bool AExcludeEmpty,
                   const std::function<int64_t(const QString &)> &ABound)
{
    if (ALower.isEmpty() && AUpper.isEmpty())
        return false;
    // Zero counts as having no value as well, which is what LeadingInt returns for text it cannot
    // read. Past this point both bounds are inclusive: 1990 to 1999 keeps 1990 and 1999.
    if (AValue <= 0)
        return AExcludeEmpty;
    if (!ALower.isEmpty() && AValue < ABound(ALower))
        return true;
    return !AUpper.isEmpty() && AValue > ABound(AUpper);
}

static int64_t LeadingInt(const QString &S)
{
    bool ok = false;
    // Only the part before the first point is read, so "128.5" gives 128; text that is no number
    // gives 0.
    const int64_t v = S.section(u'.', 0, 0).trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

void TGenFilter::FilterYear()
{
    const int year = QDate::currentDate().year();
    // The words follow the calendar: in 2024 a range from "prev" to "now" means 2023 to 2024.
    // Other text is read as a number.
    auto bound = [year](const QString &B) -> int64_t {
        const QString b = B.trimmed().toLower();
        if (b == u"current" || b == u"now")
            return year;
        if (b == u"previous" || b == u"prev")
            return year - 1;
        return LeadingInt(b);
    };
    const TCategory *c = FC->Cat;
    Walk([&](const TGenTrack &T) {
        return RangeExcludes(LeadingInt(T.Year), c->FYearFrom.trimmed(), c->FYearTo.trimmed(), c->FYearExclude, bound);
    });
}

void TGenFilter::FilterLength()
{
    // Limits in minutes become milliseconds, so 3.5 gives 210000. A track exactly as long as
    // either limit stays.
    const int64_t lo = int64_t(FC->Cat->FLengthFrom * 60000.0), hi = int64_t(FC->Cat->FLengthTo * 60000.0);
    Walk([&](const TGenTrack &T) { return T.RealDuration() > hi || T.RealDuration() < lo; });
}

void TGenFilter::FilterBPM()
{
    const TCategory *c = FC->Cat;
    Walk([&](const TGenTrack &T) {
        return RangeExcludes(LeadingInt(T.Rare().BPM), c->FBPMFrom.trimmed(), c->FBPMTo.trimmed(), c->FBPMExclude, LeadingInt);
    });
}

void TGenFilter::FilterRating()
{
    const TCategory *c = FC->Cat;
    Walk([c](const TGenTrack &T) {
        // Rating 0 means unrated and is decided by FRatingExclude alone, even when no bounds are
        // set; that is why FilterTracks calls this filter without a condition. For rated tracks a
        // bound of 0 is open.
        if (T.Rating == 0)
            return c->FRatingExclude;
        return (c->FRatingFrom != 0 && T.Rating < c->FRatingFrom) || (c->FRatingTo != 0 && T.Rating > c->FRatingTo);
    });
}

void TGenFilter::FilterDateRange()
{
    // Taken once, so a walk that runs past midnight judges its tracks by the same day.
    const QDate today = NowInTimeZone().date();
    // a track without both dates is in every range
    Walk([&](const TGenTrack &T) {
        return !T.Rare().StartDate.isEmpty() && !T.Rare().EndDate.isEmpty() &&
               !IsDayInDateRange(T.Rare().StartDate, T.Rare().EndDate, today.month(), today.day());
    });
}

void TGenFilter::FilterList(const QString &AList, const std::function<QString(const TGenTrack &)> &AValue)
{
    QStringList items;
    for (const QString &i : AList.split(u','))
        items << i.trimmed().toLower();
    // The list names what may stay. Whole items are compared without regard to case: "Rock, Pop"
    // keeps "rock" but drops "Pop Rock".
    Walk([&](const TGenTrack &T) { return !items.contains(AValue(T).trimmed().toLower()); });
}

void TGenFilter::Compact()
{
    // The size still includes the emptied slots, so the difference is the number of tracks dropped
    // by all the filters together. The survivors keep their order.
    const size_t before = FC->Tracks.size();
    TPlaylistEntryExList kept;
    for (auto &t : FC->Tracks)
        if (t)
            kept.push_back(std::move(t));
    FC->Tracks = std::move(kept);
    FExcludedAll = int(before - FC->Tracks.size());
}

void TGenFilter::FilterTracks(TCategory2 *C)
{
    // The filters reach the category through FC, so it must be set before the first of them runs.
    // The counters start again from zero for each call.
    FC = C;
    FExcludedNonPlayable = FExcludedAll = 0;
    const TCategory *c = C->Cat;
    if (FPreset->FilterNonPlayable)
        FilterNonPlayable();
    FilterDisabled();
    if (c->GetTagRules()->Count() > 0)
        FilterTagRules();
    if (!c->FComment.isEmpty())
        FilterComment();
    if (!c->FYearFrom.isEmpty() || !c->FYearTo.isEmpty())
        FilterYear();
    if (c->FLengthEnabled)
        FilterLength();
    if (!c->FBPMFrom.isEmpty() || !c->FBPMTo.isEmpty())
        FilterBPM();
    FilterRating();
    FilterDateRange();
    if (c->FGenreFilter && !c->FGenreFilterString.isEmpty())
        FilterList(c->FGenreFilterString, [](const TGenTrack &T) { return T.Genre; });
    if (c->FLanguageFilter && !c->FLanguageFilterString.isEmpty())
        FilterList(c->FLanguageFilterString, [](const TGenTrack &T) { return T.Rare().Language; });
    if (c->FGenderFilter && !c->FGenderFilterString.isEmpty())
        FilterList(c->FGenderFilterString, [](const TGenTrack &T) {
            const QString shown = GetGenderName(T.Gender, false);
            return shown.isEmpty() ? GetGenderName(T.Gender, true) : shown; // no language loaded
        });
    // Has to run last, and after an abort too: SetPriorities dereferences the entries without a
    // null test.
    Compact();
}

// ---- priorities ---------------------------------------------------------------------------------

void TGenPriorities::Report(const QString &S)
{
    if (!OnReport)
        throw std::runtime_error("Report handler not set");
    OnReport(S);
}

void TGenPriorities::Log(const QString &S)
{
    if (PriorityLog && OnLog)
        OnLog(S);
}

static bool ReadInt(const QString &S, int64_t &V)
{
    bool ok = false;
    // V is overwritten with 0 when the text cannot be read, so callers must go by the result and
    // not by V.
    V = S.trimmed().toLongLong(&ok);
    return ok;
}

// Days from the date in the first ten characters of S to the station clock's date.
static bool DaysSince(const QString &S, bool AEmptyIsEpoch, int64_t &ADays)
{
    const QDate today = NowInTimeZone().date();
    // A track that was never played counts as last played on 1899-12-30, tens of thousands of days
    // ago, so a "greater than" rule picks it. Without AEmptyIsEpoch an empty date fails below.
    if (S.trimmed().isEmpty() && AEmptyIsEpoch) {
        ADays = QDate(1899, 12, 30).daysTo(today);
        return true;
    }
    if (S.size() < 10)
        return false;
    // The time of day is ignored: "2024-03-01 22:00:00" gives 2 on 2024-03-03, whatever the hour.
    const QDate d = QDate::fromString(S.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return false;
    ADays = d.daysTo(today);
    return true;
}

template <typename V> static bool Compares(TPriorityRuleCmp ACmp, V A, V B)
{
    switch (ACmp) {
    case TPriorityRuleCmp::rcLess: return A < B;
    case TPriorityRuleCmp::rcGreater: return A > B;
    case TPriorityRuleCmp::rcEquals: return A == B;
    }
    return false;
}

void TGenPriorities::ApplyConditionRule(const TCategory2 &C, const TGenTrack &T, const TPriorityRule &R, int N,
                                        int &P)
{
    const auto adjust = [&] { P += R.Actn == TPriorityRuleAction::rcInc ? R.ActnVal : -R.ActnVal; };
    const auto invalid = [&] { Report(QStringLiteral("Priority rule #%1 is invalid; ignored.").arg(N + 1)); };
    switch (R.Cond) {
    case TPriorityRuleCond::prPlaycount: {
        const QString v = R.CondVal.trimmed().toUpper();
        int64_t rule = 0;
        // These words stand for figures of the whole category, which LoadTracks works out after
        // filtering and before it calls SetPriorities.
        if (v == u"MAX")
            rule = C.PlaycountMax;
        else if (v == u"MIN")
            rule = C.PlaycountMin;
        else if (v == u"AVG" || v == u"AVERAGE")
            rule = C.PlaycountAvg;
        else if (!ReadInt(v, rule))
            return invalid();
        if (Compares<int64_t>(R.CondLE, T.PlayCount, rule))
            adjust();
        return;
    }
    case TPriorityRuleCond::prLastplayed:
    case TPriorityRuleCond::prDateAdded: {
        bool ok = false;
        const double rule = R.CondVal.trimmed().toDouble(&ok);
        if (!ok)
            return invalid();
        const bool last = R.Cond == TPriorityRuleCond::prLastplayed;
        int64_t d = 0;
        // A track whose date cannot be read is left as it is, with no report, since the rule
        // itself is valid. Only prLastplayed lets an empty date count as very old.
        if (!DaysSince(last ? T.DateLastPlayed : T.DateAdded, last, d))
            return;
        if (Compares<double>(R.CondLE, double(d), rule))
            adjust();
        return;
    }
    case TPriorityRuleCond::prYear: {
        const QString v = R.CondVal.trimmed().toLower();
        const int year = QDate::currentDate().year();
        int64_t rule = 0;
        if (v.startsWith(u"current") || v.startsWith(u"now")) {
            int64_t back = 0;
            // An offset may follow the word: in 2024 "current-3" gives 2021. An offset that cannot
            // be read counts as 0.
            if (const qsizetype m = v.indexOf(u'-'); m >= 0 && !ReadInt(v.mid(m + 1), back))
                back = 0;
            rule = year - back;
        } else if (v == u"previous" || v == u"prev")
            rule = year - 1;
        else if (!ReadInt(v, rule))
            return invalid();
        int64_t y = 0;
        // An unreadable year counts as 0, so a "less than" rule on a usual year matches it.
        if (!ReadInt(T.Year, y))
            y = 0;
        if (Compares<int64_t>(R.CondLE, y, rule))
            adjust();
        return;
    }
    case TPriorityRuleCond::prGenre:
        if (T.Genre.trimmed().compare(R.CondVal.trimmed(), Qt::CaseInsensitive) == 0)
            adjust();
        return;
    case TPriorityRuleCond::prLanguage:
        if (T.Rare().Language.trimmed().compare(R.CondVal.trimmed(), Qt::CaseInsensitive) == 0)
            adjust();
        return;
    }
}

void TGenPriorities::ApplyTagsRule(const TGenTrack &T, const TPriorityRule &R, int N, int &P)
{
    // With neither condition switched on, both tests below would hold for any track, so the rule
    // is refused here.
    if (!R.HasTagsEnabled && !R.DontHaveTagsEnabled) {
        Report(QStringLiteral("Priority (tags) rule #%1 is invalid - no condition defined; ignored.").arg(N + 1));
        return;
    }
    const QStringList have = TabList(T.Rare().TagsList);
    const QStringList all = TabList(R.HasTagsString), none = TabList(R.DontHaveTagsString);
    // A condition that is switched off counts as met, and so does one with an empty list, because
    // all_of and none_of are true for an empty range.
    const bool hasOk = !R.HasTagsEnabled ||
                       std::all_of(all.begin(), all.end(), [&](const QString &t) { return have.contains(t); });
    const bool noneOk = !R.DontHaveTagsEnabled ||
                        std::none_of(none.begin(), none.end(), [&](const QString &t) { return have.contains(t); });
    if (hasOk && noneOk)
        P += R.Actn == TPriorityRuleAction::rcInc ? R.ActnVal : -R.ActnVal;
}

int TGenPriorities::ComputePriority(const TCategory2 &C, const TGenTrack &T)
{
    int p = 50;
    const TCategory *cat = C.Cat;
    // Ratings start at 1 and the list at 0; the Count test keeps the index inside a shorter list.
    if (cat->UsePriorityRating && T.Rating >= 1 && T.Rating <= 10 && T.Rating <= cat->GetPriorityRating()->Count())
        p += cat->GetPriorityRating()->Items(T.Rating - 1)->Value;
    const TPriorityRules *rules = cat->GetPriorityRules();
    for (int i = 0; i < rules->Count(); ++i) {
        const TPriorityRule *r = rules->Items(i);
        if (r->Kind == TPriorityRuleKind::rkConditional)
            ApplyConditionRule(C, T, *r, i, p);
        else
            ApplyTagsRule(T, *r, i, p);
    }
    // The cap applies to the final sum, so +70 and then -30 give 90, not 70. There is no floor: 50
    // less 60 stays -10, the sign by which SetPriorities drops the track.
    return std::min(p, 100);
}

void TGenPriorities::SetPriorities(TCategory2 *C)
{
    // Tested before any helper starts, because an exception thrown inside a pool task could not
    // reach this caller.
    if (!OnReport)
        throw std::runtime_error("Report handler not set");
    Log(QStringLiteral("Processing priority rules"));
    constexpr int stride = 50;
    const int count = int(C->Tracks.size());
    // Rounds up so that the last, shorter stride counts: 120 tracks make 3 strides.
    const int chunks = (count + stride - 1) / stride;
    std::atomic<int> next{0};
    // Each task claims strides until none is left; the caller works too, so the loop
    // finishes even when the pool is busy elsewhere.
    auto work = [&] {
        // fetch_add hands out each stride once, so no two threads write the same entry. Report and
        // Log can be called from several threads at the same time, and their handlers must cope
        // with that.
        for (int k = next.fetch_add(1); k < chunks; k = next.fetch_add(1)) {
            for (int i = k * stride; i < std::min(count, (k + 1) * stride); ++i) {
                if (GenAborted())
                    return;
                TPlaylistEntryEx &e = *C->Tracks[size_t(i)];
                int p = ComputePriority(*C, *e.T);
                if (PriorityLog)
                    Log(QStringLiteral("Priority = %1 Track: \"%2\" ").arg(p).arg(e.T->Filename));
                // Squaring widens the gaps: 100 becomes 10000 and 50 becomes 2500, four times less
                // instead of twice. A negative value is left alone, as its square would hide that
                // the track is to go.
                if (p >= 0)
                    p *= p;
                e.Priority = p;
            }
        }
    };
    QThreadPool *pool = QThreadPool::globalInstance();
    // The caller takes a share itself, so 3 strides need at most 2 helpers, and 50 tracks or fewer
    // need none.
    const int helpers = std::max(0, std::min(chunks - 1, pool->maxThreadCount() - 1));
    QSemaphore done;
    for (int h = 0; h < helpers; ++h)
        pool->start([&] {
            work();
            done.release();
        });
    work();
    // The helpers use this function's locals by reference, so it must not go on before each of
    // them has released, even one that found no stride left or stopped on an abort.
    done.acquire(helpers);

    const size_t before = C->Tracks.size();
    // Erasing shifts the indexes, so it can only follow the wait above.
    std::erase_if(C->Tracks, [](const std::unique_ptr<TPlaylistEntryEx> &t) { return t->Priority < 0; });
    if (const size_t gone = before - C->Tracks.size(); gone > 0)
        Report(QStringLiteral("Tracks excluded (priority less than zero): %1").arg(gone));
    Log(QStringLiteral("Processing priority rules - done"));
}
