/*
 * Keeps the history of played tracks and prepares the folded texts by which a repeat check
 * compares them. Add folds a track's artist, album and title, then puts it at the front under the
 * history's lock. Separator words become search patterns, which split an artist text into single
 * names. The current patterns and their number are shared by all threads under GKeysLock; an entry
 * remembers the number it was split by, so outdated forms can be recognised.
 */
#include "core/playedtracks.h"


std::unique_ptr<TPlayedTrack> TPlayedTrack::Clone() const
{
    auto c = std::make_unique<TPlayedTrack>();
    c->T = T;
    c->Title = Title;
    c->PlaylistTitle = PlaylistTitle;
    c->TitleSent = TitleSent;
    c->TS = TS;
    // RepeatKeys is not copied, so the clone starts with Valid false and needs its forms made
    // anew.
    return c;
}

TPlayedTracks::~TPlayedTracks()
{
    std::unique_lock lock(FTracksCS);
    FTracks.clear();
}

int32_t TPlayedTracks::Add(std::unique_ptr<TPlayedTrack> PT, int64_t TS)
{
    // Done before the lock is taken, so readers of the history are not held up by the folding.
    FoldForRepeatCheck(*PT);
    const int32_t n = FAddCount.fetch_add(1) + 1;
    FLastAddTS.store(TS);
    std::unique_lock lock(FTracksCS);
    PT->ArtworkID = n;
    FTracks.push_front(std::move(PT));
    // Dropping a block at a time makes trimming rare: the 10001st track brings the size down to
    // 9951, and the next 49 additions trim nothing.
    if (FTracks.size() > size_t(MaxTracks))
        for (int i = 0; i < TrimBlock && !FTracks.empty(); ++i)
            FTracks.pop_back();
    return n;
}

int64_t TPlayedTracks::GetLastAddTS() const
{
    return FLastAddTS.load(std::memory_order_seq_cst);
}

void AddDefaultArtistSeparator(QStringList &AList)
{
    AList << QStringLiteral("ft") << QStringLiteral("ft.") << QStringLiteral("feat") << QStringLiteral("feat.")
          << QStringLiteral("vs") << QStringLiteral("vs.") << QStringLiteral("&") << QStringLiteral("and")
          << QStringLiteral("with") << QStringLiteral(",");
}

TRepeatProtection::TRepeatProtection(QObject *AOwner) : QObject(AOwner)
{
    AddDefaultArtistSeparator(ArtistSeparator);
}

void TRepeatProtection::Init(bool ADoNotRepeatArtist, int ADoNotRepeatArtistTime, bool ADoNotRepeatTrack,
                             int ADoNotRepeatTrackTime, bool ADoNotRepeatAlbum, int ADoNotRepeatAlbumTime,
                             bool ADoNotRepeatTrackTitle, int ADoNotRepeatTrackTitleTime, bool ASeparateArtists,
                             const QStringList *AArtistSeparator, bool ACheckLastPlayed)
{
    DoNotRepeatArtist = ADoNotRepeatArtist;
    DoNotRepeatArtistTime = ADoNotRepeatArtistTime;
    DoNotRepeatTrack = ADoNotRepeatTrack;
    DoNotRepeatTrackTime = ADoNotRepeatTrackTime;
    DoNotRepeatAlbum = ADoNotRepeatAlbum;
    DoNotRepeatAlbumTime = ADoNotRepeatAlbumTime;
    DoNotRepeatTrackTitle = ADoNotRepeatTrackTitle;
    DoNotRepeatTrackTitleTime = ADoNotRepeatTrackTitleTime;
    SeparateArtists = ASeparateArtists;
    if (AArtistSeparator)
        ArtistSeparator = *AArtistSeparator;
    CheckLastPlayed = ACheckLastPlayed;
}

