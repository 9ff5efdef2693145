#pragma once
// An ordered list of playlist items that it owns, with the current track, five levels of
// undo, change notification with nested updates, background loading of the items' track
// information, and insertion of playlist files and folders with their ".state" file.
//
//   TPlaylist pl;
//   TPlaylistAddParams p;
//   pl.InsertTracks("/lists/Morning.m3u8", p);   // -1 when the file cannot be read
//   pl.OnPlaylistChange.connect([] { ... }); // once per outermost update
//
// Everything runs on the main thread; only the information loader works on a thread of
// its own and reaches the playlist through calls run on the main thread.
#include "core/exception.h"
#include "core/formatting.h"
#include "core/signal.h"
#include "playback/playbackintf.h"
#include "playback/playlistitem.h"

#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class TPlaylist;
class TTrackListBase;
namespace vc {
class TTrackTitleFormatter;
}

// "Argument out of range (%d/%d)." of GetPlaylistItem.
class EArgumentOutOfRangeException : public Exception
{
public:
    using Exception::Exception;
};
// "List index out of bounds (%d)" of the list operations.
class EListError : public Exception
{
public:
    using Exception::Exception;
};

enum class TPlaylistInfoLoadState : uint8_t { lsLoading = 0, lsLoaded = 1, lsDone = 2, lsNeedUpdate = 3 };
enum class TPlaylistClearFlag { cfAll = 0, cfAbove = 1, cfBelow = 2 };
enum class TPlaylistScheduledTrackType { stAll = 0, stPlayed = 1 };

struct TScheduleDelRes
{
    int32_t DeletedBeforePlaying = 0;
    bool PlayingDeleted = false;
};

struct TPlaylistScheduleCheckData
{
    bool HasScheduledTracks = false;
    bool HasAnyScheduledTracks = false;
    bool HasExpirationTracks = false;
    int64_t TS = 0; // the LastChanged value the flags were computed for
};

enum TPlaylistStateLoadFlag : uint8_t {
    lfLoadScheduled = 1 << 0,
    lfLoadPlayed = 1 << 1,
};
Q_DECLARE_FLAGS(TPlaylistStateLoadFlags, TPlaylistStateLoadFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPlaylistStateLoadFlags)

// Options of AddTrack and InsertTracks.
struct TPlaylistAddParams
{
    int32_t Position = -1; // -1 appends
    bool Shuffle = false;
    bool IsFolder = false;
    bool Scheduled = false;
    QString BroadcastTitle;
    QString UserDir;
    TPlaylistStateLoadFlags LoadFlags;
    int32_t EventId = 0;
    QString EventName;
    bool EventArtworkOverride = false;
    QString EventArtworkOverrideFN;
    int32_t DurationLimit = 0;
    QString DTMFExit;
    TDateTime Expires = 0;
    int32_t ExpireAction = 0;
    bool PlaylistDirectInput = false; // the name is the playlist's text itself

    void Init() { *this = TPlaylistAddParams(); }
};

// Negative, 0 or positive like any comparison, for the column ACol.
using TPlaylistSortComparer = std::function<int(int ACol, const TPlaylistItem *A, const TPlaylistItem *B)>;
using TPlaylistList = QList<TPlaylist *>;
using TPlaylistChangeNotify = std::function<void()>;
using TPlaylistCurrentTrackChanged = std::function<void(TPlaylist *ASender)>;
using TPlaylistTrackInfoUpdatedNotify = std::function<void(uint32_t AIndex)>;
using TPlaylistTracksInfoLoaded = std::function<void(TPlaylist *ASender)>;

// The background loader of a playlist's track information. It walks the items from the
// top, reads what is missing on its own thread and, on the main thread, fills each item
// (only when the item at that index still has the ItemId it loaded) and calls
// TPlaylist::InfoLoadTrackUpdated with its index, and with -1 after the last one.
class ITrackInfoLoader
{
public:
    virtual ~ITrackInfoLoader();
    virtual void Start() = 0;
    // Marks the loader terminated (from now on it changes no item) and lets it end and
    // free itself in the background. The caller forgets it at once.
    virtual void TerminateAndRelease() = 0;
};
using TTrackInfoLoaderFactory = std::function<ITrackInfoLoader *(TPlaylist *APlaylist, TTrackListBase *ATrackList)>;

