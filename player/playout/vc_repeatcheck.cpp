#include "player/playout/vc_repeatcheck.h"

#include "core/utils.h"

#include <QRegularExpression>

namespace {

bool SameText(const QString &A, const QString &B)
{
    return SameTextIgnoreAccents(A, B);
}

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
    if (r.DoNotRepeatArtist && !Blank(FT.Artist) && !CheckArtist())
        return false;
    // File names are compared exactly: paths are case-sensitive here.
    if (r.DoNotRepeatTrack && !FT.Filename.isEmpty() &&
        !PassesWindow(r.DoNotRepeatTrackTime, [&](const TPlayedTrack &p) { return p.T.Filename == FT.Filename; }))
        return false;
    if (r.DoNotRepeatAlbum && !Blank(FT.Album) && !Blank(FT.Artist)) {
        const QString key = FT.Artist.trimmed() + u'%' + FT.Album.trimmed();
        if (!PassesWindow(r.DoNotRepeatAlbumTime, [&](const TPlayedTrack &p) {
                return SameText(p.T.Artist.trimmed() + u'%' + p.T.Album.trimmed(), key);
            }))
            return false;
    }
    if (r.DoNotRepeatTrackTitle && !Blank(FT.Title)) {
        const QString title = FT.Title.trimmed();
        if (!PassesWindow(r.DoNotRepeatTrackTitleTime,
                          [&](const TPlayedTrack &p) { return SameText(p.T.Title.trimmed(), title); }))
            return false;
    }
    return true;
}

bool TRepeatChecker::CheckArtist() const
{
    const QString artist = FT.Artist.trimmed();
    return PassesWindow(FRepeat->DoNotRepeatArtistTime,
                        [&](const TPlayedTrack &p) { return SameArtist(p.T.Artist.trimmed(), artist); });
}

bool TRepeatChecker::SameArtist(const QString &A, const QString &B) const
{
    if (!FRepeat->SeparateArtists)
        return SameText(A, B);
    if (FSeparators.isEmpty())
        ExpandArtistSeparators(FRepeat->ArtistSeparator, FSeparators);
    const QStringList a = SplitArtistNames(A, FSeparators);
    const QStringList b = SplitArtistNames(B, FSeparators);
    for (const QString &x : a)
        for (const QString &y : b)
            if (SameText(x, y))
                return true;
    return false;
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
