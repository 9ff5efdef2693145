// The weather update against a local HTTPS server (signed by the test's own CA) that answers
// as the weather services do.
#include "player/broadcast/vc_weather.h"

#include "playback/titlemacros.h"
#include "player/broadcast/tests/publish_testutil.h"

#include <QUrl>
#include <QUrlQuery>

using namespace vc;

namespace {

// The values are picked to show rounding: 21.4 becomes 21 and 70.5 becomes 71 in the file the
// AccuWeather test expects. Celsius and Fahrenheit come separately from Metric and Imperial, so
// neither is converted from the other.
const char *CurrentJson = R"([{"Temperature":{"Metric":{"Value":21.4},"Imperial":{"Value":70.5}},
"RelativeHumidity":55,"Wind":{"Speed":{"Imperial":{"Value":11.2},"Metric":{"Value":18}},
"Direction":{"English":"NW"}},"WeatherText":"Sunny"}])";
const char *TomorrowJson = R"({"DailyForecasts":[{"Temperature":{"Maximum":{"Value":77}},
"Day":{"Wind":{"Speed":{"Value":9},"Direction":{"English":"S"}},"IconPhrase":"Cloudy"}}]})";

// Points all three weather hosts at one local HTTPS server, so a test chooses the service through
// WeatherDataSource and the API keys, and the answers through files in the server's folder. Source
// 1 is AccuWeather, source 0 OpenWeatherMap.
class Weather : public publishtest::PublishFixture
{
protected:
    void SetUp() override
    {
        // Must come first: it sets P, which is written to below, and registers the test CA that
        // signed the server's certificate.
        PublishFixture::SetUp();
        if (!vctest::haveProgram("python3") || Certs().isEmpty())
            GTEST_SKIP() << "python3 or openssl missing";
        // The request log and the answer files share the server's own temporary folder. Passing
        // the certificate and key as third and fourth arguments is what switches the script to
        // HTTPS.
        ASSERT_TRUE(Https.Start(publishtest::HTTPServerScript, {Https.Dir.filePath("log"), Https.Dir.path(),
                                                                Certs() + "/server.pem", Certs() + "/server.key"}));
        const QString host = QStringLiteral("127.0.0.1:%1").arg(Https.Port);
        P->OpenWeatherMapHost = host;
        P->AccuWeatherHost = host;
        P->WeatherProxyHost = host;
        // With an empty AccuWeather key the update asks the proxy routes (weather_lc,
        // weather_current, weather_tomorrow), so a test that wants the direct routes has to set a
        // key itself.
        P->OpenWeatherMapApiKey.clear();
        P->AccuWeatherApiKey.clear();
        P->WeatherDataSource = 1;
        // Failing updates wait this long before their second try; 50 ms keeps the failure cases
        // quick.
        SetWeatherRetryDelayMS(50);
        QDir().mkpath(QFileInfo(Ini()).absolutePath());
        QFile::remove(Ini());
        // The downloaded answers go too, not just the result file: a saved forecast is reused when
        // a new request fails, so one left by an earlier test could supply values for tomorrow.
        QFile::remove(GetWeatherFileName(0));
        QFile::remove(GetWeatherFileName(1));
    }
    void TearDown() override
    {
        // The delay is not part of the fixture object, so it has to be put back for whatever runs
        // next in this process.
        SetWeatherRetryDelayMS(10000);
        PublishFixture::TearDown();
    }
    static QString Ini() { return GetWeatherFileName(2); }
    // ARoute is the request path without its query and with "/" turned into "_". The server opens
    // the file anew for each request, so answers can be exchanged between two updates while it
    // runs.
    void Answer(const QString &ARoute, const QByteArray &ABody) { vctest::writeFile(Https.Dir.filePath(ARoute), ABody); }
    QList<QJsonObject> Requests() { return publishtest::RecordedRequests(Https.Dir.filePath("log")); }
    // Runs one update to its end; true when it succeeded.
    bool Update(const QString &ACommand)
    {
        // Reset before the start, because the callback may count as soon as the update runs.
        // Settle then waits for the threads and processes pending events before the counter is
        // read. The "2 " in the expected log line is the message kind that WriteMainLog puts in
        // front.
        Failed = 0;
        EXPECT_TRUE(StartWeatherUpdate(ACommand, [this] { ++Failed; }));
        EXPECT_TRUE(Settle());
        return Failed == 0 && Log.contains(QStringLiteral("2 Weather data updated."));
    }
    int Failed = 0;
    // As a member it is destroyed after TearDown, so the server still answers while TearDown waits
    // for the publishing threads.
    publishtest::TPyServer Https;
};