class TPlaylist
{
public:
    TPlaylist();
    ~TPlaylist();
    TPlaylist(const TPlaylist &) = delete;
    TPlaylist &operator=(const TPlaylist &) = delete;

    // ---- events (each may be empty) ----
    vc::SignalOf<TPlaylistChangeNotify> OnPlaylistChange;
    vc::SignalOf<TPlaylistChangeNotify> OnPlaylistUpdated;
    vc::SignalOf<TPlaylistCurrentTrackChanged> OnCurrentTrackChanged;
    vc::SignalOf<TPlaylistTrackInfoUpdatedNotify> OnTrackInfoUpdated;
    vc::SignalOf<TPlaylistTracksInfoLoaded> OnTracksInfoLoaded;

    // ---- links and properties ----
    IPlaylistPlayback *Playback() const { return FPlayback; }
    void SetPlayback(IPlaylistPlayback *AValue) { FPlayback = AValue; }
    const TPlaylistScheduleCheckData &ScheduleCheckData() const { return FScheduleCheck; }
    // The scheduled-items check keeps its answer here between changes.
    TPlaylistScheduleCheckData &ScheduleCheckData() { return FScheduleCheck; }
    int64_t LastChanged() const { return FLastChanged; }
    TPlaylistItem *CurrentTrack() const { return FCurrentTrack; }
    // Stores the item (null, or one of this list) and fires OnCurrentTrackChanged, also
    // when it is the same as before.
    void SetCurrentTrack(TPlaylistItem *AValue);
    int CurrentTrackIndex() { return GetCurrentTrackIndex(); }
    bool QueueMode() const { return FQueueMode; }
    void SetQueueMode(bool AValue) { FQueueMode = AValue; }
    bool HourMarkers() const { return FHourMarkers; }
    // Stores the switch and brings the markers in line with it.
    void SetHourMarkers(bool AValue);
    bool SkipUpdateHourMarkers() const { return FSkipUpdateHourMarkers; }
    // Set while the user drags items; clearing it brings the markers up to date.
    void SetSkipUpdateHourMarkers(bool AValue);
    // Inserts an hour-marker item before the first item of each new hour of start time
    // (HourMarkers on) or removes them all (off); nothing while SkipUpdateHourMarkers.
    // Rebuilds at most four times in 250 ms and not at all while the markers are in place.
    void UpdateHourMarkers();
    // The millisecond tick the hour-marker rate limit counts with (GetTickCountMS when
    // empty; tests give a clock of their own).
    std::function<int64_t()> HourMarkerTickCount;
    int LastUpdatedTrackIdx() const { return FLastUpdatedTrackIdx; }
    TPlaylistInfoLoadState InfoLoadState() const { return FInfoLoadState; }
    int64_t RemainingPlaybackTime() const { return FRemainingPlaybackTime; }
    void SetRemainingPlaybackTime(int64_t AValue) { FRemainingPlaybackTime = AValue; }
    int PlaylistId() const { return FPlaylistId; }

    // ---- reading ----
    int Count() const { return int(FItems.size()); }
    int IndexOf(const TPlaylistItem *AItem) const;
    TPlaylistItem *GetItemById(int32_t AId) const;
    // Raises EArgumentOutOfRangeException "Argument out of range (i/count)." outside the list.
    TPlaylistItem *GetPlaylistItem(int AIndex) const;
    int GetCurrentTrackIndex();
    bool CanUndo() const { return !FUndoList.empty(); }

    // ---- changing ----
    void AddItem(std::unique_ptr<TPlaylistItem> AItem);
    // Raises EListError outside 0..Count; nothing changes then.
    void InsertItem(std::unique_ptr<TPlaylistItem> AItem, int APos);
    // Creates and places an item for one entry; the new item.
    TPlaylistItem *AddTrack(const QString &AFN, const TPlaylistAddParams &AParams);
    void Move(int CurIndex, int NewIndex);
    void Exchange(int AIndex1, int AIndex2);
    // Moves the items at the ascending indexes by ADelta places; nothing at all when an
    // index would leave the list or the indexes are not ascending.
    void Relocate(const QList<int> &AIndexes, int ADelta);
    // Removes and frees the item; its former index, -1 when it was not in the list.
    int Remove(TPlaylistItem *AItem);
    void DelTrack(int AIndex);
    void ClearPlaylist(TPlaylistClearFlag AClearFlag);
    // Inserts the entries of a playlist file (or folder, or playlist text) and applies its
    // ".state" file. The number of entries; -1 when the file cannot be read.
    int InsertTracks(const QString &AFN, TPlaylistAddParams AParams);
    // The same for entries already read from the playlist file AFN (a name as InsertTracks
    // resolves it; its ".state" file applies). The number of entries.
    int InsertEntries(const QString &AFN, TPlaylistEntryArr AEntries, TPlaylistAddParams AParams);

