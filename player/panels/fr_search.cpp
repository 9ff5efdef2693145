/*
 * Searches the track libraries or a folder on disk and lists the matches for prelistening,
 * dragging, adding to the playlist or editing. User input restarts a delay timer that ends in
 * RunSearch, which builds one SQL query and gives the found ids and paths to the model. The model
 * has a row's tags read on a worker thread when a cell is first asked for, and a generation number
 * keeps late answers out of a newer list. A folder is first walked by another worker and put into
 * a temporary table, which is then queried like a library. Worker results return queued to the
 * main thread.
 */
#include "player/panels/fr_search.h"

#include "audio/funcs_bass.h"
#include "controls/accessibility.h"
#include "controls/tagslist.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/inifile.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/sysutils.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "core/trackfilehandover.h"
#include "core/uihelpers.h"
#include "data/tags_manager.h"
#include "data/tags_vctags.h"
#include "playback/m3u.h"
#include "playback/reporting.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/fr_playlisthandoff.h"
#include "player/panels/fr_playlistmodel.h"
#include "player/panels/fr_playlisttools.h"
#include "player/panels/frm_prelisten.h"
#include "player/panels/panel_workers.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"
#include "ui/columnlayout_widgets.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRandomGenerator>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QHelpEvent>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <deque>
#include <mutex>

namespace vc {

namespace {

// One searchable field. Its place in FieldDefs is the index that FCurField, FFieldCaptions and the
// field menu's action data carry, so the order must match the sf constants.
struct TFieldDef
{
    // Default text; TranslateFrame replaces the copy in FFieldCaptions, not this one.
    const char *Caption;
    // Key in the language file's FindIndexes section; empty for the combined fields, whose
    // captions TranslateFrame puts together from translated parts.
    const char *Key;
    // Column the list is sorted by once the field is chosen: Album, index 2, gives 8, the Album
    // entry of ColumnDefs.
    int SortColumn;
};
// By FieldIdx.
const TFieldDef FieldDefs[SearchFieldCount] = {
    {"Title", "i1", 1},     {"Artist", "i2", 1},   {"Album", "i3", 8},
    {"Year", "i4", 6},      {"Genre", "i5", 7},    {"Comment", "i6", 9},
    {"Duration", "i7", 2},  {"Filename", "i8", 3}, {"Artist/Title", "", 1},
    {"Intro", "i10", 10},   {"BPM", "i11", 13},    {"Artist/Title/Filename", "", 1},
    {"Language", "i12", 16},
};
// The field menu's order.
const int FieldMenuOrder[SearchFieldCount] = {0, 1, 8, 11, 2, 3, 4, 5, 6, 7, 9, 10, 12};

// One list column. Its index is the model's column number, so CellText's cases, the 15 and 5
// tested in the delegate and the c0, c1... language keys depend on this order.
struct TColumnDef
{
    const char *Caption;
    int Width; // 0: the tree's default
    // The starting state, applied in the frame's constructor; the column chooser can change it
    // later.
    bool Shown;
    // Goes unchanged into ORDER BY, so it must be valid in the query LibraryBuildQuery returns.
    // Empty for Prelisten, which has nothing to sort by.
    const char *SortKey;
};
const TColumnDef ColumnDefs[SearchColumnCount] = {
    {"Artist", 120, true, "artist"},       {"Title", 120, true, "title"},
    {"Duration", 0, true, "len2"},         {"Filename", 100, false, "`T`.`fn`"},
    {"Playcount", 30, true, "playcount"},  {"Last Played", 60, true, "lastplayed"},
    {"Year", 0, true, "year"},             {"Genre", 0, true, "genre"},
    {"Album", 120, true, "album"},         {"Comment", 120, true, "comment"},
    {"Intro", 0, false, "intro"},          {"Outro", 0, false, "outro"},
    {"Prelisten", 0, true, ""},            {"BPM", 0, true, "bpm"},
    {"Date Added", 60, true, "dateadded"}, {"Tags", 100, false, "tagslist"},
    {"Language", 0, true, "language"},
};

// Used by position through FStrings: 0 is the field button without a field, 1 all libraries, 2 an
// empty library list, 3 the folder choice, 4 and 5 the progress and count texts, 6 the source
// button's prefix for screen readers. The language keys s0 to s6 follow the same positions.
const char *const DefaultStrings[7] = {"Select field", "(All)", "(none)", "Folder...",
                                       "Reading folder...", "tracks", "Search source"};

// The frames alive now: the constructor appends and the destructor removes, which is how the
// static calls reach them.
QList<TSearchFr *> &FrameList()
{
    static QList<TSearchFr *> l;
    return l;
}

// Gives a frame its own table name, temp_ and 20 random letters from A to Z, so that two frames
// with folder sources on one connection do not fill each other's table.
QString RandomTempTableName()
{
    QString s = QStringLiteral("temp_");
    for (int i = 0; i < 20; ++i)
        s += QChar(char('A' + QRandomGenerator::global()->bounded(26)));
    return s;
}

// Turns a stored date into the user's locale, short date and long time. Empty stays empty, and
// text that does not fit the stored pattern is shown unchanged rather than lost.
QString StoredDateText(const QString &AStored)
{
    if (AStored.isEmpty())
        return {};
    const QDateTime d = QDateTime::fromString(AStored, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid())
        return AStored;
    const QLocale l;
    return l.toString(d.date(), QLocale::ShortFormat) + QLatin1Char(' ') + l.toString(d.time(), QLocale::LongFormat);
}

// A row's information as the list shows it: tags and the stored information from the
// database, the length measured when the cache holds none.
std::shared_ptr<const TPlaylistEntry> ReadRowEntry(int64_t ATrackId, const QString &AFN)
{
    auto e = std::make_shared<TPlaylistEntry>();
    e->Filename = AFN;
    // The result flags tell what was obtained; without trLength the duration has to be measured.
    const TTagEditResult r = GetTrackInfoById(ATrackId, *e, rfAddInfo | rfNoReset | rfAddInfoFromDB, nullptr);
    if (!r.testFlag(TTagEditResultItem::trLength))
        e->Duration = int32_t(GetMediaDuration(AFN, ATrackId));
    // The file name, without its last extension, is split only when both are blank or just spaces;
    // an entry that has a title keeps its empty artist.
    if (e->Artist.trimmed().isEmpty() && e->Title.trimmed().isEmpty())
        SplitArtistTitle(QFileInfo(AFN).completeBaseName(), e->Artist, e->Title);
    return e;
}

} // namespace

// ---- the row reader ---------------------------------------------------------------------------

// Reads rows' information one after the other on its own thread; results go back queued to
// the model, which takes them only for the rows of its current search.
class TSearchRowReader : public std::enable_shared_from_this<TSearchRowReader>
{
public:
    // Everything a read needs, copied by value, so the worker never touches the model's rows,
    // which the main thread may replace meanwhile.
    struct TJob
    {
        // The model's generation when the row was asked for, handed back unchanged for RowRead to
        // compare.
        uint64_t Generation;
        int Row;
        int64_t TrackId;
        QString FN;
    };
    using TDone = std::function<void(uint64_t, int, std::shared_ptr<const TPlaylistEntry>)>;

    explicit TSearchRowReader(TDone ADone) : FDone(std::move(ADone)) {}

