/*
 * Updates the weather values file from one of two web services, on a worker thread.
 * StartWeatherUpdate copies the settings into a job, whose Execute makes up to two attempts and
 * then hands success or failure to the main thread. The OpenWeatherMap path saves the raw XML
 * answers to disk and parses them from there, while the AccuWeather path reads JSON straight from
 * memory. Both collect name-to-text pairs in a TValues map, which WriteValues turns into the file.
 * The number helpers at the end return an empty text for unreadable input, and the caller decides
 * whether that is an error.
 */
#include "player/broadcast/vc_weather.h"

#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/httpclient.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/threadassert.h"
#include "core/utils.h"
#include "playback/reporting.h"
#include "playback/titlemacros.h"
#include "player/broadcast/vc_publish.h"
#include "player/playout/playerservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUrl>
#include <QXmlStreamReader>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>

namespace vc {

namespace {

// Atomic because a job reads it on its worker thread while SetWeatherRetryDelayMS may store to it
// from another. It is read just before the pause, so a new value also reaches a job that is still
// in its first attempt.
std::atomic<int> GRetryDelayMS{10000};
TThreadCounter GWeatherThreads{0};

// In these three factors Ms means metres per second, not milliseconds as in GRetryDelayMS. A wind
// of 10 m/s is 22.4 mph or 36 km/h, and KmhToMs is 1/3.6, the reverse of MsToKmh.
constexpr double MsToMph = 2.236936;
constexpr double MsToKmh = 3.6;
constexpr double KmhToMs = 0.2777777777777778;

// The order of the values in the file.
const char *const ValueNames[] = {
    "?temp", "?temp_f", "?humidity", "?wind_speed", "?wind_speed_m", "?wind_speed_km", "?wind_name", "?weather_text",
    "?temp_tom", "?temp_tom_f", "?humidity_tom", "?wind_speed_tom", "?wind_speed_tom_m", "?wind_speed_tom_km",
    "?wind_name_tom", "?weather_text_tom", "today_data_valid", "tomorrow_data_valid"};

using TValues = std::map<QString, QString>;

// An update that cannot go on; the message is reported as it stands.
class EWeatherFailed : public Exception
{
public:
    using Exception::Exception;
};

bool ReadNumber(const QString &S, double &AValue)
{
    bool ok = false;
    AValue = S.trimmed().toDouble(&ok); // QString::toDouble reads a full stop whatever the locale
    return ok && std::isfinite(AValue);
}

// A number conversion that must succeed (the OpenWeatherMap files).
QString Required(const QString &AText, const QString &ASource)
{
    // The conversion helpers signal a bad number by an empty text. This turns that into an
    // exception quoting the raw source text, so one unreadable attribute stops the parse instead
    // of leaving an empty value behind.
    if (AText.isEmpty())
        throw EWeatherFailed(QStringLiteral("Weather update error: \"%1\" is not a valid number").arg(ASource));
    return AText;
}

void WriteWeatherFile(const QString &AFileName, const QByteArray &AData)
{
    // Creates missing parent folders first, so that the write below has a folder to go to; mkpath
    // also succeeds when the folder is already there.
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    WriteFileAtomically(AFileName, AData);
}

// One line per value whatever the feed sent: a line break (or any other control
// character) in a downloaded text would otherwise start a line of its own in the file.
QString OneLine(const QString &AValue)
{
    QString s = AValue;
    // Works on the copy, so the caller's text stays as it was. The two Unicode separators are
    // named on their own because they are not in the control category. Each hit becomes one space
    // and the length never changes: "Light", line feed, "rain" becomes "Light rain".
    for (QChar &c : s)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return s;
}

// Writes lines such as "?temp=21" in the order of ValueNames, not in the map's sorted order. A
// name without an entry gets no line, and an entry whose name is not in ValueNames is never
// written, so a new value has to be added in both places.
void WriteValues(const TValues &AValues)
{
    QString text;
    for (const char *n : ValueNames) {
        const auto it = AValues.find(QLatin1String(n));
        if (it != AValues.end())
            text += it->first + QLatin1Char('=') + OneLine(it->second) + QStringLiteral("\r\n");
    }
    WriteWeatherFile(GetWeatherFileName(2), StringToAnsi(text));
}

// Encodes reserved characters as well, so a place or key containing "&", "/" or a comma stays
// inside its own part of the address: "New York,US" becomes "New%20York%2CUS". Apply it once per
// part, never to a whole address.
QString Enc(const QString &S)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(S));
}

