/*
 * Builds a play report from the daily csv files of a period. BuildReport drives it: ReadPlays
 * decodes the files on worker threads, ApplyPlayedTimes measures each play against the next one,
 * and the rows are then listed singly or grouped by file name, completed with track data, filtered
 * and sorted. The order matters, because played times need rows in time order and grouping sorts
 * them by name. Fields are known by their position in one fixed list, which the sort, the captions
 * and the stored settings share, and by a key that FieldValue turns into text.
 */
#include "logvista/lv_report.h"

#include "audio/funcs_bass.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/formatting.h"
#include "core/boundedread.h"
#include "core/translations.h"
#include "core/settingscollections.h"
#include "data/tags_manager.h"
#include "logvista/lv_settings.h"
#include "playback/filetypes.h"
#include "playback/playbacksettings.h"
#include "player/reports/vc_mainlog.h"

#include <QCollator>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <thread>
#include <cmath>

namespace vc::lv {

namespace {

// The order is binding: an entry's index is its stored number, its case in CompareRows and the
// number in its caption key, and a sort field is that index plus one. Moving an entry makes saved
// settings point at another field. The third value is the width hint for LayoutReportColumns; an
// empty one takes a share of the remaining width.
const TReportField GStandardFields[BaseFieldCount] = {
    {QStringLiteral("Title"), QStringLiteral("title"), {}},
    {QStringLiteral("Artist"), QStringLiteral("artist"), {}},
    {QStringLiteral("Album"), QStringLiteral("album"), {}},
    {QStringLiteral("Year"), QStringLiteral("year"), QStringLiteral("4")},
    {QStringLiteral("Genre"), QStringLiteral("genre"), {}},
    {QStringLiteral("Comment"), QStringLiteral("comment"), {}},
    {QStringLiteral("Playcount"), QStringLiteral("playcount"), QStringLiteral("8")},
    {QStringLiteral("Length"), QStringLiteral("len"), QStringLiteral("8")},
    {QStringLiteral("Start Date/Time"), QStringLiteral("sttime"), QStringLiteral("20")},
    {QStringLiteral("Start Date"), QStringLiteral("startdate"), QStringLiteral("12")},
    {QStringLiteral("Start Time"), QStringLiteral("starttime"), QStringLiteral("12")},
    {QStringLiteral("Listeners"), QStringLiteral("listeners"), QStringLiteral("11")},
    {QStringLiteral("File Name"), QStringLiteral("filename"), {}},
    {QStringLiteral("Total length"), QStringLiteral("totallen"), QStringLiteral("8")},
    {QStringLiteral("Language"), QStringLiteral("language"), {}},
    {QStringLiteral("Publisher"), QStringLiteral("publisher"), {}},
    {QStringLiteral("Album Artist"), QStringLiteral("albumartist"), {}},
    {QStringLiteral("Composer"), QStringLiteral("composer"), {}},
    {QStringLiteral("Copyright"), QStringLiteral("copyright"), {}},
};

// Text that is no whole number, or one too large for an int, counts as 0.
int DecimalOrZero(const QString &S)
{
    bool ok = false;
    const int v = S.toInt(&ok);
    return ok ? v : 0;
}

// The day a report file is named after ("yyyy-mm-dd.csv"); invalid when it is none.
QDate FileDay(const QString &AName)
{
    // The separators are not checked here, just the three numbers. An impossible date such as
    // month 13 yields an invalid QDate, which ReportFilesOf skips.
    const int y = DecimalOrZero(AName.mid(0, 4));
    const int m = DecimalOrZero(AName.mid(5, 2));
    const int d = DecimalOrZero(AName.mid(8, 2));
    if (y == 0 || m == 0 || d == 0)
        return {};
    return QDate(y, m, d);
}

// AError (when given) says why the file could not be read, or that its bytes are not text
// in its encoding.
QStringList LoadLines(const QString &AFileName, QString *AError = nullptr)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (AError)
            *AError = f.errorString();
        return {};
    }
    const QByteArray data = f.readAll();
    // A read that breaks off still returns the lines it got; AError then tells that they are not
    // the whole file.
    if (f.error() != QFileDevice::NoError && AError)
        *AError = f.errorString();
    // A byte order mark decides the encoding; without one the bytes are taken as UTF-8.
    const auto bom = QStringConverter::encodingForData(data);
    QStringDecoder dec(bom.value_or(QStringConverter::Utf8), QStringDecoder::Flag::Stateless);
    QStringList lines = SplitTextLines(dec(data));
    // A read error recorded above is kept, since it explains more than the decoding error that may
    // follow from it.
    if (dec.hasError() && AError && AError->isEmpty())
        *AError = QStringLiteral("not text in its encoding");
    return lines;
}

QString ShortDate(const QDate &ADate)
{
    return QLocale().toString(ADate, QLocale::ShortFormat);
}

int64_t DurationBetween(const QDateTime &A, const QDateTime &B)
{
    return A.msecsTo(B);
}

// "yyyy-mm-dd" exactly; invalid otherwise. Fixed format, whatever the locale.
QDate FixedDay(QStringView S)
{
    if (S.size() != 10 || S[4] != u'-' || S[7] != u'-')
        return {};
    int v[3] = {0, 0, 0};
    const int pos[3][2] = {{0, 4}, {5, 2}, {8, 2}};
    for (int k = 0; k < 3; ++k)
        for (int i = pos[k][0]; i < pos[k][0] + pos[k][1]; ++i) {
            if (!S[i].isDigit())
                return {};
            v[k] = v[k] * 10 + S[i].digitValue();
        }
    return QDate(v[0], v[1], v[2]);
}