    // Queues a row and starts a worker if none is running. The reader must be held by a
    // shared_ptr, because the worker keeps it alive through shared_from_this even after the model
    // has gone.
    void Add(TJob AJob)
    {
        std::lock_guard l(FLock);
        FJobs.push_back(std::move(AJob));
        // FRunning is set here and cleared in Run under the lock that also guards the queue. A job
        // added while the worker is finishing is therefore either seen by it or starts a new one,
        // and no two workers read at once.
        if (!FRunning) {
            FRunning = true;
            auto self = shared_from_this();
            StartPanelWorker(QStringLiteral("SearchRowRead"), FStop, [self] { self->Run(); });
        }
    }
    // Forgets waiting rows (a new search).
    void Clear()
    {
        std::lock_guard l(FLock);
        // A job Run has already taken is not affected; RowRead turns its answer away by
        // generation.
        FJobs.clear();
    }
    // Does not wait for the worker. The flag ends the loop before the next job; a read in progress
    // runs to its end and then checks the flag before reporting.
    void Stop()
    {
        FStop->store(true);
        Clear();
    }
    // True when no worker runs and nothing waits; answers already queued to the main thread may
    // still be on their way.
    bool Idle()
    {
        std::lock_guard l(FLock);
        return !FRunning && FJobs.empty();
    }

private:
    // Takes jobs oldest first and ends, rather than waits, when the queue is empty or FStop is
    // set; the next Add starts a fresh worker.
    void Run()
    {
        for (;;) {
            TJob job;
            {
                // The lock covers just the taking of a job. Reading a file can be slow, and the
                // main thread needs the same lock in Add while it paints.
                std::lock_guard l(FLock);
                if (FJobs.empty() || FStop->load()) {
                    FRunning = false;
                    return;
                }
                job = FJobs.front();
                FJobs.pop_front();
            }
            std::shared_ptr<const TPlaylistEntry> entry;
            try {
                entry = ReadRowEntry(job.TrackId, job.FN);
            } catch (const std::exception &E) {
                // The row keeps its file name; the next rows are still read.
                qWarning("Search row %s: %s", qPrintable(job.FN), E.what());
                // An entry has to be reported even after a failure: a row without one counts as
                // unread in AllRequestedRead, and its Requested mark keeps it from being asked for
                // again.
                auto e = std::make_shared<TPlaylistEntry>();
                e->Filename = job.FN;
                entry = e;
            }
            if (!FStop->load())
                FDone(job.Generation, job.Row, std::move(entry));
        }
    }

    // Called on the worker thread, so it must pass the result on to the main thread itself.
    TDone FDone;
    // Shared with StartPanelWorker, hence a flag with its own ownership rather than a plain
    // member.
    std::shared_ptr<std::atomic<bool>> FStop = std::make_shared<std::atomic<bool>>(false);
    std::mutex FLock;
    std::deque<TJob> FJobs;
    bool FRunning = false;
};

// ---- painting ---------------------------------------------------------------------------------

// Rows alternate in shade; the Tags column shows its tags as chips.
class TSearchDelegate : public QStyledItemDelegate
{
public:
    TSearchDelegate(TSearchModel *AModel, QObject *AParent) : QStyledItemDelegate(AParent), FModel(AModel) {}

    // Fills the shade first and lets the style draw the cell over it. Even rows are shaded, odd
    // rows keep the base colour, and selected cells are left to the style's highlight.
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        if (!(AOption.state & QStyle::State_Selected)) {
            const TColor base = QColorToTColor(AOption.palette.color(QPalette::Base));
            // A light list gets a darker stripe through 0.95; one with luminance below 100 gets a
            // lighter stripe through 1.2.
            const TColor row = AIndex.row() % 2 == 0
                                   ? ScaleColor(base, ColorLuminance(base) < 100 ? 1.2 : 0.95)
                                   : base;
            APainter->fillRect(AOption.rect, TColorToQColor(row));
        }
        const TSearchRow &r = FModel->Row(AIndex.row());
        // An unread row has no tags to draw and falls through to the default painting, whose call
        // to data() asks for the row.
        if (AIndex.column() == 15 && r.Entry) {
            QStyleOptionViewItem o(AOption);
            initStyleOption(&o, AIndex);
            // With the text removed the style draws background, selection and focus alone; the
            // chips go on top.
            o.text.clear();
            QStyle *st = o.widget ? o.widget->style() : QApplication::style();
            st->drawControl(QStyle::CE_ItemViewItem, &o, APainter, o.widget);
            TVcTags::PaintTagsCell(APainter, AOption.rect.adjusted(2, 1, -2, -1), AOption.font, r.Entry->TagsList,
                                   PlaylistTagNames());
            return;
        }
        QStyledItemDelegate::paint(APainter, AOption, AIndex);
    }

    // A cell's hint shows its whole text only when the column cuts it; Tags and Last
    // Played always have their own hint.
    bool helpEvent(QHelpEvent *AEvent, QAbstractItemView *AView, const QStyleOptionViewItem &AOption,
                   const QModelIndex &AIndex) override
    {
        if (AEvent->type() != QEvent::ToolTip || !AIndex.isValid() || AIndex.column() == 15 || AIndex.column() == 5)
            return QStyledItemDelegate::helpEvent(AEvent, AView, AOption, AIndex);
        if (!SearchCellHintShown(AOption, AIndex)) {
            QToolTip::hideText();
            return true;
        }
        return QStyledItemDelegate::helpEvent(AEvent, AView, AOption, AIndex);
    }

private:
    // Compares the full text's width with the room the style leaves for text in this cell. A text
    // exactly as wide as the room counts as cut, and an empty cell gets no hint.
    bool SearchCellHintShown(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
    {
        QStyleOptionViewItem o(AOption);
        initStyleOption(&o, AIndex);
        if (o.text.isEmpty())
            return false;
        const QStyle *st = o.widget ? o.widget->style() : QApplication::style();
        const QRect textRect = st->subElementRect(QStyle::SE_ItemViewItemText, &o, o.widget);
        return o.fontMetrics.horizontalAdvance(o.text) >= textRect.width();
    }

    // Not owned: the model is a child of the frame, the delegate a child of the view.
    TSearchModel *FModel;
};

// ---- helpers ----------------------------------------------------------------------------------

int SearchFieldSortColumn(int AField)
{
    // An index outside the fields gives -1, for which SearchOrderByClause returns no ordering.
    return AField >= 0 && AField < SearchFieldCount ? FieldDefs[AField].SortColumn : -1;
}

// Finds the one parameter the search text goes into. The pointer leads into P and is valid only as
// long as P; null for an unknown field, and the text is then not used.
QString *SearchFieldParam(TLibraryBuildQueryParams &P, int AField)
{
    switch (AField) {
    case sfTitle: return &P.Title;
    case sfArtist: return &P.Artist;
    case sfAlbum: return &P.Album;
    case sfYear: return &P.Year;
    case sfGenre: return &P.Genre;
    case sfComment: return &P.Comment;
    case sfDuration: return &P.Duration;
    case sfFilename: return &P.Filename;
    case sfArtistTitle: return &P.ArtistTitle;
    case sfIntro: return &P.Intro;
    case sfBPM: return &P.BPM;
    case sfArtistTitleFilename: return &P.ArtistTitleFilename;
    case sfLanguage: return &P.Language;
    default: return nullptr;
    }
}

// Empty for an unknown column and for the prelisten column, which leaves the query without an
// order. Column 6 descending with ANoCaseAcc gives ORDER BY year COLLATE NOCASEACC DESC.
QString SearchOrderByClause(int AColumn, bool ADescending, bool ANoCaseAcc)
{
    if (AColumn < 0 || AColumn >= SearchColumnCount || AColumn == SearchPrelistenColumn)
        return {};
    QString s = QStringLiteral("ORDER BY %1 ").arg(QLatin1String(ColumnDefs[AColumn].SortKey));
    if (ANoCaseAcc)
        s += QStringLiteral(" COLLATE NOCASEACC ");
    s += ADescending ? QStringLiteral("DESC") : QStringLiteral("ASC");
    return s;
}

// Zero and negative lengths count as unknown and show as dashes.
QString SearchTimeText(int64_t AMs)
{
    return AMs <= 0 ? QStringLiteral("\u2013\u2013:\u2013\u2013") : PlaylistTimeText(AMs);
}

// ---- the model --------------------------------------------------------------------------------

TSearchModel::TSearchModel(const IProgramSettings &ASettings, QObject *AParent)
    : QAbstractTableModel(AParent), FSettings(ASettings)
{
    for (const TColumnDef &c : ColumnDefs)
        FCaptions << QLatin1String(c.Caption);
    // The reader's thread runs the outer lambda, possibly after the model has gone, and merely
    // copies the QPointer. The test and the call are in the inner lambda on the main thread, where
    // the model is destroyed, so it cannot vanish between the two. That is also why qApp is the
    // receiver and not the model.
    QPointer<TSearchModel> self(this);
    FReader = std::make_shared<TSearchRowReader>(
        [self](uint64_t AGen, int ARow, std::shared_ptr<const TPlaylistEntry> AEntry) {
            QMetaObject::invokeMethod(
                qApp,
                [self, AGen, ARow, AEntry] {
                    if (self)
                        self->RowRead(AGen, ARow, AEntry);
                },
                Qt::QueuedConnection);
        });
}

TSearchModel::~TSearchModel()
{
    // There is no join: the reader lives on until its worker ends, and the cleared QPointer
    // discards what still arrives.
    FReader->Stop();
}

int TSearchModel::rowCount(const QModelIndex &AParent) const
{
    // A valid parent must report 0, or the tree would look for rows below rows.
    return AParent.isValid() ? 0 : int(FRows.size());
}

int TSearchModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : SearchColumnCount;
}