void ExpandArtistSeparators(const QStringList &ASeparators, QStringList &APatterns)
{
    APatterns.clear();
    for (const QString &S : ASeparators) {
        const QString T = S.trimmed();
        // A blank line would split at every double blank.
        if (T.isEmpty())
            continue;
        // The blanks keep a word from matching inside a name: "ft" does not split "Daft". "ft."
        // yields " ft. ", "(ft. " and " ft."; "&" yields " & ", "(& " and a bare "&", which splits
        // without blanks too.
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
    // Each separator found becomes a comma, then the commas split: "A feat. B & C" turns into "A,B
    // & C", then "A,B,C". A comma already in the text therefore splits even when it is not among
    // the patterns.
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
    // The final trim takes off other white space, such as a tab inside the parentheses. A text of
    // only blanks and parentheses comes out empty.
    return AName.mid(b, e - b).trimmed();
}

namespace {

std::mutex GKeysLock;
QStringList GPatterns;
// 0 means no patterns yet; in an entry's forms it means not split, so real numbers start at 1.
uint64_t GPatternsNumber = 0;

// The default separators' patterns until a check splits by others; with GKeysLock held.
void EnsurePatterns()
{
    if (GPatternsNumber != 0)
        return;
    QStringList seps;
    AddDefaultArtistSeparator(seps);
    ExpandArtistSeparators(seps, GPatterns);
    GPatternsNumber = 1;
}

} // namespace

std::mutex &RepeatKeysLock()
{
    return GKeysLock;
}

uint64_t RepeatPatternsNumber(const QStringList &APatterns)
{
    EnsurePatterns();
    // Only the latest patterns are remembered. Going back to an earlier set gives a new number,
    // and entries split under the old one no longer count as current.
    if (GPatterns != APatterns) {
        GPatterns = APatterns;
        ++GPatternsNumber;
    }
    return GPatternsNumber;
}

TRepeatPrint::TRepeatPrint(const TAccentKey &AKey) : Hash(uint32_t(qHash(AKey.Lower))), Ascii(AKey.Ascii)
{
}

void MakeRepeatKeys(const TPlayedTrack &APlayed, const QStringList *APatterns, uint64_t ANumber)
{
    TPlayedTrack::TRepeatKeys &k = APlayed.RepeatKeys;
    const TPlaylistEntry &t = APlayed.T;
    // These copies share their text with the entry's fields, which lets RepeatKeysCurrent usually
    // skip comparing characters.
    k.Artist = t.Artist;
    k.Album = t.Album;
    k.Title = t.Title;
    k.Patterns = APatterns ? ANumber : 0;
    const QString artist = t.Artist.trimmed();
    k.ArtistKey = MakeAccentKey(artist);
    // The artist is part of the album key, so albums of the same name by different artists stay
    // distinct.
    k.AlbumKey = MakeAccentKey(artist + u'%' + t.Album.trimmed());
    k.TitleKey = MakeAccentKey(t.Title.trimmed());
    k.Artists.clear();
    if (APatterns)
        for (const QString &a : SplitArtistNames(artist, *APatterns))
            k.Artists.push_back(MakeAccentKey(a));
    k.ArtistPrint = TRepeatPrint(k.ArtistKey);
    k.AlbumPrint = TRepeatPrint(k.AlbumKey);
    k.TitlePrint = TRepeatPrint(k.TitleKey);
    // Slots beyond the last artist get a default print, whose Ascii is false, so MaySame rules
    // nothing out by them.
    for (size_t i = 0; i < k.PiecePrints.size(); ++i)
        k.PiecePrints[i] = i < k.Artists.size() ? TRepeatPrint(k.Artists[i]) : TRepeatPrint();
    k.Valid = true;
}

void FoldForRepeatCheck(const TPlayedTrack &APlayed)
{
    QStringList patterns;
    uint64_t number = 0;
    {
        // The lock covers only copying the patterns and their number together. If another check
        // changes them during the folding, the entry carries the older number and is made again
        // when a check needs the split.
        const std::lock_guard lock(GKeysLock);
        EnsurePatterns();
        patterns = GPatterns;
        number = GPatternsNumber;
    }
    MakeRepeatKeys(APlayed, &patterns, number);
}
