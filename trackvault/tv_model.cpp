/*
 * Holds the tracks of a library as table rows and draws them. SetRows stores only ids and paths;
 * the full record of a row is read when first needed, singly by EnsureNodeEntry or for many rows
 * together by LoadRows, and then stays with the row until it is dropped. CellText makes a column's
 * text from that record, and the model's data, the hints and the delegate build on it. Two caches
 * save work while painting: TCellTexts keeps laid-out lines by text and width, and TLibraryHeader
 * keeps its size hint.
 */
#include "trackvault/tv_model.h"

#include "audio/funcs_bass.h"
#include "core/entrykinds.h"
#include "core/interfacestrings.h"
#include "core/libraryutils.h"
#include "core/profile.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "data/tags_manager.h"
#include "data/tags_vctags.h"
#include "playback/filetypes.h"
#include "playback/reporting.h"
#include "player/panels/fr_playlist.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QToolTip>
#include <QFileInfo>
#include <QPainter>
#include <QStyle>
#include <QMimeData>
#include <QTextLayout>
#include <QUrl>

namespace vc::tv {

namespace {

// The place of an entry in GColumns is its column number. The cases of CellText use the same
// numbers, so a column cannot be moved in one of them alone.
struct TColumnDef
{
    const char *Caption;
    const char *Sort; // "" never sorts
};

// The one table of the columns: header and sort term.
const TColumnDef GColumns[ColumnCount] = {
    {"Artist", "artist"},
    {"Title", "title"},
    {"Album", "album"},
    {"Year", "year"},
    {"Genre", "genre"},
    {"Comment", "comment"},
    {"Duration", "len2"},
    {"Filename", "`T`.`fn`"},
    {"Added", "dateadded"},
    {"Last played", "lastplayed"},
    {"Playcount", "playcount"},
    {"File type", ""},
    {"Start date", "startdate"},
    {"End date", "enddate"},
    {"Tags", "tagslist"},
    {"Level", "level"},
    {"Disabled", "disablesong"},
    {"Intro", "intro"},
    {"Outro", "outro"},
    {"Hook In", "hookin"},
    {"Hook Out", "hookout"},
    {"Voiceover", "voiceins"},
    {"Rating", "rating"},
    {"(userfield1)", "field1"},
    {"(userfield2)", "field2"},
    {"(userfield3)", "field3"},
    {"(userfield4)", "field4"},
    {"(userfield5)", "field5"},
    {"BPM", "bpm"},
    {"Gender", "gender"},
    {"Prelisten", ""},
    {"#", ""},
    {"Language", "language"},
    {"Publisher", "publisher"},
    {"Album Artist", "albumartist"},
    {"Composer", "composer"},
    {"Copyright", "copyright"},
    {"Track Number", "tracknumber"},
    {"Lyrics", "lyrics"},
    {"Mix", ""},
    {"Cue In", ""},
    {"Cue Out", ""},
};

const QString GDot = QStringLiteral("\u25CF");

// A negative cue-in means none is set, and the track then starts at 0.
int64_t StartOf(const TPlaylistEntry &E)
{
    return E.CueIn >= 0 ? E.CueIn : 0;
}

// Without a cue-out the track ends with the file.
int64_t EndOf(const TPlaylistEntry &E)
{
    return E.CueOut >= 0 ? E.CueOut : E.Duration;
}

// 12,500 ms give "12.50"; a negative value means not set and gives an empty cell.
QString Seconds2(int32_t AMs)
{
    return AMs >= 0 ? QString::asprintf("%.2f", double(AMs) / 1000.0) : QString();
}

QString FileTypeName(const TPlaylistEntry &E, const TProfile *AProfile)
{
    if (!AProfile || !AProfile->FileTypes)
        return QString();
    const int i = GetFileTypeIndex(E.Filename, E.Artist + E.Title, E.Identifier, -1);
    // The first two file types show no name; a negative index falls under the same test.
    if (i < 2 || i >= AProfile->FileTypes->Count())
        return QString();
    return AProfile->FileTypes->Items(i)->Name;
}

} // namespace

const QStringList &DefaultColumnCaptions()
{
    static const QStringList captions = [] {
        QStringList l;
        for (const TColumnDef &c : GColumns)
            l << QString::fromUtf8(c.Caption);
        return l;
    }();
    return captions;
}

// An empty list means the column cannot sort. With ATitleSortArtist the title column sorts by
// artist first and by title among tracks of the same artist.
QStringList ColumnSortKeys(int AColumn, bool ATitleSortArtist)
{
    if (AColumn < 0 || AColumn >= ColumnCount || !*GColumns[AColumn].Sort)
        return {};
    if (AColumn == colTitle && ATitleSortArtist)
        return {QStringLiteral("artist"), QStringLiteral("title")};
    return {QString::fromUtf8(GColumns[AColumn].Sort)};
}

QString TimeText(int64_t AMs)
{
    // h, m and s are each the whole time in that unit, so the remainder is taken when printing:
    // 3,725,000 ms have m = 62 and show as "1:02:05".
    const int64_t h = AMs / 3600000, m = AMs / 60000, s = AMs / 1000;
    if (h > 0)
        return QString::asprintf("%d:%.2d:%.2d", int(h), int(m % 60), int(s % 60));
    return QString::asprintf("%.2d:%.2d", int(m), int(s % 60));
}

void TLibraryNodeData::FreeEntry()
{
    if (Entry) {
        Entry.reset();
        // The flag was derived from the record and must not outlive it.
        NameFromFile = false;
    }
}

namespace {

std::unique_ptr<TPlaylistEntry> NewNodeEntry(const TLibraryNodeData &ANode)
{
    auto e = std::make_unique<TPlaylistEntry>();
    e->Reset();
    // Set after Reset, which would otherwise act on the path as well.
    e->Filename = ANode.FN;
    return e;
}

// What follows the read: the length from the file when the cache had none, and whether the
// names come from the file name.
void FinishNodeEntry(TLibraryNodeData &ANode, std::unique_ptr<TPlaylistEntry> AEntry, TTagEditResult AResult)
{
    // The track id is taken from the record, so this step belongs after the read.
    if (!AResult.testFlag(TTagEditResultItem::trLength))
        AEntry->Duration = int32_t(GetMediaDuration(ANode.FN, AEntry->TrackId));
    // Both names must be blank, spaces included; with only one of them filled the cells show the
    // tag as it is.
    ANode.NameFromFile = AEntry->Artist.trimmed().isEmpty() && AEntry->Title.trimmed().isEmpty();
    // The record is stored even when the read found little, so the row counts as read and is not
    // tried again at the next painting.
    ANode.Entry = std::move(AEntry);
}

} // namespace

// Once this returns the row has a record; calling it again costs only the test.
void EnsureNodeEntry(TLibraryNodeData &ANode)
{
    if (ANode.Entry)
        return;
    auto e = NewNodeEntry(ANode);
    const TTagEditResult r = GetTrackInfoById(ANode.TrackId, *e, rfAddInfo | rfNoReset | rfAddInfoFromDB, nullptr);
    FinishNodeEntry(ANode, std::move(e), r);
}

// Reads the records still missing in one request. nodes, ids, entries and targets run in parallel:
// index i means the same row in each, and results is used in that order too.
void EnsureNodeEntries(const std::vector<TLibraryNodeData *> &ANodes)
{
    std::vector<int64_t> ids;
    std::vector<std::unique_ptr<TPlaylistEntry>> entries;
    std::vector<TPlaylistEntry *> targets;
    std::vector<TLibraryNodeData *> nodes;
    for (TLibraryNodeData *n : ANodes) {
        if (n->Entry)
            continue;
        nodes.push_back(n);
        ids.push_back(n->TrackId);
        entries.push_back(NewNodeEntry(*n));
        // The plain pointer stays valid while entries grows, because only the owning pointers move
        // and not the records they own.
        targets.push_back(entries.back().get());
    }
    if (nodes.empty())
        return;
    const std::vector<TTagEditResult> results = GetListTrackInfo(ids, targets);
    for (size_t i = 0; i < nodes.size(); ++i)
        FinishNodeEntry(*nodes[i], std::move(entries[i]), results[i]);
}

// Reads nothing itself: without a record only the number column has a text, so callers make sure
// of the entry first.
QString CellText(const TLibraryNodeData &ANode, int ARow, int AColumn, const TCellContext &AContext)
{
    if (AColumn == colIndex)
        return QString::number(ARow + 1);
    if (!ANode.Entry)
        return QString();
    const TPlaylistEntry &E = *ANode.Entry;
    const int64_t start = StartOf(E), end = EndOf(E);
    switch (AColumn) {
    case colArtist:
    case colTitle:
        if (ANode.NameFromFile) {
            QString a, t;
            // Only the last suffix is taken off before the split, so "a.b.mp3" is split as "a.b".
            SplitArtistTitle(QFileInfo(ANode.FN).completeBaseName(), a, t);
            return AColumn == colArtist ? a : t;
        }
        return AColumn == colArtist ? E.Artist : E.Title;
    case 2: return E.Album;
    case 3: return E.Year;
    case 4: return E.Genre;
    case 5: return E.Comment;
    // The time between the cue points, not the file's: a cue-in of 500 and a cue-out of 197,000
    // leave 196,500 ms, shown as "03:16". Nothing or less than nothing left shows dashes.
    case colDuration: return end - start > 0 ? TimeText(end - start) : QStringLiteral("\u2013\u2013:\u2013\u2013");
    case colFilename:
        if (AContext.FilenameWithFolder) {
            const QFileInfo fi(ANode.FN);
            // The folder keeps its closing slash: "/music/a.mp3" shows as "a.mp3 (/music/)".
            return QStringLiteral("%1 (%2)").arg(fi.fileName(), ANode.FN.left(ANode.FN.size() - fi.fileName().size()));
        }
        return ANode.FN;
    case 8: return FormatISODateTime(E.DateAdded);
    case colLastPlayed: return FormatISODateTime(E.DateLastPlayed);
    case 10: return QString::number(E.PlayCount);
    case colFileType: return FileTypeName(E, AContext.Profile);
    case 12: return FormatMonthDay(E.StartDate);
    case 13: return FormatMonthDay(E.EndDate);
    case colTags: return E.TagsList;
    case 15: return E.Level != 0.0 ? QString::asprintf("%.1f dB", E.Level) : QString();
    case 16: return E.DisableSong ? GDot : QString();
    // Counted from the cue-in: an intro at 12,000 with a cue-in of 500 leaves 11,500 ms, shown as
    // "00:11".
    case 17: return E.Intro >= 0 ? TimeText(E.Intro - start) : QString();
    // The stored outro is measured back from the end of the file, so what the cue-out cuts off is
    // taken away: 10,000 + 197,000 - 200,000 = 7,000 ms, shown as "00:07".
    case 18: return E.Outro >= 0 ? TimeText(E.Outro + end - E.Duration) : QString();
    case 19: return E.HookIn >= 0 ? TimeText(E.HookIn) : QString();
    case 20: return E.HookOut >= 0 ? TimeText(E.HookOut) : QString();
    case 21: return E.VoiceIns >= 0 ? GDot : QString();
    case 22: return E.Rating >= 1 ? QString::number(E.Rating) : QString();
    case 23:
    case 24:
    case 25:
    case 26:
    case 27: return E.VcField[size_t(AColumn - colFirstUserField)];
    case 28: return E.BPM;
    case 29: return GetGenderName(E.Gender, true);
    // This column has a picture instead of a text, painted by the delegate.
    case colPrelisten: return QString();
    case 32: return E.Language;
    case 33: return E.Publisher;
    case 34: return E.AlbumArtist;
    case 35: return E.Composer;
    case 36: return E.Copyright;
    case colTrackNumber: return E.TrackNumber;
    case colLyrics: return E.Lyrics.isEmpty() ? QString() : QStringLiteral("\u2714");
    case 39: return Seconds2(E.MixPoint);
    case 40: return Seconds2(E.CueIn);
    case 41: return Seconds2(E.CueOut);
    default: return QString();
    }
}

namespace {

// The pre-listen column's "Voice" image.
const QIcon &PrelistenIcon()
{
    // Made at the first call and not before, since the fallback asks the application for its
    // style.
    static const QIcon icon = QIcon::fromTheme(QStringLiteral("audio-volume-high"),
                                               QApplication::style()->standardIcon(QStyle::SP_MediaVolume));
    return icon;
}

} // namespace

TLibraryModel::TLibraryModel(QObject *AParent) : QAbstractTableModel(AParent), FCaptions(DefaultColumnCaptions())
{
}

int TLibraryModel::rowCount(const QModelIndex &AParent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return AParent.isValid() ? 0 : int(FRows.size());
}

int TLibraryModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : ColumnCount;
}