// Takes a new search's rows without reading their tags. Raising the generation makes earlier jobs
// stale: an answer for row 3 from generation 7 is ignored once the list is at 8, although there
// may again be a row 3.
void TSearchModel::SetRows(const QList<TLibraryTrack> &ATracks)
{
    beginResetModel();
    ++FGeneration;
    // Otherwise the new rows would queue behind files that are no longer listed.
    FReader->Clear();
    FRows.clear();
    FRows.reserve(size_t(ATracks.size()));
    for (const TLibraryTrack &t : ATracks)
        FRows.push_back({t.TrackId, t.FN, nullptr, false});
    endResetModel();
}

void TSearchModel::SetCaption(int AColumn, const QString &ACaption)
{
    if (AColumn < 0 || AColumn >= FCaptions.size())
        return;
    FCaptions[AColumn] = ACaption;
    emit headerDataChanged(Qt::Horizontal, AColumn, AColumn);
}

// Asks for a row's information once per search; ARow must be valid. It is called from the const
// CellText, hence the cast to change the Requested mark.
void TSearchModel::RequestRow(int ARow) const
{
    auto *self = const_cast<TSearchModel *>(this);
    TSearchRow &r = self->FRows[size_t(ARow)];
    if (r.Requested)
        return;
    // Set before the answer arrives, since the view asks for the same row again for its other
    // columns and at each repaint.
    r.Requested = true;
    FReader->Add({FGeneration, ARow, r.TrackId, r.FN});
}

void TSearchModel::RowRead(uint64_t AGeneration, int ARow, std::shared_ptr<const TPlaylistEntry> AEntry)
{
    if (AGeneration != FGeneration || ARow < 0 || ARow >= int(FRows.size()))
        return;
    FRows[size_t(ARow)].Entry = std::move(AEntry);
    // The whole row is reported because one entry feeds its columns together; the view then asks
    // again and gets the real texts.
    emit dataChanged(index(ARow, 0), index(ARow, SearchColumnCount - 1));
}

// Rows never asked for do not count, so an empty list, or one not yet painted, also gives true.
bool TSearchModel::AllRequestedRead() const
{
    for (const TSearchRow &r : FRows)
        if (r.Requested && !r.Entry)
            return false;
    return true;
}

// Gives a cell's text and also triggers the reading: the first request for an unread row queues
// it, so rows the view never asks for cost nothing. Out of range gives an empty text.
QString TSearchModel::CellText(int ARow, int AColumn) const
{
    if (ARow < 0 || ARow >= int(FRows.size()))
        return {};
    const TSearchRow &r = FRows[size_t(ARow)];
    if (!r.Entry) {
        RequestRow(ARow);
        // Until the row is read only the file shows.
        if (AColumn == 3)
            return r.FN;
        return {};
    }
    const TPlaylistEntry &e = *r.Entry;
    switch (AColumn) {
    case 0: return e.Artist;
    case 1: return e.Title;
    case 2: {
        // The length between the cue points, a negative one meaning not set: Duration 200000,
        // CueIn 5000 and CueOut -1 give 195000; with CueOut 180000 it is 175000.
        const int64_t out = e.CueOut < 0 ? e.Duration : e.CueOut;
        return SearchTimeText(out - (e.CueIn >= 0 ? e.CueIn : 0));
    }
    case 3: {
        // Type 1 shows the name with the path in brackets, type 2 the name alone; another type, or
        // no profile, shows the full path.
        const TProfileStd *p = FSettings.LoadedProfile();
        const int type = p ? p->FnPlaylistColType : 0;
        const QString name = QFileInfo(r.FN).fileName();
        if (type == 1)
            return name + QStringLiteral("  (") + r.FN + QLatin1Char(')');
        return type == 2 ? name : r.FN;
    }
    case 4: return QString::number(e.PlayCount);
    case 5: return StoredDateText(e.DateLastPlayed);
    case 6: return e.Year;
    case 7: return e.Genre;
    case 8: return e.Album;
    case 9: return e.Comment;
    // A negative value means not set and leaves the cell blank, while 0 shows dashes through
    // SearchTimeText.
    case 10: return e.Intro < 0 ? QString() : SearchTimeText(e.Intro);
    case 11: return e.Outro < 0 ? QString() : SearchTimeText(e.Outro);
    case 13: return e.BPM;
    case 14: return StoredDateText(e.DateAdded);
    // Tags are separated by tabs in the entry. The replacement works on a copy, since the entry is
    // const.
    case 15: return QString(e.TagsList).replace(QLatin1Char('\t'), QStringLiteral(", "));
    case 16: return e.Language;
    default: return {};
    }
}

QVariant TSearchModel::data(const QModelIndex &AIndex, int ARole) const
{
    if (!AIndex.isValid())
        return {};
    if (ARole == Qt::DisplayRole)
        return CellText(AIndex.row(), AIndex.column());
    // Tags and Last Played have hints of their own once the row is read, which is why the delegate
    // lets those two columns past its cut-text test. Other cells repeat their text.
    if (ARole == Qt::ToolTipRole) {
        const TSearchRow &r = FRows[size_t(AIndex.row())];
        if (r.Entry && AIndex.column() == 15)
            return QString(r.Entry->TagsList).replace(QLatin1Char('\t'), QStringLiteral("  "));
        if (r.Entry && AIndex.column() == 5)
            return AppendAgeToLines(r.Entry->LastPlayedHistory, QStringLiteral("days ago"), QStringLiteral("hours ago"),
                                    QStringLiteral("minutes ago"));
        return CellText(AIndex.row(), AIndex.column());
    }
    if (ARole == Qt::DecorationRole && AIndex.column() == SearchPrelistenColumn)
        return QIcon::fromTheme(QStringLiteral("media-playback-start"));
    return {};
}

QVariant TSearchModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole && ASection >= 0 && ASection < FCaptions.size())
        return FCaptions[ASection];
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
}

Qt::ItemFlags TSearchModel::flags(const QModelIndex &AIndex) const
{
    return QAbstractTableModel::flags(AIndex) | Qt::ItemIsDragEnabled;
}

QStringList TSearchModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

// The view passes one index per selected cell, so a row with ten visible columns arrives ten
// times; seen reduces it to one URL. The caller takes over the returned object.
QMimeData *TSearchModel::mimeData(const QModelIndexList &AIndexes) const
{
    QList<QUrl> urls;
    QList<int> seen;
    for (const QModelIndex &i : AIndexes)
        if (i.isValid() && !seen.contains(i.row())) {
            seen << i.row();
            urls << QUrl::fromLocalFile(FRows[size_t(i.row())].FN);
        }
    auto *m = new QMimeData;
    m->setUrls(urls);
    return m;
}

// ---- the folder walk --------------------------------------------------------------------------

