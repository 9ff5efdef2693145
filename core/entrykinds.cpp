#include "core/entrykinds.h"

#include "core/formatting.h"
#include "core/urlsafety.h"
#include "core/utils.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <limits>
#include <type_traits>

namespace {

// Entry patterns are ASCII; lower-casing without a locale keeps "LINE.IN" a line entry
// under a Turkish locale too.
QString Lower(const QString &s)
{
    return s.toLower();
}

// Whether the text, lower-cased, starts with the lower-case ASCII APrefix, decided without a
// copy while the text's characters are ASCII: 1 yes, 0 no, -1 when a non-ASCII character
// comes first (its lower case may differ in length, so only lowering the text tells).
// Entry checks run several times for every playlist item.
int AsciiLowerPrefix(QStringView S, QLatin1String APrefix)
{
    for (qsizetype i = 0; i < APrefix.size(); ++i) {
        if (i >= S.size())
            return 0;
        char16_t c = S[i].unicode();
        if (c >= 0x80)
            return -1;
        if (c >= u'A' && c <= u'Z')
            c += 32;
        if (c != char16_t(uchar(APrefix[i].toLatin1())))
            return 0;
    }
    return 1;
}

// Lower(S).startsWith(APrefix).
bool LowerStartsWith(const QString &S, QLatin1String APrefix)
{
    const int r = AsciiLowerPrefix(S, APrefix);
    return r >= 0 ? r == 1 : Lower(S).startsWith(APrefix);
}

// Lower(S.left(n)) == AText, n its length.
bool LowerLeftIs(const QString &S, QLatin1String AText)
{
    const int r = AsciiLowerPrefix(S, AText);
    return r >= 0 ? r == 1 : Lower(S.left(AText.size())) == AText;
}

bool IsPathDelim(QChar c)
{
    return c == u'/' || c == u'\\';
}

// Index of the last folder delimiter (or of a drive colon "X:"), -1 when none.
qsizetype LastDelim(QStringView s)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (IsPathDelim(s.at(i)))
            return i;
    if (s.size() >= 2 && s.at(1) == u':' && s.at(0).isLetter())
        return 1;
    return -1;
}

// Index of the extension's dot, -1 when the file-name part has none.
qsizetype ExtDot(QStringView s)
{
    const qsizetype dot = s.lastIndexOf(u'.');
    return dot > LastDelim(s) ? dot : -1;
}

// The name without its extension (and, unless AKeepPath, without its folder), in place.
QStringView FileNameNoExt(const QString &S, bool AKeepPath)
{
    if (AKeepPath) {
        const qsizetype dot = ExtDot(S);
        return dot >= 0 ? QStringView(S).left(dot) : QStringView(S);
    }
    const QStringView s = QStringView(S).sliced(LastDelim(S) + 1);
    // ExtDot of a name without folder delimiters: only a drive colon can come before the dot.
    const qsizetype dot = s.lastIndexOf(u'.');
    const qsizetype drive = s.size() >= 2 && s.at(1) == u':' && s.at(0).isLetter() ? 1 : -1;
    return dot > drive ? s.left(dot) : s;
}

QString CutAtLastBar(const QString &s)
{
    const qsizetype b = s.lastIndexOf(u'|');
    return b >= 0 ? s.left(b) : s;
}

int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

const QString kSeparators[] = {
    QStringLiteral(" - "), QStringLiteral("_-_"), QStringLiteral("-"),   QStringLiteral(" _ "),
    QStringLiteral("_ "),  QStringLiteral(" _"),  QStringLiteral("_"),   QStringLiteral(" \u2013 "),
    QStringLiteral(" \u2013"), QStringLiteral("\u2013 "), QStringLiteral("\u2013"),
};

QString CleanPart(QString s)
{
    // Most parts hold none of what is cleaned: one look instead of four searches.
    bool clean = true;
    for (qsizetype i = 0; i < s.size() && clean; ++i) {
        const QChar c = s.at(i);
        clean = c != u'%' && c != u'_' && !(c == u' ' && i + 1 < s.size() && s.at(i + 1) == u' ');
    }
    if (clean)
        return s.trimmed();
    s.replace(QLatin1String("%20"), QLatin1String(" "));
    s.replace(u'_', u' ');
    s.replace(QLatin1String("  "), QLatin1String(" "));
    s.replace(QLatin1String("  "), QLatin1String(" "));
    return s.trimmed();
}

