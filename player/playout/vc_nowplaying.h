#pragma once
// Where the playout control's play report, stream titles, artwork and now-playing data go:
// the main log's play report and the broadcasting side (stream titles, the now-playing
// export, the stream archive, the listener count). Each is registered by its subsystem at
// start-up; absent, the call does nothing (no report entry, no title, no export) and a
// query answers empty or 0.
//
//   vc::SetPlayReportService(&mainLog);          // the reports subsystem
//   vc::SetNowPlayingService(&broadcaster);      // the broadcasting side
//
// Main thread only, like the callers.
#include "core/playlistentry.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace vc {

// Entry types of the play report, as the main log shows them: "", "system", "broadcast",
// "error", "scheduler", "playback".
enum class TReportType { rtNone, rtSystem, rtBroadcast, rtError, rtScheduler, rtPlayback };

class IPlayReportService
{
public:
    virtual ~IPlayReportService();
    // One entry of the main log (and the daily play report when that is on). AInfo, when
    // given, is the track information of the played item.
    virtual void WriteReport(const QString &AText, TReportType AType, const QString &AFileName,
                             const TPlaylistEntry *AInfo, int32_t AItemId) = 0;
};

// The last now-playing record that was exported.
struct TNowPlayingRecord
{
    TPlaylistEntry Current;
    std::optional<TPlaylistEntry> Next;
    std::optional<TPlaylistEntry> Prev;
};

class INowPlayingService
{
public:
    virtual ~INowPlayingService();
    // Stream titles: every output gets ATitle (AEntry for outputs with a format of their own).
    virtual void SetCastTitle(const QString &ATitle, const TPlaylistEntry *AEntry) = 0;
    // The title last sent to the outputs.
    virtual QString GetBroadcastTitle() = 0;
    // Hands the last title, with its entry, to the outputs again (a server that just
    // connected gets the title the others have). Without an entry of its own: the title.
    virtual void ResendLastCastTitle() { SetCastTitle(GetBroadcastTitle(), nullptr); }
    virtual void SetBroadcastArtwork(const QByteArray &APicture) = 0;
    // The now-playing export of current, next and previous track.
    virtual void ExportNowPlaying(const TPlaylistEntry &ACurrent, const TPlaylistEntry *ANext,
                                  const TPlaylistEntry *APrev) = 0;
    // The record of the last export; none before the first.
    virtual std::optional<TNowPlayingRecord> GetLastExportData() = 0;
    // The export's pictures: the stored current one (kept while a relay plays), the current
    // one, the picture of a played track with its history number, and the current one
    // prepared for export.
    virtual void SetStoredCurrentArtwork(const QByteArray &APicture) = 0;
    virtual void SetCurrentArtwork(const QByteArray &APicture) = 0;
    virtual QByteArray CurrentTrackPicture() = 0;
    virtual void DoExportPlayed(const QByteArray &APicture, int32_t AId) = 0;
    virtual void DoExportCurrent() = 0;
    // The tick (ms) of the last current artwork and the last played number exported.
    virtual int64_t LastArtworkTS() = 0;
    virtual int32_t LastPlayedId() = 0;
    // The stream archive's track title.
    virtual void UpdateArchiveTrackTitle(const QString &ATitle, const QString &AArtist,
                                         const QString &ABroadcastTitle) = 0;
    // Listeners of all stream outputs together.
    virtual int GetTotalListeners() = 0;
};

// Null unregisters. The caller keeps the object alive while it is registered.
void SetPlayReportService(IPlayReportService *AService);
IPlayReportService *PlayReportService();
void SetNowPlayingService(INowPlayingService *AService);
INowPlayingService *NowPlayingService();

// A play-report entry, or nothing while no main log is registered. Stream credentials are
// removed from the text, the file name and the track information first.
void WriteReport(const QString &AText, TReportType AType, const QString &AFileName,
                 const TPlaylistEntry *AInfo, int32_t AItemId);

} // namespace vc
