/*
 * Turns library tracks into an M3U8 playlist, a CSV table or a printable HTML page. CSV and HTML
 * need full records, which pass through ExportRecord; a playlist needs only the paths. The output
 * is built in memory first and then written in one go, with a UTF-8 byte-order mark in front. A
 * failed database read is thrown: the print path catches it and shows a message, while
 * SaveAsPlaylist turns only EFCreateError into its error text and lets other exceptions reach its
 * caller.
 */
#include "trackvault/tv_export.h"

#include "core/boundedread.h"
#include "controls/suaccessible.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/listfiles.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "playback/titlemacros.h"
#include "player/panels/frm_print.h"
#include "trackvault/tv_model.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace vc::tv {

namespace {

const QString GItemStart = QStringLiteral("<!--LIBRARYLISTITEMSTART-->");
const QString GItemEnd = QStringLiteral("<!--LIBRARYLISTITEMEND-->");

// Tabs and line breaks count through the range 1 to 31. An empty value needs no quotes and leaves
// nothing between its commas.
bool NeedsQuotes(const QString &S)
{
    for (const QChar c : S)
        if (c == u'"' || c == u',' || c == u' ' || (c.unicode() >= 1 && c.unicode() <= 31))
            return true;
    return false;
}

QByteArray Utf8WithBom(const QStringList &ALines)
{
    return QByteArray("\xEF\xBB\xBF") + ALines.join(QStringLiteral("\r\n")).toUtf8();
}

// Records of many rows read together, a screenful at a time.
constexpr size_t ReadChunk = 256;

// A row's record as the export writes it: the row's file, and the bitrate, which the
// stored information does not keep, from the file.
TPlaylistEntry ExportRecord(const TLibraryNodeData &ANode)
{
    // A copy, so the row's own record keeps its values. The entry must have been read before, as
    // it is dereferenced unchecked.
    TPlaylistEntry e = *ANode.Entry;
    e.Filename = ANode.FN;
    // The file is opened only when the record has no bitrate, the type is one the tag library
    // handles and the file exists; otherwise the bitrate stays 0. The suffix is lowered first, so
    // "Song.MP3" is looked up as ".mp3".
    if (e.Bitrate == 0 && IsTagLibType(QStringLiteral(".") + QFileInfo(ANode.FN).suffix().toLower()) &&
        QFileInfo(ANode.FN).isFile())
        e.Bitrate = GetAudioBitrate(ANode.FN);
    return e;
}

} // namespace

// Names and CsvValues are matched by position alone: a column added, removed or moved here needs
// the same change there.
const QStringList &CsvHeaderNames()
{
    static const QStringList names{
        QStringLiteral("artist"),    QStringLiteral("title"),       QStringLiteral("album"),
        QStringLiteral("year"),      QStringLiteral("comment"),     QStringLiteral("genre"),
        QStringLiteral("filename"),  QStringLiteral("duration"),    QStringLiteral("bitrate"),
        QStringLiteral("BPM"),       QStringLiteral("gender"),      QStringLiteral("language"),
        QStringLiteral("playcount"), QStringLiteral("tags"),        QStringLiteral("rating"),
        QStringLiteral("dateadded"), QStringLiteral("lastplayed"),  QStringLiteral("level"),
        QStringLiteral("albumartist"), QStringLiteral("composer"),  QStringLiteral("copyright"),
        QStringLiteral("tracknumber")};
    return names;
}

QStringList CsvValues(const TPlaylistEntry &E)
{
    // The level follows the default locale: where the decimal sign is a comma, 2.5 becomes 2,5,
    // which CsvRecord then puts in quotes.
    return {E.Artist,
            E.Title,
            E.Album,
            E.Year,
            E.Comment,
            E.Genre,
            E.Filename,
            ExportDurationText(E.Duration),
            QString::number(E.Bitrate),
            E.BPM,
            QString::number(E.Gender),
            E.Language,
            QString::number(E.PlayCount),
            E.TagsList,
            QString::number(E.Rating),
            E.DateAdded,
            E.DateLastPlayed,
            QLocale().toString(E.Level, 'f', 1),
            E.AlbumArtist,
            E.Composer,
            E.Copyright,
            E.TrackNumber};
}

QString CsvRecord(const QStringList &AValues)
{
    QStringList out;
    out.reserve(AValues.size());
    for (const QString &v : AValues) {
        // Say "Hi" becomes "Say ""Hi""", while a plain word such as Jazz stays bare.
        if (NeedsQuotes(v))
            out << u'"' + QString(v).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            out << v;
    }
    return out.join(u',');
}