std::shared_ptr<TSearchLoadFolderThrd::TState> TSearchLoadFolderThrd::Start(const QString &AFolder, TDone ADone)
{
    // Shared by the worker, the frame and the queued callback; the last one to let go frees it.
    auto state = std::make_shared<TState>();
    state->Folder = AFolder;
    // The program's end stops the walk through the state's own flag.
    std::shared_ptr<std::atomic<bool>> stop(state, &state->Terminated);
    // stop points at the flag but shares ownership of the whole state, so the flag stays valid for
    // its holder after the frame has dropped the walk.
    StartPanelWorker(QStringLiteral("SearchLoadDirThrd"), stop, [state, ADone = std::move(ADone)] {
        ScanFolder(*state, state->Folder);
        // A stopped walk has an incomplete list and therefore reports nothing.
        if (state->Terminated.load())
            return;
        // Handed over queued: the frame takes the list only when this is still its read.
        QMetaObject::invokeMethod(qApp, [state, ADone] { ADone(state); }, Qt::QueuedConnection);
    });
    return state;
}

// Walks AFolder recursively in name order and appends id and path of the supported files. The list
// belongs to the worker until the queued callback hands it over; meanwhile the frame reads just
// the atomic Found.
void TSearchLoadFolderThrd::ScanFolder(TState &AState, const QString &AFolder)
{
    if (AState.Terminated.load())
        return;
    QDir dir(AFolder);
    // Hidden and system entries are included. The dot entries have to stay out, or the recursion
    // would enter the same folder again.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &fi : entries) {
        if (AState.Terminated.load())
            return;
        if (fi.isDir()) {
            // Linked folders are not entered: a link to a parent folder would lead the walk round
            // in a circle.
            if (!fi.isSymLink())
                ScanFolder(AState, fi.filePath());
            continue;
        }
        // suffix() comes without its dot, so song.mp3 is tested as .mp3.
        if (!IsSupportedExtension(QLatin1Char('.') + fi.suffix()))
            continue;
        const QString path = fi.filePath();
        // Without a database there is no id to list the file under.
        if (!dmSQLite)
            return;
        const int64_t id = dmSQLite->GetTrackId(path, true);
        try {
            TPlaylistEntry e;
            e.Filename = path;
            // The entry is local and dropped afterwards; the list carries the id and the path
            // alone.
            const TTagEditResult r = GetTrackInfoById(id, e, rfAddInfo | rfNoReset, nullptr);
            if (!r.testFlag(TTagEditResultItem::trLength))
                GetMediaDuration(path, id);
        } catch (const std::exception &E) {
            // The file is still listed; its tags are read when it is shown.
            qWarning("Folder search %s: %s", qPrintable(path), E.what());
        }
        AState.Found.fetch_add(1);
        AState.List.append({id, path});
    }
}

// ---- the frame --------------------------------------------------------------------------------

TSearchFr::TSearchFr(const IProgramSettings &ASettings, QWidget *AParent) : QWidget(AParent), FSettings(ASettings)
{
    setObjectName(QStringLiteral("SearchFrame"));
    FrameList().append(this);
    FTempTableName = RandomTempTableName();
    // These defaults hold until TranslateFrame finds a language file.
    for (const char *s : DefaultStrings)
        FStrings << QLatin1String(s);
    for (const TFieldDef &f : FieldDefs)
        FFieldCaptions << QLatin1String(f.Caption);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    auto *top = new QHBoxLayout;
    edFindText = new QLineEdit(this);
    edFindText->setObjectName(QStringLiteral("edFindText"));
    edFindText->setAccessibleName(QStringLiteral("Search text")); // no caption of its own
    edFindText->installEventFilter(this);
    btStop = new QToolButton(this);
    btStop->setObjectName(QStringLiteral("btStop"));
    btStop->setText(QStringLiteral("\u2715"));
    btStop->setToolTip(QStringLiteral("Clear"));
    top->addWidget(edFindText, 1);
    top->addWidget(btStop);
    lay->addLayout(top);

    auto *sel = new QHBoxLayout;
    StaticText1 = new QLabel(QStringLiteral("Search in"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    btField = new QPushButton(this);
    btField->setObjectName(QStringLiteral("btField"));
    btField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btSource = new QPushButton(this);
    btSource->setObjectName(QStringLiteral("btSource"));
    btSource->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sel->addWidget(StaticText1);
    sel->addWidget(btField, 1);
    sel->addWidget(btSource, 1);
    lay->addLayout(sel);

    TagsList1 = new TTagsList(this);
    TagsList1->setObjectName(QStringLiteral("TagsList1"));
    TagsList1->SetShowIncludeExclude(true);
    TagsList1->SetAddButtonCaption(QStringLiteral("..."));
    // Common desktop fonts lack a glyph for U+1F5D9; this cross shows everywhere.
    TagsList1->SetDelButtonCaption(QStringLiteral("\u2715"));
    TagsList1->ShowButtons(true);
    TagsList1->setFixedHeight(edFindText->sizeHint().height());
    lay->addWidget(TagsList1);

    FModel = new TSearchModel(FSettings, this);
    FLV = new QTreeView(this);
    FLV->setObjectName(QStringLiteral("FLV"));
    FLV->setAccessibleName(QStringLiteral("Search results"));
    FLV->setRootIsDecorated(false);
    // Lets the view measure one row for all of them, which keeps long results quick.
    FLV->setUniformRowHeights(true);
    FLV->setAllColumnsShowFocus(true);
    FLV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FLV->setSelectionBehavior(QAbstractItemView::SelectRows);
    FLV->setDragEnabled(true);
    FLV->setDragDropMode(QAbstractItemView::DragOnly);
    FLV->setDefaultDropAction(Qt::MoveAction);
    FLV->setContextMenuPolicy(Qt::CustomContextMenu);
    FLV->setModel(FModel);
    FLV->setItemDelegate(new TSearchDelegate(FModel, FLV));
    FLV->installEventFilter(this);
    FLV->header()->setSectionsMovable(true);
    FLV->header()->setSectionsClickable(true);
    FLV->header()->setSortIndicatorShown(true);
    FLV->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Has to follow setModel: widths and visibility belong to header sections, and there are none
    // before the model is set.
    for (int i = 0; i < SearchColumnCount; ++i) {
        if (ColumnDefs[i].Width > 0)
            FLV->setColumnWidth(i, ColumnDefs[i].Width);
        FLV->setColumnHidden(i, !ColumnDefs[i].Shown);
    }
    lay->addWidget(FLV, 1);
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lay->addWidget(lbStatus);

    pmField = new QMenu(this);
    // The menu's order is not the field order: its third entry is field 8, Artist/Title. The index
    // therefore travels in the action's data and in the capture.
    for (int f : FieldMenuOrder) {
        QAction *a = pmField->addAction(FFieldCaptions[f]);
        a->setData(f);
        connect(a, &QAction::triggered, this, [this, f] { ChooseField(f); });
    }
    pmSource = new QMenu(this);
    pmList = new QMenu(this);
    connect(pmList->addAction(QStringLiteral("Add selected track (Num+, Ins)")), &QAction::triggered, this,
            [this] { AddSelectedToPlaylist(0, false); });
    connect(pmList->addAction(QStringLiteral("Add selected track to the end of playlist (Num-)")),
            &QAction::triggered, this, [this] { AddSelectedToPlaylist(1, false); });
    connect(pmList->addAction(QStringLiteral("Cuebench...")), &QAction::triggered, this,
            [this] { CuebenchSelected(); });
    QAction *pre = pmList->addAction(QStringLiteral("Prelisten..."));
    pre->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R));
    connect(pre, &QAction::triggered, this, [this] { PrelistenSelected(); });
    pmColumns = new QMenu(this);
    Sort1 = pmColumns->addMenu(QStringLiteral("Sort"));
    Sort1->setObjectName(QStringLiteral("Sort1"));
    Sort1->menuAction()->setVisible(false);
    connect(pmColumns->addAction(QStringLiteral("Columns...")), &QAction::triggered, this,
            [this] { ShowPlaylistColumnsForm(FLV); });
    connect(pmColumns, &QMenu::aboutToShow, this, [this] {
        // A screen reader sorts through the menu instead of the header.
        if (!FSettings.System().ScreenReaderMode) {
            Sort1->menuAction()->setVisible(false);
            return;
        }
        // Runs at each opening in screen reader mode. The item's data is taken as the column index
        // and handled like a click on the header.
        FillSortMenu(FLV, Sort1, [this](QAction *AItem) { SortByColumn(AItem->data().toInt()); }, this);
    });

    // Each edit restarts the timer, so one search follows a pause in typing instead of one per
    // key.
    tmrSearch.setSingleShot(true);
    connect(&tmrSearch, &QTimer::timeout, this, [this] {
        tmrSearch.stop();
        if (FInitialized)
            RunSearch();
    });
    // Shows the walk's progress five times a second; Found is atomic because the worker is still
    // counting.
    tmrFolderLoad.setInterval(200);
    connect(&tmrFolderLoad, &QTimer::timeout, this, [this] {
        if (FFolderLoad)
            lbStatus->setText(QStringLiteral("%1 %2 %3").arg(FStrings[4]).arg(FFolderLoad->Found.load()).arg(FStrings[5]));
    });
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { FolderChanged(); });

    // textEdited reports the user's typing but not changes made by code, so StopClick has to
    // restart the timer itself.
    connect(edFindText, &QLineEdit::textEdited, this, [this] { RestartSearchTimer(); });
    connect(btStop, &QToolButton::clicked, this, [this] { StopClick(); });
    connect(btField, &QPushButton::clicked, this, [this] { PopupMenuBelow(btField, pmField); });
    connect(btSource, &QPushButton::clicked, this, [this] {
        // Rebuilt at each click, so the menu shows the libraries as they are now.
        BuildSourceMenu();
        PopupMenuBelow(btSource, pmSource);
    });
    TagsList1->OnTagsChanged.connect([this](QObject *) { RestartSearchTimer(); });
    connect(FLV->header(), &QHeaderView::sectionClicked, this, [this](int AColumn) {
        // Ignores the click while a button other than the left one is held.
        if (QApplication::mouseButtons() & ~Qt::LeftButton)
            return;
        SortByColumn(AColumn);
    });
    connect(FLV->header(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &) { pmColumns->exec(QCursor::pos()); });
    connect(FLV, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) { ShowListMenu(APos); });
    connect(FLV, &QAbstractItemView::doubleClicked, this, [this] { ListDoubleClick(); });
    connect(FLV, &QAbstractItemView::clicked, this, [this](const QModelIndex &AIndex) {
        if (AIndex.column() == SearchPrelistenColumn || (QApplication::keyboardModifiers() & Qt::AltModifier))
            PrelistenSelected();
    });

    AllowTrackFileMessages();
    // A message window apart from the widget: CuebenchSelected passes its handle on and the
    // requests arrive in WndProc. The destructor has to release it.
    FWnd = AllocateHWnd([this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return WndProc(w, m, wp, lp); },
                        QStringLiteral("TSearchFr"));
    UpdateFieldCaption();
    UpdateSourceCaption();
}