// "H:mm:ss" or "HH:mm:ss" without the parser's cost; invalid when it is not that form.
QTime QuickTime(QStringView S)
{
    // The hour has one or two digits and the rest always takes six characters, so n - 6 is the
    // hour's length. "9:05:07" gives h = 1, colons at 1 and 4, and parts starting at 0, 2 and 5.
    // Numbers out of range, such as hour 25, make the QTime invalid.
    const qsizetype n = S.size();
    if (n != 7 && n != 8)
        return {};
    const qsizetype h = n - 6;
    if (S[h] != u':' || S[h + 3] != u':')
        return {};
    int parts[3] = {0, 0, 0};
    const qsizetype starts[3] = {0, h + 1, h + 4};
    const qsizetype lens[3] = {h, 2, 2};
    for (int k = 0; k < 3; ++k)
        for (qsizetype i = starts[k]; i < starts[k] + lens[k]; ++i) {
            if (!S[i].isDigit())
                return {};
            parts[k] = parts[k] * 10 + S[i].digitValue();
        }
    return QTime(parts[0], parts[1], parts[2]);
}

// The blank belongs to each prefix, so a title such as "[A]live" still counts as a play of the
// main output.
bool StartsWithPlayerPrefix(const QString &ATitle)
{
    return ATitle.startsWith(QLatin1String("[A] ")) || ATitle.startsWith(QLatin1String("[AUX] ")) ||
           ATitle.startsWith(QLatin1String("[Cart] "));
}

int CompareText(const QString &A, const QString &B)
{
    // A sort compares very often, so each thread builds its collator once and keeps it. It holds
    // the default locale of that first use; a later change of locale does not reach it.
    static thread_local QCollator coll = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return coll.compare(A, B);
}

template <typename T> int CompareNum(T A, T B)
{
    return A < B ? -1 : (A > B ? 1 : 0);
}

// A count of 0 or -1 means that no count applies, and the single length is used. The cast comes
// before the multiplication because 1000 plays of an hour are 3,600,000,000 ms, more than 32 bits
// hold.
int64_t TotalLen(const TSongInfo &R)
{
    return R.PlayCount > 0 ? int64_t(R.Len) * R.PlayCount : R.Len;
}

// AField is the index into GStandardFields. Any other number makes all rows equal, which leaves a
// stable sort's order untouched.
int CompareRows(const TSongInfo &A, const TSongInfo &B, int AField)
{
    switch (AField) {
    case 0: return CompareText(A.T.Title, B.T.Title);
    case 1: return CompareText(A.T.Artist, B.T.Artist);
    case 2: return CompareText(A.T.Album, B.T.Album);
    case 3: return CompareText(A.T.Year, B.T.Year);
    case 4: return CompareText(A.T.Genre, B.T.Genre);
    case 5: return CompareText(A.T.Comment, B.T.Comment);
    case 6: return CompareNum(A.PlayCount, B.PlayCount);
    case 7: return CompareNum(A.Len, B.Len);
    case 8: return CompareNum(A.StTimeF.toMSecsSinceEpoch(), B.StTimeF.toMSecsSinceEpoch());
    case 9: return CompareNum(A.StTimeF.date().toJulianDay(), B.StTimeF.date().toJulianDay());
    case 10: return CompareNum(A.StTimeF.time().msecsSinceStartOfDay(), B.StTimeF.time().msecsSinceStartOfDay());
    case 11: return CompareNum(A.T.Listeners, B.T.Listeners);
    case 12: return CompareText(A.T.Filename, B.T.Filename);
    case 13: return CompareNum(TotalLen(A), TotalLen(B));
    case 14: return CompareText(A.T.Language, B.T.Language);
    case 15: return CompareText(A.T.Publisher, B.T.Publisher);
    case 16: return CompareText(A.T.AlbumArtist, B.T.AlbumArtist);
    case 17: return CompareText(A.T.Composer, B.T.Composer);
    case 18: return CompareText(A.T.Copyright, B.T.Copyright);
    }
    return 0;
}

// The file type index of a stored Id line: the profile's type (from 2) of that Id.
int FileTypeIndexOfId(const QString &AId)
{
    // The types come from the registered settings, so without a registered profile no Id is found.
    // The result -2 keeps an unknown Id apart from the -1 that ApplyFilters uses for the empty
    // entry.
    const IPlaybackSettings *s = GetPlaybackSettings();
    const TFileTypesArray *types = s ? s->FileTypes() : nullptr;
    if (!types)
        return -2;
    for (int i = 2; i < types->Count(); ++i)
        if (types->Items(i)->Id.compare(AId, Qt::CaseInsensitive) == 0)
            return i;
    return -2;
}

} // namespace

QList<TReportField> AvailableReportFields(const QStringList &ACustomNames)
{
    QList<TReportField> out;
    for (const TReportField &f : GStandardFields)
        out << f;
    // Custom fields follow the standard ones, at most five, with keys "vcfield1" to "vcfield5". An
    // empty name still takes its place, so the numbers of the later ones do not shift.
    for (int i = 0; i < ACustomNames.size() && i < 5; ++i)
        out << TReportField{ACustomNames[i], QStringLiteral("vcfield%1").arg(i + 1), {}};
    return out;
}

QStringList TranslatedFieldCaptions(const QString &ALangFile, const QList<TReportField> &AFields)
{
    // The key is the position in AFields, so the list has to be in the order of
    // AvailableReportFields for the captions to match. The field's own caption is the default.
    const TSuMemIniFile ini(ALangFile);
    QStringList out;
    for (qsizetype i = 0; i < AFields.size(); ++i)
        out << ini.ReadString(QStringLiteral("Report.Captions"), QStringLiteral("F%1").arg(i), AFields[i].Caption);
    return out;
}

