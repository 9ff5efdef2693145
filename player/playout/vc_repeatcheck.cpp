#include "player/playout/vc_repeatcheck.h"

#include "core/utils.h"

#include <QRegularExpression>

#include <mutex>

namespace {

// A field made of blanks only counts as empty.
bool Blank(const QString &S)
{
    return S.trimmed().isEmpty();
}

// Guards the history entries' compared forms: checks may run on several threads at once,
// each holding only the history's read lock.
std::mutex GKeysLock;
// The separator patterns last split by, and their number: an entry split by the same
// patterns needs no word-by-word comparison of them.
QStringList GPatterns;
uint64_t GPatternsGeneration = 0;
// Numbers the checks: an entry found current once in a check is not looked at again in it.
uint64_t GCheckNumber = 0;

} // namespace

TRepeatChecker::TRepeatChecker(const TRepeatProtection *ARepeat, TPlayedTracks *APlayed)
    : FRepeat(ARepeat), FPlayed(APlayed)
{
}

template <class Match> bool TRepeatChecker::PassesWindow(int AWindow, Match AMatch) const
{
    // The candidate's own last play inside the window refuses it as well.
    if (FLastPlayed != 0 && (FCurTime - FLastPlayed) * 1440.0 <= AWindow)
        return false;
    for (const auto &pt : FPlayed->FTracks) {
        if ((FCurTime - pt->TS) * 1440.0 > AWindow)
            return true;
        if (AMatch(*pt))
            return false;
    }
    return true;
}

const TPlayedTrack::TRepeatKeys &TRepeatChecker::Keys(const TPlayedTrack &APlayed) const
{
    TPlayedTrack::TRepeatKeys &k = APlayed.RepeatKeys;
    if (k.Checked == FCheckNumber)
        return k;
    k.Checked = FCheckNumber;
    const TPlaylistEntry &t = APlayed.T;
    const bool split = FRepeat->SeparateArtists;
    if (split && FPatternsGeneration == 0) {
        if (GPatternsGeneration == 0 || GPatterns != Separators()) {
            GPatterns = Separators();
            ++GPatternsGeneration;
        }
        FPatternsGeneration = GPatternsGeneration;
    }
    const uint64_t patterns = split ? FPatternsGeneration : 0;
    // A field that changed no longer shares its text with the copy kept here.
    const auto same = [](const QString &A, const QString &B) { return A.isSharedWith(B) || A == B; };
    if (k.Valid && k.Patterns == patterns && same(k.Artist, t.Artist) && same(k.Album, t.Album) &&
        same(k.Title, t.Title))
        return k;
    k.Artist = t.Artist;
    k.Album = t.Album;
    k.Title = t.Title;
    k.Patterns = patterns;
    k.ArtistKey = MakeAccentKey(t.Artist.trimmed());
    k.AlbumKey = MakeAccentKey(t.Artist.trimmed() + u'%' + t.Album.trimmed());
    k.TitleKey = MakeAccentKey(t.Title.trimmed());
    k.Artists = split ? ArtistKeys(t.Artist.trimmed()) : std::vector<TAccentKey>();
    k.Valid = true;
    return k;
}

const QStringList &TRepeatChecker::Separators() const
{
    if (FSeparators.isEmpty())
        ExpandArtistSeparators(FRepeat->ArtistSeparator, FSeparators);
    return FSeparators;
}

std::vector<TAccentKey> TRepeatChecker::ArtistKeys(const QString &AArtist) const
{
    std::vector<TAccentKey> keys;
    for (const QString &a : SplitArtistNames(AArtist, Separators()))
        keys.push_back(MakeAccentKey(a));
    return keys;
}

