/*
 * Decides whether a candidate may be placed at a given time, by looking for its artist, file,
 * album, title and separation fields among the values used before, and by testing constraint rules
 * against an earlier track of the list. The Add methods store lower-cased values with a time in
 * seconds; the Accept methods search them within a window of minutes that comes from the preset or
 * from the category in FCurP. PrepareArtistSeparators has to run before artists are added or
 * checked, since both split names with FArtistSep.
 */
#include "generator/gen_repeats.h"

#include "core/utils.h"
#include "player/playout/vc_repeatcheck.h"

#include <algorithm>
#include <vector>

// Edit distance kept in a single row, where swapping two neighbouring characters also counts as
// one edit: "ab" against "ba" gives 1. The order of the arguments doesn't matter for which text
// becomes the row, as the shorter one always does.
int LevenshteinDistance(const QString &S, const QString &T)
{
    QStringView s(S), t(T);
    if (t.size() > s.size())
        std::swap(s, t);
    // Common ends cost nothing and are cut off first. Testing t alone for emptiness is enough,
    // because s is never the shorter one.
    while (!t.isEmpty() && s.front() == t.front()) {
        s = s.mid(1);
        t = t.mid(1);
    }
    while (!t.isEmpty() && s.back() == t.back()) {
        s.chop(1);
        t.chop(1);
    }
    const qsizetype n = s.size(), k = t.size();
    // What is left of s is pure insertion: "Beatles" against "Beat" gives 3.
    if (k == 0)
        return int(n);
    std::vector<int> r(size_t(k) + 1);
    for (qsizetype j = 0; j <= k; ++j)
        r[size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        // diag and left stand in for column 0 of the previous and the current row, which is why
        // r[0] is never updated.
        int diag = int(i) - 1, left = int(i);
        for (qsizetype j = 1; j <= k; ++j) {
            const QChar si = s[i - 1], tj = t[j - 1];
            int v;
            // The second half of the test recognises a swapped pair; its cost was already paid at
            // the pair's first character, so the diagonal is taken over unchanged.
            if (si == tj || (i > 1 && j > 1 && si == t[j - 2] && tj == s[i - 2]))
                v = diag;
            else
                v = std::min({left, diag, r[size_t(j)]}) + 1;
            // The old value has to be saved before it is overwritten: it is the diagonal of the
            // next column.
            diag = r[size_t(j)];
            r[size_t(j)] = v;
            left = v;
        }
    }
    return r[size_t(k)];
}

int SimilarityPercent(const QString &A, const QString &B)
{
    const qsizetype L = std::max(A.size(), B.size());
    if (L == 0)
        return 1;
    const int d = LevenshteinDistance(A.toLower(), B.toLower());
    // The fraction is cut, not rounded: one edit in three characters gives 66.
    return int((1.0 - double(d) / double(L)) * 100.0);
}

TGenRepeats::TGenRepeats(const TGenSettings *APreset, const TComGenSettings *ACom) : FPreset(APreset), FCom(ACom)
{
}

// Clearing first leaves no separators from an earlier preparation when the preset treats the
// artist text as one name.
void TGenRepeats::PrepareArtistSeparators()
{
    FArtistSep.clear();
    const TComGenSettings *com = FCom ? FCom : ComGenSettings();
    if (FPreset->DontRepeatArtistUseMultiple && com)
        ExpandArtistSeparators(com->ArtistSeparator, FArtistSep);
}

QStringList TGenRepeats::SingleArtists(const QString &AArtist) const
{
    QStringList out;
    // Parts of one character are dropped, and since recording and checking both come through here,
    // they agree on which names count.
    for (const QString &a : SplitArtistNames(AArtist, FArtistSep))
        if (a.size() > 1)
            out << a;
    return out;
}

// Printable ASCII has no accents to remove, so plain lower-casing gives the key without the dearer
// path.
QString UsedKey(const QString &AValue)
{
    for (const QChar c : AValue)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return RemoveDiacritics(AValue).toCaseFolded();
    return AValue.toLower();
}

// First maps a key to the index of its first entry. With rising times the list stays at one entry
// a key, which keeps the searches over Items short.
void TUsedList::Add(const QString &AValue, int64_t ATS)
{
    const QString key = UsedKey(AValue);
    const auto it = First.constFind(key);
    // Only a newer time replaces the entry. After 100, adding 200 moves it to 200; adding 150 then
    // appends a second entry, so both times can still block a track.
    if (it != First.constEnd() && Items[*it].TS < ATS) {
        Items[*it] = {AValue, ATS};
        return;
    }
    if (it == First.constEnd())
        First.insert(key, Items.size());
    Items.push_back({AValue, ATS});
}

