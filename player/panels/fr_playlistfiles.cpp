/*
 * Writes a playlist out in two forms: as M3U text, returned or saved to a file, and as an HTML
 * page made from a template. For printing, PrintPlaylistPage loads the template, BuildPrintPage
 * cuts it at the item markers and has ExpandRowBlock fill the block for each row, and the joined
 * page goes to a file that the print window opens. The playlist itself is only read.
 */
#include "player/panels/fr_playlistfiles.h"

#include "core/datafolder.h"
#include "core/exception.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/utils.h"
#include "playback/playlist.h"
#include "playback/playlistfile.h"
#include "playback/titlemacros.h"
#include "player/panels/frm_print.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace vc {

namespace {

const QString GItemStart = QStringLiteral("<!--PLAYLISTITEMSTART-->");
const QString GItemEnd = QStringLiteral("<!--PLAYLISTITEMEND-->");

QString PageTime(TDateTime AValue)
{
    return QLocale().toString(FromTDateTime(AValue).time(), LongTimeFormat(QLocale()));
}

// One row's block: the page's own macros and the title macros filled in a single walk, so
// a value is never read as a macro.
QString ExpandRowBlock(const QString &ABlock, const TPlaylistItem &AItem, int ARow)
{
    // The walk takes these four names first and leaves the text between them to the title macros.
    // In "<td>%index</td>" for row 0, "<td>" goes to ExpandTitleMacros, "1" is added, from becomes
    // 10 and "</td>" follows as the tail.
    static const QRegularExpression GPageMacros(QStringLiteral("%index|%starttime|%lastplayed|%tracktitle"));
    QString out;
    qsizetype from = 0;
    auto literal = [&](qsizetype ATo) {
        if (ATo > from)
            out += ExpandTitleMacros(ABlock.mid(from, ATo - from), AItem.T, tfEscapeHTML);
    };
    for (auto it = GPageMacros.globalMatch(ABlock); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        literal(m.capturedStart());
        const QString name = m.captured();
        QString value;
        if (name == QLatin1String("%index"))
            value = QString::number(ARow + 1);
        else if (name == QLatin1String("%starttime"))
            value = AItem.StartTime == -1 ? QString() : PageTime(AItem.StartTime);
        else if (name == QLatin1String("%lastplayed"))
            value = AItem.LastPlayed == 0
                        ? QString()
                        : QLocale().toString(FromTDateTime(AItem.LastPlayed).date(), QLocale::ShortFormat) +
                              QLatin1Char(' ') + PageTime(AItem.LastPlayed);
        else
            value = AItem.TrackTitle;
        // These values bypass ExpandTitleMacros and its escape flag, so they are escaped here.
        out += value.toHtmlEscaped();
        from = m.capturedEnd();
    }
    literal(ABlock.size());
    // Drops the line breaks around the block, since BuildPrintPage joins the pieces with line
    // breaks of its own.
    return out.trimmed();
}

} // namespace

QString GetCommonPath(const TPlaylist &APlaylist)
{
    QStringList names;
    for (int i = 0; i < APlaylist.Count(); ++i)
        names << APlaylist.GetPlaylistItem(i)->FN;
    return CommonFolderOf(names);
}

QString SavePlaylistRows(const TPlaylist &APlaylist, const QString &AFN, int AFlags, bool *AOk)
{
    int from = 0;
    // With row 4 current, writing starts at row 5; with the last row current, no rows are left.
    // Without a current track, or with one not in this list, from stays 0 and the whole list is
    // written.
    if (AFlags & 8) {
        const int cur = APlaylist.CurrentTrack() ? APlaylist.IndexOf(APlaylist.CurrentTrack()) : -1;
        if (cur >= 0)
            from = cur + 1;
    }
    // Flags 1, 2 and 4 have no effect on this path; only the start row does.
    if (AFN.isEmpty()) {
        QList<TM3UWriteEntry> entries;
        for (int i = from; i < APlaylist.Count(); ++i)
            entries << M3UWriteEntryOf(*APlaylist.GetPlaylistItem(i));
        if (AOk)
            *AOk = true;
        return MakeM3UText(entries, QString(), false);
    }
    TPlaylistSaveFlags flags;
    if (AFlags & 1)
        flags |= psSaveState;
    if (AFlags & 2)
        flags |= psUseCommonPath;
    if (AFlags & 4)
        flags |= psForceUTF8;
    const bool ok = SavePlaylistFile(APlaylist, AFN, flags, nullptr, from);
    if (AOk)
        *AOk = ok;
    return QString();
}

bool BuildPrintPage(const TPlaylist &APlaylist, const QString &ATemplate, QString &APage)
{
    const qsizetype start = ATemplate.indexOf(GItemStart);
    // Searched from behind the start marker, so an end marker that stands earlier is not paired
    // with it. APage is untouched on failure.
    const qsizetype end = start < 0 ? -1 : ATemplate.indexOf(GItemEnd, start + GItemStart.size());
    if (end < 0)
        return false;
    // The start marker is 24 characters long: with start 100 and end 180 the block begins at 124
    // and holds 56.
    const QString block = ATemplate.mid(start + GItemStart.size(), end - start - GItemStart.size());
    QStringList lines{ATemplate.left(start)};
    for (int i = 0; i < APlaylist.Count(); ++i)
        lines << ExpandRowBlock(block, *APlaylist.GetPlaylistItem(i), i);
    lines << ATemplate.mid(end + GItemEnd.size());
    APage = lines.join(QStringLiteral("\r\n"));
    return true;
}

void PrintPlaylistPage(const TPlaylist &APlaylist)
{
    const QString templ = UsrDir() + QStringLiteral("Templates/PrintPlaylist.htm");
    if (!QFileInfo::exists(templ)) {
        MyMessageBox(QStringLiteral("Template file not found!"), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    try {
        QFile f(templ);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(f.errorString());
        QString text = QString::fromUtf8(f.readAll());
        // The page gets its own byte order mark when written; one kept here would follow it as a
        // second.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        QString page;
        if (!BuildPrintPage(APlaylist, text, page))
            throw Exception(QStringLiteral("The template has no playlist item block."));
        const QString out = UsrDir() + QStringLiteral("Temp/Playlist.htm");
        if (!QDir().mkpath(QFileInfo(out).absolutePath()))
            throw Exception(QStringLiteral("Cannot create folder %1").arg(QFileInfo(out).absolutePath()));
        WriteFileAtomically(out, QByteArray("\xEF\xBB\xBF") + page.toUtf8());
        ShowPrintDialog(QStringLiteral("file://") + out, templ);
    } catch (const Exception &E) {
        MyMessageBox(QStringLiteral("Failed to create HTML file for playlist. Error: ") + E.Message(),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    }
}

} // namespace vc
