#include "playback/titlemacros.h"

#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "playback/playbacksettings.h"
#include "playback/textfiles.h"
#include "playback/urlencoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <algorithm>
#include <optional>

namespace {

// ---- one-pass expansion ---------------------------------------------------------------
// The text is kept as parts: format text, where macros are still looked for, and values
// already put in, which are never looked at again.

struct Part
{
    QString Text;
    bool Value = false;
};
using Parts = QList<Part>;

struct Macro
{
    QString Name; // with its prefix character
    QString Value;
};

// Which macros of one call site the last text named, one bit each in the order they are
// offered; a playlist formats thousands of titles with one format.
struct NamedMacrosMemo
{
    QString Text;
    quint64 Mask = 0;
    bool Valid = false;
};

// The macros a text names, each value made only then: a playlist formats every item's title
// as it is added, and most formats name two or three of the many macros.
struct NamedMacros
{
    NamedMacros(const QString &AText, NamedMacrosMemo &AMemo)
        : Text(AText), Memo(AMemo), Known(AMemo.Valid && AMemo.Text == AText), Mask(Known ? AMemo.Mask : 0)
    {
        if (Known)
            return;
        // The characters after each "%": most names are ruled out by their second one.
        for (qsizetype i = Text.indexOf(u'%'); i >= 0 && i + 1 < Text.size(); i = Text.indexOf(u'%', i + 1))
            if (!Leads.contains(Text.at(i + 1)))
                Leads += Text.at(i + 1);
    }

    // AName starts with "%"; at most 64 names per call site, always offered in one order.
    template <class F> void Add(const QString &AName, const F &AValue)
    {
        const quint64 bit = quint64(1) << Index++;
        if (!Known && Leads.contains(AName.at(1)) && Text.contains(AName))
            Mask |= bit;
        if (Mask & bit)
            List.append({AName, AValue()});
    }

    // The macros, after every name was offered.
    QList<Macro> &Done()
    {
        if (!Known)
            Memo = {Text, Mask, true};
        return List;
    }

    const QString Text;
    NamedMacrosMemo &Memo;
    const bool Known;
    quint64 Mask;
    int Index = 0;
    QString Leads;
    QList<Macro> List;
};

QString Join(const Parts &AParts)
{
    QString r;
    for (const Part &p : AParts)
        r += p.Text;
    return r;
}

QString JoinFormat(const Parts &AParts)
{
    QString r;
    for (const Part &p : AParts)
        if (!p.Value)
            r += p.Text;
    return r;
}

// Finds macro names in format text, the longest name first where names begin alike.
class MacroScanner
{
public:
    // ANames in the order they were offered; ties in length keep that order.
    explicit MacroScanner(QList<QString> ANames)
    {
        Order.resize(ANames.size());
        for (qsizetype i = 0; i < Order.size(); ++i)
            Order[i] = i;
        // A stable insertion sort: the lists are short and this runs for every title.
        for (qsizetype i = 1; i < Order.size(); ++i)
            for (qsizetype j = i; j > 0 && ANames.at(Order.at(j - 1)).size() < ANames.at(Order.at(j)).size(); --j)
                std::swap(Order[j - 1], Order[j]);
        for (const QString &n : ANames)
            if (!Prefixes.contains(n.front()))
                Prefixes.append(n.front());
        Names = std::move(ANames);
    }