QString BaseURL(const QString &AHost)
{
    return QStringLiteral("https://") + AHost.trimmed();
}

// ---- AccuWeather -------------------------------------------------------------------------

// The value at a dotted path; a missing field or one that is not a number or text raises.
QJsonValue Field(const QJsonObject &AObject, const QString &APath)
{
    // Walks one object deeper per path part: "Temperature.Metric.Value" needs two nested objects
    // before the value. Any step that is missing or not an object raises with the full path in the
    // message, and so does a final value that is null, a boolean, an array or an object.
    QJsonValue v = AObject;
    for (const QString &part : APath.split(QLatin1Char('.'))) {
        if (!v.isObject() || !v.toObject().contains(part))
            throw EWeatherFailed(QStringLiteral("Weather update error: the answer has no %1").arg(APath));
        v = v.toObject().value(part);
    }
    if (!v.isDouble() && !v.isString())
        throw EWeatherFailed(QStringLiteral("Weather update error: %1 is not a value").arg(APath));
    return v;
}

QString FieldText(const QJsonObject &AObject, const QString &APath)
{
    const QJsonValue v = Field(AObject, APath);
    // Seventeen significant digits let a double survive the trip through text, so ScaleNumberText
    // reads back exactly the number the feed sent. Whole numbers stay plain: 215 gives "215".
    return v.isDouble() ? QString::number(v.toDouble(), 'g', 17) : v.toString();
}

QString FieldNumber(const QJsonObject &AObject, const QString &APath, double AFactor)
{
    // A missing field raises in FieldText, but a field that holds text which is not a number gives
    // an empty result here, not an exception.
    return ScaleNumberText(FieldText(AObject, APath), AFactor);
}

// State stays empty for a "city, country" place, and UpdateAccuWeather chooses its search address
// by that.
struct TLocation
{
    QString City, State, Country;
};

// One update with its own copies of the settings, so the worker does not read the player's
// settings object. StartWeatherUpdate fills the fields before the thread starts, and the job does
// not change them afterwards.
class TWeatherJob
{
public:
    // The whole command; the code skips its first eight characters and takes the rest as the
    // place.
    QString C;
    QString FApiKey;
    // 1 selects OpenWeatherMap and 2 AccuWeather; 0 means that no known source was set.
    int FApiType = 0;
    QString FOWMHost, FAccuHost, FProxyHost;
    TWeatherErrorNotify FOnError;

    // An attempt fails by an exception or by a false result, and the second attempt starts from
    // scratch with a new client. FOnError runs at most once, after the last attempt, not once per
    // failure.
    void Execute()
    {
        bool ok = false;
        for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
            if (attempt > 0) {
                ReportPlaybackError(QStringLiteral("Weather update failed - retry"));
                // Blocks only this worker thread. There is no pause after the second failure,
                // because the loop ends there.
                QThread::msleep(unsigned(GRetryDelayMS.load()));
            }
            // Leaves the loop at once, since a retry cannot change the type; ok is still false, so
            // the error notification follows.
            if (FApiType != 1 && FApiType != 2) {
                ReportPlaybackError(QStringLiteral("Weather: API type not set"));
                break;
            }
            // EWeatherFailed must be caught before its base class Exception. Its messages are
            // already complete, and the general handler would put a second "Weather update error:
            // " in front of them.
            try {
                ok = FApiType == 1 ? UpdateOpenWeatherMap() : UpdateAccuWeather();
            } catch (const EWeatherFailed &e) {
                ReportPlaybackError(e.Message());
            } catch (const Exception &e) {
                ReportPlaybackError(QStringLiteral("Weather update error: ") + e.Message());
            }
        }
        if (ok) {
            // Reached only after the update call has returned true, so the new values file has
            // already been written when the template is initialised.
            RunInMainThread([] {
                InitWeatherTemplate(false);
                WriteMainLog(QStringLiteral("Weather data updated."), rtSystem);
            });
        } else if (FOnError) {
            RunInMainThread(FOnError);
        }
    }