// The two helpers round halves differently and can't be swapped: KelvinToText goes to the even
// neighbour, ScaleNumberText away from zero. Unreadable input gives an empty text rather than "0".
TEST(WeatherNumbers, Conversions)
{
    EXPECT_EQ(KelvinToText("273.15", false), "0");
    EXPECT_EQ(KelvinToText("273.15", true), "32");
    EXPECT_EQ(KelvinToText("273.65", false), "0");  // 0.5 to the even neighbour
    EXPECT_EQ(KelvinToText("274.65", false), "2");
    EXPECT_EQ(KelvinToText("x", false), "");
    EXPECT_EQ(ScaleNumberText("18", 0.2777777777777778), "5");
    EXPECT_EQ(ScaleNumberText("2.5", 1), "3");  // halves away from zero
    EXPECT_EQ(ScaleNumberText("-2.5", 1), "-3");
    // A small negative number must not come out as "-0".
    EXPECT_EQ(ScaleNumberText("-0.2", 1), "0");
    // Only the point is a decimal separator; a comma makes the text invalid.
    EXPECT_EQ(ScaleNumberText("1,5", 1), "");
    EXPECT_EQ(FahrenheitToCelsiusText("77"), "25");
    EXPECT_EQ(FahrenheitToCelsiusText(""), "");
}

TEST_F(Weather, AccuWeatherWithKeyAndState)
{
    // The "&" and the space check the escaping: left as it is, the "&" would end the apikey value
    // after "k".
    P->AccuWeatherApiKey = QStringLiteral("k&y 1");
    Answer("locations_v1_cities_US_IL_search", R"([{"Key":" 348308 "}])");
    Answer("currentconditions_v1_348308", CurrentJson);
    Answer("forecasts_v1_daily_1day_348308", TomorrowJson);
    // Three terms are city, state and country. The odd spacing and lower case must be gone from
    // the request, giving US/IL in the path and a bare "Springfield" in the query.
    ASSERT_TRUE(Update(QStringLiteral("weather Springfield, il ,us"))) << Reports.join('\n').toStdString();
    const auto reqs = Requests();
    ASSERT_EQ(reqs.size(), 3);
    const QUrl lc(reqs[0]["path"].toString());
    EXPECT_EQ(lc.path(), "/locations/v1/cities/US/IL/search");
    EXPECT_EQ(QUrlQuery(lc.query()).queryItemValue("apikey", QUrl::FullyDecoded), "k&y 1");
    EXPECT_EQ(QUrlQuery(lc.query()).queryItemValue("q", QUrl::FullyDecoded), "Springfield");
    EXPECT_EQ(reqs[1]["path"].toString(), "/currentconditions/v1/348308?apikey=k%26y%201&details=true");
    EXPECT_EQ(QString::fromLatin1(vctest::readFile(Ini())),
              "?temp=21\r\n?temp_f=71\r\n?humidity=55\r\n?wind_speed=11\r\n?wind_speed_m=5\r\n?wind_speed_km=18\r\n"
              "?wind_name=NW\r\n?weather_text=Sunny\r\n?temp_tom=25\r\n?temp_tom_f=77\r\n?wind_speed_tom=3\r\n"
              "?wind_speed_tom_m=7\r\n?wind_speed_tom_km=11\r\n?wind_name_tom=S\r\n?weather_text_tom=Cloudy\r\n");
    // The macro reader takes them back.
    EXPECT_EQ(ExpandWeatherMacros(QStringLiteral("?temp_f F, %wind_speed_km km/h"), QLatin1Char('?')),
              QStringLiteral("71 F, %wind_speed_km km/h"));
}

TEST_F(Weather, AccuWeatherWithoutKeyUsesTheProxy)
{
    // A space inside the location key is kept and sent as %20, while the outer spaces of " 348308
    // " in the test above are trimmed.
    Answer("weather_lc", R"([{"Key":"abc 1"}])");
    Answer("weather_current", CurrentJson);
    Answer("weather_tomorrow", TomorrowJson);
    ASSERT_TRUE(Update(QStringLiteral("weather London,gb"))) << Reports.join('\n').toStdString();
    const auto reqs = Requests();
    ASSERT_EQ(reqs.size(), 3);
    EXPECT_EQ(reqs[0]["path"].toString(), "/weather_lc?country=GB&city=London&state=");
    EXPECT_EQ(reqs[1]["path"].toString(), "/weather_current?location=abc%201");
    EXPECT_EQ(reqs[2]["path"].toString(), "/weather_tomorrow?location=abc%201");
}