QVariant TLibraryModel::data(const QModelIndex &AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= Count())
        return {};
    // A row is read the first time it is drawn; the list is virtual, the model owns the rows.
    auto *self = const_cast<TLibraryModel *>(this);
    TLibraryNodeData &n = self->Node(AIndex.row());
    switch (ARole) {
    case Qt::DisplayRole:
        EnsureNodeEntry(n);
        return CellText(n, AIndex.row(), AIndex.column(), FContext);
    case Qt::ToolTipRole:
        // The model does not know the cell's width, so it says the text does not fit and gets the
        // full text; the delegate does the measuring for its own tips.
        return self->Hint(AIndex.row(), AIndex.column(), false);
    case Qt::DecorationRole:
        if (AIndex.column() == colPrelisten)
            return PrelistenIcon();
        return {};
    case Qt::ForegroundRole:
        // NameFromFile is only known once the record has been read, so the read comes before the
        // test.
        EnsureNodeEntry(n);
        if ((AIndex.column() == colArtist || AIndex.column() == colTitle) && n.NameFromFile && FMarkEmptyTags)
            return QColor(Qt::gray);
        return {};
    case Qt::BackgroundRole:
        EnsureNodeEntry(n);
        if (n.Entry && n.Entry->DisableSong) {
            // TColor holds red in the lowest byte, then green, then blue. A light list gets a
            // light grey of 220 for disabled tracks, a dark one a grey of 90.
            const int v = ColorLuminance(TColor(FListColor.red() | FListColor.green() << 8 | FListColor.blue() << 16)) > 100 ? 220 : 90;
            return QColor(v, v, v);
        }
        return {};
    default: return {};
    }
}