private:
    // Called once per attempt, and the client is then reused for all requests of that attempt. The
    // station's own certificate file has to be set before the first request, or a server signed by
    // it could not be verified.
    std::unique_ptr<THTTPClient> NewClient()
    {
        std::unique_ptr<THTTPClient> c(CreateHTTPClient());
        c->CAFile = PublishCAFile();
        return c;
    }

    // Splits the place at its commas. "Paris, fr" after the prefix gives city "Paris" and country
    // "FR"; "Portland, or, us" gives state "OR" as well. False for an empty place or one without a
    // comma, which counts as a failed attempt without a message of its own.
    bool LocationTerms(TLocation &L)
    {
        const QStringList parts = C.mid(8).split(QLatin1Char(','));
        if (C.mid(8).trimmed().isEmpty() || parts.size() < 2)
            return false;
        if (parts.size() == 2) {
            L.City = parts[0].trimmed();
            L.Country = parts[1].trimmed().toUpper();
        } else if (parts.size() == 3) {
            L.City = parts[0].trimmed();
            L.State = parts[1].trimmed().toUpper();
            L.Country = parts[2].trimmed().toUpper();
        }
        return true;
    }

    // Three requests in a fixed order: the place search yields the location code, and the current
    // conditions and the forecast both need that code. Nothing is written until the end, so an
    // exception on the way leaves the previous values file untouched.
    bool UpdateAccuWeather()
    {
        TLocation L;
        if (!LocationTerms(L))
            return false;
        auto c = NewClient();
        // Without a key of the user's own, all three requests go to the proxy host and carry no
        // key; with one they go to the AccuWeather host directly.
        const bool ownKey = !FApiKey.isEmpty();
        QString url;
        if (!ownKey)
            url = BaseURL(FProxyHost) + QStringLiteral("/weather_lc?country=%1&city=%2&state=%3")
                                            .arg(Enc(L.Country), Enc(L.City), Enc(L.State));
        else if (!L.State.isEmpty())
            url = BaseURL(FAccuHost) + QStringLiteral("/locations/v1/cities/%1/%2/search?apikey=%3&q=%4")
                                           .arg(Enc(L.Country), Enc(L.State), Enc(FApiKey), Enc(L.City));
        else
            url = BaseURL(FAccuHost) + QStringLiteral("/locations/v1/cities/%1/search?apikey=%2&q=%3")
                                           .arg(Enc(L.Country), Enc(FApiKey), Enc(L.City));
        QByteArray body = c->Get(url);
        if (c->ResponseCode() != 200)
            throw EWeatherFailed(
                QStringLiteral("Weather: unable to get location code (response: %1)").arg(c->ResponseCode()));
        QString code;
        const QJsonDocument lc = QJsonDocument::fromJson(body);
        if (lc.isArray()) {
            if (lc.array().isEmpty())
                throw EWeatherFailed(QStringLiteral("Weather: unable to get location code"));
            // The first match wins when the search returns several places.
            code = FieldText(lc.array().first().toObject(), QStringLiteral("Key")).trimmed();
        }

        url = ownKey ? BaseURL(FAccuHost) + QStringLiteral("/currentconditions/v1/%1?apikey=%2&details=true")
                                                .arg(Enc(code), Enc(FApiKey))
                     : BaseURL(FProxyHost) + QStringLiteral("/weather_current?location=%1").arg(Enc(code));
        body = c->Get(url);
        if (c->ResponseCode() != 200)
            throw EWeatherFailed(QStringLiteral("Weather update error (response: %1)").arg(c->ResponseCode()));
        const QJsonDocument cur = QJsonDocument::fromJson(body);
        if (!cur.isArray())
            throw EWeatherFailed(QStringLiteral("Weather update error: invalid object returned"));
        if (cur.array().isEmpty())
            throw EWeatherFailed(QStringLiteral("Weather update error: no items in response"));
        const QJsonObject o = cur.array().first().toObject();
        TValues v;
        v["?temp"] = FieldNumber(o, QStringLiteral("Temperature.Metric.Value"), 1);
        v["?temp_f"] = FieldNumber(o, QStringLiteral("Temperature.Imperial.Value"), 1);
        v["?humidity"] = FieldNumber(o, QStringLiteral("RelativeHumidity"), 1);
        v["?wind_speed"] = FieldNumber(o, QStringLiteral("Wind.Speed.Imperial.Value"), 1);
        v["?wind_speed_m"] = FieldNumber(o, QStringLiteral("Wind.Speed.Metric.Value"), KmhToMs);
        v["?wind_speed_km"] = FieldNumber(o, QStringLiteral("Wind.Speed.Metric.Value"), 1);
        v["?wind_name"] = FieldText(o, QStringLiteral("Wind.Direction.English"));
        v["?weather_text"] = FieldText(o, QStringLiteral("WeatherText"));

        // Errors of type Exception are reported inside and do not come back, so a failed forecast
        // still lets today's values be written by the next line.
        UpdateAccuTomorrow(*c, code, ownKey, v);
        WriteValues(v);
        return true;
    }

    void UpdateAccuTomorrow(THTTPClient &c, const QString &ACode, bool AOwnKey, TValues &v)
    {
        const QString url = AOwnKey ? BaseURL(FAccuHost) + QStringLiteral("/forecasts/v1/daily/1day/%1?apikey=%2&details=true")
                                                              .arg(Enc(ACode), Enc(FApiKey))
                                    : BaseURL(FProxyHost) + QStringLiteral("/weather_tomorrow?location=%1").arg(Enc(ACode));
        try {
            const QByteArray body = c.Get(url);
            if (c.ResponseCode() != 200) {
                ReportPlaybackError(QStringLiteral("Weather (tomorrow) update HTTP error: %1").arg(c.ResponseCode()));
                return;
            }
            const QJsonDocument d = QJsonDocument::fromJson(body);
            const QJsonArray days = d.object().value(QStringLiteral("DailyForecasts")).toArray();
            if (!d.isObject())
                ReportPlaybackError(QStringLiteral("Weather update error (tomorrow): invalid object returned"));
            if (days.isEmpty()) {
                ReportPlaybackError(QStringLiteral("Weather (tomorrow) update error: no items in response"));
                return;
            }
            const QJsonObject o = days.first().toObject();
            // Collected apart and merged only when every field has been read. An exception halfway
            // through therefore adds none of tomorrow's values rather than a part of them.
            TValues t;
            t["?temp_tom_f"] = FieldNumber(o, QStringLiteral("Temperature.Maximum.Value"), 1);
            // Computed from the Fahrenheit text stored just above, so that line has to come first:
            // "68" gives "20".
            t["?temp_tom"] = FahrenheitToCelsiusText(t["?temp_tom_f"]);
            t["?wind_speed_tom"] = FieldNumber(o, QStringLiteral("Day.Wind.Speed.Value"), KmhToMs);
            t["?wind_speed_tom_m"] = ScaleNumberText(t["?wind_speed_tom"], MsToMph);
            t["?wind_speed_tom_km"] = ScaleNumberText(t["?wind_speed_tom"], MsToKmh);
            t["?wind_name_tom"] = FieldText(o, QStringLiteral("Day.Wind.Direction.English"));
            t["?weather_text_tom"] = FieldText(o, QStringLiteral("Day.IconPhrase"));
            v.merge(t);
        } catch (const Exception &e) {
            ReportPlaybackError(QStringLiteral("Weather (tomorrow) update error: ") + e.Message());
        }
    }

    // ---- OpenWeatherMap ---------------------------------------------------------------------

    bool UpdateOpenWeatherMap()
    {
        QString loc = C.mid(8).trimmed();
        // The order matters: a double space is reduced first, so that the next replacement finds
        // the single one after the comma. "Berlin,  DE" becomes "Berlin, DE" and then "Berlin,DE".
        // Encoding comes last, since it would hide both patterns.
        loc.replace(QStringLiteral("  "), QStringLiteral(" "));
        loc.replace(QStringLiteral(", "), QStringLiteral(","));
        loc = Enc(loc);
        auto c = NewClient();
        // The forecast is optional: an EHTTPError is reported and the current weather is still
        // fetched. The forecast file of an earlier update then stays on disk, and the parser reads
        // it and picks tomorrow's entry by date.
        try {
            const QByteArray f = c->Get(BaseURL(FOWMHost) + QStringLiteral("/data/2.5/forecast/daily?q=%1&mode=xml&APPID=%2")
                                                            .arg(loc, Enc(FApiKey)));
            WriteWeatherFile(GetWeatherFileName(1), f);
        } catch (const EHTTPError &e) {
            ReportPlaybackError(QStringLiteral("Weather (tomorrow) update error: ") + e.Message());
        }
        // Not caught here, so a failed request ends the attempt before the stored current weather
        // is overwritten or anything is parsed.
        const QByteArray w =
            c->Get(BaseURL(FOWMHost) + QStringLiteral("/data/2.5/weather?q=%1&mode=xml&APPID=%2").arg(loc, Enc(FApiKey)));
        WriteWeatherFile(GetWeatherFileName(0), w);
        ParseOpenWeatherMapFiles();
        return true;
    }

    // AExists tells a missing file, which is no error, from one that exists but cannot be opened,
    // which raises. The read is limited to HTTPBodyCap bytes, however large the file is.
    static QByteArray ReadIfThere(const QString &AFile, bool &AExists)
    {
        QFile f(AFile);
        AExists = f.exists();
        if (!AExists)
            return {};
        if (!f.open(QIODevice::ReadOnly))
            throw EWeatherFailed(QStringLiteral("Weather update error: cannot read \"%1\"").arg(AFile));
        return f.read(HTTPBodyCap);
    }

    // The new file is written only when the current weather was read whole; a broken answer
    // leaves the old file in place and fails the attempt. A broken forecast only loses
    // tomorrow's values.
    static void ParseOpenWeatherMapFiles()
    {
        TValues v;
        bool tomorrowValid = false, todayValid = false;
        const QByteArray f = ReadIfThere(GetWeatherFileName(1), tomorrowValid);
        if (tomorrowValid) try {
            // The day is taken in the time zone of NowInTimeZone and compared as text with the
            // "day" attribute of each time element, so both must have the form yyyy-MM-dd.
            const QString tomorrow = NowInTimeZone().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
            QXmlStreamReader x(f);
            // These flags stand in for the element path, because the stream reader reports
            // elements one by one without their parents. inDay is true only inside the time
            // element for tomorrow, so the other days' temperatures are passed over.
            bool inForecast = false, inDay = false;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isEndElement() && x.name() == QLatin1String("time"))
                    inDay = false;
                if (!x.isStartElement())
                    continue;
                const auto a = x.attributes();
                if (x.name() == QLatin1String("forecast"))
                    inForecast = true;
                else if (inForecast && x.name() == QLatin1String("time"))
                    inDay = a.value(QLatin1String("day")) == tomorrow;
                else if (inDay && x.name() == QLatin1String("temperature")) {
                    const QString d = a.value(QLatin1String("day")).toString();
                    v["?temp_tom"] = Required(KelvinToText(d, false), d);
                    v["?temp_tom_f"] = Required(KelvinToText(d, true), d);
                } else if (inDay && x.name() == QLatin1String("humidity")) {
                    const QString h = a.value(QLatin1String("value")).toString();
                    v["?humidity_tom"] = Required(ScaleNumberText(h, 1), h);
                } else if (inDay && x.name() == QLatin1String("windSpeed")) {
                    const QString s = a.value(QLatin1String("mps")).toString();
                    v["?wind_speed_tom"] = Required(ScaleNumberText(s, 1), s);
                    // Needs no Required of its own: the same text has just been read successfully
                    // above, so it cannot come out empty here.
                    v["?wind_speed_tom_m"] = ScaleNumberText(s, MsToMph);
                    v["?wind_speed_tom_km"] = ScaleNumberText(s, MsToKmh);
                    v["?wind_name_tom"] = a.value(QLatin1String("name")).toString();
                }
            }
            // The loop also ends on malformed or cut-off XML, because atEnd is true after an
            // error. Without this check a half-read forecast would pass for a complete one.
            if (x.hasError())
                throw EWeatherFailed(QStringLiteral("Weather update error (tomorrow): ") + x.errorString());
        } catch (const EWeatherFailed &e) {
            // A broken forecast costs only tomorrow's values.
            ReportPlaybackError(e.Message());
            // Clearing the whole map is right only because the forecast is parsed first and the
            // map holds nothing else yet. If today's weather were read before it, this would erase
            // that too.
            v.clear();
            tomorrowValid = false;
        }
        const QByteArray w = ReadIfThere(GetWeatherFileName(0), todayValid);
        if (todayValid) {
            QXmlStreamReader x(w);
            // Limits "speed" to the one inside the wind element; temperature and humidity are
            // accepted wherever they appear.
            bool inWind = false;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isEndElement() && x.name() == QLatin1String("wind"))
                    inWind = false;
                if (!x.isStartElement())
                    continue;
                const auto a = x.attributes();
                if (x.name() == QLatin1String("temperature")) {
                    const QString k = a.value(QLatin1String("value")).toString();
                    v["?temp"] = Required(KelvinToText(k, false), k);
                    v["?temp_f"] = Required(KelvinToText(k, true), k);
                } else if (x.name() == QLatin1String("humidity")) {
                    const QString h = a.value(QLatin1String("value")).toString();
                    v["?humidity"] = Required(ScaleNumberText(h, 1), h);
                } else if (x.name() == QLatin1String("wind")) {
                    inWind = true;
                } else if (inWind && x.name() == QLatin1String("speed")) {
                    const QString s = a.value(QLatin1String("value")).toString();
                    v["?wind_speed"] = Required(ScaleNumberText(s, 1), s);
                    v["?wind_speed_m"] = ScaleNumberText(s, MsToMph);
                    v["?wind_speed_km"] = ScaleNumberText(s, MsToKmh);
                    v["?wind_name"] = a.value(QLatin1String("name")).toString();
                }
            }
            // Unlike the forecast's check, this exception is not caught in this method. It passes
            // WriteValues by and reaches Execute, which reports it and counts the attempt as
            // failed.
            if (x.hasError())
                throw EWeatherFailed(QStringLiteral("Weather update error: ") + x.errorString());
        }
        v["today_data_valid"] = todayValid ? QStringLiteral("1") : QStringLiteral("0");
        v["tomorrow_data_valid"] = tomorrowValid ? QStringLiteral("1") : QStringLiteral("0");
        WriteValues(v);
    }
};

} // namespace

