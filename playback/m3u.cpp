#include "playback/m3u.h"

#include "core/boundedread.h"
#include "core/entrykinds.h"
#include "core/formatting.h"
#include "core/settingsstore.h"
#include "core/utils.h"
#include "playback/commands.h"
#include "playback/textfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

namespace {

std::atomic<bool> gUtf8Default{false};

QMutex gFailedLock;
QSet<QString> gFailedLoads;

QString FailedKey(const QString &AFileName)
{
    const QFileInfo info(AFileName);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

void SetLoadFailed(const QString &AFileName, bool AFailed)
{
    const QString key = FailedKey(AFileName);
    QMutexLocker l(&gFailedLock);
    if (AFailed)
        gFailedLoads.insert(key);
    else
        gFailedLoads.remove(key);
}

bool IsM3U8Name(const QString &FN)
{
    return vc::EntryFileExt(FN).compare(QLatin1String(".m3u8"), Qt::CaseInsensitive) == 0;
}

// "#EXTINF:" seconds. Our files hold whole seconds; other programs write decimals
// ("1.000000"), attributes after the number, or -1 for an unknown length.
int64_t ParseExtInfMs(const QString &AText)
{
    const QString t = AText.trimmed();
    qsizetype end = 0;
    while (end < t.size() && !t.at(end).isSpace())
        ++end;
    bool ok = false;
    const double seconds = t.left(end).toDouble(&ok);
    if (!ok || !(seconds > 0) || seconds > 2147483.0)
        return 0;
    return int64_t(std::floor(seconds * 1000.0 + 0.5));
}

// The first "," outside double quotes (attribute values may hold commas).
qsizetype ExtInfComma(const QString &S)
{
    bool quoted = false;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S.at(i);
        if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            return i;
    }
    return S.indexOf(u',');
}

// Blank lines and the "#" lines of extended M3U (directives, comments) name no item.
bool IsNoItemLine(const QString &ALine)
{
    return ALine.trimmed().isEmpty() || ALine.startsWith(u'#');
}

// "rtmp://", "rtsp://", "udp://", "mms://", "srt://" ...: an address, never a local path.
bool IsSchemeAddress(const QString &S)
{
    if (IsURL(S))
        return true;
    const qsizetype sep = S.indexOf(QLatin1String("://"));
    // Two characters at least: "C://x" is a drive.
    if (sep < 2)
        return false;
    if (!S.at(0).isLetter() || S.at(0).unicode() > 0x7F)
        return false;
    for (qsizetype i = 1; i < sep; ++i) {
        const QChar c = S.at(i);
        if (c.unicode() > 0x7F || !(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.'))
            return false;
    }
    return !S.startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
}

// The local path of "file:///a%20b.mp3" or "file://localhost/a.mp3"; empty for another
// host, which no local path can name.
QString LocalPathOfFileUrl(const QString &AUrl)
{
    const QUrl url(AUrl);
    if (!url.isValid())
        return QString();
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return QString();
    return url.path(QUrl::FullyDecoded);
}

// Editors leave blanks and tabs around a path line (Windows ones at its end, hand
// indentation at its start). They go, unless a file of that exact name exists (names may
// begin or end in a blank here).
QString WithoutStrayBlanks(const QString &APath, const QString &APlaylistFN)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = APath.size();
    while (begin < end && blank(APath.at(begin)))
        ++begin;
    while (end > begin && blank(APath.at(end - 1)))
        --end;
    if (begin == 0 && end == APath.size())
        return APath;
    QString whole = APath;
    if (!APlaylistFN.isEmpty() && IsRelativePlaylistPath(whole))
        MakeAbsolutePlaylistPath(whole, APlaylistFN);
    if (QFileInfo(whole).isFile())
        return APath;
    return APath.mid(begin, end - begin);
}

// The playlist file's folder with a trailing "/".
QString PlaylistFolder(const QString &PlaylistFN)
{
    QString folder = QFileInfo(PlaylistFN).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}


// The name as it is. A line break cannot stand in a path line: a local file whose name
// holds one is written as a "file://" address, which the reader turns back into the name.
// A relative name that begins with "#" would read as a comment, and one that begins with a
// blank or tab loses it to the indent rule: "./" before it keeps it a path for every reader.
QString PathLine(const QString &AName, qsizetype AStrip)
{
    if (!AName.contains(u'\n') && !AName.contains(u'\r')) {
        const QString line = AName.mid(AStrip);
        if (AStrip > 0 && !line.isEmpty() && (line.at(0) == u'#' || line.at(0) == u' ' || line.at(0) == u'\t'))
            return QStringLiteral("./") + line;
        return line;
    }
    if (AName.startsWith(u'/'))
        return QString::fromUtf8(QUrl::fromLocalFile(AName).toEncoded());
    return LineBreaksToBlanks(AName);
}

} // namespace

// ---- reading -------------------------------------------------------------------------

// Bytes of another kind of file (audio, an image, random data) read as junk entries:
// refused as not text, so the file is never saved back in their place. A stray control
// character (a DOS end-of-file mark) is no reason.
namespace {
bool IsOtherData(const QString &AText)
{
    qsizetype control = 0;
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n' && u != 0x1A) || u == 0x7F)
            ++control;
    }
    return control >= 3 && control * 33 > AText.size();
}
} // namespace