QVariant TLibraryModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole)
        return FCaptions.value(ASection);
    return {};
}

Qt::ItemFlags TLibraryModel::flags(const QModelIndex &AIndex) const
{
    return AIndex.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QStringList TLibraryModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData *TLibraryModel::mimeData(const QModelIndexList &AIndexes) const
{
    QList<int> rows;
    // A selected row comes with one index for each of its columns but should give one file.
    for (const QModelIndex &i : AIndexes)
        if (i.isValid() && !rows.contains(i.row()))
            rows << i.row();
    // With a null result the view starts no drag.
    if (rows.isEmpty())
        return nullptr;
    // The indexes come in the order of selection; sorting gives the files the order of the list.
    std::sort(rows.begin(), rows.end());
    QList<QUrl> urls;
    for (int r : rows)
        urls << QUrl::fromLocalFile(Node(r).FN);
    // The caller takes over the object, as Qt expects from mimeData.
    auto *m = new QMimeData;
    m->setUrls(urls);
    return m;
}

// Emptying the rows first destroys the old records, so pointers from Entry and references from
// Node are invalid afterwards. The new rows start without records.
void TLibraryModel::SetRows(const QList<TLibraryTrack> &ATracks)
{
    beginResetModel();
    FRows.clear();
    FRows.resize(size_t(ATracks.size()));
    for (size_t i = 0; i < FRows.size(); ++i) {
        FRows[i].TrackId = ATracks[qsizetype(i)].TrackId;
        FRows[i].FN = ATracks[qsizetype(i)].FN;
    }
    endResetModel();
}

// Reads the missing records of a range, and of one row outside it, in a single request. The range
// is cut to the rows there are: -3 to 50 with 20 rows becomes 0 to 19, and an empty list gives an
// empty loop.
void TLibraryModel::LoadRows(int AFirst, int ALast, int AAlso)
{
    AFirst = std::max(AFirst, 0);
    ALast = std::min(ALast, Count() - 1);
    std::vector<TLibraryNodeData *> nodes;
    // A row inside the range is left to the loop below, or it would be asked for twice. A negative
    // AAlso means no extra row.
    if (AAlso >= 0 && AAlso < Count() && (AAlso < AFirst || AAlso > ALast) && !FRows[size_t(AAlso)].Entry)
        nodes.push_back(&FRows[size_t(AAlso)]);
    for (int r = AFirst; r <= ALast; ++r)
        if (!FRows[size_t(r)].Entry)
            nodes.push_back(&FRows[size_t(r)]);
    EnsureNodeEntries(nodes);
}

// The row keeps ownership; the pointer holds until DropEntry or SetRows. Null is returned only for
// a row outside the list.
TPlaylistEntry *TLibraryModel::Entry(int ARow)
{
    if (ARow < 0 || ARow >= Count())
        return nullptr;
    EnsureNodeEntry(Node(ARow));
    return Node(ARow).Entry.get();
}

void TLibraryModel::DropEntry(int ARow)
{
    if (ARow < 0 || ARow >= Count())
        return;
    Node(ARow).FreeEntry();
    // Views then ask for the row again, and that request reads a fresh record.
    emit dataChanged(index(ARow, 0), index(ARow, ColumnCount - 1));
}

QString TLibraryModel::Cell(int ARow, int AColumn)
{
    // Entry checks the row and reads its record, which CellText needs.
    if (!Entry(ARow))
        return QString();
    return CellText(Node(ARow), ARow, AColumn, FContext);
}

void TLibraryModel::SetCaption(int AColumn, const QString &ACaption)
{
    if (AColumn < 0 || AColumn >= ColumnCount)
        return;
    // Changes the model's own copy; the default captions stay as they are.
    FCaptions[AColumn] = ACaption;
    emit headerDataChanged(Qt::Horizontal, AColumn, AColumn);
}

void TLibraryModel::SetContext(const TCellContext &AContext)
{
    FContext = AContext;
    // With no rows the last index would be built from row -1, hence the test.
    if (Count() > 0)
        emit dataChanged(index(0, 0), index(Count() - 1, ColumnCount - 1));
}

// The last-played and tags columns give a hint even when their text fits, because it shows more
// than the cell does or shows it differently. For the others a fitting text gives an empty hint.
QString TLibraryModel::Hint(int ARow, int AColumn, bool ATextFits)
{
    if (ARow < 0 || ARow >= Count())
        return {};
    TLibraryNodeData &n = Node(ARow);
    EnsureNodeEntry(n);
    if (AColumn == colLastPlayed && n.Entry)
        return QStringLiteral("Played at:\n") + AppendAgeToLines(n.Entry->LastPlayedHistory.trimmed(), InterfaceString(76),
                                                                 InterfaceString(78), InterfaceString(79));
    QString t = CellText(n, ARow, AColumn, FContext);
    // Tags are separated by tabs in the record; two spaces keep them apart in the tip.
    if (AColumn == colTags)
        return t.replace(u'\t', QStringLiteral("  "));
    return ATextFits ? QString() : t;
}

namespace {

constexpr int GTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

// Text this row lays out and cuts itself: left to right, every character its own grapheme, no
// control or format character, no space at the end. Anything else goes to QPainter.
bool PlainText(const QString &AText)
{
    if (AText.isEmpty() || AText.back().isSpace())
        return false;
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
        // The upper bounds are exclusive. The ranges cover the scripts before Hebrew, further
        // Latin and Greek letters with symbols, the Japanese kana and the common Chinese
        // characters. A character outside 16 bits arrives as two surrogates, which lie in none of
        // them.
        if (!(u < 0x0590 || (u >= 0x1E00 && u < 0x2C00) || (u >= 0x3040 && u < 0x3100) || (u >= 0x4E00 && u < 0xA000)))
            return false;
        switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph: return false;
        default: break;
        }
    }
    return true;
}

} // namespace