bool TRepeatChecker::Check(const TPlaylistEntry &AT, TDateTime ACurTime)
{
    FT = AT;
    FCurTime = ACurTime;
    FLastPlayed = 0;
    const TRepeatProtection &r = *FRepeat;
    if (r.CheckLastPlayed) {
        TDateTime last = 0;
        if (TryISOStrToDateTime(FT.DateLastPlayed, last))
            FLastPlayed = last;
    }
    if (!r.DoNotRepeatArtist && !r.DoNotRepeatTrack && !r.DoNotRepeatAlbum && !r.DoNotRepeatTrackTitle)
        return true;

    std::shared_lock lock(FPlayed->FTracksCS);
    const std::lock_guard keysLock(GKeysLock);
    FCheckNumber = ++GCheckNumber;
    if (r.DoNotRepeatArtist && !Blank(FT.Artist) && !CheckArtist())
        return false;
    // File names are compared exactly: paths are case-sensitive here.
    if (r.DoNotRepeatTrack && !FT.Filename.isEmpty() &&
        !PassesWindow(r.DoNotRepeatTrackTime, [&](const TPlayedTrack &p) { return p.T.Filename == FT.Filename; }))
        return false;
    if (r.DoNotRepeatAlbum && !Blank(FT.Album) && !Blank(FT.Artist)) {
        const TAccentKey key = MakeAccentKey(FT.Artist.trimmed() + u'%' + FT.Album.trimmed());
        if (!PassesWindow(r.DoNotRepeatAlbumTime, [&](const TPlayedTrack &p) {
                return SameTextIgnoreAccents(Keys(p).AlbumKey, key);
            }))
            return false;
    }
    if (r.DoNotRepeatTrackTitle && !Blank(FT.Title)) {
        const TAccentKey title = MakeAccentKey(FT.Title.trimmed());
        if (!PassesWindow(r.DoNotRepeatTrackTitleTime,
                          [&](const TPlayedTrack &p) { return SameTextIgnoreAccents(Keys(p).TitleKey, title); }))
            return false;
    }
    return true;
}

bool TRepeatChecker::CheckArtist() const
{
    const QString artist = FT.Artist.trimmed();
    if (!FRepeat->SeparateArtists) {
        const TAccentKey key = MakeAccentKey(artist);
        return PassesWindow(FRepeat->DoNotRepeatArtistTime,
                            [&](const TPlayedTrack &p) { return SameTextIgnoreAccents(Keys(p).ArtistKey, key); });
    }
    const std::vector<TAccentKey> mine = ArtistKeys(artist);
    return PassesWindow(FRepeat->DoNotRepeatArtistTime, [&](const TPlayedTrack &p) {
        const TPlayedTrack::TRepeatKeys &k = Keys(p);
        for (const TAccentKey &x : mine)
            for (const TAccentKey &y : k.Artists)
                if (SameTextIgnoreAccents(x, y))
                    return true;
        return false;
    });
}

void ExpandArtistSeparators(const QStringList &ASeparators, QStringList &APatterns)
{
    APatterns.clear();
    for (const QString &S : ASeparators) {
        const QString T = S.trimmed();
        // A blank line would split at every double blank.
        if (T.isEmpty())
            continue;
        APatterns << u' ' + T + u' ' << u'(' + T + u' ';
        if (S.endsWith(u'.'))
            APatterns << u' ' + T;
        if (QStringLiteral("/\\,&;").contains(S.at(0)))
            APatterns << S;
    }
    // Longest first; equal lengths are never exchanged.
    for (qsizetype i = 0; i < APatterns.size(); ++i)
        for (qsizetype j = i + 1; j < APatterns.size(); ++j)
            if (APatterns[i].size() < APatterns[j].size())
                APatterns.swapItemsAt(i, j);
}

QStringList SplitArtistNames(const QString &AArtist, const QStringList &APatterns)
{
    QString s = AArtist;
    for (const QString &p : APatterns)
        s.replace(p, QStringLiteral(","), Qt::CaseInsensitive);
    QStringList out;
    for (const QString &piece : s.split(u','))
        if (const QString name = TrimArtistName(piece); !name.isEmpty())
            out << name;
    return out;
}

QString TrimArtistName(const QString &AName)
{
    auto strip = [](QChar c) { return c == u' ' || c == u'(' || c == u')'; };
    qsizetype b = 0, e = AName.size();
    while (b < e && strip(AName.at(b)))
        ++b;
    while (e > b && strip(AName.at(e - 1)))
        --e;
    return AName.mid(b, e - b).trimmed();
}