TSearchFr::~TSearchFr()
{
    // With false the walk is told to stop, but no table is created for a frame that is going away.
    ResetFolderSource(false);
    FrameList().removeAll(this);
    if (FWnd)
        DeallocateHWnd(FWnd);
}

QList<TSearchFr *> TSearchFr::Frames()
{
    return FrameList();
}

// Goes through the live list, so ACallback must not create or destroy search frames.
void TSearchFr::ProcessAllFrames(const std::function<void(TSearchFr *)> &ACallback)
{
    for (TSearchFr *f : FrameList())
        ACallback(f);
}

// Sets the row height in pixels for the frames that exist now; 0 or less leaves it to the style.
void TSearchFr::SetItemHeight(int AHeight)
{
    for (TSearchFr *f : FrameList()) {
        f->FItemHeight = AHeight;
        f->ApplyListStyleSheet();
    }
}

// Row height and border colour share the list's one style sheet.
void TSearchFr::ApplyListStyleSheet()
{
    // With a style sheet of its own the list ignores its palette's base: the sheet carries it.
    QString css;
    // The sheet is built whole each time because setStyleSheet replaces the one before. Base
    // #202020, border #404040 and height 20 give the list that background and a one pixel border,
    // and its items a height of 20px; parts without a value are left out.
    if (FBorderColor.isValid() || FBaseColor.isValid()) {
        css += QStringLiteral("QTreeView#FLV {");
        if (FBaseColor.isValid())
            css += QStringLiteral(" background-color: %1;").arg(FBaseColor.name());
        if (FBorderColor.isValid())
            css += QStringLiteral(" border: 1px solid %1;").arg(FBorderColor.name());
        css += QStringLiteral(" }");
    }
    if (FItemHeight > 0)
        css += QStringLiteral(" QTreeView::item { height: %1px; }").arg(FItemHeight);
    FLV->setStyleSheet(css.trimmed());
}

// Makes the frame ready to search; before it has run, a timer or a call to RunSearch has no
// effect. With ANoTr the current captions stay.
void TSearchFr::Init(bool ANoTr)
{
    BuildSourceMenu();
    if (!ANoTr)
        TranslateFrame();
    UpdateSourceCaption();
    UpdateColors();
    // A field set earlier through SetFieldIdx is kept.
    if (FCurField == -1)
        ChooseField(sfTitle);
    SetSearchSortDir(1);
    const QString tags = GetTagsListFileName();
    if (!tags.isEmpty() && TTagsList::HasTagListLoader())
        TagsList1->SetTagsFN(tags);
    // ChooseField starts the timer; stopping it here keeps Init from causing a search by itself.
    tmrSearch.stop();
    FInitialized = true;
}

// Takes the colours from the loaded profile; without one the present colours stay.
void TSearchFr::UpdateColors()
{
    const TProfileStd *p = FSettings.LoadedProfile();
    if (!p)
        return;
    FBaseColor = TColorToQColor(p->ListsColor);
    // The palette is set besides the style sheet because TSearchDelegate derives its row shades
    // from the palette's base.
    QPalette pal = FLV->palette();
    pal.setColor(QPalette::Base, FBaseColor);
    FLV->setPalette(pal);
    QPalette ep = edFindText->palette();
    ep.setColor(QPalette::Base, TColorToQColor(p->ListsColor));
    edFindText->setPalette(ep);
    FBorderColor = TColorToQColor(p->FrameColor);
    ApplyListStyleSheet();
}

// The captions read as labels of what is chosen, so they start at the left like the list's text.
void TSearchFr::LeftAlignButtonCaptions()
{
    // A button that already has a style sheet is left alone, so repeated calls change nothing.
    for (QPushButton *b : {btField, btSource})
        if (b->styleSheet().isEmpty())
            b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 3px; padding-right: 3px; }"));
}

void TSearchFr::UpdateProfileSettings()
{
    if (const TProfileStd *p = FSettings.LoadedProfile())
        ApplyTreeSelectionStyle(FLV, p->SelectionSystemLists, p->SelectionColorLists, FCurrentStyleSystem);
}