int LoadTextFile(const QString &FileName, TTextEncoding DefaultEncoding, QStringList &Lines)
{
    QByteArray data;
    switch (vc::ReadRegularFile(FileName, MaxPlaylistFileSize, data)) {
    case vc::TFileReadResult::frOk: break;
    case vc::TFileReadResult::frNotFound: return M3U_NOT_FOUND;
    case vc::TFileReadResult::frTooLarge: return M3U_TOO_LARGE;
    default: return M3U_READ_ERROR; // a folder, FIFO or device, or a read error
    }

    const bool m3u8 = IsM3U8Name(FileName);
    TTextEncoding def = m3u8 ? TTextEncoding::UTF8 : DefaultEncoding;
    QString text;
    std::optional<QStringConverter::Encoding> enc;
    qsizetype skip = 0;
    if (data.startsWith("\xEF\xBB\xBF")) {
        enc = QStringConverter::Utf8;
        skip = 3;
    } else if (data.startsWith("\xFF\xFE")) {
        enc = QStringConverter::Utf16LE;
        skip = 2;
    } else if (data.startsWith("\xFE\xFF")) {
        enc = QStringConverter::Utf16BE;
        skip = 2;
    } else if (def == TTextEncoding::UTF8) {
        enc = QStringConverter::Utf8;
    }
    if (enc) {
        // A UTF-16 text cut in the middle of a character.
        if (*enc != QStringConverter::Utf8 && (data.size() - skip) % 2 != 0)
            return M3U_DECODE_ERROR;
        QStringDecoder dec(*enc, QStringConverter::Flag::Stateless);
        text = dec.decode(QByteArrayView(data).sliced(skip));
        if (dec.hasError())
            return *enc == QStringConverter::Utf8 && IsOtherData(QString::fromUtf8(QByteArrayView(data).sliced(skip)))
                       ? M3U_NOT_TEXT
                       : M3U_DECODE_ERROR;
    } else {
        // Editors now write ".m3u" files in UTF-8 without a mark; bytes that are valid
        // UTF-8 are read so, anything else in the ANSI code page.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(data);
        if (utf8.hasError())
            text = vc::AnsiToString(data);
    }
    if (IsOtherData(text))
        return M3U_NOT_TEXT;
    text.replace(QChar(0), QChar(0x14));
    Lines = vc::SplitTextLines(text);
    return M3U_OK;
}

