#pragma once
// The small state types of a playback: the play queue of (playlist, item) entries that
// play before the playlist order continues, the play options, the records of started and
// preloaded items, the shuffle pick, the owner's callbacks and a track's scan result.
// Everything runs on the main thread.
#include "audio/scanner_trackscan.h"
#include "core/playlistentry.h"
#include "core/signal.h"
#include "core/services.h" // TExecCmdHandler
#include "data/tags_manager.h" // TTagEditResult
#include "playback/playlist.h"
#include "playback/trackselector.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>

class TPlaybackEngine;

struct TPlaybackQueueItem
{
    TPlaylist *Playlist = nullptr; // not owned
    TPlaylistItem *Item = nullptr; // not owned
    bool Scheduled = false;
};

// The handler fills AList with the playlists entries may still refer to.
using TPlaybackQueueGetPlaylistList = std::function<void(TPlaylistList &AList)>;
using TPlaybackQueueChangeEvent = std::function<void()>;

class TPlaybackQueue
{
public:
    TPlaybackQueue() = default;

    void Add(TPlaylist *LV, TPlaylistItem *Item);
    void AddFirst(TPlaylist *LV, TPlaylistItem *Item);
    void AddScheduled(TPlaylist *LV, int Idx, bool AfterScheduled, bool OnlyFirst);
    void Insert(int AIndex, const TPlaybackQueueItem &AValue);
    // The first entry of LV with Item (any item of LV when Item is null).
    void Delete(TPlaylist *LV, TPlaylistItem *Item);
    void Delete(int AIndex);
    void Clear();
    // Null references while paused or outside the list.
    TPlaybackQueueItem Get(bool ADelete, int AIndex);
    // Raises EListError outside the list.
    TPlaybackQueueItem GetItem(int AIndex) const;
    bool Queued(TPlaylist *LV, TPlaylistItem *Item) const;
    bool QueuedScheduledOnly() const;
    bool ActiveQueue() const { return !FList.isEmpty() && !FPauseQueue; }
    void Cleanup();

    bool Pause() const { return FPauseQueue; }
    void SetPause(bool Value);
    int Count() const { return int(FList.size()); }

    TPlaybackQueueGetPlaylistList OnGetPlaylistList;
    vc::SignalOf<TPlaybackQueueChangeEvent> OnChange;

private:
    void Changed();
    bool FPauseQueue = false;
    QList<TPlaybackQueueItem> FList;
};

class TPlaybackOptions
{
public:
    bool RepeatTrack() const { return FRepeatTrack; }
    bool Shuffle() const { return FShuffle; }
    bool RepeatList() const { return FRepeatList; }
    bool Break() const { return FBreak; }
    void SetRepeatTrack(bool Value);
    void SetShuffle(bool Value);
    void SetRepeatList(bool Value);
    void SetBreak(bool Value);
    void SetOptions(bool ARepeatTrack, bool AShuffle, bool ARepeatList, bool ABreak);

    bool FManualNext = false;
    IPlaybackController *FPlayback = nullptr;

private:
    void Changed(const char *ALine);
    bool FShuffle = false, FRepeatList = false, FBreak = false, FRepeatTrack = false;
};

struct TPlaybackStartedTrack
{
    TPlaylistItem *OriginalItem = nullptr; // not owned
    int32_t OriginalIndex = -1;
    std::unique_ptr<TPlaylistItem> Item;   // a clone
    int32_t Index = -1;                    // -1 none, -2 no longer known
    // The item at Index aired before the player started again: what follows it comes
    // next, not the item itself (as after a stop).
    bool Aired = false;
    TPlaylist *Playlist = nullptr;         // not owned
    int32_t FileType = 1;

    void Init();
    void Reset();
    void Update(TPlaylist *APlaylist, TPlaylistItem *AItem, int32_t AIndex);
    void SetIndex(int32_t AValue) { Index = AValue; }
    void SetFileType(int32_t AValue) { FileType = AValue; }
    void Assign(const TPlaybackStartedTrack &ASource);
};

class TTrackData
{
public:
    TTrackData();
    ~TTrackData();
    // A copy has the scan's figures, never its stream.
    TTrackData(const TTrackData &AOther);
    TTrackData &operator=(const TTrackData &) = delete;
    TTrackScanData ScanData;
    bool Scanned = false;
    double ReplayGain = 0;
    // The stream the scan of ScanFile opened, kept for the engine that plays that file.
    void KeepScanStream(const QString &AFN, uint32_t AStream);
    // Hands it to AEngine when it plays that file; freed otherwise.
    void GiveScanStream(TPlaybackEngine *AEngine);

private:
    QString FScanFile;
    uint32_t FScanStream = 0;
};

struct TPreloadedTrack
{
    QString FN;
    std::unique_ptr<TPlaybackEngine> E;
    TPlaylistEntry T;
    TTagEditResult TagReadRes;
    bool NeedSendTitle = false;
    QString StreamTitle;
    std::unique_ptr<TTrackData> TrackData;
    std::unique_ptr<QByteArray> Artwork;

    TPreloadedTrack();
    ~TPreloadedTrack();
    bool Check(const QString &AFN) const;
    // With AFree False the caller has already taken the engine, track data and artwork.
    void Reset(bool AFree);
};

struct TSelectedRandomTrack
{
    int32_t Index = -1;
    int32_t ItemId = 0;
    std::unique_ptr<TTrackSelector> Selector;
    TPlaylist *Playlist = nullptr;

    void InitSelector(TPlaylist *APlaylist);
};

using TGetFileAllowDeleteProc = std::function<void(const QString &S)>;

struct TPlaybackExternalProcs
{
    TGetFileAllowDeleteProc GetFileAllowDelete;
    TExecCmdHandler ExecCmd;
    bool IsSecondary = false;

    void Init(TExecCmdHandler AExecCmd, TGetFileAllowDeleteProc AGetFileAllowDelete)
    {
        ExecCmd = std::move(AExecCmd);
        GetFileAllowDelete = std::move(AGetFileAllowDelete);
        IsSecondary = false;
    }
    void SetIsSecondary() { IsSecondary = true; }
};
