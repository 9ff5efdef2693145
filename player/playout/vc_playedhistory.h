#pragma once
// The player's played-tracks history: the one global TPlayedTracks, kept across restarts
// in "Temp/PlayedTracks4.dat" (the settings text form), and the helpers that read it.
//
//   LoadPlayedTracks();                      // once at start-up: the last 14 days
//   PlayedTracks().Add(std::move(pt), tick); // the data module, per started track
//   SavePlayedTracks();                      // every 100 additions and at shutdown
#include "core/playedtracks.h"
#include "core/settingsstore.h"

#include <QString>
#include <functional>

// The history of this player.
TPlayedTracks &PlayedTracks();

// One stored entry, in the order the file has its lines.
class TPlayedTrackColItem : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(QString Artist MEMBER Artist)
    Q_PROPERTY(QString Title MEMBER Title)
    Q_PROPERTY(QString Album MEMBER Album)
    Q_PROPERTY(QString CastTitle MEMBER CastTitle)
    Q_PROPERTY(QString PlaylistTitle MEMBER PlaylistTitle)
    Q_PROPERTY(QString Filename MEMBER Filename)
    Q_PROPERTY(bool TitleSent MEMBER TitleSent)
    Q_PROPERTY(double TS MEMBER TS)
    Q_PROPERTY(qint64 Duration MEMBER Duration)

public:
    explicit TPlayedTrackColItem(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}

    QString Artist, Title, Album, CastTitle, PlaylistTitle, Filename;
    bool TitleSent = false;
    double TS = 0;
    qint64 Duration = 0;
};

class TPlayedTracksCol : public TCollectionOf<TPlayedTrackColItem>
{
    Q_OBJECT
public:
    using TCollectionOf<TPlayedTrackColItem>::TCollectionOf;
};

// The file's root object: one collection, "C".
class TPlayedTracksStorage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TPlayedTracksCol *C READ C CONSTANT)

public:
    explicit TPlayedTracksStorage(QObject *AOwner = nullptr);
    TPlayedTracksCol *C() const { return FC; }

private:
    TPlayedTracksCol *FC;
};

// UsrDir() + "Temp/PlayedTracks4.dat".
QString GetPlayedTracksFileName();

// Writes at most 10001 entries, newest first. The file is replaced whole (a ".bak" copy
// kept); a failed write leaves the previous file and is logged, and the next save tries
// again. A file whose load failed is never written over.
void SavePlayedTracks();
// Appends the stored entries of the last 14 days on the station clock (at most 10001
// read). A missing or unreadable file leaves the history as it is; a damaged file is
// replaced by its ".bak" copy when that reads, else kept aside as "<file>.damaged".
void LoadPlayedTracks();
// The same with the station clock at ANow.
void LoadPlayedTracksAt(TDateTime ANow);

// Whether the main playback is playing or paused; set by the player's data module
// (unset: not playing).
void SetPlayedHistoryOnAir(std::function<bool()> AOnAir);

// The newest entry, or the one before it while a track is on air and !AIncludeCurrent;
// null when there is none. The caller holds the history's read lock.
TPlayedTrack *GetLastPlayedTrack(bool AIncludeCurrent);
// The PlaylistTitle of GetLastPlayedTrack, read under the lock; empty when there is none.
QString GetLastPlayedPlaylistTitle(bool AIncludeCurrent);
// "(time) title\r\n" for positions 0..ACount that have a playlist title.
QString GetPlayedHistoryText(int32_t ACount);
// How many tracks were added since the start; pollers compare it with a kept value.
int32_t GetPlayedTracksAddCount();