int LoadM3U(const QString &Source, TPlaylistEntryArr &Entries, bool IsText)
{
    QStringList lines;
    if (IsText) {
        lines = vc::SplitTextLines(Source);
    } else {
        // Without a mark, valid UTF-8 reads as UTF-8 whatever the default.
        const int rc = LoadTextFile(Source, TTextEncoding::Ansi, lines);
        if (rc != M3U_OK) {
            if (rc != M3U_NOT_FOUND)
                SetLoadFailed(Source, true);
            return rc;
        }
        SetLoadFailed(Source, false);
    }

    // An HLS media playlist lists the segments of one stream: the stream is one item.
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("#EXT-X-TARGETDURATION"))) {
            TPlaylistEntryArr one;
            if (!IsText) {
                TPlaylistEntry e;
                e.Filename = Source;
                e.TrackId = -1;
                one.append(e);
            }
            Entries = one;
            return M3U_OK;
        }
    }

    // At most one item a line: a list of thousands grows no array on the way (each step
    // would move every entry so far).
    TPlaylistEntryArr out;
    out.reserve(lines.size());
    const qsizetype n = lines.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QString &line = lines.at(i);
        if (line.trimmed() == QLatin1String("#EXTM3U"))
            continue;
        TPlaylistEntry e;
        QString path;
        const qsizetype inf = line.indexOf(QLatin1String("#EXTINF:"));
        const bool hasInf = inf >= 0;
        if (hasInf) {
            QString rest = line.mid(inf + 8);
            const qsizetype comma = ExtInfComma(rest);
            if (comma >= 0) {
                e.Duration = int32_t(ParseExtInfMs(rest.left(comma)));
                rest = rest.mid(comma + 1);
            }
            e.Title = rest;
            // Other programs put their own directives ("#EXTVLCOPT:", "#EXT-X-..."),
            // comments and blank lines between "#EXTINF:" and its path line.
            while (i + 1 < n && IsNoItemLine(lines.at(i + 1)) && !lines.at(i + 1).contains(QLatin1String("#EXTINF:")))
                ++i;
            // An "#EXTINF:" without a path line names nothing.
            if (i + 1 >= n || lines.at(i + 1).contains(QLatin1String("#EXTINF:")))
                continue;
            path = lines.at(++i);
        } else {
            // Blank lines and the other "#" lines of extended M3U (directives, comments)
            // name no item.
            if (IsNoItemLine(line))
                continue;
            path = line;
        }
        // An indented address is the address.
        {
            qsizetype indent = 0;
            while (indent < path.size() && (path.at(indent) == u' ' || path.at(indent) == u'\t'))
                ++indent;
            const QString unindented = path.mid(indent);
            if (indent > 0 && (IsSchemeAddress(unindented) || unindented.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)))
                path = unindented;
        }
        // Media players write local files as "file:///music/a%20b.mp3" or
        // "file://localhost/music/a.mp3".
        if (path.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
            const QString local = LocalPathOfFileUrl(path);
            if (!local.isEmpty())
                path = local;
        }
        const bool address = IsSchemeAddress(path);
        if (!address && !IsNonFileM3UEntry(path))
            path = WithoutStrayBlanks(path, IsText ? QString() : Source);
        if (!IsText && !address && IsRelativePlaylistPath(path) && !IsNonFileM3UEntry(path))
            MakeAbsolutePlaylistPath(path, Source);
        e.Filename = path;
        if (!hasInf && !address)
            SplitArtistTitle(path, e.Artist, e.Title);
        e.TrackId = -1;
        out.append(std::move(e));
    }
    // A list with a line of its own for each "#EXTINF:" holds half as many items as lines.
    if (out.capacity() > out.size() + out.size() / 4)
        out.squeeze();
    Entries = std::move(out);
    return M3U_OK;
}

int LoadM3UFile(const QString &FN, TPlaylistEntryArr &Entries)
{
    return LoadM3U(FN, Entries, false);
}

int LoadFolderEntries(const QString &Folder, TPlaylistEntryArr &Entries)
{
    QString folder = Folder;
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    const QStringList files = GetFolderFiles(folder, false, IsSupportedEntryFile);
    TPlaylistEntryArr out;
    out.reserve(files.size());
    for (const QString &f : files) {
        TPlaylistEntry e;
        e.Filename = f;
        out.append(e);
    }
    Entries = out;
    return int(out.size());
}