// Standard fields are stored as their index, custom ones as -1, -2 and so on. With a
// BaseFieldCount of 19, -1 becomes 1 + 19 - 1 = 19, the first place after the standard fields. The
// result is -1 when that place does not exist, for example when a stored custom field has no name
// any more.
int FieldPosition(int AStored, int AAvailableCount)
{
    const int pos = AStored >= 0 ? AStored : -AStored + BaseFieldCount - 1;
    return pos < AAvailableCount ? pos : -1;
}

// The inverse of FieldPosition for positions from 0: with 19 standard fields, 18 stays 18 and 19
// becomes 19 - 19 - 1 = -1.
int StoredFieldNumber(int APos)
{
    return APos < BaseFieldCount ? APos : BaseFieldCount - APos - 1;
}

QString ReportDurationText(int64_t AMs)
{
    // No known length shows as dashes, to tell it from a real but very short one, which shows as
    // 00:00.
    if (AMs <= 0)
        return QStringLiteral("\u2013\u2013:\u2013\u2013");
    // Fractions of a second are cut, not rounded. 3,725,000 ms gives h = 1, m = 62 % 60 = 2 and s
    // = 3725 % 60 = 5, so "1:02:05"; below an hour the hour part is left out.
    const int64_t h = AMs / 3600000;
    const int m = int(AMs / 60000 % 60);
    const int s = int(AMs / 1000 % 60);
    if (h > 0)
        return QString::asprintf("%lld:%.2d:%.2d", static_cast<long long>(h), m, s);
    return QString::asprintf("%.2d:%.2d", int(AMs / 60000), s);
}

int32_t ParseDurationText(const QString &AText)
{
    // The parts count from the right: "25" is seconds, "3:25" is 3 * 60000 + 25 * 1000 = 205000
    // ms. A part that is no whole number counts as 0, and more than three parts give 0 altogether.
    const QStringList p = AText.split(u':');
    int h = 0, m = 0, s = 0;
    switch (p.size()) {
    case 1: s = DecimalOrZero(p[0]); break;
    case 2: m = DecimalOrZero(p[0]); s = DecimalOrZero(p[1]); break;
    case 3: h = DecimalOrZero(p[0]); m = DecimalOrZero(p[1]); s = DecimalOrZero(p[2]); break;
    default: return 0;
    }
    return h * 3600000 + m * 60000 + s * 1000;
}

namespace {

// An attribute value with its entity and character references resolved; a reference it
// cannot read stays as written.
QString XmlValue(QStringView V)
{
    // Most of the cost is avoided for a value without references, which is copied as it is.
    if (!V.contains(u'&'))
        return V.toString();
    QString out;
    out.reserve(V.size());
    for (qsizetype i = 0; i < V.size(); ++i) {
        if (V[i] != u'&') {
            out += V[i];
            continue;
        }
        const qsizetype semi = V.indexOf(u';', i);
        // Without a closing semicolon nothing further can be a reference, so the rest is copied
        // and the loop ends.
        if (semi < 0) {
            out += V.mid(i);
            break;
        }
        const QStringView ent = V.mid(i + 1, semi - i - 1);
        char32_t c = 0;
        if (ent == u"amp")
            c = u'&';
        else if (ent == u"lt")
            c = u'<';
        else if (ent == u"gt")
            c = u'>';
        else if (ent == u"quot")
            c = u'"';
        else if (ent == u"apos")
            c = u'\'';
        else if (ent.startsWith(u'#')) {
            bool ok = false;
            // "&#x41;" leaves "#x41" here, so two characters are skipped and "41" is read in base
            // 16, giving 65, the letter A. "&#65;" skips one and reads base 10.
            const bool hex = ent.size() > 1 && (ent[1] == u'x' || ent[1] == u'X');
            const uint v = ent.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok && v > 0 && v <= 0x10FFFF)
                c = v;
        }
        // Zero stands for "not resolved", which covers unknown names, bad numbers and "&#0;". The
        // text is then copied with its ampersand and semicolon.
        if (c == 0) {
            out += V.mid(i, semi - i + 1);
        } else {
            // A code point above U+FFFF does not fit one QChar and has to be appended as a
            // surrogate pair.
            const QChar pair[2] = {QChar::highSurrogate(c), QChar::lowSurrogate(c)};
            if (QChar::requiresSurrogates(c))
                out.append(pair, 2);
            else
                out += QChar(char16_t(c));
        }
        // The loop's own increment then steps past the semicolon.
        i = semi;
    }
    return out;
}

bool IsXmlSpace(QChar C)
{
    return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n';
}

} // namespace