QString ScaleNumberText(const QString &ASource, double AFactor)
{
    double v = 0;
    if (!ReadNumber(ASource, v))
        return {};
    // Halves round away from zero: "2.5" with factor 1 gives "3", and "5" with MsToKmh gives "18".
    // Adding 0.0 turns a negative zero into a plain one, so "-0.3" prints as "0" and not "-0".
    return QString::asprintf("%.0f", std::round(v * AFactor) + 0.0);
}

QString KelvinToText(const QString &ASource, bool AFahrenheit)
{
    double k = 0;
    if (!ReadNumber(ASource, k))
        return {};
    // Both scales start from Celsius and are rounded only once, at the end: "293.15" is 20
    // degrees, which gives "20" or, in Fahrenheit, "68".
    const double c = k - 273.15;
    return QString::number(RoundHalfEven(AFahrenheit ? c * 9 / 5 + 32 : c));
}

QString FahrenheitToCelsiusText(const QString &ASource)
{
    double f = 0;
    if (!ReadNumber(ASource, f))
        return {};
    return QString::asprintf("%.0f", (f - 32) * 5 / 9 + 0.0);
}

void SetWeatherRetryDelayMS(int AMS)
{
    GRetryDelayMS = AMS;
}

// Copies the settings on the calling thread and returns without waiting for the update. False
// means that no thread could be started; the job then never runs, so AOnError is not called
// either.
bool StartWeatherUpdate(const QString &ACommand, TWeatherErrorNotify AOnError)
{
    const TPlayerIni &P = *PlayerIni();
    auto job = std::make_shared<TWeatherJob>();
    job->C = ACommand;
    job->FOnError = std::move(AOnError);
    job->FOWMHost = P.OpenWeatherMapHost;
    job->FAccuHost = P.AccuWeatherHost;
    job->FProxyHost = P.WeatherProxyHost;
    // An empty key means different things for the two sources: OpenWeatherMap falls back to the
    // default key, while AccuWeather keeps it empty and so goes through the proxy. Any other
    // source leaves FApiType at 0, which Execute reports as an error.
    if (P.WeatherDataSource == 0) {
        job->FApiKey = P.OpenWeatherMapApiKey.trimmed();
        if (job->FApiKey.isEmpty())
            job->FApiKey = P.OpenWeatherMapDefaultKey;
        job->FApiType = 1;
    } else if (P.WeatherDataSource == 1) {
        job->FApiKey = P.AccuWeatherApiKey;
        job->FApiType = 2;
    }
    // The lambda shares ownership of the job, so the job outlives this function and is freed with
    // the last copy of the lambda. A std::function must be copyable, which a captured unique_ptr
    // would prevent.
    return StartCountedThread(GWeatherThreads, [job] { job->Execute(); });
}

} // namespace vc
