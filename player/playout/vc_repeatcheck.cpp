/*
 * Decides whether a candidate may play by testing it against up to four time-window rules in one
 * walk over the play history. Check copies the candidate and the time into members, settles the
 * cases that need no history, builds the candidate's comparison keys and only then takes the
 * locks. The keys of played tracks are kept in the history entries themselves, so a later check
 * can reuse them. Since Check writes members, one checker serves one thread at a time.
 */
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

} // namespace

TRepeatChecker::TRepeatChecker(const TRepeatProtection *ARepeat, TPlayedTracks *APlayed)
    : FRepeat(ARepeat), FPlayed(APlayed)
{
}

const QStringList &TRepeatChecker::Separators() const
{
    // After a non-empty fill, a change of ArtistSeparator no longer reaches this checker.
    if (FSeparators.isEmpty())
        ExpandArtistSeparators(FRepeat->ArtistSeparator, FSeparators);
    return FSeparators;
}

bool TRepeatChecker::Check(const TPlaylistEntry &AT, TDateTime ACurTime)
{
    FT = AT;
    FCurTime = ACurTime;
    FLastPlayed = 0;
    const TRepeatProtection &r = *FRepeat;
    // A date that does not parse leaves FLastPlayed at 0, which the rules below take as "no known
    // last play".
    if (r.CheckLastPlayed) {
        TDateTime last = 0;
        if (TryISOStrToDateTime(FT.DateLastPlayed, last))
            FLastPlayed = last;
    }
    if (!r.DoNotRepeatArtist && !r.DoNotRepeatTrack && !r.DoNotRepeatAlbum && !r.DoNotRepeatTrackTitle)
        return true;

    // The rules that apply to the candidate, each walking the history from its newest entry
    // until the first one older than its window; one walk serves them all.
    enum { Artist, Track, Album, Title, Rules };
    // A blank field switches its rule off, else two tracks without an artist would match each
    // other. The album rule needs the artist too, as its key joins both.
    const bool on[Rules] = {r.DoNotRepeatArtist && !Blank(FT.Artist), r.DoNotRepeatTrack && !FT.Filename.isEmpty(),
                            r.DoNotRepeatAlbum && !Blank(FT.Album) && !Blank(FT.Artist),
                            r.DoNotRepeatTrackTitle && !Blank(FT.Title)};
    // Windows are in minutes and TDateTime differences in days, hence the factor 1440. With a
    // window of 60, a play 45 minutes ago refuses and one 61 minutes ago does not; the limit
    // itself counts as inside, here and in the walk.
    const double window[Rules] = {double(r.DoNotRepeatArtistTime), double(r.DoNotRepeatTrackTime),
                                  double(r.DoNotRepeatAlbumTime), double(r.DoNotRepeatTrackTitleTime)};
    bool walking[Rules];
    int left = 0;
    for (int i = 0; i < Rules; ++i) {
        // The candidate's own last play inside the window refuses it as well.
        if (on[i] && FLastPlayed != 0 && (FCurTime - FLastPlayed) * 1440.0 <= window[i])
            return false;
        walking[i] = on[i];
        left += on[i] ? 1 : 0;
    }
    if (left == 0)
        return true;

    const QString artist = FT.Artist.trimmed();
    const bool split = r.SeparateArtists;
    std::vector<TAccentKey> mine;
    std::vector<TRepeatPrint> minePrints;
    TAccentKey artistKey, albumKey, titleKey;
    if (on[Artist]) {
        if (split)
            for (const QString &a : SplitArtistNames(artist, Separators())) {
                mine.push_back(MakeAccentKey(a));
                minePrints.emplace_back(mine.back());
            }
        else
            artistKey = MakeAccentKey(artist);
    }
    // Joined with the artist, so equally named albums of different artists stay apart. The whole
    // artist field is used, also when artists are split.
    if (on[Album])
        albumKey = MakeAccentKey(artist + u'%' + FT.Album.trimmed());
    if (on[Title])
        titleKey = MakeAccentKey(FT.Title.trimmed());
    const TRepeatPrint artistPrint(artistKey), albumPrint(albumKey), titlePrint(titleKey);
    const size_t mineCount = mine.size();
    // A played artist is one of the candidate's.
    auto artistMatch = [&](const TPlayedTrack::TRepeatKeys &k) {
        // The print is a quick first test: a mismatch rules the pair out, a match still needs the
        // full text comparison.
        if (!split)
            return k.ArtistPrint.MaySame(artistPrint) && SameTextIgnoreAccents(k.ArtistKey, artistKey);
        const size_t pieces = k.Artists.size();
        for (size_t j = 0; j < pieces; ++j) {
            // A piece without a print goes straight to the full comparison.
            const TRepeatPrint *print = j < k.PiecePrints.size() ? &k.PiecePrints[j] : nullptr;
            for (size_t i = 0; i < mineCount; ++i)
                if ((!print || print->MaySame(minePrints[i])) && SameTextIgnoreAccents(mine[i], k.Artists[j]))
                    return true;
        }
        return false;
    };

    std::shared_lock lock(FPlayed->FTracksCS);
    // MakeRepeatKeys writes into shared entries while the history is held only for reading, so
    // this second lock keeps concurrent checks from filling the same entry. It is taken after the
    // history's lock; keep that order.
    const std::lock_guard keysLock(RepeatKeysLock());
    const uint64_t patterns = split ? RepeatPatternsNumber(Separators()) : 0;
    const QStringList *splitBy = split ? &Separators() : nullptr;
    for (const auto &pt : FPlayed->FTracks) {
        const double age = (FCurTime - pt->TS) * 1440.0;
        // Relies on the newest-first order: with windows of 60 (artist) and 180 (title), an entry
        // 61 minutes old ends the artist rule while the title rule walks on.
        if (walking[Artist] && age > window[Artist])
            walking[Artist] = false, --left;
        if (walking[Track] && age > window[Track])
            walking[Track] = false, --left;
        if (walking[Album] && age > window[Album])
            walking[Album] = false, --left;
        if (walking[Title] && age > window[Title])
            walking[Title] = false, --left;
        if (left == 0)
            break;
        // File names are compared exactly: paths are case-sensitive here.
        if (walking[Track] && pt->T.Filename == FT.Filename)
            return false;
        // With only the file rule left, no text keys are needed.
        if (!walking[Artist] && !walking[Album] && !walking[Title])
            continue;
        if (!RepeatKeysCurrent(*pt, patterns))
            MakeRepeatKeys(*pt, splitBy, patterns);
        const TPlayedTrack::TRepeatKeys &k = pt->RepeatKeys;
        if (walking[Artist] && artistMatch(k))
            return false;
        if (walking[Album] && k.AlbumPrint.MaySame(albumPrint) && SameTextIgnoreAccents(k.AlbumKey, albumKey))
            return false;
        if (walking[Title] && k.TitlePrint.MaySame(titlePrint) && SameTextIgnoreAccents(k.TitleKey, titleKey))
            return false;
    }
    return true;
}