// Reads the captions with the current text as default, so a missing key changes nothing. The
// combined captions come after that, since they need the translated parts, and the menu and field
// button last. The source button is left to the caller, as Init does it.
void TSearchFr::TranslateFrame()
{
    const QString langFile = GetLangFileName();
    if (QFileInfo::exists(langFile)) {
        const TIniFile lang(langFile, TIniFile::TQuotes::Raw);
        for (int f = 0; f < SearchFieldCount; ++f)
            if (*FieldDefs[f].Key)
                FFieldCaptions[f] =
                    lang.ReadString(QStringLiteral("FindIndexes"), QLatin1String(FieldDefs[f].Key), FFieldCaptions[f]);
        for (int c = 0; c < SearchColumnCount; ++c)
            FModel->SetCaption(c, lang.ReadString(QStringLiteral("FindListColumns"), QStringLiteral("c%1").arg(c),
                                                  FModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
        for (int i = 0; i < FStrings.size(); ++i)
            FStrings[i] = lang.ReadString(QStringLiteral("SearchFrame"), QStringLiteral("s%1").arg(i), FStrings[i]);
    }
    TranslateForm(this, QStringLiteral("Form1.MenuItems"), false);
    TranslateForm(this, QStringLiteral("SearchFrame"), false);
    FFieldCaptions[sfArtistTitle] = QStringLiteral("%1/%2").arg(FFieldCaptions[sfArtist], FFieldCaptions[sfTitle]);
    FFieldCaptions[sfArtistTitleFilename] =
        QStringLiteral("%1/%2/%3").arg(FFieldCaptions[sfArtist], FFieldCaptions[sfTitle], FFieldCaptions[sfFilename]);
    for (QAction *a : pmField->actions())
        a->setText(FFieldCaptions[a->data().toInt()]);
    UpdateFieldCaption();
}

// ---- state -----------------------------------------------------------------------------------

void TSearchFr::SetFolder(const QString &AValue)
{
    FFolder = AValue;
    // Two resets to -1: no table filled on any connection, and no library. The folder alone then
    // decides the source, and an empty folder leaves the frame without one.
    FTempConnectId = -1;
    FCurLibrary.Id = -1;
    UpdateSourceCaption();
    btSource->setToolTip(FFolder);
    // Ends a walk of the previous folder and recreates the table, so its tracks do not turn up
    // under the new one.
    ResetFolderSource(true);
    FFolderItems.reset();
    // One folder is watched at a time. The watcher is not recursive; it reports changes directly
    // in FFolder.
    if (!FWatcher.directories().isEmpty())
        FWatcher.removePaths(FWatcher.directories());
    if (!FFolder.isEmpty() && QFileInfo(FFolder).isDir())
        FWatcher.addPath(FFolder);
}

// Sets the field without touching the sort column or the timer, unlike ChooseField. A value out of
// range becomes -1, no field.
void TSearchFr::SetFieldIdx(int AValue)
{
    FCurField = AValue >= 0 && AValue < SearchFieldCount ? AValue : -1;
    UpdateFieldCaption();
}

// -2 selects all libraries and searches at once if the frame is initialised; another id is
// selected without a search, -1 meaning none.
void TSearchFr::SetLibraryId(int AValue)
{
    if (!FWatcher.directories().isEmpty())
        FWatcher.removePaths(FWatcher.directories());
    if (AValue == -2)
        SelectAllLibraries();
    else
        SelectLibrary(AValue, true);
    UpdateSourceCaption();
}

// 1 is ascending and -1 descending; another value is stored but leaves the header's arrow as it
// was.
void TSearchFr::SetSearchSortDir(int AValue)
{
    FSearchSortDir = AValue;
    if (AValue == 1 || AValue == -1)
        ApplySortIndicator();
}

void TSearchFr::ApplySortIndicator()
{
    // This sets the arrow; the rows' order itself comes from the query, not from the model.
    FLV->header()->setSortIndicator(FSortColumn, FSearchSortDir < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TSearchFr::SaveColumns(TMyColumns &AColumns) const
{
    SaveTreeColumns(FLV, &AColumns);
}

void TSearchFr::RestoreColumns(const TMyColumns &AColumns)
{
    RestoreTreeColumns(FLV, &AColumns);
}

// ---- searching -------------------------------------------------------------------------------

void TSearchFr::RestartSearchTimer()
{
    tmrSearch.stop();
    // Read at each restart, so a changed SearchDelay counts from the next edit on.
    tmrSearch.setInterval(FSettings.Player().SearchDelay);
    tmrSearch.start();
}

// Runs a waiting search now. When none is waiting the list is already up to date with the input
// and nothing happens.
void TSearchFr::FlushSearchTimer()
{
    if (!tmrSearch.isActive())
        return;
    tmrSearch.stop();
    if (FInitialized)
        RunSearch();
}

// Clears the text but keeps field, tags and source, so the search that follows lists what those
// still let through.
void TSearchFr::StopClick()
{
    edFindText->clear();
    RestartSearchTimer();
    edFindText->setFocus();
}

// Runs the query and replaces the list, with no rows when source, database or query is missing. A
// folder not yet walked has its walk started from here, and FolderLoaded calls this again when it
// is done.
void TSearchFr::RunSearch()
{
    VC_ASSERT_MAIN_THREAD();
    if (!FInitialized)
        return;
    // The database reconnected: the temporary table went with the old connection.
    if (!FFolder.isEmpty() && dmSQLite && dmSQLite->ConnectId() != FTempConnectId && FTempConnectId != -1)
        FillTempTable();
    FTotalTracks = 0;
    QList<TLibraryTrack> rows;
    if (PrepareFolderSource()) {
        BuildSearchQuery();
        int64_t total = 0;
        if (dmSQLite && !FSearchQuery.isEmpty())
            dmSQLite->LibrarySelect(FSearchQuery, rows, FQueryBuildParams, total);
    }
    FModel->SetRows(rows);
    FTotalTracks = int(rows.size());
    // During a walk the label belongs to the progress timer.
    if (!FFolderLoad)
        UpdateStatusCount();
    OnSearched();
}

void TSearchFr::UpdateStatusCount()
{
    // Without a source nothing is searched: "0 tracks" would read as an empty library.
    if (FCurLibrary.Id == -1 && FFolder.isEmpty()) {
        lbStatus->setText(QStringLiteral("No library chosen: choose a search source"));
        return;
    }
    // Reaching the limit means there may be more: with SearchMaxResults 500, 500 rows read as 500+
    // and 499 as 499. A limit of 0 means none.
    const int max = FSettings.Player().SearchMaxResults;
    const QString mark = max != 0 && FTotalTracks >= max ? QStringLiteral("+") : QString();
    // Found by a plain scan meanwhile: the same rows, only slower.
    const QString building = dmSQLite && dmSQLite->SearchIndexBuilding() ? QStringLiteral(" (search index being built)")
                                                                          : QString();
    lbStatus->setText(QStringLiteral("%1%2 %3%4").arg(FTotalTracks).arg(mark, FStrings[5], building));
}

// Tells whether the source can be queried. Libraries, -2 for all included, are ready at once. For
// a folder, false means no folder, no database or a walk just started; while that walk goes on the
// answer is true and the query runs on the table as it stands.
bool TSearchFr::PrepareFolderSource()
{
    if (FCurLibrary.Id != -1)
        return true;
    if (FFolder.isEmpty() || !dmSQLite)
        return false;
    // Compares the table's present count with the one noted after filling: 800 noted but 0 found
    // means the content is gone, and the folder is walked again.
    const int cached = dmSQLite->LibraryCheckCache(FTempTableName);
    if ((!FFolderItems && !FFolderLoad) || (FFolderItems && cached != FLastInsertedCount)) {
        StartFolderLoad();
        return false;
    }
    return true;
}

// Turns field, text, tags and source into FSearchQuery. It stays empty without a database or when
// LibraryBuildQuery returns nothing, which RunSearch takes as no rows.
void TSearchFr::BuildSearchQuery()
{
    FSearchQuery.clear();
    FQueryBuildParams = TLibraryBuildQueryParams();
    FQueryBuildParams.LibraryId = FCurLibrary.Id;
    FQueryBuildParams.TempTableName = FTempTableName;
    // The parameters were just reset, so the text sits in one field alone. With no field chosen
    // the text is left out and the tags still filter.
    if (QString *p = SearchFieldParam(FQueryBuildParams, FCurField))
        *p = edFindText->text();
    // The tags go into one of the two strings, never both, depending on the tag list's include or
    // exclude state.
    if (TagsList1->Exclude())
        FQueryBuildParams.ExcludeTagsString = TagsList1->TagsString();
    else
        FQueryBuildParams.TagsString = TagsList1->TagsString();
    if (!dmSQLite)
        return;
    const QString base = dmSQLite->LibraryBuildQuery(FQueryBuildParams);
    if (base.isEmpty())
        return;
    const TAddInfoStorageType st = GetAdditionalInfoStorage();
    // NOCASEACC is not a MySQL collation, so with that storage, or with none set, the clause goes
    // without it.
    const bool nocase = st != TAddInfoStorageType::aiNotSet && st != TAddInfoStorageType::aiMySQL;
    FSearchQuery = base + QLatin1Char(' ') + SearchOrderByClause(FSortColumn, FSearchSortDir < 0, nocase);
    const int max = FSettings.Player().SearchMaxResults;
    // LIMIT follows ORDER BY and so cuts the sorted result: under another sort column other tracks
    // may remain.
    if (max != 0)
        FSearchQuery = QStringLiteral("%1 LIMIT %2").arg(FSearchQuery).arg(max);
}

// The same column again reverses the direction, a new one starts ascending: column 6 twice gives
// 1, then -1. The database does the sorting, so a new search follows, without the typing delay.
void TSearchFr::SortByColumn(int AColumn)
{
    FSearchSortDir = AColumn == FSortColumn ? -FSearchSortDir : 1;
    FSortColumn = AColumn;
    ApplySortIndicator();
    RunSearch();
}

// Changes field and sort column together but keeps the direction; the search waits for the timer,
// as after typing.
void TSearchFr::ChooseField(int AField)
{
    FCurField = AField;
    UpdateFieldCaption();
    FSortColumn = SearchFieldSortColumn(AField);
    ApplySortIndicator();
    RestartSearchTimer();
}

// ---- sources ---------------------------------------------------------------------------------

void TSearchFr::BuildSourceMenu()
{
    // Deletes the old actions and their connections with them.
    pmSource->clear();
    connect(pmSource->addAction(FStrings[1]), &QAction::triggered, this, [this] { SelectAllLibraries(); });
    pmSource->addSeparator();
    FLibraryList.clear();
    if (dmSQLite)
        dmSQLite->LibraryGetList(FLibraryList);
    if (FLibraryList.isEmpty()) {
        QAction *none = pmSource->addAction(FStrings[2]);
        none->setEnabled(false);
        none->setData(-1);
    }
    for (int i = 0; i < FLibraryList.size(); ++i) {
        QAction *a = pmSource->addAction(FLibraryList[i].Name);
        a->setData(i);
        // The id is captured rather than the index, because SelectLibrary may reload FLibraryList.
        const int id = FLibraryList[i].Id;
        connect(a, &QAction::triggered, this, [this, id] { SelectLibrary(id, false); });
    }
    pmSource->addSeparator();
    connect(pmSource->addAction(FStrings[3]), &QAction::triggered, this, [this] { SelectFolderSource(); });
}

// Makes AId the source and gives up the folder, as the two exclude each other. An id not found
// even in a freshly loaded list leaves -1, no source. With ANoSearch the caller has to update the
// caption.
void TSearchFr::SelectLibrary(int AId, bool ANoSearch)
{
    SetFolder({});
    FCurLibrary = {-1, {}};
    if (AId != -1) {
        auto find = [this, AId] {
            for (const TLibraryListItem &l : FLibraryList)
                if (l.Id == AId) {
                    FCurLibrary = l;
                    return true;
                }
            return false;
        };
        // A library made since the menu was built is looked up anew.
        if (!find() && dmSQLite) {
            FLibraryList.clear();
            dmSQLite->LibraryGetList(FLibraryList);
            find();
        }
    }
    if (!ANoSearch) {
        UpdateSourceCaption();
        RunSearch();
    }
}

void TSearchFr::SelectAllLibraries()
{
    FFolder.clear();
    FTempConnectId = -1;
    // -2 stands for all libraries and -1 for none; UpdateSourceCaption and PrepareFolderSource
    // rely on both values.
    FCurLibrary = {-2, {}};
    FFolderItems.reset();
    UpdateSourceCaption();
    RunSearch();
}

// A cancelled dialog leaves the source alone. Choosing the same folder again reads it anew,
// because SetFolder drops what was read.
void TSearchFr::SelectFolderSource()
{
    QString dir = FFolder;
    if (SelectFolder(dir)) {
        SetFolder(dir);
        RunSearch();
    }
}

// Shows the source on its button, a folder taking precedence over a library. cleanPath removes a
// trailing slash, after which fileName would find nothing: D:/Music/Jazz/ shows as Jazz.
void TSearchFr::UpdateSourceCaption()
{
    QString text;
    if (!FFolder.isEmpty())
        text = QStringLiteral("Folder: ") + QFileInfo(QDir::cleanPath(FFolder)).fileName();
    else if (FCurLibrary.Id == -2)
        text = FStrings[1];
    else if (FCurLibrary.Id == -1)
        text = QStringLiteral("Select...");
    else
        text = FCurLibrary.Name;
    LeftAlignButtonCaptions();
    btSource->setToolTip(FFolder);
    QString caption = QLatin1Char(' ') + text;
    // Heard by itself, the button would give just a name; the prefix tells what it chooses.
    if (FSettings.System().ScreenReaderMode)
        caption = FStrings[6] + caption;
    btSource->setText(caption);
    btSource->setAccessibleName(caption.trimmed());
}

// Field -1 shows the Select field text. In screen reader mode the label's text goes in front,
// since the label is not tied to the button.
void TSearchFr::UpdateFieldCaption()
{
    LeftAlignButtonCaptions();
    const QString name = FCurField >= 0 ? FFieldCaptions[FCurField] : FStrings[0];
    QString caption = QLatin1Char(' ') + name;
    if (FSettings.System().ScreenReaderMode)
        caption = StaticText1->text() + caption;
    btField->setText(caption);
    btField->setAccessibleName(caption.trimmed());
}

// ---- the folder source -----------------------------------------------------------------------

void TSearchFr::StartFolderLoad()
{
    // Must come before the new walk: it tells an earlier one to stop and recreates the table that
    // will take the result.
    ResetFolderSource(true);
    QPointer<TSearchFr> self(this);
    // The callback is queued to this same thread, so it cannot run before FFolderLoad is assigned,
    // and FolderLoaded compares against that.
    FFolderLoad = TSearchLoadFolderThrd::Start(FFolder, [self](std::shared_ptr<TSearchLoadFolderThrd::TState> S) {
        if (self)
            self->FolderLoaded(S);
    });
    tmrFolderLoad.start();
    lbStatus->setText(QStringLiteral("%1 %2 %3").arg(FStrings[4]).arg(0).arg(FStrings[5]));
}

void TSearchFr::FolderLoaded(const std::shared_ptr<TSearchLoadFolderThrd::TState> &AState)
{
    FFolderItems.reset();
    // A read the frame no longer waits for is dropped with its list.
    if (AState != FFolderLoad)
        return;
    // Kept after the walk, so that FillTempTable can fill a new connection's table without reading
    // the folder again.
    FFolderItems = std::make_unique<QList<TLibraryTrack>>(std::move(AState->List));
    // Clears FFolderLoad before the search, since RunSearch does not show the count while it is
    // set.
    StopFolderLoad();
    tmrFolderLoad.stop();
    FillTempTable();
    RunSearch();
}

void TSearchFr::FillTempTable()
{
    if (!dmSQLite)
        return;
    // Noted so that RunSearch can tell when the connection, and the temporary table with it, has
    // been replaced.
    FTempConnectId = dmSQLite->ConnectId();
    FLastInsertedCount = 0;
    if (!dmSQLite->LibraryCreateTempTable(FTempTableName)) {
        MyMessageBox(QStringLiteral("An error occurred while processing the file list from a folder (1)"),
                     QStringLiteral("Error"), MB_ICONERROR);
        return;
    }
    if (FFolderItems) {
        if (!dmSQLite->LibraryTempTableInsert(FTempTableName, *FFolderItems))
            MyMessageBox(QStringLiteral("An error occurred while processing the file list from a folder (2)"),
                         QStringLiteral("Error"), MB_ICONERROR);
        // Counted in the table rather than taken from the list: if fewer rows went in,
        // PrepareFolderSource still sees equal numbers and does not walk again at each search.
        FLastInsertedCount = dmSQLite->LibraryCheckCache(FTempTableName);
    }
}

// Forgets what was read of the folder, but not which folder it is. With ARecreate the table is
// created again and the noted count goes back to 0 with it.
void TSearchFr::ResetFolderSource(bool ARecreate)
{
    tmrFolderLoad.stop();
    StopFolderLoad();
    FFolderItems.reset();
    if (ARecreate && dmSQLite) {
        dmSQLite->LibraryCreateTempTable(FTempTableName);
        FLastInsertedCount = 0;
    }
}

void TSearchFr::StopFolderLoad()
{
    // The walk ends by itself without anyone waiting; its list goes with it.
    if (FFolderLoad)
        FFolderLoad->Terminated.store(true);
    // Without this a walk that had already queued its result would still pass FolderLoaded's
    // comparison.
    FFolderLoad.reset();
}

// Marks the folder as unread without searching. The rows stay until the next RunSearch, where
// PrepareFolderSource finds neither list nor walk and starts one.
void TSearchFr::FolderChanged()
{
    FTempConnectId = -1;
    ResetFolderSource(true);
}

// ---- the list --------------------------------------------------------------------------------

QList<int> TSearchFr::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : FLV->selectionModel()->selectedRows())
        rows << i.row();
    // The selection model promises no order, and callers count on the topmost row being first:
    // rows picked as 7, then 3 come out as 3, 7.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Paths in list order, empty without a selection; AFirstOnly gives just the topmost.
QStringList TSearchFr::SelectedFiles(bool AFirstOnly) const
{
    QStringList files;
    for (int r : SelectedRows()) {
        files << FModel->Row(r).FN;
        if (AFirstOnly)
            break;
    }
    return files;
}

// Makes ARow the whole selection and scrolls to it, for the callers that step through the list.
void TSearchFr::SelectOnly(int ARow)
{
    const QModelIndex i = FModel->index(ARow, 0);
    FLV->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FLV->scrollTo(i);
    FLV->viewport()->update();
}

// AMode 0 inserts after the playlist's selected row, another value at its end. Nothing happens
// without the permission, a current playlist or a selected file.
void TSearchFr::AddSelectedToPlaylist(int AMode, bool AFirstOnly)
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    if (!::PlaybackControl || ::PlaybackControl->GetPlaylistIdx() == -1)
        return;
    // The focus has to be in the search text, the field button or the list; from elsewhere the
    // call does nothing.
    QWidget *f = QApplication::focusWidget();
    if (f != edFindText && f != btField && f != FLV)
        return;
    auto *fr = dynamic_cast<TPlaylistFr *>(::PlaybackControl->PlaylistFr());
    const QStringList files = SelectedFiles(AFirstOnly);
    if (!fr || files.isEmpty())
        return;
    if (AMode == 0)
        fr->InsertAfterSelected(files, QString());
    else
        fr->InsertAtPos(files, -1, false);
}

// Function 0 prelistens, 1 adds the topmost selected track, another value does nothing; without a
// profile 1 applies. Permission and a current playlist are required before either.
void TSearchFr::ListDoubleClick()
{
    if (!UAC::HasPerm(ucEditPlaylist, true) || SelectedRows().isEmpty())
        return;
    if (!::PlaybackControl || ::PlaybackControl->GetPlaylistIdx() == -1)
        return;
    const TProfileStd *p = FSettings.LoadedProfile();
    const int fn = p ? p->OtherListsDoubleClickFunction : 1;
    if (fn == 0)
        PrelistenSelected();
    else if (fn == 1)
        AddSelectedToPlaylist(0, true);
}

// Starts with the topmost selected file. An Exception is shown as a message here instead of
// leaving the event handler.
void TSearchFr::PrelistenSelected()
{
    const QStringList files = SelectedFiles(true);
    if (files.isEmpty())
        return;
    try {
        ShowPrelisten(files.first(), this);
    } catch (const Exception &E) {
        ShowErrorMessage(E.Message());
    }
}

void TSearchFr::CuebenchSelected()
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    const QStringList files = SelectedFiles(true);
    // The window handle goes along so that requests for a neighbouring track can come back to
    // WndProc.
    if (!files.isEmpty())
        LaunchCuebench(files.first(), FWnd);
}

// A row opens the track menu; empty space, or Shift held, opens the column menu.
void TSearchFr::ShowListMenu(const QPoint &APos)
{
    const QModelIndex i = FLV->indexAt(APos);
    if (!i.isValid() || (QApplication::keyboardModifiers() & Qt::ShiftModifier))
        pmColumns->exec(FLV->viewport()->mapToGlobal(APos));
    else
        pmList->exec(FLV->viewport()->mapToGlobal(APos));
}

// -1 without a selection, which PrelistenGetNextTrack turns down.
int32_t TSearchFr::PrelistenGetInitialIndex()
{
    const QList<int> rows = SelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

// AIndex is the row to play now and is not advanced here; the stepping is the caller's. Beyond
// either end the result is false with an empty name. The row is also selected, so the list follows
// the playing.
bool TSearchFr::PrelistenGetNextTrack(int32_t &AIndex, bool, QString &AFileName)
{
    AFileName.clear();
    if (AIndex < 0 || AIndex >= FModel->Count())
        return false;
    SelectOnly(AIndex);
    AFileName = FModel->Row(AIndex).FN;
    return true;
}

bool TSearchFr::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(AEvent);
        if (AWatched == edFindText) {
            if (k->key() == Qt::Key_Escape) {
                btStop->click();
                return true;
            }
            // Moves to the list without forcing a search; a waiting timer still fires.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                FLV->setFocus();
                return true;
            }
        } else if (AWatched == FLV) {
            // Plus and minus count only from the number pad, so the main keys still reach the
            // list; Insert works from either place.
            const bool keypad = k->modifiers() & Qt::KeypadModifier;
            if (k->key() == Qt::Key_Insert || (keypad && k->key() == Qt::Key_Plus)) {
                AddSelectedToPlaylist(0, false);
                return true;
            }
            if (keypad && k->key() == Qt::Key_Minus) {
                AddSelectedToPlaylist(1, false);
                return true;
            }
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TSearchFr::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    // Asked anew at each resize, so the buttons keep the height the edit wants at that moment.
    const int h = edFindText->sizeHint().height();
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{btStop, btField, btSource})
        b->setFixedHeight(h);
}