// The lines kept here belong to one font, resolution and direction, the ones stored beside them.
// Draw compares these first and empties the cache when one differs.
struct TCellTexts::TData
{
    struct TLine
    {
        std::shared_ptr<QTextLayout> Layout; // none: nothing to draw
        qreal Height = 0, Width = 0;
    };
    QHash<std::pair<QString, int>, TLine> Lines; // by text and width
    QFont Font; // the painter's, which the layouts are of
    int DpiX = 0, DpiY = 0;
    Qt::LayoutDirection Direction = Qt::LeftToRight;

    // One line of AText as QPainter::drawText lays it out.
    TLine LayOut(const QString &AText) const
    {
        TLine l;
        l.Layout = std::make_shared<QTextLayout>(AText, Font);
        QTextOption o;
        o.setTextDirection(Direction);
        o.setAlignment(Qt::AlignLeft);
        l.Layout->setTextOption(o);
        // Keeps the shaped glyphs after the layout ends, so that later draws need not shape the
        // text again.
        l.Layout->setCacheEnabled(true);
        const qreal leading = QFontMetricsF(Font).leading();
        // Starts below zero because the loop adds the leading before each line: with a leading of
        // 2 the first line is placed at -2 + 2 = 0.
        l.Height = -leading;
        l.Layout->beginLayout();
        for (QTextLine line = l.Layout->createLine(); line.isValid(); line = l.Layout->createLine()) {
            // Far wider than any cell, so the text is not wrapped.
            line.setLineWidth(0x01000000);
            l.Height += leading;
            line.setPosition(QPointF(0, l.Height));
            l.Height += line.height();
            l.Width = std::max(l.Width, line.naturalTextWidth());
        }
        l.Layout->endLayout();
        return l;
    }
};