bool ParseTrackAttributes(const QString &AText, TPlaylistEntry &AEntry)
{
    // The report's own element, read by a small scanner: a year of lines is a lot of XML.
    const QStringView t = QStringView(AText).trimmed();
    // The character after the name must end it, so "<TRACKLIST" is refused. The size test has to
    // come before t[6] is read. A refused text leaves AEntry untouched.
    if (!t.startsWith(u"<TRACK") || t.size() < 7 || !(IsXmlSpace(t[6]) || t[6] == u'/' || t[6] == u'>'))
        return false;
    // Every field that an attribute below can set is emptied first, so one missing from the text
    // does not keep a value from an earlier use of AEntry. Other members, such as Filename, are
    // left alone.
    AEntry.Artist.clear();
    AEntry.Title.clear();
    AEntry.Album.clear();
    AEntry.Year.clear();
    AEntry.Genre.clear();
    AEntry.Comment.clear();
    AEntry.Duration = 0;
    AEntry.Identifier.clear();
    AEntry.Listeners = 0;
    AEntry.Language.clear();
    AEntry.Publisher.clear();
    AEntry.AlbumArtist.clear();
    AEntry.Composer.clear();
    AEntry.Copyright.clear();
    AEntry.SkipReport = false;
    for (QString &f : AEntry.VcField)
        f.clear();
    // Scanning starts behind "<TRACK", which is six characters. Each round reads one name, an
    // equals sign and a quoted value, with blanks allowed in between.
    qsizetype i = 6;
    const qsizetype n = t.size();
    while (i < n) {
        while (i < n && IsXmlSpace(t[i]))
            ++i;
        if (i >= n || t[i] == u'/' || t[i] == u'>')
            break;
        const qsizetype nameStart = i;
        while (i < n && t[i] != u'=' && !IsXmlSpace(t[i]))
            ++i;
        const QStringView name = t.mid(nameStart, i - nameStart);
        while (i < n && IsXmlSpace(t[i]))
            ++i;
        if (i >= n || t[i] != u'=')
            break; // not an attribute: what was read stays
        ++i;
        while (i < n && IsXmlSpace(t[i]))
            ++i;
        // A value must be quoted, by either kind of quote, and ends at the next quote of the same
        // kind. The other kind may occur inside it.
        if (i >= n || (t[i] != u'"' && t[i] != u'\''))
            break;
        const QChar quote = t[i++];
        const qsizetype end = t.indexOf(quote, i);
        // A value that is never closed is dropped and ends the scan; the attributes before it
        // stay.
        if (end < 0)
            break;
        const QStringView value = t.mid(i, end - i);
        i = end + 1;
        // Names match in exact case and unknown ones are passed over. DURATION="3:25" is stored as
        // 205000 ms, SKIPREPORT counts only as exactly "True", and F1 to F5 fill VcField 0 to 4.
        if (name == u"ARTIST") AEntry.Artist = XmlValue(value);
        else if (name == u"TITLE") AEntry.Title = XmlValue(value);
        else if (name == u"ALBUM") AEntry.Album = XmlValue(value);
        else if (name == u"YEAR") AEntry.Year = XmlValue(value);
        else if (name == u"GENRE") AEntry.Genre = XmlValue(value);
        else if (name == u"COMMENT") AEntry.Comment = XmlValue(value);
        else if (name == u"DURATION") AEntry.Duration = ParseDurationText(XmlValue(value));
        else if (name == u"IDENT") AEntry.Identifier = XmlValue(value);
        else if (name == u"LISTENERS") AEntry.Listeners = DecimalOrZero(XmlValue(value));
        else if (name == u"LANGUAGE") AEntry.Language = XmlValue(value);
        else if (name == u"PUBLISHER") AEntry.Publisher = XmlValue(value);
        else if (name == u"ALBUMARTIST") AEntry.AlbumArtist = XmlValue(value);
        else if (name == u"COMPOSER") AEntry.Composer = XmlValue(value);
        else if (name == u"COPYRIGHT") AEntry.Copyright = XmlValue(value);
        else if (name == u"SKIPREPORT") AEntry.SkipReport = value == u"True";
        else if (name.size() == 2 && name[0] == u'F' && name[1] >= u'1' && name[1] <= u'5')
            AEntry.VcField[size_t(name[1].unicode() - u'1')] = XmlValue(value);
    }
    // True means that the element was recognised, not that it was well formed.
    return true;
}

namespace {

struct TReportFile
{
    QString Path;
    QString DayText; // the name without extension, "yyyy-mm-dd"
};

// The period's report files in name (so date) order, whatever the file system lists first.
std::vector<TReportFile> ReportFilesOf(const QString &AFolder, const QDate &AFirst, const QDate &ALast)
{
    std::vector<TReportFile> out;
    const QDir dir(AFolder);
    // The name order matters beyond looks: ReadPlays joins the days in this order, and
    // ApplyPlayedTimes needs the rows in time order.
    const QStringList names = dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        const QDate day = FileDay(name);
        // Both ends of the period are included. Other csv files, such as "notes.csv", give no
        // valid day and drop out here.
        if (day.isValid() && day >= AFirst && day <= ALast)
            out.push_back({dir.filePath(name), QFileInfo(name).completeBaseName()});
    }
    return out;
}

// The file's lines with its day put in front of each line's time.
QStringList PrefixedLines(const TReportFile &AFile, QString *AError = nullptr)
{
    QStringList lines = LoadLines(AFile.Path, AError);
    for (QString &line : lines) {
        // The day goes inside an opening quote so that it becomes part of the first field. A line
        // starting with "09:15:00" in quotes on 5 March 2024 then has the first field
        // 2024-03-0509:15:00, with no separator; DecodePlayLine cuts it after ten characters.
        if (line.startsWith(u'"'))
            line.insert(1, AFile.DayText);
        else
            line.prepend(AFile.DayText);
    }
    return lines;
}

// The last day seen and its two derived forms. The lines of a file share their day, so it is
// parsed and formatted once and not for each line. In the initial state an empty text goes with an
// invalid day.
struct TDecodeState
{
    QString DayText;
    QDate Day;
    QString DayShort;
};

