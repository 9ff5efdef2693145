#include "audio/netstream_parse.h"

#include "testsupport/testutil.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vc;

TEST(NetStreamParse, IcyTitlesAreReadWhole)
{
    struct Case
    {
        QByteArray Meta;
        bool Found;
        QString Title;
    } cases[] = {
        {"StreamTitle='Artist - Song';", true, "Artist - Song"},
        {"StreamTitle='AC;DC - Don't Stop; Live';StreamUrl='';", true, "AC;DC - Don't Stop; Live"},
        {"StreamTitle='Caf\xC3\xA9';", true, QString::fromUtf8("Café")},
        {"StreamTitle='Caf\xE9';", true, QString::fromUtf8("Café")}, // not UTF-8: the 8-bit code page
        {"StreamTitle='';", true, ""},
        {"StreamUrl='x';", false, ""},
    };
    for (const Case &c : cases) {
        QString t = "old";
        EXPECT_EQ(ParseIcyStreamTitle(c.Meta, t), c.Found) << c.Meta.constData();
        EXPECT_EQ(t, c.Title) << c.Meta.constData();
    }
}

TEST(NetStreamParse, OggStationAndArtwork)
{
    EXPECT_EQ(OggCommentsTitle({"ARTIST=Band", "TITLE=Song"}), "Band - Song");
    EXPECT_EQ(OggCommentsTitle({"title=Only"}), "Only");
    EXPECT_EQ(OggCommentsTitle({"ARTIST=Band"}), "");
    EXPECT_EQ(StationNameFromHeaders({"HTTP/1.0 200 OK", "icy-name: Radio X ", "icy-description:Desc"}, "F"),
              "Radio X");
    EXPECT_EQ(StationNameFromHeaders({"HTTP/1.0 200 OK", "icy-description:Desc"}, "F"), "Desc");
    EXPECT_EQ(StationNameFromHeaders({"HTTP/1.0 200 OK"}, "Feed"), "Feed");
    EXPECT_TRUE(IsShoutcastV2({"ICY 200 OK", "icy-notice2:SHOUTcast DNAS/posix(linux x64) v2.6.0"}));
    EXPECT_FALSE(IsShoutcastV2({"SHOUTcast v2", "icy-name:x"}));
    EXPECT_EQ(ShoutcastArtworkURL("http://host:8000 #30"), "http://host:8000/playingart?sid=1");
    EXPECT_EQ(ShoutcastArtworkURL("http://host:8000/"), "http://host:8000/playingart?sid=1");
    EXPECT_EQ(ShoutcastArtworkURL("http://host:8000/listen.pls?sid=1"), "http://host:8000/playingart?sid=1");
    EXPECT_EQ(ShoutcastArtworkURL("http://host:8000/stream"), "");
}

namespace {

const char *kFeed = R"(<?xml version="1.0"?>
<rss version="2.0"><channel><title>Morning Talk</title>
<item><title>Old episode</title><pubDate>Mon, 01 Jan 2024 06:00:00 +0000</pubDate>
  <enclosure url="http://127.0.0.1:%1/old.mp3" type="audio/mpeg"/></item>
<item><title>Local file trick</title><pubDate>Fri, 01 Mar 2024 06:00:00 +0000</pubDate>
  <enclosure url="file:///etc/passwd" type="audio/mpeg"/></item>
<item><title>Newest episode</title><pubDate>Thu, 15 Feb 2024 06:00:00 GMT</pubDate>
  <enclosure url="http://127.0.0.1:%1/new.mp3" type="audio/mpeg"/></item>
<item><title>Middle</title><pubDate>Wed, 10 Jan 2024 06:00:00 +0000</pubDate>
  <enclosure url="http://127.0.0.1:%1/mid.mp3" type="audio/mpeg"/></item>
</channel></rss>)";

int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

} // namespace

TEST(NetStreamParse, PodcastTakesTheNewestHttpEpisode)
{
    QString channel, item;
    const QByteArray feed = QString::fromUtf8(kFeed).arg(80).toUtf8();
    EXPECT_EQ(PodcastEpisodeFromFeed(feed, channel, item, false), "http://127.0.0.1:80/new.mp3");
    EXPECT_EQ(channel, "Morning Talk");
    EXPECT_EQ(item, "Newest episode");
    // Today only: nothing qualifies, and no fallback.
    EXPECT_EQ(PodcastEpisodeFromFeed(feed, channel, item, true, QDate(2030, 1, 1)), "");
    EXPECT_EQ(PodcastEpisodeFromFeed(feed, channel, item, true, QDate(2024, 2, 15)), "http://127.0.0.1:80/new.mp3");
    // No dates: the last item's enclosure.
    EXPECT_EQ(PodcastEpisodeFromFeed("<rss><channel><item><enclosure url='http://a/1.mp3'/></item>"
                                     "<item><title>B</title><enclosure url='http://a/2.mp3'/></item></channel></rss>",
                                     channel, item, false),
              "http://a/2.mp3");
    EXPECT_EQ(item, "B");
}

TEST(NetStreamParse, PodcastFeedFromALoopbackServer)
{
    if (!vctest::haveProgram("python3"))
        GTEST_SKIP() << "python3 not installed";
    QTemporaryDir dir;
    const int port = FreePort();
    ASSERT_TRUE(vctest::writeFile(dir.filePath("feed.xml"), QString::fromUtf8(kFeed).arg(port).toUtf8()));
    QProcess server;
    server.setWorkingDirectory(dir.path());
    server.start("python3", {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1"});
    ASSERT_TRUE(server.waitForStarted());
    QString channel, item, url;
    vctest::waitUntil(
        [&] {
            url = GetPodcastEpisodeURL(QStringLiteral("http://127.0.0.1:%1/feed.xml podcast").arg(port), channel, item,
                                       false);
            return !url.isEmpty();
        },
        15000);
    EXPECT_EQ(url, QStringLiteral("http://127.0.0.1:%1/new.mp3").arg(port));
    EXPECT_EQ(channel, "Morning Talk");
    EXPECT_EQ(item, "Newest episode");
    // A feed that cannot be fetched gives no episode.
    EXPECT_EQ(GetPodcastEpisodeURL(QStringLiteral("http://127.0.0.1:%1/missing.xml").arg(port), channel, item, false),
              "");
    server.kill();
    server.waitForFinished();
}

// A cover is fetched only for a metadata block with a title from a Shoutcast v2 server.
TEST(NetStreamParse, ArtworkIsProbedOnlyForATitleFromAShoutcastV2Server)
{
    const QList<QByteArray> v2 = {"ICY 200 OK", "icy-notice2:SHOUTcast DNAS/posix(linux x64) v2.6.0"};
    const QList<QByteArray> other = {"HTTP/1.0 200 OK", "Server: Icecast 2.4.4"};
    const QString entry = QStringLiteral("http://host:8000/");
    struct Case
    {
        QByteArray Meta;
        QList<QByteArray> Http, Icy;
        QString Want;
    };
    const Case cases[] = {
        {"StreamTitle='A - B';", {}, v2, QStringLiteral("http://host:8000/playingart?sid=1")},
        {"StreamTitle='A - B';", v2, {}, QStringLiteral("http://host:8000/playingart?sid=1")},
        {"StreamTitle='';", {}, v2, QStringLiteral("http://host:8000/playingart?sid=1")},
        {"StreamUrl='http://x/';", {}, v2, QString()}, // no title in the block
        {"StreamTitle='A - B';", other, other, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShoutcastArtworkProbe(c.Meta, c.Http, c.Icy, entry), c.Want) << c.Meta.constData();
}