TCellTexts::TCellTexts() : D(std::make_unique<TData>()) {}

// Has to stand here, where TData is complete, for the unique_ptr to be able to delete it.
TCellTexts::~TCellTexts() = default;

void TCellTexts::Clear()
{
    D->Lines.clear();
}

int TCellTexts::Count() const
{
    return int(D->Lines.size());
}

// Draws one line, cut with an ellipsis where it is too wide. Text that is not plain, or a painter
// that differs from the list in resolution or direction, goes to QPainter; the rest is drawn from
// a stored layout, made at the first use of this text and width.
void TCellTexts::Draw(QPainter *APainter, const QRect &ARect, const QString &AText, const QStyleOptionViewItem &AOption)
{
    if (AText.isEmpty())
        return;
    const QFontMetrics &fm = AOption.fontMetrics;
    // A text that fits even in its widest letters is drawn as it is.
    const bool surelyFits = qsizetype(fm.maxWidth()) * AText.size() <= ARect.width();
    const QPaintDevice *device = APainter->device();
    const QWidget *w = AOption.widget;
    // The cut is measured in the list's font: the own way only where the painter's is the same.
    if (!w || !device || device->logicalDpiX() != w->logicalDpiX() || device->logicalDpiY() != w->logicalDpiY()
        || APainter->layoutDirection() == Qt::RightToLeft || !PlainText(AText)) {
        APainter->drawText(ARect, GTextFlags, surelyFits ? AText : fm.elidedText(AText, Qt::ElideRight, ARect.width()));
        return;
    }
    // Each of these changes the glyphs or their places, so no stored line could be used again.
    if (D->Font != APainter->font() || D->DpiX != device->logicalDpiX() || D->DpiY != device->logicalDpiY()
        || D->Direction != APainter->layoutDirection()) {
        D->Lines.clear();
        D->Font = APainter->font();
        D->DpiX = device->logicalDpiX();
        D->DpiY = device->logicalDpiY();
        D->Direction = APainter->layoutDirection();
    }
    // A bound on memory: the whole cache goes, not its oldest lines. It has to happen before the
    // lookup, since clearing would invalidate the iterator.
    if (D->Lines.size() > 4096)
        D->Lines.clear();
    // The width belongs to the key because the cut depends on it; after a column is resized its
    // texts get new lines.
    const std::pair<QString, int> key(AText, ARect.width());
    auto at = D->Lines.find(key);
    if (at == D->Lines.end()) {
        TData::TLine line;
        // A text that likely needs the cut goes to it at once; elidedText keeps a text whole
        // where it fits (or has one character), as the whole line's advance tells.
        if (surelyFits || qsizetype(fm.averageCharWidth()) * AText.size() <= ARect.width()) {
            line = D->LayOut(AText);
            // The average width was only a guess. A line that proves too wide is thrown away here,
            // and the empty layout sends the text on to the cut below.
            if (!surelyFits && AText.size() > 1 && line.Layout->lineAt(0).horizontalAdvance() > ARect.width())
                line = {};
        }
        if (!line.Layout) {
            const QString cut = fm.elidedText(AText, Qt::ElideRight, ARect.width());
            if (!cut.isEmpty())
                line = D->LayOut(cut);
        }
        // A cut that left nothing is stored as well, without a layout, so it is not computed
        // again.
        at = D->Lines.insert(key, std::move(line));
    }
    const TData::TLine &l = *at;
    if (!l.Layout)
        return;
    // Where QPainter::drawText puts a vertically centred line, and its clip when it is larger.
    qreal yoff = (ARect.height() - l.Height) / 2;
    if (APainter->transform().type() <= QTransform::TxScale) {
        // Rounds the offset to a whole device pixel. A row of 20 and a line of 14.6 give 2.7,
        // which becomes 3 at scale 1; at scale 2 it is 5.4, rounded to 5, so 2.5. A scale of 0 is
        // left out because of the division.
        const qreal scale = APainter->transform().m22();
        if (scale != 0)
            yoff = -qRound(-yoff * scale) / scale;
    }
    const QRectF r(ARect);
    // A line inside the cell needs no clip, which spares it the save and restore of the painter.
    const bool clip = !r.contains(QRectF(r.x(), r.y() + yoff, l.Width, l.Height));
    if (clip) {
        APainter->save();
        APainter->setClipRect(r, Qt::IntersectClip);
    }
    l.Layout->lineAt(0).draw(APainter, QPointF(r.x(), r.y() + yoff));
    if (clip)
        APainter->restore();
}