// One line as a kept play of the period, into the fresh row AOut; false for any other line (AUnreadable when its
// time cannot be read: such a start would pass every period and upset the played time of
// the play before it).
bool DecodePlayLine(const QString &ALine, const QDateTime &AStart, const QDateTime &AEnd, TDecodeState &S,
                    TReportItem &AOut, bool &AUnreadable)
{
    AUnreadable = false;
    const QStringList f = DecodeReportLine(ALine);
    // Field 0 is day and time, 1 must be empty, 2 is the logged title, 3 the file name, and 4,
    // when present, the track element.
    if (f.size() <= 3 || !f[1].isEmpty() || f[3].isEmpty())
        return false;
    const QString &first = f[0];
    if (QStringView(first).left(10) != S.DayText) {
        S.DayText = first.left(10);
        S.Day = FixedDay(S.DayText);
        S.DayShort = ShortDate(S.Day);
    }
    QTime time;
    if (S.Day.isValid()) {
        // The quick reader handles the usual form; other spellings go to the slower general
        // parser.
        time = QuickTime(QStringView(first).mid(10));
        if (!time.isValid())
            time = ParseReportTimeText(first.mid(10));
    }
    if (!time.isValid()) {
        AUnreadable = true;
        return false;
    }
    // Wall-clock times as the player wrote them, as every later comparison takes them.
    const QDateTime start(S.Day, time, Qt::UTC);
    // Both limits are included. Lines outside the period are not kept, so they do not end the play
    // before them either.
    if (start < AStart || start > AEnd)
        return false;
    if (f.size() > 4) {
        // The result is not needed: a text that is no track element leaves the fresh row's empty
        // fields as they are.
        ParseTrackAttributes(f[4], AOut.T);
        // A skipped play is dropped before played times are worked out, so the play before it is
        // measured up to the next kept one.
        if (AOut.T.SkipReport)
            return false;
    }
    AOut.FN = f[3].trimmed();
    // An empty T.Filename marks a line without track data. CompleteSongInfo looks up the file for
    // such rows.
    AOut.T.Filename = f.size() > 4 ? AOut.FN : QString();
    AOut.Rep_title = f[2];
    AOut.StTime = S.DayShort + u' ' + first.mid(10);
    AOut.StTimeF = start;
    return true;
}

// Each play's time up to the next play of the main output (the auxiliary players and the
// cart wall overlap it); a track that ended sooner by its duration keeps that. The last
// play has none.
void ApplyPlayedTimes(std::vector<TReportItem> &AItems)
{
    // The walk goes backwards so that next is the nearest later play of the main output. With main
    // plays at 10:00 and 10:03 and an "[A] " play at 10:01, the auxiliary one gets 120 s and the
    // first main one 180 s, or 150 s if that is its duration. The rows must be in time order.
    const TReportItem *next = nullptr;
    for (auto it = AItems.rbegin(); it != AItems.rend(); ++it) {
        if (next) {
            int64_t len = DurationBetween(it->StTimeF, next->StTimeF);
            if (it->T.Duration > 0 && it->T.Duration < len)
                len = it->T.Duration;
            // Times running backwards, as when a clock is set back, give 0 and not a negative
            // length.
            it->LenR = int32_t(std::clamp<int64_t>(len, 0, INT32_MAX));
        }
        if (!StartsWithPlayerPrefix(it->Rep_title))
            next = &*it;
    }
}

std::vector<TReportItem> DecodeLines(const QStringList &ALines, const QDateTime &AStart, const QDateTime &AEnd,
                                     int &AUnreadable)
{
    std::vector<TReportItem> out;
    // One row per line is the most there can be, so adding rows never moves the ones already
    // decoded.
    out.reserve(size_t(ALines.size()));
    TDecodeState state;
    for (const QString &line : ALines) {
        bool unreadable = false;
        // Filled in place; a line that is no kept play gives its fresh row back.
        if (!DecodePlayLine(line, AStart, AEnd, state, out.emplace_back(), unreadable))
            out.pop_back();
        // The count is added to what the caller passes in, so it has to start at 0.
        AUnreadable += unreadable ? 1 : 0;
    }
    return out;
}

// The period's plays, the files decoded side by side on a few worker threads (they only
// read and decode; the caller waits for all of them).
std::vector<TReportItem> ReadPlays(const QString &AFolder, const QDate &AFirst, const QDate &ALast,
                                   const QDateTime &AStart, const QDateTime &AEnd, int &AUnreadable,
                                   QStringList &AUnreadableDays, int &ADays)
{
    const std::vector<TReportFile> files = ReportFilesOf(AFolder, AFirst, ALast);
    ADays = int(files.size());
    // The result vectors have their full size before a thread starts and are not resized while
    // threads run. Each index is written by one thread, so no lock is needed.
    std::vector<std::vector<TReportItem>> parts(files.size());
    std::vector<int> unreadable(files.size(), 0);
    std::vector<QString> errors(files.size());
    std::atomic<size_t> nextFile{0};
    const auto work = [&] {
        // The atomic increment hands out each file once. A thread that draws an index past the end
        // is done, so a long day does not hold up the others' next files.
        for (size_t i; (i = nextFile++) < files.size();)
            parts[i] = DecodeLines(PrefixedLines(files[i], &errors[i]), AStart, AEnd, unreadable[i]);
    };
    // At most eight threads, and no more than there are files or processor threads;
    // hardware_concurrency may return 0, which counts as 1. With 31 files and 4 processor threads
    // this gives 4.
    const unsigned threads =
        unsigned(std::min<size_t>({files.size(), size_t(std::max(1u, std::thread::hardware_concurrency())), 8}));
    std::vector<std::thread> pool;
    // Counting starts at 1 because the calling thread takes its share too. With no files at all no
    // thread is started and work returns at once.
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back([&work] {
            pthread_setname_np(pthread_self(), "ReportRead");
            work();
        });
    work();
    // The workers use this function's local variables by reference, so they must have ended before
    // the results are read or the function returns.
    for (std::thread &t : pool)
        t.join();
    size_t total = 0;
    for (const auto &p : parts)
        total += p.size();
    std::vector<TReportItem> out;
    out.reserve(total);
    // The days are joined in file order, whichever thread finished first.
    for (size_t i = 0; i < parts.size(); ++i) {
        for (TReportItem &it : parts[i])
            out.push_back(std::move(it));
        // A day that gave nothing for a reason is named: a report must not pass for whole.
        if (!errors[i].isEmpty() && parts[i].empty())
            AUnreadableDays << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(files[i].Path), errors[i]);
        // Swapping with an empty vector frees the day's memory at once, so both copies of the
        // whole period are not held to the end. clear() would keep the capacity.
        std::vector<TReportItem>().swap(parts[i]);
        AUnreadable += unreadable[i];
    }
    return out;
}

} // namespace