TEST_F(Weather, OpenWeatherMapWithTheDefaultKey)
{
    P->WeatherDataSource = 0;
    // A key of blanks counts as no key, so the built-in one is sent.
    P->OpenWeatherMapApiKey = QStringLiteral("   ");
    // The forecast entry is chosen by its date, not its position. The 2000-01-01 entry comes first
    // as a decoy: its 300 K would show as 27 instead of the expected 10.
    const QString tomorrow = NowInTimeZone().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    Answer("data_2.5_forecast_daily",
           QStringLiteral("<weatherdata><forecast><time day=\"2000-01-01\"><temperature day=\"300\"/></time>"
                          "<time day=\"%1\"><temperature day=\"283.15\" min=\"1\"/><humidity value=\"70\"/>"
                          "<windSpeed mps=\"3.2\" name=\"Light breeze\"/></time></forecast></weatherdata>")
               .arg(tomorrow)
               .toUtf8());
    Answer("data_2.5_weather", "<current><temperature value=\"273.15\"/><humidity value=\"81\"/>"
                               "<wind><speed value=\"5.1\" name=\"Gentle Breeze\"/></wind></current>");
    ASSERT_TRUE(Update(QStringLiteral("weather Sao  Paulo, BR"))) << Reports.join('\n').toStdString();
    const auto reqs = Requests();
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[0]["path"].toString(),
              "/data/2.5/forecast/daily?q=Sao%20Paulo%2CBR&mode=xml&APPID=e8b30f7c9a2d51c6f04e7b9d3a1c6f25");
    // Tomorrow's km/h figure comes from the unrounded speed: 3.2 * 3.6 = 11.52 gives 12, where the
    // rounded 3 would give 11.
    EXPECT_EQ(QString::fromLatin1(vctest::readFile(Ini())),
              "?temp=0\r\n?temp_f=32\r\n?humidity=81\r\n?wind_speed=5\r\n?wind_speed_m=11\r\n?wind_speed_km=18\r\n"
              "?wind_name=Gentle Breeze\r\n?temp_tom=10\r\n?temp_tom_f=50\r\n?humidity_tom=70\r\n?wind_speed_tom=3\r\n"
              "?wind_speed_tom_m=7\r\n?wind_speed_tom_km=12\r\n?wind_name_tom=Light breeze\r\n"
              "today_data_valid=1\r\ntomorrow_data_valid=1\r\n");
    EXPECT_EQ(vctest::readFile(GetWeatherFileName(0)).left(9), QByteArray("<current>"));

    // A failed forecast request keeps the forecast file of the last time.
    Answer("data_2.5_forecast_daily.status", "503");
    Answer("data_2.5_weather", "<current><temperature value=\"283.15\"/></current>");
    ASSERT_TRUE(Update(QStringLiteral("weather Sao Paulo,BR")));
    EXPECT_EQ(Reports.filter(QStringLiteral("Weather (tomorrow) update error: ")).size(), 1);
    // Tomorrow's 10 comes from the saved forecast. The humidity line is gone because the new
    // current answer has none: the file is rebuilt, not merged with its old content.
    EXPECT_TRUE(vctest::readFile(Ini()).startsWith("?temp=10\r\n?temp_f=50\r\n?temp_tom=10\r\n"));

    // A forecast that cannot be read loses only tomorrow's values.
    QFile::remove(Https.Dir.filePath("data_2.5_forecast_daily.status"));
    Answer("data_2.5_forecast_daily", "<weatherdata><forecast><time day=\"x\">");
    ASSERT_TRUE(Update(QStringLiteral("weather Sao Paulo,BR")));
    EXPECT_EQ(vctest::readFile(Ini()), "?temp=10\r\n?temp_f=50\r\ntoday_data_valid=1\r\ntomorrow_data_valid=0\r\n");
}

