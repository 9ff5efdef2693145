/*
 * Turns the text of a cue sheet into track marks and looks marks up by position. LoadCueSheetLines
 * supplies the lines, ParseCueSheet builds the list in sheet order, CueTracksForFile narrows it to
 * one audio file, and FindCueIndex finds the mark before a position. Positions count from the
 * start of each track's own file, so a sheet with several files should be narrowed before it is
 * searched. Malformed lines are skipped or read as defaults; the parser reports no errors.
 */
#include "audio/cuesheet_parse.h"

#include "core/boundedread.h"

#include <QFileInfo>
#include <QSet>

#include <cmath>

namespace vc {
namespace {

// The length check keeps a lone quote character from counting as both ends of a pair. Quotes
// further inside stay.
QString StripOneQuotePair(const QString &S)
{
    if (S.size() >= 2 && S.startsWith(u'"') && S.endsWith(u'"'))
        return S.mid(1, S.size() - 2);
    return S;
}

// Text that is no number reads as 0, so an INDEX line with a bad number is passed over like INDEX
// 00.
int FieldInt(const QString &S)
{
    bool ok = false;
    const int v = S.trimmed().toInt(&ok);
    return ok ? v : 0;
}

int64_t RoundHalfEven(double V)
{
    return int64_t(std::nearbyint(V)); // default rounding mode: halves to even
}

// "FILE "name with blanks.wav" WAVE" or "FILE name.flac FLAC": the name without its type.
QString FileLineName(const QString &ARest)
{
    if (ARest.startsWith(u'"')) {
        const qsizetype close = ARest.indexOf(u'"', 1);
        if (close > 0)
            return ARest.mid(1, close - 1);
        // With no closing quote, everything after the opening one is taken as the name, type
        // included.
        return ARest.mid(1);
    }
    const qsizetype blank = ARest.lastIndexOf(u' ');
    return blank > 0 ? ARest.left(blank).trimmed() : ARest;
}

// The sheet may come from Windows: "Disc 1\track.wav".
QString CueFileName(const QString &AFile)
{
    // QFileInfo treats a backslash as a separator on Windows only, so it is replaced before the
    // folder part is cut off.
    QString f = AFile;
    f.replace(u'\\', u'/');
    return QFileInfo(f).fileName();
}

} // namespace

std::vector<TCueData> ParseCueSheet(const QStringList &ALines)
{
    std::vector<TCueData> list;
    QString albumArtist, albumTitle, file;
    // Run parallel to list, one flag per track. They tell a track with an explicitly empty TITLE,
    // which stays empty, from one with no TITLE, which gets the album's.
    std::vector<bool> hasArtist, hasTitle;
    for (const QString &raw : ALines) {
        const QString line = raw.trimmed();
        qsizetype sep = 0;
        while (sep < line.size() && !line.at(sep).isSpace())
            ++sep;
        const QString key = line.left(sep).toUpper();
        const QString rest = line.mid(sep).trimmed();
        if (key == u"FILE") {
            file = FileLineName(rest);
            continue;
        }
        if (key == u"TRACK") {
            list.emplace_back();
            // A provisional value, which stands if the track has no INDEX 01.
            list.back().File = file;
            hasArtist.push_back(false);
            hasTitle.push_back(false);
            continue;
        }
        if (list.empty()) {
            if (key == u"TITLE")
                albumTitle = StripOneQuotePair(rest);
            else if (key == u"PERFORMER")
                albumArtist = StripOneQuotePair(rest);
            continue;
        }
        TCueData &d = list.back();
        if (key == u"TITLE") {
            d.Title = StripOneQuotePair(rest);
            hasTitle.back() = true;
        } else if (key == u"PERFORMER") {
            d.Artist = StripOneQuotePair(rest);
            hasArtist.back() = true;
        } else if (key == u"INDEX") {
            const QStringList parts = rest.simplified().split(u' ', Qt::SkipEmptyParts);
            // Other index numbers set neither File nor Pos; a track without INDEX 01 keeps
            // position 0.
            if (parts.size() < 2 || FieldInt(parts[0]) != 1)
                continue;
            // Gaps written as "INDEX 00" at the end of the previous file: the track lies
            // in the file where its INDEX 01 is.
            d.File = file;
            const QStringList f = parts[1].split(u':');
            if (f.size() == 3) {
                // Dividing by 75.0 keeps the fraction of a second: 04:10:37 is 250 + 0.4933 s,
                // which becomes 250493 ms.
                const double secs = FieldInt(f[1]) + FieldInt(f[0]) * 60.0 + FieldInt(f[2]) / 75.0;
                d.Pos = RoundHalfEven(secs * 1000.0);
            }
        }
    }
    for (size_t i = 0; i < list.size(); ++i) {
        if (!hasArtist[i])
            list[i].Artist = albumArtist;
        if (!hasTitle[i])
            list[i].Title = albumTitle;
    }
    return list;
}

std::vector<TCueData> CueTracksForFile(const std::vector<TCueData> &AList, const QString &AAudioFile)
{
    QSet<QString> files;
    for (const TCueData &d : AList)
        files.insert(d.File);
    // The audio file's name is not compared here, so a sheet still applies after its single file
    // was renamed.
    if (files.size() <= 1)
        return AList;
    const QFileInfo audio(AAudioFile);
    std::vector<TCueData> out;
    for (const TCueData &d : AList)
        if (CueFileName(d.File) == audio.fileName())
            out.push_back(d);
    // Tried when no name matched in full: "image.wav" in the sheet then fits "image.flac". The
    // result may still be empty.
    if (out.empty())
        for (const TCueData &d : AList)
            if (QFileInfo(CueFileName(d.File)).completeBaseName() == audio.completeBaseName())
                out.push_back(d);
    return out;
}

bool LoadCueSheetLines(const QString &AFileName, QStringList &ALines, QString *AError)
{
    QByteArray data;
    if (!ReadRegularFileOk(AFileName, MaxCueSheetBytes, data, AError))
        return false;
    QString text = DecodeTextBytes(data);
    // Pairs go first; otherwise each CR LF would turn into two line ends.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    ALines = text.split(u'\n');
    return true;
}

// Relies on ascending positions, since it stops at the first mark not before APos. With marks at
// 0, 60000 and 120000, APos 60000 gives 0 and 60001 gives 1. A negative AFrom searches from the
// start.
int FindCueIndex(const std::vector<TCueData> &AList, int AFrom, int64_t APos)
{
    int idx = -1;
    for (int i = std::max(AFrom, 0); i < int(AList.size()); ++i) {
        if (AList[size_t(i)].Pos < APos)
            idx = i;
        else
            break;
    }
    return idx;
}

} // namespace vc