    // Calls ALiteral with each run of text between macros (never empty) and AMacro with the
    // index (as offered) of each macro found.
    template <class L, class M>
    void Scan(const QString &AText, Qt::CaseSensitivity ACase, const L &ALiteral, const M &AMacro) const
    {
        qsizetype literal = 0; // where the text not yet put out starts
        qsizetype i = 0;
        while (i < AText.size()) {
            qsizetype hit = -1;
            if (Prefixes.contains(AText.at(i))) {
                const QStringView rest = QStringView(AText).sliced(i);
                for (qsizetype k : Order)
                    if (rest.startsWith(Names.at(k), ACase)) {
                        hit = k;
                        break;
                    }
            }
            if (hit < 0) {
                ++i;
                continue;
            }
            if (i > literal)
                ALiteral(AText.mid(literal, i - literal));
            AMacro(hit);
            i += Names.at(hit).size();
            literal = i;
        }
        if (AText.size() > literal)
            ALiteral(literal == 0 ? AText : AText.mid(literal));
    }

private:
    QList<QString> Names;
    QVarLengthArray<qsizetype, 32> Order;
    QVarLengthArray<QChar, 4> Prefixes;
};

template <class M> QList<QString> NamesOf(const QList<M> &AMacros)
{
    QList<QString> r;
    r.reserve(AMacros.size());
    for (const M &m : AMacros)
        r.append(m.Name);
    return r;
}

// Replaces every macro of the table in the format parts, longest name first.
void ExpandParts(Parts &AParts, QList<Macro> &AMacros, Qt::CaseSensitivity ACase)
{
    if (AMacros.isEmpty())
        return;
    const MacroScanner scanner(NamesOf(AMacros));
    Parts out;
    for (const Part &p : AParts) {
        if (p.Value) {
            out.append(p);
            continue;
        }
        scanner.Scan(
            p.Text, ACase, [&out](const QString &ALiteral) { out.append({ALiteral, false}); },
            [&](qsizetype AIndex) { out.append({AMacros.at(AIndex).Value, true}); });
    }
    AParts = out;
}

QString TwoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// ---- weather --------------------------------------------------------------------------

const char16_t *const kWeatherNames[] = {
    u"wind_speed_tom_km", u"wind_speed_tom_m", u"wind_speed_km", u"wind_speed_m",
    u"wind_name_tom",     u"wind_speed_tom",   u"temp_tom_f",    u"temp_f",
    u"temp_tom",          u"temp",             u"wind_name",     u"wind_speed",
    u"humidity_tom",      u"humidity",         u"weather_text_tom", u"weather_text",
};

enum class WeatherResult { Done, NoFile, StreamError };

// AEscape (when set) encodes each value as the expansion's other values are: a weather
// text in a request must not end its parameter or start another.
WeatherResult ExpandWeatherParts(Parts &AParts, QChar APrefix, const TTitleEscapeFunc &AEscape = {})
{
    const QString fn = GetWeatherFileName(2);
    if (!QFileInfo::exists(fn))
        return WeatherResult::NoFile;
    QStringList lines;
    if (!vc::ReadTextFileLines(fn, lines))
        return WeatherResult::StreamError;
    QHash<QString, QString> values;
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).toLower();
        if (!values.contains(name))
            values.insert(name, line.mid(eq + 1));
    }
    const QString format = JoinFormat(AParts);
    QList<Macro> macros;
    for (const char16_t *n : kWeatherNames) {
        const QString name = QString::fromUtf16(n);
        if (format.contains(APrefix + name)) {
            const QString value = values.value(QLatin1Char('?') + name);
            macros.append({APrefix + name, AEscape ? AEscape(value) : value});
        }
    }
    ExpandParts(AParts, macros, Qt::CaseInsensitive);
    return WeatherResult::Done;
}

// ---- process-wide texts -----------------------------------------------------------------

QMutex gShowNameLock;
QString gShowName;
QMutex gHandlerLock;
TTitleVariablesHandler gHandler;
QString gWeatherTemplate; // main thread only

TTitleVariablesHandler CurrentHandler()
{
    QMutexLocker l(&gHandlerLock);
    return gHandler;
}

QString FileNameExt(const QString &FN)
{
    return vc::EntryFileNamePart(FN);
}

// Moment arithmetic on the wall clock, as day numbers do it: no time-zone shifts.
QDateTime WallClock(const QDateTime &ADateTime)
{
    return QDateTime(ADateTime.date(), ADateTime.time(), Qt::UTC);
}

} // namespace

// ---- helpers ------------------------------------------------------------------------------

QString TrimZ(const QString &S)
{
    const qsizetype nul = S.indexOf(QChar(0));
    const qsizetype end = nul >= 0 ? nul : S.size();
    qsizetype b = 0, e = end;
    while (b < e && S.at(b).unicode() <= 32)
        ++b;
    while (e > b && S.at(e - 1).unicode() <= 32)
        --e;
    // Most tags need no cut: the text itself, not a copy.
    if (b == 0 && e == S.size())
        return S;
    return S.mid(b, e - b);
}

QString GetShowName()
{
    QMutexLocker l(&gShowNameLock);
    return gShowName;
}

void SetShowName(const QString &S)
{
    QMutexLocker l(&gShowNameLock);
    gShowName = S;
}

