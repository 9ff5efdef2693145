#pragma once
// Title formats and file-name macros.
//
// "%" macros build display and stream titles from a track's tags and the station clock:
//   ExpandTitleMacros("%artist - %title (%len)", entry, 0) == "Band - Song (03:25)"
// "?" macros put the date, time and weather into file names and command texts:
//   ExpandDateMacros("news-?yyyy-?mm-?dd.mp3", false, false, 0) == "news-2024-05-01.mp3"
//
// Every expansion is one pass over the format: a value put in (a tag, a weather value)
// is never searched for macros again, so an artist called "%year" stays "%year". Where
// names begin with other names ("%albumartist", "%album"), the longest name wins.
#include "core/formatting.h"
#include "core/playlistentry.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

// ExpandTitleMacros flags.
constexpr int tfEscapeValues = 1;   // values are URL form encoded
constexpr int tfNoFileNameFallback = 2;
constexpr int tfWeather = 4;        // "%" weather macros too
constexpr int tfEscapeHTML = 8;     // values HTML escaped (a page made from a template)

using TTitleEscapeFunc = std::function<QString(const QString &)>;
// Replaces its own variables in a part of a format and returns the part; the escape
// function is the one of the expansion (identity or URL form encoding).
using TTitleVariablesHandler = std::function<QString(const QString &AText, const TTitleEscapeFunc &AEscape)>;

QString ExpandTitleMacros(const QString &Format, const TPlaylistEntry &Entry, int Flags);
// The display title of an entry. An empty Format means the profile's title format;
// CustomFormat says the caller passes a format of its own (stream titles, file types).
QString FormatTrackTitle(const TPlaylistEntry &Entry, const QString &Format, bool CustomFormat);
// Replaces the "?" macros. DateTime 0 means the station clock's now.
QString ExpandDateMacros(const QString &Text, bool AllowNoEval, bool UsePreloadTime, TDateTime DateTime);
// The first file of the name's folder (sorted by name) whose whole name matches the
// name with each "?any" standing for any text; without a match the name without "?any".
QString ResolveAnyMacro(const QString &FileName);
// Replaces the weather macros written with APrefix ('?' or '%') from "Temp/weather.ini".
QString ExpandWeatherMacros(const QString &Text, QChar Prefix);
// Kind 0 "weather.txt", 1 "weather-tomorrow.txt", 2 "weather.ini" in the data folder's
// "Temp"; empty for other kinds.
QString GetWeatherFileName(int Kind);
// Builds the weather template of the profile's weather unit; with Raw the macros stay.
void InitWeatherTemplate(bool Raw);
// The weather template of a unit (0 metric with m/s, 1 metric with km/h, 2 imperial),
// macros unexpanded; empty for other units.
QString WeatherTemplateOf(int AUnit);
QString GetWeatherTemplate();
QString GetShowName();
void SetShowName(const QString &S);
// The text up to its first NUL, without characters 0..32 at either end.
QString TrimZ(const QString &S);
// The one further-variables handler (empty: none), asked on every title expansion.
void SetTitleVariablesHandler(TTitleVariablesHandler AHandler);
bool HasTitleVariablesHandler();

namespace vc {
// The expansions at a given station time (tests and callers that hold the time already).
QString ExpandTitleMacrosAt(const QString &Format, const TPlaylistEntry &Entry, int Flags,
                            const QDateTime &ANow);
QString FormatTrackTitleAt(const TPlaylistEntry &Entry, const QString &Format, bool CustomFormat,
                           const QDateTime &ANow);
QString ExpandDateMacrosAt(const QString &Text, bool AllowNoEval, bool UsePreloadTime, const QDateTime &AMoment);
// Display titles of many entries at one station time in the profile's title format, each as
// FormatTrackTitleAt(Entry, QString(), false, ANow) gives it: the format is taken apart
// once, not for every title. Made and used on one thread, while the settings stay as they
// were when it was made (a playlist's batch insert).
class TTrackTitleFormatter
{
public:
    explicit TTrackTitleFormatter(const QDateTime &ANow);
    ~TTrackTitleFormatter();
    TTrackTitleFormatter(const TTrackTitleFormatter &) = delete;
    TTrackTitleFormatter &operator=(const TTrackTitleFormatter &) = delete;
    QString Title(const TPlaylistEntry &AEntry) const;

private:
    struct TPlan;
    std::unique_ptr<TPlan> FPlan;
};
// "h:mm:ss" with hours, else "mm:ss"; "––:––" for 0 or less.
QString FormatTitleLength(int32_t AMs);
} // namespace vc