TLibraryHeader::TLibraryHeader(QWidget *AParent) : QHeaderView(Qt::Horizontal, AParent)
{
    setSectionsMovable(true);
    setStretchLastSection(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QStringList TLibraryHeader::HintKey() const
{
    // What QHeaderView's hint is made of: the captions of the sections shown, the font, the
    // style, the icon size and the sort indicator.
    QStringList key = {font().key(),
                       QString::number(quintptr(style())),
                       QStringLiteral("%1x%2").arg(iconSize().width()).arg(iconSize().height()),
                       QStringLiteral("%1 %2 %3").arg(isSortIndicatorShown()).arg(sortIndicatorSection()).arg(int(sortIndicatorOrder())),
                       QString::number(logicalDpiY())};
    const QAbstractItemModel *m = model();
    // The added line break tells a shown section without a caption from a hidden one, which adds
    // an empty string.
    for (int i = 0; i < count(); ++i)
        key << (isSectionHidden(i) || !m ? QString() : m->headerData(i, orientation(), Qt::DisplayRole).toString() + u'\n');
    return key;
}

bool TLibraryHeader::event(QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
        // An invalid size forces a new computation, and it is set before the base class handles
        // the event, so a request made from there already sees it.
        FHint = QSize(); // a style sheet may change in the same style
        break;
    default: break;
    }
    return QHeaderView::event(AEvent);
}

// Compares the whole key at each request, so a new caption or a hidden section is noticed without
// a signal.
QSize TLibraryHeader::sizeHint() const
{
    QStringList key = HintKey();
    if (!FHint.isValid() || key != FHintKey) {
        FHint = QHeaderView::sizeHint();
        FHintKey = std::move(key);
    }
    return FHint;
}

// Gives nothing for a model of another class. The cast is needed because Hint may have to read the
// row's record.
QString TLibraryDelegate::HintText(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex)
{
    auto *model = qobject_cast<const TLibraryModel *>(AIndex.model());
    if (!model)
        return {};
    const QString text = AIndex.data(Qt::DisplayRole).toString();
    const bool fits = AOption.fontMetrics.horizontalAdvance(text) < AOption.rect.width();
    return const_cast<TLibraryModel *>(model)->Hint(AIndex.row(), AIndex.column(), fits);
}

bool TLibraryDelegate::helpEvent(QHelpEvent *AEvent, QAbstractItemView *AView, const QStyleOptionViewItem &AOption,
                                 const QModelIndex &AIndex)
{
    if (!AEvent || AEvent->type() != QEvent::ToolTip || !AIndex.isValid())
        return QStyledItemDelegate::helpEvent(AEvent, AView, AOption, AIndex);
    const QString hint = HintText(AOption, AIndex);
    // An empty hint also removes a tip still showing from another cell.
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(AEvent->globalPos(), hint, AView, AView ? AView->visualRect(AIndex) : QRect());
    return true;
}

// Paints the whole cell itself in layers: background, content, grid lines and the focus frame on
// top. The base class is not called, so anything new in the cell has to be drawn here.
void TLibraryDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    const QRect r = AOption.rect;
    const QPalette &pal = AOption.palette;
    const bool selected = AOption.state.testFlag(QStyle::State_Selected);
    const QPalette::ColorGroup group = !AOption.state.testFlag(QStyle::State_Enabled) ? QPalette::Disabled
                                       : AOption.state.testFlag(QStyle::State_Active) ? QPalette::Active
                                                                                      : QPalette::Inactive;
    // The selection colour replaces the grey of a disabled track. Without a background from the
    // model nothing is filled.
    if (selected) {
        APainter->fillRect(r, pal.brush(group, QPalette::Highlight));
    } else if (const QVariant bg = AIndex.data(Qt::BackgroundRole); bg.canConvert<QColor>()) {
        APainter->fillRect(r, bg.value<QColor>());
    }
    const QString text = AIndex.data(Qt::DisplayRole).toString();
    if (AIndex.column() == colPrelisten) {
        // A square of at most 16 pixels that leaves room above and below: a row of 14 gives an
        // icon of 12.
        const int side = std::min(r.height() - 2, 16);
        PrelistenIcon().paint(APainter, QRect(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side),
                              Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Normal);
    } else if (AIndex.column() == colTags) {
        if (!text.isEmpty())
            TVcTags::PaintTagsCell(APainter, r.adjusted(2, 1, -2, -1), AOption.font, text, vc::PlaylistTagNames());
    } else if (!text.isEmpty()) {
        const QVariant fg = AIndex.data(Qt::ForegroundRole);
        // A colour from the model wins even in a selected row, so names taken from the file name
        // stay grey there.
        const QColor color = fg.canConvert<QColor>() ? fg.value<QColor>()
                                                     : pal.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        APainter->save();
        APainter->setFont(AOption.font);
        APainter->setPen(color);
        // Laying text out is most of a screen's cost: each text of the list is laid out once.
        FTexts.Draw(APainter, r.adjusted(3, 0, -3, 0), text, AOption);
        APainter->restore();
    }
    // The grid: filled one-pixel lines, far cheaper than drawn ones.
    const QColor grid = pal.color(group, QPalette::Midlight);
    // Both lines lie on the last pixels inside the cell and are drawn after the content, so text
    // or tags cannot cover them.
    APainter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), grid);
    APainter->fillRect(QRect(r.right(), r.top(), 1, r.height()), grid);
    if (AOption.state.testFlag(QStyle::State_HasFocus)) {
        QStyleOptionFocusRect f;
        f.QStyleOption::operator=(AOption);
        // The copied fields include a rectangle, so the cell's own is set after the copy.
        f.rect = r;
        f.backgroundColor = pal.color(group, selected ? QPalette::Highlight : QPalette::Base);
        const QWidget *w = AOption.widget;
        (w ? w->style() : QApplication::style())->drawPrimitive(QStyle::PE_FrameFocusRect, &f, APainter, w);
    }
}

} // namespace vc::tv