bool HasTitleVariablesHandler() { return bool(CurrentHandler()); }

void SetTitleVariablesHandler(TTitleVariablesHandler AHandler)
{
    QMutexLocker l(&gHandlerLock);
    gHandler = std::move(AHandler);
}

QString GetWeatherFileName(int Kind)
{
    switch (Kind) {
    case 0: return UsrDir() + QStringLiteral("Temp/weather.txt");
    case 1: return UsrDir() + QStringLiteral("Temp/weather-tomorrow.txt");
    case 2: return UsrDir() + QStringLiteral("Temp/weather.ini");
    default: return QString();
    }
}

QString ExpandWeatherMacros(const QString &Text, QChar Prefix)
{
    Parts parts{{Text, false}};
    const WeatherResult r = ExpandWeatherParts(parts, Prefix);
    if (r == WeatherResult::NoFile)
        return Text;
    if (r == WeatherResult::StreamError)
        return Prefix == u'?' ? QStringLiteral("error") : Text;
    return Join(parts);
}

void InitWeatherTemplate(bool Raw)
{
    const IPlaybackSettings *s = GetPlaybackSettings();
    const QString t = WeatherTemplateOf(s ? s->WeatherUnit() : 0);
    gWeatherTemplate = Raw ? t : ExpandWeatherMacros(t, u'?');
}

QString WeatherTemplateOf(int AUnit)
{
    switch (AUnit) {
    case 0: return QStringLiteral("?temp°C ?humidity% ?wind_speed_mm/s");
    case 1: return QStringLiteral("?temp°C ?humidity% ?wind_speed_kmkm/h");
    case 2: return QStringLiteral("?temp_f°F ?humidity% ?wind_speedmph");
    default: return {};
    }
}

QString GetWeatherTemplate()
{
    return gWeatherTemplate;
}

// ---- title macros ----------------------------------------------------------------------

