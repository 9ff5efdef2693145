#pragma once
// The rows of the library list: one (track id, file) pair per track of the list query, the
// track's record read the first time a row is shown or asked for, and the 42 columns with
// their cell texts and sort terms.
#include "core/playlistentry.h"
#include "data/db_sqlite.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <memory>
#include <vector>

class TBaseIni;
class TProfile;

namespace vc::tv {

constexpr int ColumnCount = 42;
constexpr int colArtist = 0, colTitle = 1, colDuration = 6, colFilename = 7, colLastPlayed = 9, colFileType = 11,
              colTags = 14, colFirstUserField = 23, colPrelisten = 30, colIndex = 31, colTrackNumber = 37,
              colLyrics = 38;

// The default header texts, in column order.
const QStringList &DefaultColumnCaptions();
// The sort keys of a column for TdmSQLite::LibraryOrderBy (none for a column that never
// sorts). ATitleSortArtist: sorting by title sorts by artist, then title.
QStringList ColumnSortKeys(int AColumn, bool ATitleSortArtist);
// "%d:%.2d:%.2d" with hours, else "%.2d:%.2d".
QString TimeText(int64_t AMs);

// What a cell shows, besides the record: the settings and the profile that decide a few
// columns.
struct TCellContext
{
    bool FilenameWithFolder = false; // FilenameColumn not 0
    const TProfile *Profile = nullptr; // the file-type rules; none: the column stays empty
};

// The per-row data of the list.
struct TLibraryNodeData
{
    int64_t TrackId = -1;
    std::unique_ptr<TPlaylistEntry> Entry; // none until the row is first shown or asked for
    QString FN;
    bool NameFromFile = false;

    void FreeEntry();
};

// Reads a row's record when it has none yet (database, tag cache, tags, then the length).
void EnsureNodeEntry(TLibraryNodeData &ANode);
// The same for many rows at once: the records the cache holds come from one read.
void EnsureNodeEntries(const std::vector<TLibraryNodeData *> &ANodes);
// The text of a cell of a row whose record is read. ARow is the row's index.
QString CellText(const TLibraryNodeData &ANode, int ARow, int AColumn, const TCellContext &AContext);

class TLibraryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TLibraryModel(QObject *AParent = nullptr);

    int rowCount(const QModelIndex &AParent = {}) const override;
    int columnCount(const QModelIndex &AParent = {}) const override;
    QVariant data(const QModelIndex &AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &AIndexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    void SetRows(const QList<TLibraryTrack> &ATracks);
    int Count() const { return int(FRows.size()); }
    TLibraryNodeData &Node(int ARow) { return FRows[size_t(ARow)]; }
    const TLibraryNodeData &Node(int ARow) const { return FRows[size_t(ARow)]; }
    // Reads the records of rows AFirst to ALast, and of row AAlso, that have none yet, together
    // (the rows a screen is about to show).
    void LoadRows(int AFirst, int ALast, int AAlso = -1);
    // The row's record, read first when not yet; null for a row that does not exist.
    TPlaylistEntry *Entry(int ARow);
    // Drops the row's record and repaints it.
    void DropEntry(int ARow);
    QString Cell(int ARow, int AColumn);
    // A cell's hint. ATextFits: its text is narrower than its column, so it needs no hint of
    // its own; the play history and the tags have one whatever the width.
    QString Hint(int ARow, int AColumn, bool ATextFits);

    void SetCaption(int AColumn, const QString &ACaption);
    QString Caption(int AColumn) const { return FCaptions.value(AColumn); }
    void SetContext(const TCellContext &AContext);
    void SetMarkEmptyTags(bool AValue) { FMarkEmptyTags = AValue; }
    void SetListColor(const QColor &AColor) { FListColor = AColor; }

private:
    std::vector<TLibraryNodeData> FRows;
    QStringList FCaptions;
    TCellContext FContext;
    bool FMarkEmptyTags = true;
    QColor FListColor = Qt::white;
};

// The cell texts of one list as laid out to be drawn, each once: what a cell shows is the same
// as QPainter::drawText(ARect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, AText)
// of the text, cut with "..." by AOption.fontMetrics where it is wider than ARect.
class TCellTexts
{
public:
    TCellTexts();
    ~TCellTexts();
    void Draw(QPainter *APainter, const QRect &ARect, const QString &AText, const QStyleOptionViewItem &AOption);
    // Forgets every text (a new list).
    void Clear();
    int Count() const;

private:
    struct TData;
    std::unique_ptr<TData> D;
};

// The list's header, as the tree view makes its own, but its size hint is worked out again
// only when what it depends on changes, not on every new list (each filter keystroke).
class TLibraryHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TLibraryHeader(QWidget *AParent = nullptr);
    QSize sizeHint() const override;

protected:
    bool event(QEvent *AEvent) override;

private:
    QStringList HintKey() const;
    mutable QStringList FHintKey;
    mutable QSize FHint;
};

// Draws the list's cells: the row's background, its text cut with "..." only where the column
// is too narrow, the tags as chips, and the grid lines.
class TLibraryDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    bool helpEvent(QHelpEvent *AEvent, QAbstractItemView *AView, const QStyleOptionViewItem &AOption,
                   const QModelIndex &AIndex) override;
    // The hint of a cell as drawn with AOption (its rectangle is the cell's).
    static QString HintText(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex);
    // The laid-out texts belong to one list: a new one starts with none.
    void ForgetTexts() { FTexts.Clear(); }

private:
    mutable TCellTexts FTexts;
};

} // namespace vc::tv
