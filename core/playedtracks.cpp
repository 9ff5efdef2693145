#include "core/playedtracks.h"


std::unique_ptr<TPlayedTrack> TPlayedTrack::Clone() const
{
    auto c = std::make_unique<TPlayedTrack>();
    c->T = T;
    c->Title = Title;
    c->PlaylistTitle = PlaylistTitle;
    c->TitleSent = TitleSent;
    c->TS = TS;
    return c;
}

TPlayedTracks::~TPlayedTracks()
{
    std::unique_lock lock(FTracksCS);
    FTracks.clear();
}

int32_t TPlayedTracks::Add(std::unique_ptr<TPlayedTrack> PT, int64_t TS)
{
    const int32_t n = FAddCount.fetch_add(1) + 1;
    FLastAddTS.store(TS);
    std::unique_lock lock(FTracksCS);
    PT->ArtworkID = n;
    FTracks.push_front(std::move(PT));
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