bool TGenRepeats::InWindow(const TUsedString &U, int64_t ATS, int AMin)
{
    // The window is open at its end and looks only backwards: used at 1000 with 60 minutes, a
    // value blocks from 1000 to 4599 and is free at 4600. Zero minutes block nothing.
    return ATS >= U.TS && ATS - U.TS < int64_t(AMin) * 60;
}

// The comparison is case-sensitive, so callers must pass AValue lower-cased, as the lists hold it.
bool TGenRepeats::ExactInWindow(const TUsedStrings &AList, const QString &AValue, int64_t ATS, int AMin)
{
    for (const TUsedString &u : AList)
        if (InWindow(u, ATS, AMin) && u.V == AValue)
            return true;
    return false;
}

void TGenRepeats::AddArtistToUsed(const QString &AArtist, int64_t ATS)
{
    if (AArtist.isEmpty())
        return;
    if (FPreset->DontRepeatArtistUseMultiple) {
        for (const QString &a : SingleArtists(AArtist))
            FArtistList.Add(a.toLower(), ATS);
    } else
        FArtistList.Add(AArtist.toLower(), ATS);
}

void TGenRepeats::AddTrackToUsed(const QString &AFN, int64_t ATS)
{
    FTrackList.Add(AFN.toLower(), ATS);
}

// Recording and checking must both build their key here. With the same-artist option, "Hits" by
// Queen becomes "Queen$Hits" and doesn't clash with another artist's "Hits".
QString TGenRepeats::AlbumKey(const QString &AAlbum, const QString &AArtist) const
{
    if (FPreset->DontRepeatAlbumSameArtist)
        return AArtist.trimmed() + u'$' + AAlbum.trimmed();
    return AAlbum.trimmed();
}

void TGenRepeats::AddAlbumToUsed(const QString &AAlbum, const QString &AArtist, int64_t ATS)
{
    FAlbumList.Add(AlbumKey(AAlbum, AArtist).toLower(), ATS);
}

void TGenRepeats::AddTitleToUsed(const QString &ATitle, int64_t ATS)
{
    FTitleList.Add(ATitle.toLower(), ATS);
}

// Covers the fields that hold one value; index 4, the tags, is handled by the callers because a
// track can have several.
static QString FieldValue(const TGenTrack &T, int AField)
{
    switch (AField) {
    case 0: return T.Genre;
    case 1: return T.Year;
    case 2: return T.Rare().Language;
    case 3: return QString::number(T.Gender);
    default: return QString();
    }
}

void TGenRepeats::AddFieldToUsed(const TGenTrack &T, int64_t ATS)
{
    for (int f = 0; f < 4; ++f)
        FUsedField[size_t(f)].Add(FieldValue(T, f).toLower(), ATS);
    // Each tag is recorded on its own, so a later track can clash through a single shared tag.
    for (const QString &tag : T.Rare().TagsList.split(u'\t', Qt::SkipEmptyParts))
        FUsedField[4].Add(tag.toLower(), ATS);
}

void TGenRepeats::AddTrackKeys(const TGenTrack &T, int64_t ATS)
{
    AddArtistToUsed(T.Artist, ATS);
    AddTrackToUsed(T.Filename, ATS);
    AddAlbumToUsed(T.Album, T.Artist, ATS);
    AddTitleToUsed(T.Title, ATS);
}

// Returns 0 for "no check". A category's override switches the check on even where the preset has
// it off: preset off and override 90 gives 90, while preset 120 and override 0 gives 0.
int TGenRepeats::WindowMinutes(TKind AKind) const
{
    const TCategory *c = FCurP ? FCurP->Cat : nullptr;
    bool on = false, over = false;
    int m = 0;
    switch (AKind) {
    case kArtist:
        on = FPreset->DontRepeatArtist, over = c && c->OverrideArtistRpt;
        m = over ? c->DontRepeatArtistMin : FPreset->DontRepeatArtistMin;
        break;
    case kTrack:
        on = FPreset->DontRepeatTrack, over = c && c->OverrideTrackRpt;
        m = over ? c->DontRepeatTrackMin : FPreset->DontRepeatTrackMin;
        break;
    case kAlbum:
        on = FPreset->DontRepeatAlbum, over = c && c->OverrideAlbumRpt;
        m = over ? c->DontRepeatAlbumMin : FPreset->DontRepeatAlbumMin;
        break;
    case kTitle:
        on = FPreset->DontRepeatTitle, over = c && c->OverrideTitleRpt;
        m = over ? c->DontRepeatTitleMin : FPreset->DontRepeatTitleMin;
        break;
    }
    return on || over ? m : 0;
}