    // ---- undo and sorting ----
    void AddUndo();
    void Undo();
    // ASortDirection 1 ascending, -1 descending.
    void SortList(int ASortColumn, int ASortDirection, const TPlaylistSortComparer &AComparer);

    // ---- updates ----
    void BeginUpdate();
    void EndUpdate(int AChangeId, bool AChanged);
    void DoPlaylistUpdated();

    // ---- information loading ----
    void LoadTrackInfo();
    void InfoLoadTrackUpdated(int AIndex);
    void SetInfoLoadStateDone(bool AAlways);
    void SetInfoLoadStateNeedUpdate(bool AForce);

    // ---- process-wide ----
    // Whether the playlist still exists, and every live playlist.
    static bool Exists(const TPlaylist *APlaylist);
    static TPlaylistList AllPlaylists();
    // Stops the information loading of every live playlist (the program's shutdown).
    static void StopAllInfoLoads();

private:
    void Changed(int AChangeId);
    void BeforeChange();
    int InsertTracksInUpdate(const QString &AFN, TPlaylistAddParams &AParams);
    int InsertEntriesInUpdate(const QString &AFN, TPlaylistEntryArr &AEntries, TPlaylistAddParams &AParams);
    // A new item for one entry, its title made by ATitles (one station time for a batch).
    static std::unique_ptr<TPlaylistItem> NewTrackItem(const QString &AFN, const TPlaylistAddParams &AParams,
                                                       const vc::TTrackTitleFormatter &ATitles);
    void StartInfoLoadTimer();
    void InfoLoadTimerTimer();
    void DoStartInfoLoad();
    void StopInfoLoad();
    void ApplyPlaylistState(const QString &AFile, int AStart, int ACount, TPlaylistStateLoadFlags AFlags);
    void DebugLog(const QString &AText);
    void CheckIndex(int AIndex, int ACount) const;
    // Hour markers: the rebuild (rate-limited), the removal of all of them, and whether
    // the ones in the list still stand where a rebuild would put them.
    bool InsertHourMarkers();
    bool RemoveHourMarkers();
    bool HourMarkersValid() const;

    std::vector<std::unique_ptr<TPlaylistItem>> FItems;
    QTimer *FInfoLoadTimer;
    bool FInInfoLoadTimer = false;
    int FUpdateCount = 0;
    ITrackInfoLoader *FInfoLoadThrd = nullptr;
    TPlaylistItem *FCurrentTrack = nullptr;
    int FCurrentTrackIdx = -1;
    int FLastUpdatedTrackIdx = -1;
    TPlaylistInfoLoadState FInfoLoadState = TPlaylistInfoLoadState::lsDone;
    // One undo level: the items' copies and the ids of the items they were taken from, so
    // the item on air is known again after an undo.
    struct TUndoSnapshot
    {
        std::vector<std::unique_ptr<TPlaylistItem>> Items;
        std::vector<int32_t> SourceIds;
    };
    std::vector<TUndoSnapshot> FUndoList; // newest first
    IPlaylistPlayback *FPlayback = nullptr;
    TPlaylistScheduleCheckData FScheduleCheck;
    int64_t FLastChanged = 0;
    bool FDestroying = false;
    int64_t FLastHourMarkerInsert = 0;
    int FMarkerInsertCallCount = 0;
    bool FSkipUpdateHourMarkers = false;
    bool FQueueMode = false;
    int FPlaylistId;
    bool FHourMarkers = false;
    int64_t FRemainingPlaybackTime = 0;
};

namespace vc {

// The loader every playlist uses; without one, items are not loaded in the background.
void SetTrackInfoLoaderFactory(TTrackInfoLoaderFactory AFactory);
bool HasTrackInfoLoaderFactory();
// The playback shutdown flag: once set, playlists notify nothing, start no loaders and
// ignore loader results.
void SetPlaybackShutdown(bool AValue);
bool IsPlaybackShutdown();

} // namespace vc