// Artist and title at the first separator found. AText is a QString (the artist shares its
// data when there is no separator) or a view into a longer name (a file name cut from its
// path, not copied on the way).
template <class T> void SplitAtSeparator(const T &AText, QString &Artist, QString &Title)
{
    const QStringView text(AText);
    qsizetype at = -1;
    qsizetype length = 0;
    // Every separator has one of these; most file names have none.
    if (text.contains(u'-') || text.contains(u'_') || text.contains(u'\u2013'))
        for (const QString &sep : kSeparators)
            if ((at = text.indexOf(sep)) >= 0) {
                length = sep.size();
                break;
            }
    if (at >= 0) {
        Artist = text.left(at).toString();
        Title = text.sliced(at + length).toString();
    } else {
        if constexpr (std::is_same_v<T, QString>)
            Artist = AText;
        else
            Artist = AText.toString();
        Title.clear();
    }
    Artist = CleanPart(std::move(Artist));
    Title = CleanPart(std::move(Title));
}

// Texts read aloud are small; a larger file is not a script but something else.
constexpr qint64 kMaxTTSFileSize = 1024 * 1024;

// The file's words: a BOM decides the encoding, else UTF-8 when valid, else Windows-1252.
bool ReadTextFile(const QString &path, QString &text, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The text-to-speech file \"%1\" cannot be read: %2").arg(path, f.errorString());
        return false;
    }
    if (f.size() > kMaxTTSFileSize) {
        error = QStringLiteral("The text-to-speech file \"%1\" is larger than 1 MB.").arg(path);
        return false;
    }
    const QByteArray data = f.read(kMaxTTSFileSize + 1);
    if (data.size() > kMaxTTSFileSize) {
        error = QStringLiteral("The text-to-speech file \"%1\" is larger than 1 MB.").arg(path);
        return false;
    }
    if (auto bom = QStringConverter::encodingForData(data)) {
        QStringDecoder dec(*bom); // drops the BOM
        text = dec.decode(data);
    } else {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(data);
        if (utf8.hasError()) {
            text = vc::AnsiToString(data);
        }
    }
    if (text.contains(QChar(0))) {
        error = QStringLiteral("The text-to-speech file \"%1\" is not a text file.").arg(path);
        return false;
    }
    return true;
}

} // namespace

namespace vc {

QString EntryFileNamePart(const QString &S)
{
    return S.mid(LastDelim(S) + 1);
}

QString EntryFileExt(const QString &S)
{
    const qsizetype dot = ExtDot(S);
    return dot >= 0 ? S.mid(dot) : QString();
}

void SplitArtistTitleText(const QString &AText, QString &Artist, QString &Title)
{
    SplitAtSeparator(AText, Artist, Title);
}

} // namespace vc

bool IsURL(const QString &S)
{
    // Only A-Z are folded: a non-ASCII character never matches.
    const auto is = [&S](const char *AScheme) { return AsciiLowerPrefix(S, QLatin1String(AScheme)) == 1; };
    return is("http://") || is("ftp://") || is("mms://") || is("https://");
}

int32_t GetLineInIndex(const QString &S)
{
    const QStringView n = QStringView(S).sliced(LastDelim(S) + 1);
    const auto is = [n](const char *AName) { return AsciiLowerPrefix(n, QLatin1String(AName)) == 1; };
    if (is("line.in"))
        return 1;
    if (is("line2.in"))
        return 2;
    if (is("line3.in"))
        return 3;
    return 0;
}

bool IsLineInEntry(const QString &S)
{
    return GetLineInIndex(S) > 0;
}

bool IsMicEntry(const QString &S)
{
    return Lower(vc::EntryFileNamePart(S)) == u"mic.in";
}