// The lines carry the day prefix that ParseReportLines expects. Reading errors are not passed on
// here.
QStringList ReadReportFiles(const QString &AFolder, const QDate &AFirst, const QDate &ALast)
{
    QStringList out;
    for (const TReportFile &f : ReportFilesOf(AFolder, AFirst, ALast))
        out << PrefixedLines(f);
    return out;
}

std::vector<TReportItem> ParseReportLines(const QStringList &ALines, const QDateTime &AStart,
                                          const QDateTime &AEnd, int *AUnreadable)
{
    int unreadable = 0;
    std::vector<TReportItem> items = DecodeLines(ALines, AStart, AEnd, unreadable);
    ApplyPlayedTimes(items);
    // The caller's number is replaced, not added to, and may be left out.
    if (AUnreadable)
        *AUnreadable = unreadable;
    return items;
}

std::vector<TSongInfo> CreatePlaycountReport(std::vector<TReportItem> AItems)
{
    // Exact names: the list report counts them so, and two files may differ only in case.
    std::stable_sort(AItems.begin(), AItems.end(),
                     [](const TReportItem &A, const TReportItem &B) { return A.FN < B.FN; });
    // Each name's first play becomes its row, in place.
    size_t rows = 0;
    // The slots before rows are finished, and the last of them holds the name being counted. For
    // files A, A, B the second A raises slot 0 to 2, and B moves from index 2 to slot 1, leaving
    // two rows. As the sort is stable, each row keeps the title, start and tags of the earliest
    // play.
    for (size_t i = 0; i < AItems.size(); ++i) {
        if (rows > 0 && AItems[rows - 1].FN == AItems[i].FN) {
            ++AItems[rows - 1].PlayCount;
            continue;
        }
        // Without this test a row would be moved onto itself, which may lose its contents.
        if (rows != i)
            AItems[rows] = std::move(AItems[i]);
        AItems[rows].PlayCount = 1;
        // The played time belonged to one play. Clearing it lets CompleteSongInfo use the full
        // track length, which TotalLen multiplies by the count.
        AItems[rows].LenR = 0;
        ++rows;
    }
    AItems.resize(rows);
    return AItems;
}

std::vector<TSongInfo> CreateListReport(std::vector<TReportItem> AItems, bool ACountPlays)
{
    // Counting takes a pass over all rows and is left out unless the play count column is wanted;
    // each row then stands for 1. The counts are those of the whole period, before the filters.
    QHash<QString, int> counts;
    if (ACountPlays)
        for (const TReportItem &it : AItems)
            ++counts[it.FN];
    // Track list entries get -1, which FieldValue shows as an empty cell and TotalLen treats as a
    // single play.
    for (TReportItem &r : AItems)
        r.PlayCount = !ACountPlays ? 1 : (IsTrackListEntry(r.FN) ? -1 : counts.value(r.FN));
    return AItems;
}

TTrackSources TTrackSources::Default()
{
    TTrackSources s;
    // A file that cannot be read must not stop the report: the exception is swallowed and the row
    // keeps what it has. A file that does not exist returns before Filename is set.
    s.TrackInfo = [](const QString &AFN, TPlaylistEntry &AEntry) {
        if (!QFileInfo::exists(AFN))
            return;
        try {
            GetTrackInfo(AFN, AEntry, rfAddInfo, nullptr);
        } catch (...) {
        }
        AEntry.Filename = AFN;
    };
    // 0 stands for an unknown length, for a missing file as well as a failed reading.
    s.MediaDuration = [](const QString &AFN) -> int64_t {
        if (!QFileInfo::exists(AFN))
            return 0;
        try {
            return GetMediaDuration(AFN, -1);
        } catch (...) {
            return 0;
        }
    };
    return s;
}

void CompleteSongInfo(std::vector<TSongInfo> &ARows, bool ALengthSelected, const TTrackSources &ASources)
{
    for (TSongInfo &r : ARows) {
        // Rows whose line had a track element already have T.Filename and are not looked up, which
        // spares opening their files.
        if (r.T.Filename.isEmpty() && ASources.TrackInfo)
            ASources.TrackInfo(r.FN, r.T);
        // This comes after the lookup, so the logged title steps in only when neither the line nor
        // the file gave an artist or title.
        if (r.T.Artist.trimmed().isEmpty() && r.T.Title.trimmed().isEmpty())
            r.T.Title = r.Rep_title;
        // Measuring a file is slow, so it is done just for a chosen length column and a row
        // without a duration.
        if (ALengthSelected && r.T.Duration < 1 && ASources.MediaDuration)
            r.Len = int32_t(std::clamp<int64_t>(ASources.MediaDuration(r.FN), 0, INT32_MAX));
        else
            r.Len = r.T.Duration;
        // The played time can shorten a row but not lengthen it: a track of 200000 ms played for
        // 150000 ms counts 150000. A LenR of 0 means that no played time is known, and the length
        // stays.
        if (r.LenR != 0)
            r.Len = std::min(r.Len, r.LenR);
    }
}

