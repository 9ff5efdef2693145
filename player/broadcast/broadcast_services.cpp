/*
 * Forwards the playout's calls to the broadcasting code: titles, exports and listener counts go to
 * free functions of namespace vc, pictures and played tracks to the object behind ExportData().
 * The three service objects hold almost no state of their own; only the now-playing one remembers
 * whether an export has taken place. Each is created by its accessor on first use and handed out
 * by reference.
 */
#include "player/broadcast/broadcast_services.h"

#include "core/mainthread.h"
#include "player/broadcast/broadcast_stats.h"
#include "player/broadcast/broadcast_title.h"
#include "player/broadcast/vc_notify.h"
#include "player/broadcast/vc_nowplaying.h"

namespace vc {

namespace {

// The export keeps an empty entry where there was no next or previous track.
std::optional<TPlaylistEntry> Present(const TPlaylistEntry &AEntry)
{
    // All three fields must be empty: an entry with just a title still counts as a track.
    if (AEntry.Filename.isEmpty() && AEntry.Title.isEmpty() && AEntry.Artist.isEmpty())
        return std::nullopt;
    return AEntry;
}

} // namespace

void TBroadcastNowPlaying::SetCastTitle(const QString &ATitle, const TPlaylistEntry *AEntry)
{
    // The vc:: prefix is needed: the bare name would find this method again and recurse without
    // end.
    vc::SetCastTitle(ATitle, AEntry);
}

QString TBroadcastNowPlaying::GetBroadcastTitle()
{
    return vc::GetBroadcastTitle();
}

void TBroadcastNowPlaying::ResendLastCastTitle()
{
    // The local optional has to outlive the next call, which gets a pointer into it, or null when
    // no entry came with the title.
    const std::optional<TPlaylistEntry> entry = GetCastTitleEntry();
    vc::SetCastTitle(vc::GetBroadcastTitle(), entry ? &*entry : nullptr);
}

void TBroadcastNowPlaying::SetBroadcastArtwork(const QByteArray &APicture)
{
    vc::SetBroadcastArtwork(APicture);
}

void TBroadcastNowPlaying::ExportNowPlaying(const TPlaylistEntry &ACurrent, const TPlaylistEntry *ANext,
                                            const TPlaylistEntry *APrev)
{
    vc::ExportNowPlaying(ACurrent, ANext, APrev, false);
    FExported = true;
}

std::optional<TNowPlayingRecord> TBroadcastNowPlaying::GetLastExportData()
{
    // Until the first ExportNowPlaying there is no record to give, so the caller gets nullopt
    // instead of one with an empty current track.
    if (!FExported)
        return std::nullopt;
    const TLastExportData d = vc::GetLastExportData();
    return TNowPlayingRecord{d.T, Present(d.NextT), Present(d.PrevT)};
}

void TBroadcastNowPlaying::SetStoredCurrentArtwork(const QByteArray &APicture)
{
    ExportData().SetStoredCurrentArtwork(APicture);
}

void TBroadcastNowPlaying::SetCurrentArtwork(const QByteArray &APicture)
{
    ExportData().SetCurrentArtwork(APicture);
}

QByteArray TBroadcastNowPlaying::CurrentTrackPicture()
{
    return ExportData().StoredCurrentArtwork();
}

void TBroadcastNowPlaying::DoExportPlayed(const QByteArray &APicture, int32_t AId)
{
    ExportData().DoExportPlayed(APicture, AId);
}

void TBroadcastNowPlaying::DoExportCurrent()
{
    ExportData().DoExportCurrent();
}

int64_t TBroadcastNowPlaying::LastArtworkTS()
{
    return ExportData().ArtworkTS();
}

int32_t TBroadcastNowPlaying::LastPlayedId()
{
    return ExportData().LastPlayedId();
}

int TBroadcastNowPlaying::GetTotalListeners()
{
    return vc::GetTotalListeners();
}

void TBroadcastNotifications::SendNotification(int AType, const QString &AText)
{
    // Any type other than ntServer and ntSilence is sent as ntError.
    const TVcNotifyType kind = AType == ntServer    ? TVcNotifyType::ntServer
                               : AType == ntSilence ? TVcNotifyType::ntSilence
                                                    : TVcNotifyType::ntError;
    // The queued call captures the text by value, because the caller's string may be gone by the
    // time it runs.
    if (IsMainThread())
        vc::SendNotification(AText, kind, -1);
    else
        QueueInMainThread([AText, kind] { vc::SendNotification(AText, kind, -1); });
}

void TBroadcastNextArtwork::SetNextArtwork(const QByteArray &APicture)
{
    ExportData().SetNextArtwork(APicture);
}

QByteArray TBroadcastNextArtwork::DoExportNext()
{
    return ExportData().DoExportNext();
}

void TBroadcastNextArtwork::UploadArtwork(const QByteArray &APicture)
{
    ExportData().UploadArtwork(APicture);
}

TBroadcastNowPlaying &BroadcastNowPlaying()
{
    // Every call returns this same object, so a pointer registered at start-up stays valid while
    // the program runs.
    static TBroadcastNowPlaying GService;
    return GService;
}

TBroadcastNotifications &BroadcastNotifications()
{
    static TBroadcastNotifications GService;
    return GService;
}

TBroadcastNextArtwork &BroadcastNextArtwork()
{
    static TBroadcastNextArtwork GService;
    return GService;
}

} // namespace vc