bool IsM3UFile(const QString &S)
{
    const QString e = Lower(vc::EntryFileExt(S));
    return e == u".m3u" || e == u".m3u8";
}

bool IsVideoFile(const QString &S)
{
    const QString e = Lower(vc::EntryFileExt(S)).mid(1);
    return !e.isEmpty() && VideoFileExtensions().contains(e);
}

bool IsPodcastEntry(const QString &S)
{
    const qsizetype last = S.lastIndexOf(u' ');
    if (last < 0)
        return false;
    const QString before = S.left(last).trimmed();
    const qsizetype prev = before.lastIndexOf(u' ');
    if (prev < 0)
        return false;
    return before.mid(prev + 1).compare(QLatin1String("podcast"), Qt::CaseInsensitive) == 0;
}

bool IsBeepEntry(const QString &S)
{
    return LowerStartsWith(S, QLatin1String("beep."));
}

bool IsPauseEntry(const QString &S)
{
    const QLatin1String pause("pause ");
    if (LowerStartsWith(S, pause))
        return true;
    // The file-name part, looked at in place first.
    const qsizetype name = LastDelim(S) + 1;
    const int r = AsciiLowerPrefix(QStringView(S).sliced(name), pause);
    return r >= 0 ? r == 1 : Lower(S.mid(name)).startsWith(pause);
}

bool IsCDATrack(const QString &S)
{
    return Lower(vc::EntryFileExt(S)) == u".cda";
}

bool IsTeaserEntry(const QString &S)
{
    return LowerLeftIs(S, QLatin1String("teaser="));
}

bool IsContainerEntry(const QString &S)
{
    return LowerStartsWith(S, QLatin1String("container="));
}

bool IsCommentEntry(const QString &S)
{
    return S.endsWith(QLatin1String(".comment"), Qt::CaseInsensitive);
}

bool IsHourMarkerEntry(const QString &S)
{
    return S.endsWith(QLatin1String(".hourmarker"), Qt::CaseInsensitive);
}