void ApplyFilters(std::vector<TSongInfo> &ARows, const TReportFilters &AFilters)
{
    QList<int> types;
    if (AFilters.FileTypes) {
        const QStringList ids = AFilters.FileTypeIds.split(u'\n');
        // The Ids stand one to a line. An empty first line stands for -1, the value for a file of
        // no known type, while later empty lines are ignored. Splitting an empty text also gives
        // one empty piece, which is why that case is cleared after the loop.
        for (int i = 0; i < ids.size(); ++i) {
            QString id = ids[i];
            if (id.endsWith(u'\r'))
                id.chop(1);
            if (i == 0 && id.isEmpty())
                types << -1;
            else if (!id.isEmpty())
                types << FileTypeIndexOfId(id);
        }
        // With nothing ticked no row passes; an unknown Id matches nothing.
        if (AFilters.FileTypeIds.isEmpty())
            types.clear();
    }
    // A row has to pass each filter that is switched on. The texts are searched anywhere and
    // without regard to case, and the title filter looks at the logged title, not at the one from
    // the tags.
    const auto fails = [&](const TSongInfo &R) {
        if (AFilters.FileTypes && !types.contains(GetFileTypeIndex(R.FN, R.Rep_title, R.T.Identifier, -1)))
            return true;
        if (AFilters.FileName && !R.FN.contains(AFilters.FileNameText, Qt::CaseInsensitive))
            return true;
        if (AFilters.Title && !R.Rep_title.contains(AFilters.TitleText, Qt::CaseInsensitive))
            return true;
        return false;
    };
    ARows.erase(std::remove_if(ARows.begin(), ARows.end(), fails), ARows.end());
}

void SortSongList(std::vector<TSongInfo> &ARows, int ASortField, bool ADescending)
{
    // 0 leaves the rows in the order they arrived. Custom fields have no comparison and cannot be
    // sorted by.
    if (ASortField < 1 || ASortField > BaseFieldCount)
        return;
    const int field = ASortField - 1;
    // Descending order turns the test round and does not reverse the result, so rows with equal
    // values keep their earlier order in both directions.
    std::stable_sort(ARows.begin(), ARows.end(), [&](const TSongInfo &A, const TSongInfo &B) {
        const int c = CompareRows(A, B, field);
        return ADescending ? c > 0 : c < 0;
    });
}

// Folder and Captions are not filled here. While they are empty, BuildReport takes GetReportFolder
// and the standard captions.
TReportRequest RequestFromSettings(const TReportsIni &AIni, const QDate &AFirst, const QDate &ALast,
                                   int AStartHour, int AEndHour)
{
    TReportRequest r;
    r.FirstDay = AFirst;
    r.LastDay = ALast;
    r.StartHour = AStartHour;
    r.EndHour = AEndHour;
    r.ListReport = AIni.ReportType != 0;
    r.Fields = AIni.FieldNumbers();
    r.SortField = AIni.SortField;
    r.Descending = AIni.SortDirection == 1;
    r.Landscape = AIni.PageOrientation == 1;
    r.PageNumbers = AIni.PageNumber;
    r.SplitPages = AIni.SplitPages;
    r.Filters.FileTypes = AIni.FilterFileTypesT == 1;
    r.Filters.FileTypeIds = AIni.FilterFileTypes;
    r.Filters.FileName = AIni.FilterFN;
    r.Filters.FileNameText = AIni.FilterFNS;
    r.Filters.Title = AIni.FilterTitle;
    r.Filters.TitleText = AIni.FilterTitleS;
    r.CustomNames = LoadCustomFieldNames();
    return r;
}

// The keys are those of GStandardFields and "vcfield1" to "vcfield5". An unknown key comes back as
// its own text, but a custom number outside 1 to 5 throws.
QString FieldValue(const TSongInfo &R, const QString &AKey)
{
    const TPlaylistEntry &t = R.T;
    if (AKey == u"title") return t.Title;
    if (AKey == u"artist") return t.Artist;
    if (AKey == u"album") return t.Album;
    if (AKey == u"year") return t.Year;
    if (AKey == u"comment") return t.Comment;
    if (AKey == u"genre") return t.Genre;
    if (AKey == u"language") return t.Language;
    if (AKey == u"publisher") return t.Publisher;
    if (AKey == u"albumartist") return t.AlbumArtist;
    if (AKey == u"composer") return t.Composer;
    if (AKey == u"copyright") return t.Copyright;
    if (AKey == u"playcount") return R.PlayCount > 0 ? QString::number(R.PlayCount) : QString();
    if (AKey == u"len") return ReportDurationText(R.Len);
    if (AKey == u"sttime") return R.StTime;
    if (AKey == u"startdate") return QLocale().toString(R.StTimeF.date(), QLocale::ShortFormat);
    if (AKey == u"starttime") return QLocale().toString(R.StTimeF.time(), ReportLongTimeFormat());
    if (AKey == u"listeners") return QString::number(t.Listeners);
    if (AKey == u"filename") return R.FN;
    if (AKey == u"totallen") return ReportDurationText(TotalLen(R));
    if (AKey.startsWith(QLatin1String("vcfield"))) {
        bool ok = false;
        const int n = AKey.mid(7).toInt(&ok);
        if (!ok || n < 1 || n > 5)
            throw Exception(QStringLiteral("Invalid custom field index"));
        return t.VcField[size_t(n - 1)];
    }
    return AKey;
}

// Both indexes are checked by at(), which throws std::out_of_range for a bad one.
QString TReport::Value(size_t ARow, size_t AColumn) const
{
    return FieldValue(Rows.at(ARow), Columns.at(AColumn).Field.Key);
}

