#pragma once
// The playlist frame's rows: a table model over one TPlaylist that keeps nothing per row.
// Every cell's text is made when the view asks for it, from the item at that index, so a
// 10 000-row playlist costs only the rows on screen.
//
//   TPlaylistModel m(&playlist);
//   m.Refresh(false); // after a change: a reset when the count changed, else a data change
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

class TPlayback;
class TPlaylist;
class TPlaylistItem;
class TPlFileType;

namespace vc {

constexpr int PlaylistColumnCount = 46;
constexpr int pcRowNumber = 0, pcTrackTitle = 1, pcDuration = 2, pcArtist = 3, pcTitle = 4, pcFileName = 9,
              pcStartTime = 10, pcRating = 14, pcLastPlayed = 16, pcListeners = 17, pcTags = 21,
              pcBroadcastTitle = 27, pcPlay = 29;

struct TPlaylistColumnDef
{
    const char *Caption;
    int Width;
    bool Shown;
    int Pos; // default display position
};
const TPlaylistColumnDef &PlaylistColumnDef(int ACol);

// Milliseconds truncated to whole seconds: "mm:ss" below an hour, else "h:mm:ss".
QString PlaylistTimeText(int64_t AMs);
// The duration column's text: the time, "––:––" for 0 or less; in screen-reader mode
// with hours always shown and the day suffix.
QString PlaylistDurationText(int64_t AMs);
// The file type that colours and titles the item: its index is 2 or more and valid.
const TPlFileType *PlaylistItemFileType(const TPlaylistItem &AItem);
// The text of cell (ARow, ACol) of APlaylist as the frame shows it.
QString PlaylistCellText(const TPlaylist &APlaylist, int ARow, int ACol, TPlayback *APlayback);
// The hint of a cell whose text does not fit: columns 16 and 21 have their own.
QString PlaylistCellHint(const TPlaylist &APlaylist, int ARow, int ACol, TPlayback *APlayback);

// The search needle and haystack: lower case, without diacritics.
QString PlaylistSearchKey(const QString &AText);
// Whether AItem holds ANeedle (already a search key) in its title, entry and duration.
bool PlaylistItemMatches(const TPlaylistItem &AItem, const QString &ANeedle);

class TPlaylistModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TPlaylistModel(TPlaylist *APlaylist, QObject *AParent = nullptr);

    TPlaylist *Playlist() const { return FPlaylist; }
    void SetPlayback(TPlayback *APlayback) { FPlayback = APlayback; }
    TPlayback *Playback() const { return FPlayback; }
    TPlaylistItem *Item(int ARow) const;
    // Shows another playlist (all rows anew); none forgets it and leaves no rows.
    void SetPlaylist(TPlaylist *APlaylist);

    // Captions by column index (translated and custom field names).
    void SetCaption(int ACol, const QString &ACaption);
    QString Caption(int ACol) const { return FCaptions.value(ACol); }

    // After a playlist change: rows made anew when their count differs or AForce, else the
    // rows keep their place and only their contents are announced as changed.
    // True when the rows were made anew.
    bool Refresh(bool AForce);
    void RowChanged(int ARow);
    void AllChanged();

    int rowCount(const QModelIndex &AParent = {}) const override;
    int columnCount(const QModelIndex &AParent = {}) const override;
    QVariant data(const QModelIndex &AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

private:
    TPlaylist *FPlaylist;
    TPlayback *FPlayback = nullptr;
    int FRows = 0;
    QStringList FCaptions;
};

} // namespace vc