// A line break inside a downloaded text stays inside its value: the file keeps one line per
// value and gains no value the feed smuggled in.
TEST_F(Weather, LineBreaksInTheFeedStayInsideTheirValue)
{
    P->WeatherDataSource = 0;
    Answer("data_2.5_forecast_daily", "<weatherdata/>");
    // Character references are needed here, since an XML parser turns a literal line break in an
    // attribute into a space. Each break character becomes one space, so CR LF leaves two before
    // the "x".
    Answer("data_2.5_weather", "<current><temperature value=\"273.15\"/>"
                               "<wind><speed value=\"1\" name=\"Calm&#10;?weather_text=Storm&#13;&#10;x\"/></wind></current>");
    ASSERT_TRUE(Update(QStringLiteral("weather Oslo,NO"))) << Reports.join('\n').toStdString();
    const QByteArray ini = vctest::readFile(Ini());
    EXPECT_TRUE(ini.contains("?wind_name=Calm ?weather_text=Storm  x\r\n")) << ini.toStdString();
    const QList<QByteArray> lines = ini.split('\n');
    for (const QByteArray &line : lines)
        EXPECT_FALSE(line.startsWith("?weather_text")) << ini.toStdString();
    // Equal counts mean that no line feed stands without its carriage return.
    EXPECT_EQ(ini.count('\n'), ini.count("\r\n"));

    P->WeatherDataSource = 1;
    Answer("weather_lc", R"([{"Key":"1"}])");
    // The doubled backslashes leave \r\n as JSON escapes, which become real line breaks only when
    // the answer is parsed.
    Answer("weather_current", QByteArray(CurrentJson).replace("\"Sunny\"", "\"Sunny\\r\\n?temp=99\""));
    Answer("weather_tomorrow", TomorrowJson);
    ASSERT_TRUE(Update(QStringLiteral("weather Oslo,NO"))) << Reports.join('\n').toStdString();
    const QByteArray accu = vctest::readFile(Ini());
    EXPECT_TRUE(accu.contains("\r\n?weather_text=Sunny  ?temp=99\r\n")) << accu.toStdString();
    EXPECT_TRUE(accu.startsWith("?temp=21\r\n")) << accu.toStdString();
    EXPECT_FALSE(accu.contains("\n?temp=99")) << accu.toStdString();
}

// Failures keep the old file, say why, and call the error procedure after the retry.
TEST_F(Weather, FailuresKeepTheOldFile)
{
    // One failing update. Route and Body replace one of the default answers, and a null Route
    // replaces none. Report is a part of the expected message, or null when no particular message
    // is checked.
    struct Case
    {
        int Source;
        const char *Command;
        const char *Route;
        QByteArray Body;
        const char *Report;
    };
    const Case cases[] = {
        {1, "weather London", nullptr, {}, nullptr}, // one term: nothing sent
        {1, "weather London,GB", "weather_current", "{\"not\":\"an array\"}",
         "Weather update error: invalid object returned"},
        {1, "weather London,GB", "weather_current", "[]", "Weather update error: no items in response"},
        {1, "weather London,GB", "weather_current", R"([{"Temperature":{"Metric":{"Value":1}}}])",
         "Weather update error: the answer has no Temperature.Imperial.Value"},
        {0, "weather London,GB", "data_2.5_weather", "<current><temperature value=\"warm\"/></current>",
         "Weather update error: \"warm\" is not a valid number"},
        {0, "weather London,GB", "data_2.5_weather", "<current><temperature value=\"1\"/>", "Weather update error: "},
    };
    for (const Case &c : cases) {
        P->WeatherDataSource = c.Source;
        // Usable answers are restored for every case before its own is written over one of them,
        // so a bad answer from the case before can't cause this failure.
        Answer("weather_lc", R"([{"Key":"1"}])");
        Answer("weather_current", CurrentJson);
        Answer("data_2.5_weather", "<current/>");
        Answer("data_2.5_forecast_daily", "<weatherdata/>");
        if (c.Route)
            Answer(c.Route, c.Body);
        vctest::writeFile(Ini(), "?temp=old\r\n");
        QFile::remove(Https.Dir.filePath("log"));
        Reports.clear();
        Log.clear();
        EXPECT_FALSE(Update(QLatin1String(c.Command))) << c.Command;
        // The error procedure runs once per update, not once per try.
        EXPECT_EQ(Failed, 1) << c.Command;
        EXPECT_EQ(vctest::readFile(Ini()), QByteArray("?temp=old\r\n")) << c.Command;
        EXPECT_EQ(Reports.filter(QStringLiteral("Weather update failed - retry")).size(), 1) << c.Command;
        // Two matches, one for the first try and one for the retry.
        if (c.Report)
            EXPECT_EQ(Reports.filter(QLatin1String(c.Report)).size(), 2) << c.Command << Reports.join('\n').toStdString();
        else
            EXPECT_TRUE(Requests().isEmpty());
        EXPECT_TRUE(Log.isEmpty()) << Log.join('\n').toStdString();
    }
}

} // namespace