// Anything not in this list counts as text, the year and the custom fields included. A new
// computed field has to be added here.
bool TReport::IsTextColumn(size_t AColumn) const
{
    static const QStringList computed{QStringLiteral("playcount"), QStringLiteral("len"), QStringLiteral("sttime"),
                                      QStringLiteral("startdate"), QStringLiteral("starttime"),
                                      QStringLiteral("listeners"), QStringLiteral("totallen")};
    return !computed.contains(Columns.at(AColumn).Field.Key);
}

double UsableWidth(bool ALandscape)
{
    const double w = 718.11;
    // Landscape widens the page to about 1046.9, in the same unit as the column widths.
    return ALandscape ? w * 27.7 / 19 : w;
}

std::vector<TReportColumn> LayoutReportColumns(const QList<TReportField> &AFields, bool ALandscape)
{
    const double w = UsableWidth(ALandscape);
    // Fields past the limit get no column; BuildReport notes that in TooManyFields.
    const qsizetype n = std::min<qsizetype>(AFields.size(), MaxReportFields);
    double fixed = 0;
    int shared = 0;
    std::vector<TReportColumn> cols;
    for (qsizetype i = 0; i < n; ++i) {
        TReportColumn c;
        c.Field = AFields[i];
        if (c.Field.WidthHint.isEmpty()) {
            ++shared;
        } else {
            bool ok = false;
            int hint = c.Field.WidthHint.toInt(&ok);
            // A hint that is no number counts as 10, a width of 90.
            if (!ok)
                hint = 10;
            c.Width = hint * 9;
            fixed += c.Width;
        }
        cols.push_back(c);
    }
    // Columns without a hint divide what the fixed ones leave. In portrait, Title, Artist and
    // Length give fixed = 8 * 9 = 72 and a share of (718.11 - 72) / 2 = 323.055, so the columns
    // start at 0, 323.055 and 646.11.
    const double share = shared > 0 ? (w - fixed) / shared : 0;
    double left = 0;
    for (TReportColumn &c : cols) {
        // When the fixed columns alone are wider than the page the share is negative. It is held
        // at 0, so that Left never runs backwards.
        if (c.Field.WidthHint.isEmpty())
            c.Width = std::max(share, 0.0);
        c.Left = left;
        left += c.Width;
    }
    return cols;
}

TReport BuildReport(const TReportRequest &AReq, const TTrackSources &ASources)
{
    TReport rep;
    const QList<TReportField> avail = AvailableReportFields(AReq.CustomNames);
    QList<TReportField> fields;
    bool countPlays = false;
    bool lengthSelected = false;
    for (int n : AReq.Fields) {
        const int pos = FieldPosition(n, int(avail.size()));
        // A stored field that no longer exists is left out without a message.
        if (pos < 0)
            continue;
        fields << avail[pos];
        // Captions are indexed by position among the available fields, not by place in the
        // request; an empty one keeps the standard caption.
        if (pos < AReq.Captions.size() && !AReq.Captions[pos].isEmpty())
            fields.last().Caption = AReq.Captions[pos];
        countPlays = countPlays || n == FieldPlaycount;
        lengthSelected = lengthSelected || n == FieldLength;
    }
    const QString folder = AReq.Folder.isEmpty() ? GetReportFolder() : AReq.Folder;
    // The start hour applies to the first day and the end hour to the last, and the days between
    // count in full. The end hour is included: 9 means up to 09:59:59.
    const QDateTime start(AReq.FirstDay, QTime(std::clamp(AReq.StartHour, 0, 23), 0), Qt::UTC);
    const QDateTime end(AReq.LastDay, QTime(std::clamp(AReq.EndHour, 0, 23), 59, 59), Qt::UTC);
    std::vector<TReportItem> items =
        ReadPlays(folder, AReq.FirstDay, AReq.LastDay, start, end, rep.Unreadable, rep.UnreadableDays, rep.Days);
    // This has to run while the rows are in time order and complete. Grouping sorts them by name,
    // and filtering first would let a play run on over the ones removed.
    ApplyPlayedTimes(items);
    if (rep.Unreadable > 0)
        qWarning().noquote() << QStringLiteral("Report: %1 line(s) with a time that cannot be read were left out.")
                                    .arg(rep.Unreadable);
    rep.ListReport = AReq.ListReport;
    rep.Rows = AReq.ListReport ? CreateListReport(std::move(items), countPlays) : CreatePlaycountReport(std::move(items));
    CompleteSongInfo(rep.Rows, lengthSelected, ASources);
    ApplyFilters(rep.Rows, AReq.Filters);
    // Taken from the full list of fields, since the layout below cuts it.
    rep.TooManyFields = fields.size() > MaxReportFields;
    rep.Columns = LayoutReportColumns(fields, AReq.Landscape);
    rep.Landscape = AReq.Landscape;
    rep.PageNumbers = AReq.PageNumbers;
    rep.SplitPages = AReq.SplitPages;
    rep.DateText = ShortDate(AReq.FirstDay) + QStringLiteral(" - ") + ShortDate(AReq.LastDay);
    // The sum covers the rows that passed the filters, with their lengths already cut to the
    // played time.
    if (AReq.ListReport) {
        int64_t total = 0;
        for (const TSongInfo &r : rep.Rows)
            total += r.Len;
        rep.SummaryText = QStringLiteral("Total duration: %1").arg(FormatDurationMS(total, QStringLiteral("d")));
    }
    SortSongList(rep.Rows, AReq.SortField, AReq.Descending);
    return rep;
}

} // namespace vc::lv