QString ExportDurationText(int64_t AMs)
{
    if (AMs <= 0)
        return QStringLiteral("\u2013\u2013:\u2013\u2013");
    // s and m are totals, reduced by the remainders below, and fractions of a second are cut:
    // 3,725,900 ms give s = 3725, m = 62, h = 1 and so "1:02:05"; 65,000 ms give "01:05".
    const int64_t s = AMs / 1000, m = s / 60, h = m / 60;
    if (h == 0)
        return QString::asprintf("%.2d:%.2d", int(m), int(s % 60));
    return QString::asprintf("%d:%.2d:%.2d", int(h), int(m % 60), int(s % 60));
}

QString LibraryPrintTemplateFileName()
{
    return UsrDir() + QStringLiteral("Templates/PrintTrackvault.htm");
}

QString LibraryPrintFileName()
{
    return UsrDir() + QStringLiteral("Temp/Library.htm");
}

bool BuildLibraryPrintPage(const QString &ATemplate, const QList<TPlaylistEntry> &ATracks, QString &APage,
                           QString &AError)
{
    const qsizetype start = ATemplate.indexOf(GItemStart);
    if (start < 0) {
        AError = QStringLiteral("The template has no \"%1\" marker.").arg(GItemStart);
        return false;
    }
    // The marker goes with the first character of its line break.
    const QString rest = ATemplate.mid(start + GItemStart.size() + 1);
    // Searched only behind the start marker, so an end marker that stands before it does not
    // count.
    const qsizetype end = rest.indexOf(GItemEnd);
    if (end < 0) {
        AError = QStringLiteral("The template has no \"%1\" marker.").arg(GItemEnd);
        return false;
    }
    // With CR LF after the start marker the block still begins with the LF; the trim of each item
    // takes it off.
    const QString block = rest.left(end);
    // The page is the head, the items and the tail joined by line breaks; without tracks the tail
    // follows the head directly.
    QStringList lines{ATemplate.left(start)};
    int index = 0;
    for (const TPlaylistEntry &t : ATracks) {
        ++index;
        // The number goes in before the values, so a tag reading "%index" stays as it is.
        const QString numbered = QString(block).replace(QStringLiteral("%index"), QString::number(index));
        lines << ExpandTitleMacros(numbered, t, tfEscapeHTML).trimmed();
    }
    lines << rest.mid(end + GItemEnd.size());
    APage = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return true;
}

QList<TPlaylistEntry> LibraryRecords(int32_t ALibraryId, const QList<int64_t> *AFilteredIds)
{
    QList<TPlaylistEntry> out;
    QList<TLibraryTrack> tracks;
    if (!dmSQLite || !dmSQLite->LibrarySelect(ALibraryId, tracks))
        throw EDatabaseError(QStringLiteral("The library's tracks cannot be read: ") + GetLastDatabaseError());
    QSet<int64_t> keep;
    // A null pointer means no filter, but an empty list is a filter that keeps no track.
    if (AFilteredIds)
        keep = QSet<int64_t>(AFilteredIds->begin(), AFilteredIds->end());
    std::vector<TLibraryNodeData> nodes;
    for (const TLibraryTrack &t : tracks) {
        if (AFilteredIds && !keep.contains(t.TrackId))
            continue;
        TLibraryNodeData n;
        n.TrackId = t.TrackId;
        n.FN = t.FN;
        nodes.push_back(std::move(n));
    }
    // Pointers into nodes are taken only now that it has stopped growing, since a push_back could
    // move its elements. 600 tracks are read as 256, 256 and 88.
    for (size_t first = 0; first < nodes.size(); first += ReadChunk) {
        std::vector<TLibraryNodeData *> chunk;
        for (size_t i = first; i < std::min(nodes.size(), first + ReadChunk); ++i)
            chunk.push_back(&nodes[i]);
        EnsureNodeEntries(chunk);
        for (TLibraryNodeData *n : chunk) {
            // Does nothing for a node the batch has filled; ExportRecord relies on the entry being
            // there.
            EnsureNodeEntry(*n);
            out << ExportRecord(*n);
        }
    }
    return out;
}

} // namespace vc::tv