int GetM3UDuration(const QString &FN)
{
    QStringList lines;
    if (LoadTextFile(FN, TTextEncoding::Ansi, lines) != M3U_OK)
        return 0;
    if (lines.isEmpty() || lines.first().trimmed() != QLatin1String("#EXTM3U"))
        return 0;
    int64_t ms = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const qsizetype inf = line.indexOf(QLatin1String("#EXTINF:"));
        if (inf < 0)
            continue;
        const QString rest = line.mid(inf + 8);
        const qsizetype comma = ExtInfComma(rest);
        if (comma >= 0)
            ms += ParseExtInfMs(rest.left(comma));
        ++i; // the path line
    }
    return int(qMin<int64_t>(ms / 1000, std::numeric_limits<int>::max()));
}

void EnableM3UUtf8Default()
{
    gUtf8Default = true;
}

void DisableM3UUtf8Default()
{
    gUtf8Default = false;
}

// ---- paths and entry kinds -------------------------------------------------------------

bool IsRelativePlaylistPath(const QString &S)
{
    if (IsSchemeAddress(S) || S.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return false;
    if (S.size() <= 1)
        return true;
    // Linux absolute paths, and the Windows forms older playlists hold ("C:\...",
    // "\\server\...") which no folder of ours can complete.
    if (S.startsWith(u'/') || S.at(1) == u':' || S.startsWith(QLatin1String("\\\\")))
        return false;
    return true;
}

QString CleanPlaylistPath(const QString &APath)
{
    if (!APath.startsWith(u'/'))
        return APath;
    return QDir::cleanPath(APath);
}

void MakeAbsolutePlaylistPath(QString &S, const QString &PlaylistFN)
{
    if (S.size() < 2)
        return;
    QString rel = S;
    // Playlists made on Windows separate folders with "\".
    rel.replace(u'\\', u'/');
    if (S.startsWith(u'\\') || S.startsWith(u'/')) {
        S = QLatin1Char('/') + rel.mid(1);
    } else {
        // "./#1 Hit.mp3" names the file "#1 Hit.mp3" beside the list.
        while (rel.startsWith(QLatin1String("./")))
            rel.remove(0, 2);
        S = PlaylistFolder(PlaylistFN) + rel;
    }
    S = CleanPlaylistPath(S);
}

bool IsSpecialM3UEntry(const QString &S)
{
    const QString s = S.toLower();
    for (const char *p : {"tts=", "saytime=", "dtmf=", "teaser=", "pause #", "container=", "beep."})
        if (s.startsWith(QLatin1String(p)))
            return true;
    return false;
}

bool IsNonFileM3UEntry(const QString &S)
{
    const QString ext = vc::EntryFileExt(S).toLower();
    if (ext == u".command" || ext == u".comment" || ext == u".hourmarker")
        return true;
    if (IsSpecialM3UEntry(S))
        return true;
    return IsTrackListEntry(S) && S.startsWith(QLatin1String("library:"), Qt::CaseInsensitive);
}

bool IsVirtualEntry(const QString &S)
{
    return IsURL(S) || IsCommand(S) || IsCommandFile(S) || IsTrackListEntry(S) || IsSayTimeEntry(S) ||
           IsLineInEntry(S) || IsPauseEntry(S) || IsTTSEntry(S) || IsDTMFEntry(S) || IsTeaserEntry(S) ||
           IsCommentEntry(S) || IsHourMarkerEntry(S) || IsContainerEntry(S) || IsBeepEntry(S);
}

bool IsGeneratedEntry(const QString &S)
{
    return IsCommand(S) || IsCommandFile(S) || IsTTSEntry(S) || IsSayTimeEntry(S) || IsDTMFEntry(S) ||
           IsTeaserEntry(S);
}

// ---- supported extensions ----------------------------------------------------------------

const QStringList &SupportedExtensions()
{
    static const QStringList list = [] {
        QStringList l = AudioFileExtensions();
        l += VideoFileExtensions();
        l << QStringLiteral("cmd");
        return l;
    }();
    return list;
}

void InitSupportedExtensions()
{
    (void)SupportedExtensions();
}

bool HasExtensionIn(const QString &Ext, const QStringList &List)
{
    const QString e = Ext.toLower().mid(1);
    return !e.isEmpty() && List.contains(e, Qt::CaseInsensitive);
}

bool IsSupportedExtension(const QString &Ext)
{
    return HasExtensionIn(Ext, SupportedExtensions());
}

QString GetAudioFileFilter()
{
    const QStringList &l = SupportedExtensions();
    QStringList patterns;
    for (const QString &e : l)
        patterns << QStringLiteral("*.") + e;
    return l.join(u'/') + u'|' + patterns.join(u';');
}

bool IsSupportedEntryFile(const QString &APath)
{
    return IsSupportedExtension(vc::EntryFileExt(APath));
}

// ---- writing -------------------------------------------------------------------------------

QString MakeM3UText(const QList<TM3UWriteEntry> &AEntries, const QString &APlaylistFN, bool ARelative)
{
    qsizetype strip = 0;
    if (ARelative && !AEntries.isEmpty()) {
        QStringList names;
        for (const TM3UWriteEntry &e : AEntries)
            names << e.Name;
        const QString common = vc::CommonFolderOf(names);
        const QString folder = PlaylistFolder(APlaylistFN);
        if (!common.isEmpty() && common.startsWith(folder))
            strip = folder.size();
    }
    QString text = QStringLiteral("#EXTM3U\r\n");
    for (const TM3UWriteEntry &e : AEntries) {
        text += QStringLiteral("#EXTINF:") + QString::number(e.Seconds) + u',' + LineBreaksToBlanks(e.Title) + QStringLiteral("\r\n");
        text += PathLine(e.Name, strip) + QStringLiteral("\r\n");
    }
    return text;
}

namespace vc {

QString CommonFolderOf(const QStringList &ANames)
{
    if (ANames.isEmpty())
        return QString();
    QString common = ANames.first();
    for (const QString &name : ANames) {
        qsizetype k = 0;
        while (k < common.size() && k < name.size() && common.at(k) == name.at(k))
            ++k;
        common.truncate(k);
        if (common.isEmpty())
            break;
    }
    const qsizetype slash = common.lastIndexOf(u'/');
    return slash >= 0 ? common.left(slash + 1) : QString();
}

QByteArray EncodeM3UText(const QString &AFileName, const QString &AText, bool AForceUTF8)
{
    const bool ansi = !AForceUTF8 && vc::EntryFileExt(AFileName).toLower() == u".m3u";
    if (ansi && IsAnsiRepresentable(AText))
        return StringToAnsi(AText);
    return QByteArray("\xEF\xBB\xBF") + AText.toUtf8();
}

bool SaveM3UFile(const QString &AFileName, const QString &AText, bool AForceUTF8, QString *AError)
{
    if (IsPlaylistLoadFailed(AFileName)) {
        if (AError)
            *AError = QStringLiteral("The playlist \"%1\" could not be read when it was opened; it is not "
                                     "saved over.")
                          .arg(AFileName);
        return false;
    }
    try {
        WriteFileAtomically(AFileName, EncodeM3UText(AFileName, AText, AForceUTF8));
    } catch (const Exception &e) {
        if (AError)
            *AError = e.Message();
        return false;
    }
    return true;
}

QString M3UErrorText(int ACode, const QString &AFileName)
{
    switch (ACode) {
    case M3U_TOO_LARGE: return QStringLiteral("The playlist \"%1\" is larger than 20 MB.").arg(AFileName);
    case M3U_NOT_FOUND: return QStringLiteral("The playlist \"%1\" does not exist.").arg(AFileName);
    case M3U_READ_ERROR: return QStringLiteral("The playlist \"%1\" cannot be read.").arg(AFileName);
    case M3U_DECODE_ERROR:
        return QStringLiteral("The playlist \"%1\" is not valid text in its encoding.").arg(AFileName);
    case M3U_NOT_TEXT:
        return QStringLiteral("The file \"%1\" is not a playlist: it holds no text, perhaps another kind of file.")
            .arg(AFileName);
    default: return QString();
    }
}

bool IsPlaylistLoadFailed(const QString &AFileName)
{
    const QString key = FailedKey(AFileName);
    QMutexLocker l(&gFailedLock);
    return gFailedLoads.contains(key);
}

void ClearPlaylistLoadFailed(const QString &AFileName)
{
    SetLoadFailed(AFileName, false);
}

} // namespace vc
