#pragma once
// The background track-information loader: fills a playlist's items with their tags,
// additional information and duration, one item at a time, so the playlist stays
// responsive while it shows only file names at first.
//
// The playlist makes one loader for itself and starts it; items that name a track list
// get the information of the track the list will (or may) deliver. Items are looked at
// and written only on the main thread; file work runs on the loader's thread.
#include "core/suthread.h"
#include "core/playlistentry.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <cstdint>

class TTrackListBase;

// What the loader needs of its playlist, its items and its playback. The playlist
// implements it; the item calls run on the main thread, the file services on the loader's.
class ITrackInfoPlaylist
{
public:
    virtual ~ITrackInfoPlaylist();

    virtual int32_t Count() const = 0;
    virtual bool ItemInfoLoaded(int32_t AIndex) const = 0;
    virtual void SetItemInfoLoaded(int32_t AIndex) = 0;
    virtual bool ItemPlayable(int32_t AIndex) const = 0;
    virtual QString ItemFileName(int32_t AIndex) const = 0;
    virtual int32_t ItemId(int32_t AIndex) const = 0;
    // The item is the playback's next track.
    virtual bool ItemIsPlaybackNext(int32_t AIndex) const = 0;
    // The item is both the playlist's current track and the playback's next track.
    virtual bool ItemIsCurrentAndNext(int32_t AIndex) const = 0;
    // Disposes the item's next-track entry (NextTrackT).
    virtual void FreeItemNextTrackT(int32_t AIndex) = 0;
    // Copies T into the item's next-track entry, making it when missing.
    virtual void SetItemNextTrackT(int32_t AIndex, const TPlaylistEntry &T) = 0;
    // Copies T into the item's entry and sets its last-played time.
    virtual void SetItemEntry(int32_t AIndex, const TPlaylistEntry &T, const QDateTime &ALastPlayed) = 0;
    // Item AIndex was filled; -1 when loading has finished.
    virtual void InfoLoadTrackUpdated(int32_t AIndex) = 0;

    // File services (the loader's thread).
    virtual bool IsCommandFile(const QString &AFN) = 0;
    // Total seconds of an extended M3U list.
    virtual int32_t GetM3UDuration(const QString &AFN) = 0;
    // The media duration in ms (the database's length cache first).
    virtual int32_t GetMediaDuration(const QString &AFN, int64_t ATrackId) = 0;
};

class TTrackInfoLoader : public TSuThread
{
public:
    // Made suspended at lower priority; the playlist starts it. ATrackList may be null.
    TTrackInfoLoader(ITrackInfoPlaylist *APlaylist, TTrackListBase *ATrackList);
    ~TTrackInfoLoader() override;

    // The text standing in the file name for an item whose track the worker selects.
    static const QString SelectTrackMarker;

protected:
    void Execute() override;
    void TerminatedSet() override;

private:
    void Step();
    // Runs AWork on the main thread and waits, unless the loader is terminated first (then
    // AWork does not run): a playlist that stops its loader from the main thread is never
    // waited for.
    bool Sync(const std::function<void()> &AWork);
    void Pause(int AMs);
    void Finish();
    QString ResolveName(int32_t AIndex);

    ITrackInfoPlaylist *FPlaylist;
    TTrackListBase *FTrackList;
    int32_t FIndex = 0;
    int32_t FCount = 0;
    TPlaylistEntry FT;
    int32_t FItemId = -1;
    TEvent FWake{true, false};
};