// Collects the lines from one of three sources: the chosen rows of the model, the full records of
// the library for CSV, or just its paths for a playlist. The file is touched only after the last
// line is ready, so an exception during the reading leaves it alone.
bool SaveAsPlaylist(vc::tv::TLibraryModel *AModel, const QList<int> &ARows, int32_t ALibraryId,
                    const QString &AFileName, bool ASelectedOnly, QString &AError, QStringList *ALeftOut)
{
    using namespace vc::tv;
    // Both outputs are emptied first, so a caller that uses them again sees nothing of an earlier
    // export.
    AError.clear();
    if (ALeftOut)
        ALeftOut->clear();
    const bool isCsv = QFileInfo(AFileName).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    QStringList lines;
    lines << (isCsv ? CsvRecord(CsvHeaderNames()) : QStringLiteral("#EXTM3U"));
    auto addFile = [&](const QString &AFN) {
        // A line break would make two entries of one path.
        if (AFN.contains(u'\n') || AFN.contains(u'\r')) {
            // A path left out does not make the export fail; a caller that passes no list is not
            // told of it.
            if (ALeftOut)
                *ALeftOut << AFN;
            return;
        }
        lines << AFN;
    };
    if (ASelectedOnly) {
        for (const int row : ARows) {
            // A row outside the model, or any row without a model, is skipped without an error.
            if (!AModel || row < 0 || row >= AModel->Count())
                continue;
            TLibraryNodeData &n = AModel->Node(row);
            if (!isCsv) {
                addFile(n.FN);
                continue;
            }
            // The record is read into the model's row and stays there, so the list can use it
            // afterwards.
            EnsureNodeEntry(n);
            lines << CsvRecord(CsvValues(ExportRecord(n)));
        }
    } else if (isCsv) {
        for (const TPlaylistEntry &e : LibraryRecords(ALibraryId, nullptr))
            lines << CsvRecord(CsvValues(e));
    } else {
        QList<TLibraryTrack> tracks;
        if (!dmSQLite || !dmSQLite->LibrarySelect(ALibraryId, tracks))
            throw EDatabaseError(QStringLiteral("The library's tracks cannot be read: ") + GetLastDatabaseError());
        for (const TLibraryTrack &t : tracks)
            addFile(t.FN);
    }
    try {
        vc::WriteFileAtomically(AFileName, vc::tv::Utf8WithBom(lines));
    } catch (const EFCreateError &E) {
        AError = QStringLiteral("%1 [%2]").arg(E.Message(), QStringLiteral("EFCreateError"));
        return false;
    }
    return true;
}

// Reads the template, brings its line ends to one form, fills it and writes the page. Failures
// inside the try block end in one message and false, those of the database included.
bool vc::tv::MakeLibraryPrintFile(int32_t ALibraryId, const QList<int64_t> *AFilteredIds)
{
    const QString templ = LibraryPrintTemplateFileName();
    if (!QFileInfo::exists(templ)) {
        MyMessageBox(QStringLiteral("Template file not found!"), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    try {
        QByteArray data;
        QString error;
        if (!vc::ReadRegularFileOk(templ, vc::MaxTextSideFileBytes, data, &error))
            throw Exception(error);
        QString text = vc::DecodeTextBytes(data);
        // The mark is put in front of the finished page at the write; one kept from the template
        // would make a second.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        // The template's lines, each with CR LF after it.
        text = vc::SplitTextLines(text).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        QString page;
        if (!BuildLibraryPrintPage(text, LibraryRecords(ALibraryId, AFilteredIds), page, error))
            throw Exception(error);
        const QString out = LibraryPrintFileName();
        if (!QDir().mkpath(QFileInfo(out).absolutePath()))
            throw Exception(QStringLiteral("Cannot create folder %1").arg(QFileInfo(out).absolutePath()));
        vc::WriteFileAtomically(out, QByteArray("\xEF\xBB\xBF") + page.toUtf8());
        return true;
    } catch (...) {
        // Called inside the handler because only there does current_exception still refer to the
        // failure.
        MyMessageBox(QStringLiteral("Failed to create HTML file for playlist. Error: ") +
                         DescribeException(std::current_exception()),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return false;
    }
}

void PrintLibrary(int32_t ALibraryId, const QList<int64_t> *AFilteredIds)
{
    // On false nothing is opened; the user has already seen the reason.
    if (vc::tv::MakeLibraryPrintFile(ALibraryId, AFilteredIds))
        ShowPrintPreview(QStringLiteral("file://") + vc::tv::LibraryPrintFileName());
}

void ShowPrintPreview(const QString &AUrl)
{
    TPrintFrm f;
    f.FN = AUrl;
    f.Button3->hide(); // the library's template is not edited from here
    f.exec();
}
