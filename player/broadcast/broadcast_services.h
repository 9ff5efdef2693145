#pragma once
// The broadcasting side as the playout reaches it: stream titles, the now-playing export
// with its pictures, the listener count and staff notifications. The objects live for the
// program run; the player's composition registers them once at start-up:
//
//   vc::SetNowPlayingService(&vc::BroadcastNowPlaying());
//   vc::SetNotificationService(&vc::BroadcastNotifications());
//   vc::SetNextArtworkExport(&vc::BroadcastNextArtwork());
#include "player/playout/playerservices.h"
#include "player/playout/vc_artworkupdate.h"
#include "player/playout/vc_nowplaying.h"

#include <functional>

namespace vc {

class TBroadcastNowPlaying : public INowPlayingService
{
public:
    void SetCastTitle(const QString &ATitle, const TPlaylistEntry *AEntry) override;
    QString GetBroadcastTitle() override;
    // The last title with the entry it came with, so outputs with a format of their own
    // get their form of it again.
    void ResendLastCastTitle() override;
    void SetBroadcastArtwork(const QByteArray &APicture) override;
    void ExportNowPlaying(const TPlaylistEntry &ACurrent, const TPlaylistEntry *ANext,
                          const TPlaylistEntry *APrev) override;
    std::optional<TNowPlayingRecord> GetLastExportData() override;
    void SetStoredCurrentArtwork(const QByteArray &APicture) override;
    void SetCurrentArtwork(const QByteArray &APicture) override;
    QByteArray CurrentTrackPicture() override;
    void DoExportPlayed(const QByteArray &APicture, int32_t AId) override;
    void DoExportCurrent() override;
    int64_t LastArtworkTS() override;
    int32_t LastPlayedId() override;
    // To the stream archive's CUE sheet, through ArchiveTrackTitle when its owner set it.
    void UpdateArchiveTrackTitle(const QString &ATitle, const QString &AArtist, const QString &ABroadcastTitle) override
    {
        if (ArchiveTrackTitle)
            ArchiveTrackTitle(ATitle, AArtist, ABroadcastTitle);
    }
    std::function<void(const QString &, const QString &, const QString &)> ArchiveTrackTitle;
    int GetTotalListeners() override;

private:
    bool FExported = false;
};

// Notification kinds of the playout (ntServer, ntSilence, ntError) to the staff's requests.
// A call from another thread is carried out on the main thread.
class TBroadcastNotifications : public INotificationService
{
public:
    void SendNotification(int AType, const QString &AText) override;
};

class TBroadcastNextArtwork : public INextArtworkExport
{
public:
    void SetNextArtwork(const QByteArray &APicture) override;
    QByteArray DoExportNext() override;
    void UploadArtwork(const QByteArray &APicture) override;
};

TBroadcastNowPlaying &BroadcastNowPlaying();
TBroadcastNotifications &BroadcastNotifications();
TBroadcastNextArtwork &BroadcastNextArtwork();

} // namespace vc