// At 100 percent the names must be equal apart from what SameTextIgnoreAccents ignores. Below that
// the edit distance decides: with 80, "Mika" and "Mike" differ too much at 75.
bool TGenRepeats::ArtistsMatch(const QString &A, const QString &B) const
{
    if (FPreset->DontRepeatArtistComparePercent == 100)
        return SameTextIgnoreAccents(A, B);
    return SimilarityPercent(A, B) >= FPreset->DontRepeatArtistComparePercent;
}

// True when no artist used inside the window is the same as AName or related to it; the first
// clash ends the search.
bool TGenRepeats::CheckArtistWindow(const QString &AName, int64_t ATS, int AMin) const
{
    const TComGenSettings *com = FCom ? FCom : ComGenSettings();
    for (const TUsedString &u : FArtistList.Items) {
        if (!InWindow(u, ATS, AMin))
            continue;
        if (ArtistsMatch(u.V, AName))
            return false;
        if (!com)
            continue;
        const TRelatedArtistsCol *ra = com->GetRelatedArtists();
        // A related-artists item acts as one group of its Artist and its Related names, in both
        // directions. If A lists B and C, a used B blocks C as well as A.
        for (int i = 0; i < ra->Count(); ++i) {
            const TRelatedArtistItem *R = ra->Items(i);
            auto inRelated = [R](const QString &AN) {
                return std::any_of(R->Related.begin(), R->Related.end(),
                                   [&](const QString &x) { return SameTextIgnoreAccents(x, AN); });
            };
            if (!SameTextIgnoreAccents(R->Artist, AName) && !inRelated(AName))
                continue;
            if (SameTextIgnoreAccents(u.V, R->Artist) || inRelated(u.V))
                return false;
        }
    }
    return true;
}

// A missing artist is accepted. When names are split, every single artist has to pass, so one
// recent guest rejects the whole track.
bool TGenRepeats::AcceptArtist(const QString &AArtist, int64_t ATS) const
{
    const int m = WindowMinutes(kArtist);
    if (m == 0 || AArtist.isEmpty())
        return true;
    if (FPreset->DontRepeatArtistUseMultiple) {
        for (const QString &a : SingleArtists(AArtist))
            if (!CheckArtistWindow(a, ATS, m))
                return false;
        return true;
    }
    return CheckArtistWindow(AArtist, ATS, m);
}

bool TGenRepeats::AcceptTrackRpt(const QString &AFN, int64_t ATS) const
{
    const int m = WindowMinutes(kTrack);
    return m == 0 || !ExactInWindow(FTrackList.Items, AFN.toLower(), ATS, m);
}

// Albums are compared with SameTextIgnoreAccents, unlike files and titles, which must match
// exactly once lower-cased.
bool TGenRepeats::AcceptAlbum(const QString &AAlbum, const QString &AArtist, int64_t ATS) const
{
    const int m = WindowMinutes(kAlbum);
    if (m == 0 || AAlbum.isEmpty())
        return true;
    const QString key = AlbumKey(AAlbum, AArtist);
    for (const TUsedString &u : FAlbumList.Items)
        if (InWindow(u, ATS, m) && SameTextIgnoreAccents(u.V, key))
            return false;
    return true;
}

bool TGenRepeats::AcceptTitle(const QString &ATitle, int64_t ATS) const
{
    const int m = WindowMinutes(kTitle);
    return m == 0 || !ExactInWindow(FTitleList.Items, ATitle.toLower(), ATS, m);
}