bool IsTrackListEntry(const QString &S)
{
    const qsizetype star = S.lastIndexOf(u'*');
    const QString t = CutAtLastBar(star >= 0 ? S.mid(star) : S);
    if (t.size() < 2 || t.size() > 3 || t.at(0) != u'*')
        return false;
    for (qsizetype i = 1; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

bool IsDTMFEntry(const QString &S)
{
    return LowerLeftIs(S, QLatin1String("dtmf="));
}

bool IsTTSEntry(const QString &S)
{
    return LowerLeftIs(S, QLatin1String("tts="));
}

bool IsSayTimeEntry(const QString &S)
{
    return LowerLeftIs(S, QLatin1String("saytime="));
}

int32_t GetPauseDuration(const QString &S)
{
    const qsizetype last = S.lastIndexOf(u' ');
    if (last < 0)
        return 0;
    QString word = S.mid(last + 1).trimmed();
    int64_t unit = 60000;
    if (word.startsWith(u'#')) {
        word.remove(0, 1);
        unit = 1000;
    }
    bool ok = false;
    const qlonglong n = word.toLongLong(&ok, 10);
    // A negative length means nothing sensible; an enormous one is held at the limit.
    if (!ok || n < 0)
        return 0;
    if (n > std::numeric_limits<int32_t>::max() / unit)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(n * unit);
}

QString GetStreamURL(const QString &S, bool AHideCredentials)
{
    QString addr = S;
    const qsizetype last = S.lastIndexOf(u' ');
    if (last >= 0)
        addr = S.left(last + 1).trimmed();
    // Credentials go whether or not the text parses as an address: nothing is shown with them.
    if (AHideCredentials)
        return S.contains(QLatin1String("://")) ? StripUrlCredentials(S) : addr;
    return addr;
}

QString GetDTMFSequence(const QString &S)
{
    return S.mid(5).toUpper();
}

QString GetTTSHeader(const QString &S)
{
    const qsizetype semi = S.indexOf(u';');
    return semi >= 0 ? S.left(semi + 1) : S.left(4);
}

bool IsTTSBodyFile(const QString &ABody)
{
    // A Linux path, or the Windows forms "X:\..." and "\\server\..." that older playlists hold.
    return ABody.startsWith(u'/') || ABody.mid(1, 2) == QLatin1String(":\\") ||
           ABody.startsWith(QLatin1String("\\\\"));
}

QString GetTTSFilePath(const QString &S, const QDateTime &ATime)
{
    QString body = S.mid(GetTTSHeader(S).size());
    ExpandDateTimeMacros(body, ATime);
    return IsTTSBodyFile(body) ? body : QString();
}

void ResolveTTSEntry(QString &S, const QDateTime &ATime, const TTTSFileCheck &AAllowFile,
                     QString *AError)
{
    const QString header = GetTTSHeader(S);
    QString body = S.mid(header.size());
    ExpandDateTimeMacros(body, ATime);
    QString error;
    if (IsTTSBodyFile(body)) {
        const QString path = body;
        body.clear();
        // Windows forms cannot name a file here; reading them as relative names would be wrong.
        const QString canonical = path.startsWith(u'/') ? QFileInfo(path).canonicalFilePath() : QString();
        if (canonical.isEmpty() || !QFileInfo(canonical).isFile()) {
            error = QStringLiteral("The text-to-speech file \"%1\" does not exist.").arg(path);
        } else if (!AAllowFile || !AAllowFile(canonical)) {
            error = QStringLiteral("The text-to-speech file \"%1\" is outside the folders that may be read.")
                        .arg(path);
        } else {
            QString text;
            if (ReadTextFile(canonical, text, error)) {
                body = text.trimmed();
                ExpandDateTimeMacros(body, ATime);
            }
        }
    }
    if (AError)
        *AError = error;
    S = header + body;
}

int32_t GetTrackListFlags(const QString &S)
{
    const QString rest = CutAtLastBar(S);
    const qsizetype after = rest.lastIndexOf(u'*') + 1; // 0 when there is no "*"
    if (rest.size() - after > 2)
        return 0;
    int32_t r = 0;
    for (qsizetype i = after; i < rest.size(); ++i) {
        const int d = HexDigit(rest.at(i));
        if (d < 0)
            return 0;
        r = r * 16 + d;
    }
    return r;
}

QString GetTrackListSource(const QString &S)
{
    const QString rest = CutAtLastBar(S);
    const qsizetype star = rest.lastIndexOf(u'*');
    if (star < 0 || rest.size() - star > 3)
        return QString();
    return rest.left(star);
}

QString GetTrackListPreset(const QString &S)
{
    const qsizetype b = S.lastIndexOf(u'|');
    return b >= 0 ? S.mid(b + 1) : QString();
}

QString ExtractFileNameNoExt(const QString &S, bool KeepPath)
{
    if (IsURL(S))
        return S;
    const QStringView s = FileNameNoExt(S, KeepPath);
    return s.size() == S.size() ? S : s.toString();
}

void SplitArtistTitle(const QString &S, QString &Artist, QString &Title)
{
    if (IsURL(S)) {
        Artist.clear();
        Title = GetStreamURL(S, true);
        return;
    }
    SplitAtSeparator(FileNameNoExt(S, false), Artist, Title);
}

void FillArtistTitleFromFileName(QString &FileName, QString &Artist, TPlaylistEntry &Entry,
                                 const QString &AStreamTitle, bool AHideURL,
                                 const QString &AHiddenName)
{
    if (!IsURL(FileName)) {
        SplitArtistTitle(FileName, Artist, Entry.Title);
        return;
    }
    if (!AStreamTitle.isEmpty()) {
        // A song title is not a path: "AC/DC - Mr. Big" keeps its slash and its dot.
        if (IsURL(AStreamTitle))
            SplitArtistTitle(AStreamTitle, Artist, Entry.Title);
        else
            vc::SplitArtistTitleText(AStreamTitle, Artist, Entry.Title);
    } else {
        Artist.clear();
        Entry.Title = AHideURL ? AHiddenName : GetStreamURL(FileName, true);
    }
    if (AHideURL)
        FileName = AHiddenName;
}