namespace {

// An entry's tags as a title shows them; the artist and title may be the entry's own or ones
// read from its file name.
struct TitleTags
{
    const TPlaylistEntry &Entry;
    const QString &Artist;
    const QString &Title;
};

using TagValue = QString (*)(const TitleTags &, const IPlaybackSettings *);

struct TagMacro
{
    QString Name;
    TagValue Value;
    bool Escaped = true; // the expansion's escape applies
};

// The tag macros in the order they are offered (where names begin alike, the longest wins).
const QList<TagMacro> &TagMacros()
{
    using T = const TitleTags &;
    using S = const IPlaybackSettings *;
    static const QList<TagMacro> GMacros = {
        {QStringLiteral("%artist"), [](T t, S) { return TrimZ(t.Artist); }},
        {QStringLiteral("%title"), [](T t, S) { return TrimZ(t.Title); }},
        {QStringLiteral("%albumartist"), [](T t, S) { return t.Entry.AlbumArtist; }},
        {QStringLiteral("%album"), [](T t, S) { return TrimZ(t.Entry.Album); }},
        {QStringLiteral("%year"), [](T t, S) { return TrimZ(t.Entry.Year); }},
        {QStringLiteral("%len"), [](T t, S) { return vc::FormatTitleLength(t.Entry.Duration); }},
        {QStringLiteral("%comment"), [](T t, S) { return t.Entry.Comment; }},
        {QStringLiteral("%genre"), [](T t, S) { return t.Entry.Genre; }},
        {QStringLiteral("%lyrics"), [](T t, S) { return t.Entry.Lyrics; }},
        {QStringLiteral("%composer"), [](T t, S) { return t.Entry.Composer; }},
        {QStringLiteral("%publisher"), [](T t, S) { return t.Entry.Publisher; }},
        {QStringLiteral("%copyright"), [](T t, S) { return t.Entry.Copyright; }},
        {QStringLiteral("%rating"), [](T t, S) { return QString::number(t.Entry.Rating); }},
        {QStringLiteral("%filename_ext"), [](T t, S) { return FileNameExt(t.Entry.Filename); }},
        {QStringLiteral("%filename"), [](T t, S) { return ExtractFileNameNoExt(t.Entry.Filename, false); }},
        {QStringLiteral("%seconds"), [](T t, S) { return QString::number(t.Entry.Duration / 1000); }},
        {QStringLiteral("%playcount"), [](T t, S) { return QString::number(t.Entry.PlayCount); }},
        {QStringLiteral("%bpm"), [](T t, S) { return t.Entry.BPM; }},
        {QStringLiteral("%listeners"), [](T, S s) { return QString::number(s ? s->TotalListeners() : 0); }, false},
        {QStringLiteral("%path"), [](T t, S) { return t.Entry.Filename; }},
        {QStringLiteral("%showname"), [](T, S) { return GetShowName(); }},
        {QStringLiteral("%user1"), [](T t, S) { return t.Entry.VcField[0]; }},
        {QStringLiteral("%user2"), [](T t, S) { return t.Entry.VcField[1]; }},
        {QStringLiteral("%user3"), [](T t, S) { return t.Entry.VcField[2]; }},
        {QStringLiteral("%user4"), [](T t, S) { return t.Entry.VcField[3]; }},
        {QStringLiteral("%user5"), [](T t, S) { return t.Entry.VcField[4]; }},
    };
    return GMacros;
}

// The moment a title's date macros show.
struct TitleClock
{
    QDate D;
    QTime T;
    int Hour;   // of "%hh" and "%h": 1..12 when the format has "%ampm"
    int Hour12;
};

TitleClock ClockAt(const QDateTime &ANow, bool AAmPm)
{
    TitleClock c{ANow.date(), ANow.time(), 0, 0};
    c.Hour = c.T.hour();
    if (AAmPm) {
        c.Hour %= 12;
        if (c.Hour == 0)
            c.Hour = 12;
    }
    c.Hour12 = c.T.hour() % 12 == 0 ? 12 : c.T.hour() % 12;
    return c;
}

struct DateMacro
{
    QString Name;
    QString (*Value)(const TitleClock &);
};

const QList<DateMacro> &DateMacros()
{
    using C = const TitleClock &;
    static const QList<DateMacro> GMacros = {
        {QStringLiteral("%yyyy"), [](C c) { return QString::number(c.D.year()); }},
        {QStringLiteral("%yy"), [](C c) { return TwoDigits(c.D.year() % 100); }},
        {QStringLiteral("%mm"), [](C c) { return TwoDigits(c.D.month()); }},
        {QStringLiteral("%m"), [](C c) { return QString::number(c.D.month()); }},
        {QStringLiteral("%dd"), [](C c) { return TwoDigits(c.D.day()); }},
        {QStringLiteral("%d"), [](C c) { return QString::number(c.D.day()); }},
        {QStringLiteral("%hh"), [](C c) { return TwoDigits(c.Hour); }},
        {QStringLiteral("%hp"), [](C c) { return QString::number(c.Hour12); }},
        {QStringLiteral("%h"), [](C c) { return QString::number(c.Hour); }},
        {QStringLiteral("%nn"), [](C c) { return TwoDigits(c.T.minute()); }},
        {QStringLiteral("%ss"), [](C c) { return TwoDigits(c.T.second()); }},
        {QStringLiteral("%ampm"), [](C c) { return c.T.hour() >= 12 ? QStringLiteral("PM") : QStringLiteral("AM"); }},
    };
    return GMacros;
}

// The scanners of the two tables, made once: a playlist makes a title plan for every insert.
const MacroScanner &TagScanner()
{
    static const MacroScanner GScanner(NamesOf(TagMacros()));
    return GScanner;
}

const MacroScanner &DateScanner()
{
    static const MacroScanner GScanner(NamesOf(DateMacros()));
    return GScanner;
}

// TrimZ(S).isEmpty(), without making the text: nothing above a blank before the first NUL.
bool IsBlankZ(const QString &S)
{
    for (const QChar c : S) {
        if (c.unicode() == 0)
            return true;
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

// Whether a title shows the file name (or a stream's address) for missing tags.
bool NeedsNameFallback(const QString &AArtist, const QString &ATitle, int AFlags)
{
    return !(AFlags & tfNoFileNameFallback) && IsBlankZ(AArtist) && IsBlankZ(ATitle);
}

// A copy of the entry with its artist and title read from its file name or address.
const TPlaylistEntry &FilledFromName(const TPlaylistEntry &AEntry, std::optional<TPlaylistEntry> &AFilled)
{
    AFilled = AEntry;
    if (IsURL(AFilled->Filename))
        AFilled->Filename = GetStreamURL(AFilled->Filename, true);
    SplitArtistTitle(AFilled->Filename, AFilled->Artist, AFilled->Title);
    return *AFilled;
}

// The entry with the given artist and title: itself when they are its own, else a copy.
const TPlaylistEntry &WithArtistTitle(const TPlaylistEntry &AEntry, const QString &AArtist, const QString &ATitle,
                                      std::optional<TPlaylistEntry> &ACopy)
{
    if (&AArtist == &AEntry.Artist && &ATitle == &AEntry.Title)
        return AEntry;
    ACopy = AEntry;
    ACopy->Artist = AArtist;
    ACopy->Title = ATitle;
    return *ACopy;
}

QString ProfileTitleFormat()
{
    const IPlaybackSettings *settings = GetPlaybackSettings();
    return settings ? settings->TitleFormat() : IPlaybackSettings().TitleFormat();
}

// The display title of an entry in the profile's or a given format; AExpand(entry, artist,
// title) expands the format's macros for an entry with that artist and title.
template <class F>
QString FormatTitle(const TPlaylistEntry &Entry, bool AIsDefault, bool CustomFormat, const QDateTime &ANow,
                    const F &AExpand)
{
    const IPlaybackSettings *settings = GetPlaybackSettings();
    const QString &fn = Entry.Filename;
    QString r;
    if (AIsDefault && !CustomFormat && IsSayTimeEntry(fn)) {
        r = settings ? settings->StrTimeAnnouncement() : IPlaybackSettings().StrTimeAnnouncement();
    } else if (AIsDefault && !CustomFormat && IsTeaserEntry(fn)) {
        r = settings ? settings->StrTeaser() : IPlaybackSettings().StrTeaser();
    } else if (!IsBlankZ(Entry.Artist) || !IsBlankZ(Entry.Title)) {
        r = AExpand(Entry, Entry.Artist, Entry.Title);
    } else if (IsURL(fn) && !CustomFormat) {
        r = GetStreamURL(fn, true);
    } else if (IsCommentEntry(fn) || IsHourMarkerEntry(fn)) {
        r = fn.left(fn.lastIndexOf(u'.'));
    } else if (IsContainerEntry(fn)) {
        r = QStringLiteral("(Container)");
    } else if (IsTTSEntry(fn)) {
        QString body = fn.mid(GetTTSHeader(fn).size());
        ExpandDateTimeMacros(body, ANow);
        r = QStringLiteral("(TTS) ") + body;
    } else if (!IsURL(fn)) {
        // A file shows the artist and title of its name; its name stays as it is.
        QString artist;
        QString title;
        SplitArtistTitle(fn, artist, title);
        r = AExpand(Entry, artist, title);
    } else {
        TPlaylistEntry e = Entry;
        QString name = e.Filename;
        QString artist;
        // Before the settings are read a stream address is never shown.
        const bool hide = settings ? settings->HideStreamURL() : true;
        const QString hidden = settings ? settings->StrStreamHideURL() : QStringLiteral("(Network stream)");
        FillArtistTitleFromFileName(name, artist, e, QString(), hide, hidden);
        e.Artist = artist;
        e.Filename = name;
        r = AExpand(e, e.Artist, e.Title);
    }
    qsizetype b = 0, en = r.size();
    auto trimmable = [](QChar c) { return c.unicode() <= 32 || c == u'-'; };
    while (b < en && trimmable(r.at(b)))
        ++b;
    while (en > b && trimmable(r.at(en - 1)))
        --en;
    // Cut in place: the title is most often made here and shared with nobody.
    r.truncate(en);
    if (b > 0)
        r.remove(0, b);
    return r;
}

} // namespace

namespace vc {

QString FormatTitleLength(int32_t AMs)
{
    if (AMs <= 0)
        return QStringLiteral("\u2013\u2013:\u2013\u2013");
    const int s = AMs / 1000;
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(TwoDigits(s / 60 % 60), TwoDigits(s % 60));
    return QStringLiteral("%1:%2").arg(TwoDigits(s / 60), TwoDigits(s % 60));
}

QString ExpandTitleMacrosAt(const QString &Format, const TPlaylistEntry &Entry, int Flags, const QDateTime &ANow)
{
    std::optional<TPlaylistEntry> filled;
    const TPlaylistEntry &e = NeedsNameFallback(Entry.Artist, Entry.Title, Flags) ? FilledFromName(Entry, filled) : Entry;
    const TitleTags tags{e, e.Artist, e.Title};
    TTitleEscapeFunc escape = [](const QString &s) { return s; };
    if (Flags & tfEscapeValues)
        escape = URLEncode;
    else if (Flags & tfEscapeHTML)
        escape = [](const QString &s) { return s.toHtmlEscaped(); };

    const IPlaybackSettings *settings = GetPlaybackSettings();
    thread_local NamedMacrosMemo tagMemo;
    NamedMacros tagMacros(Format, tagMemo);
    for (const TagMacro &m : TagMacros())
        tagMacros.Add(m.Name, [&] { return m.Escaped ? escape(m.Value(tags, settings)) : m.Value(tags, settings); });
    Parts parts{{Format, false}};
    ExpandParts(parts, tagMacros.Done(), Qt::CaseSensitive);

    if (const TTitleVariablesHandler handler = CurrentHandler())
        for (Part &p : parts)
            if (!p.Value && !p.Text.isEmpty())
                p.Text = handler(p.Text, escape);

    QString format = JoinFormat(parts);
    const bool ampm = format.contains(QLatin1String("%ampm"));
    if (Flags & tfWeather) {
        ExpandWeatherParts(parts, u'%', escape);
        format = JoinFormat(parts);
    }

    const TitleClock clock = ClockAt(ANow, ampm);
    thread_local NamedMacrosMemo dateMemo;
    NamedMacros dateMacros(format, dateMemo);
    for (const DateMacro &m : DateMacros())
        dateMacros.Add(m.Name, [&] { return m.Value(clock); });
    ExpandParts(parts, dateMacros.Done(), Qt::CaseSensitive);
    return Join(parts);
}

QString FormatTrackTitleAt(const TPlaylistEntry &Entry, const QString &Format, bool CustomFormat,
                           const QDateTime &ANow)
{
    const bool isDefault = Format.isEmpty();
    const QString format = isDefault ? ProfileTitleFormat() : Format;
    const int flags = CustomFormat ? tfWeather : 0;
    return FormatTitle(Entry, isDefault, CustomFormat, ANow,
                       [&](const TPlaylistEntry &e, const QString &AArtist, const QString &ATitle) {
                           std::optional<TPlaylistEntry> copy;
                           return ExpandTitleMacrosAt(format, WithArtistTitle(e, AArtist, ATitle, copy), flags, ANow);
                       });
}

struct TTrackTitleFormatter::TPlan
{
    TPlan(const QString &AFormat, const QDateTime &ANow) : Format(AFormat), Now(ANow)
    {
        QString joined;
        TagScanner().Scan(
            Format, Qt::CaseSensitive,
            [&](const QString &AText) {
                Tokens.append({AText, -1});
                joined += AText;
            },
            [&](qsizetype AIndex) { Tokens.append({QString(), int(AIndex)}); });
        const TitleClock clock = ClockAt(Now, joined.contains(QLatin1String("%ampm")));
        for (Token &t : Tokens) {
            if (t.Macro >= 0)
                continue;
            HandlerParts.append(t.Text);
            QString text;
            DateScanner().Scan(
                t.Text, Qt::CaseSensitive, [&text](const QString &AText) { text += AText; },
                [&](qsizetype AIndex) { text += DateMacros().at(AIndex).Value(clock); });
            t.Text = text;
        }
    }

    // ExpandTitleMacrosAt(Format, the entry with that artist and title, 0, Now).
    QString Expand(const TPlaylistEntry &AEntry, const QString &AArtist, const QString &ATitle) const
    {
        // A handler that changes the text between the tag values: the plain way does the rest.
        if (const TTitleVariablesHandler handler = CurrentHandler()) {
            const TTitleEscapeFunc same = [](const QString &s) { return s; };
            for (const QString &p : HandlerParts)
                if (handler(p, same) != p) {
                    std::optional<TPlaylistEntry> copy;
                    return ExpandTitleMacrosAt(Format, WithArtistTitle(AEntry, AArtist, ATitle, copy), 0, Now);
                }
        }
        std::optional<TPlaylistEntry> filled;
        const bool fallback = NeedsNameFallback(AArtist, ATitle, 0);
        const TPlaylistEntry &e = fallback ? FilledFromName(AEntry, filled) : AEntry;
        const TitleTags tags{e, fallback ? e.Artist : AArtist, fallback ? e.Title : ATitle};
        const IPlaybackSettings *settings = GetPlaybackSettings();
        // The values first, so that the title is made in one piece.
        QVarLengthArray<QString, 8> values;
        qsizetype size = 0;
        for (const Token &t : Tokens) {
            values.append(t.Macro < 0 ? t.Text : TagMacros().at(t.Macro).Value(tags, settings));
            size += values.back().size();
        }
        if (values.size() == 1)
            return values.front();
        QString r;
        r.reserve(size);
        for (const QString &v : values)
            r += v;
        return r;
    }

    struct Token
    {
        QString Text; // with its date macros put in
        int Macro;    // the tag macro, or -1 for text
    };
    const QString Format;
    const QDateTime Now;
    QList<Token> Tokens;
    QList<QString> HandlerParts; // the text between tag macros as a handler gets it
};

TTrackTitleFormatter::TTrackTitleFormatter(const QDateTime &ANow)
    : FPlan(std::make_unique<TPlan>(ProfileTitleFormat(), ANow))
{
}

TTrackTitleFormatter::~TTrackTitleFormatter() = default;

QString TTrackTitleFormatter::Title(const TPlaylistEntry &AEntry) const
{
    return FormatTitle(AEntry, true, false, FPlan->Now, [this](const TPlaylistEntry &e, const QString &AArtist,
                                                          const QString &ATitle) { return FPlan->Expand(e, AArtist, ATitle); });
}

} // namespace vc

QString ExpandTitleMacros(const QString &Format, const TPlaylistEntry &Entry, int Flags)
{
    return vc::ExpandTitleMacrosAt(Format, Entry, Flags, NowInTimeZone());
}

QString FormatTrackTitle(const TPlaylistEntry &Entry, const QString &Format, bool CustomFormat)
{
    return vc::FormatTrackTitleAt(Entry, Format, CustomFormat, NowInTimeZone());
}

// ---- date macros ------------------------------------------------------------------------

namespace {

struct OffsetToken
{
    qsizetype Start = 0;
    qsizetype Length = 0; // "?+", the digits and the unit character (when there is one)
    bool Negative = false;
    qint64 Number = 0;
    QChar Unit;           // null when the digits ran to the end
};

// The offset tokens in text order. Each search starts after the sign of the previous
// token, so the digits and unit of one token are not searched again.
QList<OffsetToken> FindOffsets(const QString &S)
{
    QList<OffsetToken> r;
    qsizetype from = 0;
    while (true) {
        const qsizetype minus = S.indexOf(QLatin1String("?-"), from);
        const qsizetype plus = S.indexOf(QLatin1String("?+"), from);
        qsizetype at = -1;
        if (minus >= 0 && (plus < 0 || minus < plus))
            at = minus;
        else
            at = plus;
        if (at < 0)
            break;
        OffsetToken t;
        t.Start = at;
        t.Negative = S.at(at + 1) == u'-';
        qsizetype p = at + 2;
        while (p < S.size() && S.at(p).isDigit() && S.at(p).unicode() < 128) {
            // A run too long for a number of months or minutes still ends the token.
            if (t.Number < 100000000)
                t.Number = t.Number * 10 + (S.at(p).unicode() - u'0');
            ++p;
        }
        if (p >= S.size()) {
            t.Length = p - at;
            r.append(t);
            break;
        }
        t.Unit = S.at(p);
        t.Length = p + 1 - at;
        r.append(t);
        from = at + 2;
    }
    return r;
}

QDateTime ApplyOffset(const QDateTime &AMoment, const OffsetToken &T)
{
    const qint64 n = T.Negative ? -T.Number : T.Number;
    switch (T.Unit.unicode()) {
    case u'y': return AMoment.addMonths(int(n * 12));
    case u'm': return AMoment.addMonths(int(n));
    case u'd': return AMoment.addSecs(n * 24 * 3600);
    case u'h': return AMoment.addSecs(n * 3600);
    case u'n': return AMoment.addSecs(n * 60);
    default: return AMoment;
    }
}

} // namespace

namespace vc {

QString ExpandDateMacrosAt(const QString &Text, bool AllowNoEval, bool UsePreloadTime, const QDateTime &AMoment)
{
    if (AllowNoEval && Text.contains(QLatin1String("?noeval"))) {
        QString r = Text;
        r.remove(QLatin1String("?noeval"), Qt::CaseInsensitive);
        return r;
    }
    Parts parts{{Text, false}};
    if (ExpandWeatherParts(parts, u'?') == WeatherResult::StreamError)
        parts = {{QStringLiteral("error"), false}};

    QDateTime moment = WallClock(AMoment);
    if (UsePreloadTime) {
        const IPlaybackSettings *s = GetPlaybackSettings();
        const IPlaybackSettings defaults;
        const IPlaybackSettings &set = s ? *s : defaults;
        if (set.Preload())
            moment = moment.addMSecs(set.PreloadTime());
    }

    // Offsets are read from the format parts and taken out of them.
    for (Part &p : parts) {
        if (p.Value)
            continue;
        const QList<OffsetToken> tokens = FindOffsets(p.Text);
        for (const OffsetToken &t : tokens)
            if (!t.Unit.isNull())
                moment = ApplyOffset(moment, t);
        // Tokens may overlap ("?+1?+2d"): mark what goes, then keep the rest.
        QList<bool> drop(p.Text.size(), false);
        for (const OffsetToken &t : tokens)
            for (qsizetype i = t.Start; i < t.Start + t.Length; ++i)
                drop[i] = true;
        QString kept;
        for (qsizetype i = 0; i < p.Text.size(); ++i)
            if (!drop[i])
                kept += p.Text.at(i);
        p.Text = kept;
    }

    const QDate d = moment.date();
    const QTime t = moment.time();
    const bool mondayFirst = QLocale().firstDayOfWeek() == Qt::Monday;
    const int dow = mondayFirst ? d.dayOfWeek() : d.dayOfWeek() % 7 + 1;
    QList<Macro> macros = {
        {QStringLiteral("?yyyy"), QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'))},
        {QStringLiteral("?yy"), TwoDigits(d.year() % 100)},
        {QStringLiteral("?mm"), TwoDigits(d.month())},
        {QStringLiteral("?dd"), TwoDigits(d.day())},
        {QStringLiteral("?hp"), QString::number(t.hour() % 12 == 0 ? 12 : t.hour() % 12)},
        {QStringLiteral("?hh"), TwoDigits(t.hour())},
        {QStringLiteral("?nn"), TwoDigits(t.minute())},
        {QStringLiteral("?wk"), TwoDigits(d.weekNumber())},
        {QStringLiteral("?dw"), TwoDigits(dow)},
        {QStringLiteral("?wd"), TwoDigits(dow)},
    };
    ExpandParts(parts, macros, Qt::CaseInsensitive);
    QString r = Join(parts);
    if (r.contains(QLatin1String("?any")))
        r = ResolveAnyMacro(r);
    return r;
}

} // namespace vc

QString ExpandDateMacros(const QString &Text, bool AllowNoEval, bool UsePreloadTime, TDateTime DateTime)
{
    const QDateTime moment = DateTime == 0 ? NowInTimeZone() : vc::FromTDateTime(DateTime);
    return vc::ExpandDateMacrosAt(Text, AllowNoEval, UsePreloadTime, moment);
}

QString ResolveAnyMacro(const QString &FileName)
{
    static const QRegularExpression anyMacro(QStringLiteral("\\?any"), QRegularExpression::CaseInsensitiveOption);
    QString result = FileName;
    result.remove(anyMacro);

    const qsizetype slash = FileName.lastIndexOf(u'/');
    const QString folder = slash >= 0 ? FileName.left(slash + 1) : QString();
    const QString name = FileName.mid(slash + 1);
    // Everything but "?any" is taken literally: "." in a name is a dot.
    const QStringList literal = name.split(anyMacro);
    QStringList escaped;
    for (const QString &piece : literal)
        escaped << QRegularExpression::escape(piece);
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(escaped.join(QStringLiteral("(.*)"))));
    if (!pattern.isValid())
        return result;

    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    std::sort(entries.begin(), entries.end());
    for (const QString &entry : entries)
        if (pattern.match(entry).hasMatch())
            return folder + entry;
    return result;
}