bool TGenRepeats::AcceptField(const TGenTrack &T, int AField, int64_t ATS) const
{
    if (!FCurP || !FCurP->Cat || AField < 0 || AField >= GetUsedFieldCount())
        return true;
    const TSeparationRules *rules = FCurP->Cat->GetSeparationRules();
    const TUsedStrings &list = FUsedField[size_t(AField)].Items;
    // A category may hold several rules for one field; each with a period other than 0 has to
    // pass.
    for (int i = 0; i < rules->Count(); ++i) {
        const TSeparationRule *r = rules->Items(i);
        if (r->Field != AField || r->Period == 0)
            continue;
        if (AField < 4) {
            if (ExactInWindow(list, FieldValue(T, AField).toLower(), ATS, r->Period))
                return false;
            continue;
        }
        // Only tags that the rule watches and the track carries are looked up: a rule on "rock"
        // and "live" checks a track tagged "Live" and "Summer" for "live" alone.
        const QStringList watched = r->TagsString.toLower().split(u'\t', Qt::SkipEmptyParts);
        for (const QString &tag : T.Rare().TagsList.toLower().split(u'\t', Qt::SkipEmptyParts))
            if (watched.contains(tag) && ExactInWindow(list, tag, ATS, r->Period))
                return false;
    }
    return true;
}

// ---- constraints ------------------------------------------------------------------------------

bool TGenConstraints::SideMatches(const TGenTrack &T, const TConstraintRuleSet &ASide)
{
    using F = TConstraintRuleType;
    QString text;
    switch (ASide.Field) {
    case F::crTag: text = T.Rare().TagsList; break;
    case F::crComment: text = T.Rare().Comment; break;
    case F::crLanguage: text = T.Rare().Language; break;
    case F::crGenre: text = T.Genre; break;
    case F::crBPM: text = T.Rare().BPM; break;
    case F::crYear: text = T.Year; break;
    }
    text = text.toLower();
    // Tags ignore Cmp: one wanted tag on the track is enough, and a side that names no tags
    // matches every track.
    if (ASide.Field == F::crTag) {
        const QStringList want = ASide.TagsLC.split(u'\t', Qt::SkipEmptyParts);
        if (want.isEmpty())
            return true;
        const QStringList have = text.split(u'\t', Qt::SkipEmptyParts);
        return std::any_of(want.begin(), want.end(), [&](const QString &w) { return have.contains(w); });
    }
    // Text that isn't a whole number counts as 0, so an empty year is less than 1990.
    auto num = [](const QString &S) {
        bool ok = false;
        const int v = S.trimmed().toInt(&ok);
        return ok ? v : 0;
    };
    switch (ASide.Cmp) {
    case TConstraintRuleCmp::ccEquals: return QString::localeAwareCompare(text, ASide.ValueLC) == 0;
    case TConstraintRuleCmp::ccLessThan: return num(text) < num(ASide.GetValue());
    case TConstraintRuleCmp::ccMoreThan: return num(text) > num(ASide.GetValue());
    case TConstraintRuleCmp::ccStartsWith: return text.startsWith(ASide.ValueLC);
    case TConstraintRuleCmp::ccEndsWith: return text.endsWith(ASide.ValueLC);
    case TConstraintRuleCmp::ccContains: return text.contains(ASide.ValueLC);
    }
    return false;
}

// Tests the candidate against the nearest track at or before APrevIdx that has Constraints set;
// tracks without the flag are passed over. With no such track, or a negative APrevIdx, the
// candidate is accepted.
bool TGenConstraints::CheckTrack(const TPlaylistEntryEx &ATrack, const TPlaylistEntryExList &AList, int APrevIdx) const
{
    if (!FCurP || !FCurP->Cat)
        return true;
    const TConstraintRules *rules = FCurP->Cat->GetConstraintRules();
    if (rules->Count() == 0)
        return true;
    const TPlaylistEntryEx *prev = nullptr;
    // An index past the end is pulled back to the last entry: with four tracks, flags on 0 and 2
    // and APrevIdx 9, the search starts at 3 and stops at 2.
    for (int i = std::min<int>(APrevIdx, int(AList.size()) - 1); i >= 0; --i)
        if (AList[size_t(i)]->Constraints) {
            prev = AList[size_t(i)].get();
            break;
        }
    if (!prev)
        return true;
    for (int i = 0; i < rules->Count(); ++i) {
        const TConstraintRule *r = rules->Items(i);
        // A rule describes a forbidden pair, so it rejects only when both sides match. With genre
        // "ballad" on both sides, no ballad follows a ballad, but either may stand beside another
        // genre.
        if (SideMatches(*ATrack.T, *r->GetCur()) && SideMatches(*prev->T, *r->GetPrv()))
            return false;
    }
    return true;
}