// ---- the track editor's requests ----------------------------------------------------------------

LRESULT TSearchFr::WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    if (AMsg == kTrackFileRequest) {
        // WPARAM is unsigned; the casts bring a sent -1 back as -1.
        TrackFileRequest(int(int64_t(AWParam)), HWND(ALParam));
        return 0;
    }
    return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
}

// Answers a request for a track relative to the topmost selected row: -1 the one before, 1 the
// next, another value the row itself. Virtual entries are stepped over: from row 4 with 1, and row
// 5 virtual, row 6 is sent. The requester gets either a file or the message that there is none.
void TSearchFr::TrackFileRequest(int ADirection, HWND ARequester)
{
    const QList<int> sel = SelectedRows();
    bool sent = false;
    if (!sel.isEmpty()) {
        int row = sel.first();
        AddCuebenchRefreshFile(FModel->Row(row).FN);
        if (ADirection == -1 || ADirection == 1) {
            row += ADirection;
            while (row >= 0 && row < FModel->Count() && IsVirtualEntry(FModel->Row(row).FN))
                row += ADirection;
        }
        // Tested again because the loop can end at -1 or Count(), and without a step the selected
        // row may itself be virtual.
        if (row >= 0 && row < FModel->Count() && !IsVirtualEntry(FModel->Row(row).FN)) {
            const QString fn = FModel->Row(row).FN;
            QString err;
            if (SendTrackFile(ARequester, FWnd, fn, err)) {
                AddCuebenchRefreshFile(fn);
                // The selection moves after the file was sent, so a failed hand-over leaves the
                // next request starting from the same row.
                SelectOnly(row);
                sent = true;
            } else {
                WriteMainLog(err, rtError);
            }
        }
    }
    if (!sent)
        SendNoTrackFile(ARequester);
}

} // namespace vc
