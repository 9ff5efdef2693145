/*
 * Independent helpers for the companion programs, sharing no state. The word lists are read
 * through vc::ReadListFile and sorted here, while the track list is parsed with a streaming XML
 * reader. The two loaders report failure differently: LoadListFile shows a message itself,
 * LoadXmlTrackList returns the reason to its caller.
 */
#include "core/libraryutils.h"

#include "core/datafolder.h"
#include "core/listfiles.h"
#include "core/sysutils.h"
#include "core/boundedread.h"
#include "core/utils.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

bool IsProgramAllowed(const QString &ATag)
{
    QFile f(GetPermissionsFileName());
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return true;
    const QString text = QString::fromUtf8(data);
    for (QString line : text.split(u'\n')) {
        // Splitting at LF leaves the CR of a CR LF line, which would defeat the whole-line
        // comparison below.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.compare(ATag, Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

QString FormatMonthDay(const QString &ADate, const QLocale &ALocale)
{
    if (ADate.isEmpty())
        return QString();
    QDateTime d;
    if (!TryISOStrToDateTime(ADate, d))
        return QString();
    // 5 March gives "Mar 05" in an English locale.
    return ALocale.toString(d.date(), QStringLiteral("MMM dd"));
}

QString GetGenreListFileName()
{
    return UsrDir() + QStringLiteral("genre.lst");
}

QString GetLanguageListFileName()
{
    return UsrDir() + QStringLiteral("language.lst");
}

QString LoadListFile(const QString &AFileName)
{
    QStringList lines;
    QString error;
    // A missing file counts as an empty list here, so no message appears for it.
    if (!vc::ReadListFile(AFileName, lines, error)) {
        MyMessageBox(QStringLiteral("Unable to read list: ") + error, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return QString();
    }
    // Duplicates kept: the pickers offer every line of the file.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    // The last line gets a line break too: "b" and "a" become "a\nb\n". No lines give an empty
    // text, not a lone break.
    return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}

QString LoadXmlTrackList(const QString &AFileName, QList<TPlaylistEntry> &AList)
{
    // An empty answer means "no error", so a skipped file looks the same to the caller as one that
    // was read.
    if (QFileInfo(AFileName).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0)
        return QString();
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    QXmlStreamReader r(&f);
    // Entries are gathered here first, so an error halfway through the document leaves AList
    // untouched.
    QList<TPlaylistEntry> read;
    while (!r.atEnd()) {
        // One record per element that names a file: an end tag, or a track without a
        // file name, would only add an entry nothing can play.
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("Track")) {
            TPlaylistEntry e;
            e.Filename = r.attributes().value(QLatin1String("filename")).toString();
            if (!e.Filename.isEmpty())
                read << e;
        }
    }
    // atEnd() also turns true on a parse error, so the loop's end alone does not mean success.
    if (r.hasError())
        return QStringLiteral("%1 (line %2, column %3)").arg(r.errorString()).arg(r.lineNumber()).arg(r.columnNumber());
    AList << read;
    return QString();
}
