// The now-playing export against real files, a real FTP server (pyftpdlib, plain and
// explicit TLS), a local HTTP server and a real program started by a "run " request.
#include "player/broadcast/vc_nowplaying.h"

#include "core/profile.h"
#include "player/broadcast/broadcast_stats.h"
#include "player/broadcast/broadcast_title.h"
#include "player/broadcast/tests/publish_testutil.h"

#include "playback/urlencoding.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QUrl>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <atomic>
#include <clocale>
#include <thread>

using namespace vc;
using publishtest::PublishFixture;

namespace {

QByteArray PngPicture(int W, int H)
{
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// The default of 65000 ms prints as 01:05. CastTitle stays empty, so a test that needs one sets it
// itself.
TPlaylistEntry Track(const QString &AArtist, const QString &ATitle, int ADuration = 65000)
{
    TPlaylistEntry e;
    e.Artist = AArtist;
    e.Title = ATitle;
    e.Filename = QStringLiteral("/music/%1.mp3").arg(ATitle);
    e.Duration = ADuration;
    return e;
}

// The attributes of the first element with this name.
QXmlStreamAttributes FirstElement(const QByteArray &AXml, const QString &AName)
{
    QXmlStreamReader x(AXml);
    // atEnd is true after a parse error as well, so broken XML ends the loop. Reading stops at the
    // match: what follows the element is not checked. Without a match the attributes are empty,
    // and a value read from them is an empty string.
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == AName)
            return x.attributes();
    return {};
}

// Reads back what ExportNowPlaying leaves in the user folder. The export is written by threads, so
// a test has to wait with Settle before it looks at a file, at Log or at Reports; Exported does
// that waiting itself for the text file.
class NowPlaying : public PublishFixture
{
protected:
    QString Target() const { return UsrDir() + QStringLiteral("nowplaying.txt"); }
    QByteArray Exported()
    {
        EXPECT_TRUE(Settle());
        return vctest::readFile(Target());
    }
};

TEST_F(NowPlaying, TrackElementTable)
{
    struct Case
    {
        int32_t Duration;
        int32_t Intro;
        const char *DurationText;
        const char *IntroText;
    };
    // A duration of 0 or less gives dashes. Durations are cut to whole seconds, so 3599999 ms
    // stays 59:59; 3725000 ms is 1 h 2 min 5 s and gains an hour part. Intros are rounded to
    // hundredths of a second instead: 999 ms becomes 1.00 and 61234 ms becomes 61.23.
    const Case cases[] = {{0, 0, "\u2013\u2013:\u2013\u2013", "0.00"},
                          {-20, 1500, "\u2013\u2013:\u2013\u2013", "1.50"},
                          {65000, 1500, "01:05", "1.50"},
                          {3599999, 999, "59:59", "1.00"},
                          {3725000, 61234, "1:02:05", "61.23"}};
    // A locale whose decimal separator is a comma must not change the numbers.
    const QLocale before;
    // Qt's default locale and the C library's are separate, so both are changed. setlocale leaves
    // things as they are when the system lacks de_DE. The loop uses EXPECT, not ASSERT, so a
    // failure cannot return before both are set back.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case &c : cases) {
        TPlaylistEntry e = Track(QStringLiteral("A"), QStringLiteral("T"), c.Duration);
        e.Intro = c.Intro;
        const QXmlStreamAttributes a = FirstElement(TrackToXMLElement(e, 0, {}).toUtf8(), QStringLiteral("TRACK"));
        EXPECT_EQ(a.value("DURATION").toString(), QString::fromUtf8(c.DurationText)) << c.Duration;
        EXPECT_EQ(a.value("INTRO").toString(), QLatin1String(c.IntroText)) << c.Intro;
    }
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(before);

    // Artist and album lose their outer blanks, the file name keeps them. Line breaks and tabs are
    // written as character references, because an XML parser turns raw ones in an attribute into
    // blanks.
    TPlaylistEntry e = Track(QStringLiteral("  Art & \"Co\"  "), QStringLiteral("Rock & Roll\nPart\t2 <'x'>"));
    e.Filename = QStringLiteral(" /m/a b.mp3 ");
    e.Album = QStringLiteral(" Al ");
    e.PlayCount = 7;
    e.Rating = 4;
    e.Outro = 2000;
    e.VcField[4] = QStringLiteral("five\r");
    e.Lyrics = QStringLiteral("la la");
    const QString plain = TrackToXMLElement(e, 0, {});
    // Compared as one string, since the order and the blanks matter too. Intro is not set on this
    // entry and prints as -0.00, unlike the 0.00 of the table's Intro of 0. VcField counts from 0
    // and the attributes from 1, so VcField[4] is F5. The lyrics are left out without their flag.
    EXPECT_EQ(plain,
              QStringLiteral("<TRACK ARTIST=\"Art &amp; &quot;Co&quot;\" TITLE=\"Rock &amp; Roll&#10;Part&#09;2 "
                             "&lt;&#39;x&#39;&gt;\" ALBUM=\"Al\" YEAR=\"\" GENRE=\"\" COMMENT=\"\" FILENAME=\" /m/a b.mp3 \" "
                             "DURATION=\"01:05\"  PLAYCOUNT=\"7\" LASTPLAYED=\"\" INTRO=\"-0.00\" OUTRO=\"2.00\" "
                             "LANGUAGE=\"\" RATING=\"4\" BPM=\"\" TAGS=\"\" PUBLISHER=\"\" ALBUMARTIST=\"\" COMPOSER=\"\" "
                             "COPYRIGHT=\"\" TRACKNUMBER=\"\" F1=\"\" F2=\"\" F3=\"\" F4=\"\" F5=\"five&#13;\" />"));

    // The flags add their attributes in a fixed order; STARTED stands between the two
    // blanks after DURATION and PLAYCOUNT.
    SetTotalListeners(3);
    const QString all = TrackToXMLElement(e, txStarted | txLyrics | txCast | txFileType, QStringLiteral("Cast & x"));
    // The time of the export is not known beforehand, so its shape is matched and not its value.
    EXPECT_TRUE(all.contains(QRegularExpression(
        QStringLiteral("DURATION=\"01:05\"  STARTED=\"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\" PLAYCOUNT="))))
        << all.toStdString();
    // The expected name is that of the profile's first file type, or empty when there is none, so
    // the test does not depend on what the profile contains.
    EXPECT_TRUE(all.endsWith(
        QStringLiteral(" F5=\"five&#13;\" CASTTITLE=\"Cast &amp; x\" LISTENERS=\"3\" LYRICS=\"la la\" FILETYPE_IDX=\"0\" "
                       "FILETYPE_NAME=\"%1\" />")
            .arg(XMLEscape(Profile() && Profile()->GetFileTypes()->Count() ? Profile()->GetFileTypes()->Items(0)->Name
                                                                            : QString()))))
        << all.toStdString();
    const QString cast = TrackToXMLElement(e, txCast, QString());
    EXPECT_TRUE(cast.endsWith(QStringLiteral(" CASTTITLE=\"\" LISTENERS=\"3\" />")));
    EXPECT_FALSE(cast.contains(QStringLiteral("SHOWNAME"))); // no show name set
}

TEST_F(NowPlaying, RequestMacrosAreOnePass)
{
    TRequestValues v;
    // The values look like macros themselves. One pass puts them in and does not look at them
    // again, so the artist comes out as the text %xmldata and not as the XML.
    v.Entry = Track(QStringLiteral("%xmldata"), QStringLiteral("%title"));
    v.CastTitle = QStringLiteral("a b&%artist");
    v.XML = QStringLiteral("<x/>");
    v.RequestMsg = QStringLiteral("hi");
    v.Picture = QByteArray("\xFF\xD8\xFF\xE0", 4);
    EXPECT_EQ(ExpandRequestMacros(QStringLiteral("%artist|%title|%casttitle|%xmldata|%requestedmsg|%artwork"), v, false),
              QStringLiteral("%xmldata|%title|a b&%artist|<x/>|hi|/9j/4A=="));
    // With true the values are encoded for a URL and the text around them is left alone: the / and
    // = of the Base64 picture become %2F and %3D, the blank in the title %20.
    EXPECT_EQ(ExpandRequestMacros(QStringLiteral("c=%casttitle&p=%artwork"), v, true),
              QStringLiteral("c=a%20b%26%25artist&p=%2F9j%2F4A%3D%3D"));
    // The line is split into arguments before the values go in, so the blank within the title does
    // not make a new argument. The x%title in the result is no leftover: the value of %title is
    // itself the text %title.
    EXPECT_EQ(BuildRunRequestArgs(QStringLiteral("run  /bin/prog \"%casttitle\" x%title"), v),
              QStringList({"/bin/prog", "a b&%artist", "x%title"}));
}

TEST_F(NowPlaying, XMLDocumentIsWellFormedWithNextAndPrevious)
{
    P->IncludeNextTrack = true;
    SetBroadcastTitle(QStringLiteral("Band & Friends \u2013 Song"));
    TPlaylistEntry next = Track(QStringLiteral("N"), QStringLiteral("Next <one>"));
    next.CastTitle = QStringLiteral("N \u2013 Next");
    next.Lyrics = QStringLiteral("x\ny");
    const TPlaylistEntry prev = Track(QStringLiteral("P"), QStringLiteral("Prev"));
    ExportNowPlaying(Track(QStringLiteral("Band & Friends"), QStringLiteral("Song")), &next, &prev, false);
    const QByteArray f = Exported();
    ASSERT_TRUE(f.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<PLAYER name=\"Vellacast\""));
    EXPECT_TRUE(f.endsWith("\r\n</PLAYER>\r\n"));
    QTemporaryDir d;
    vctest::writeFile(d.filePath("np.xml"), f);
    if (vctest::haveProgram("xmllint")) {
        QByteArray out;
        EXPECT_EQ(vctest::runProgram("xmllint", {"--noout", d.filePath("np.xml")}, &out), 0) << out.toStdString();
    }
    // The current track is the first TRACK in the document, ahead of those within NEXTTRACK and
    // PREVTRACK. Its CASTTITLE comes from SetBroadcastTitle, that of the next track from the
    // entry's own CastTitle.
    EXPECT_EQ(FirstElement(f, "TRACK").value("ARTIST"), QStringLiteral("Band & Friends"));
    EXPECT_EQ(FirstElement(f, "TRACK").value("CASTTITLE"), QStringLiteral("Band & Friends \u2013 Song"));
    EXPECT_TRUE(f.contains("<NEXTTRACK><TRACK ARTIST=\"N\""));
    EXPECT_TRUE(f.contains("CASTTITLE=\"N \xE2\x80\x93 Next\" /></NEXTTRACK>"));
    EXPECT_TRUE(f.contains("LYRICS=\"x&#10;y\""));
    EXPECT_TRUE(f.contains("\r\n<PREVTRACK><TRACK ARTIST=\"P\""));
    EXPECT_EQ(GetLastExportData().NextT.Title, QStringLiteral("Next <one>"));
    EXPECT_EQ(GetLastExportData().PrevT.Title, QStringLiteral("Prev"));

    // Without IncludeNextTrack there is no NEXTTRACK, whatever the caller passes.
    P->IncludeNextTrack = false;
    // The next track is passed again and must be ignored. The null for the previous track clears
    // the one remembered from the first export.
    ExportNowPlaying(Track(QStringLiteral("B"), QStringLiteral("S")), &next, nullptr, false);
    const QByteArray g = Exported();
    EXPECT_FALSE(g.contains("NEXTTRACK"));
    EXPECT_FALSE(g.contains("PREVTRACK"));
    EXPECT_TRUE(GetLastExportData().PrevT.Title.isEmpty());
}

TEST_F(NowPlaying, EncodingsByBytes)
{
    SetBroadcastTitle(QStringLiteral("Caf\u00e9 \u2013 Song"));
    const TPlaylistEntry e = Track(QStringLiteral("Caf\u00e9"), QStringLiteral("Song"));
    struct Case
    {
        int Format, Encoding;
        QByteArray Expected; // the whole file, or its start for XML
    };
    // Format 0 is XML and 1 plain text; encoding 0 is UTF-8 with a mark, 1 without, 2 one byte per
    // character. The plain text has a hyphen where the title has an en dash. The first literal is
    // split because the compiler would otherwise read the C of Caf as another hex digit of the
    // escape before it.
    const Case cases[] = {
        {1, 0, "\xEF\xBB\xBF" "Caf\xC3\xA9 - Song\r\n"},
        {1, 1, "Caf\xC3\xA9 - Song\r\n"},
        {1, 2, "Caf\xE9 - Song\r\n"},
        {0, 0, "\xEF\xBB\xBF<?xml"},
        {0, 1, "<?xml"},
        {0, 2, "\xEF\xBB\xBF<?xml"}, // the document says UTF-8, so it is written so
    };
    for (const Case &c : cases) {
        P->ExportFormat = c.Format;
        P->ExportEncoding = c.Encoding;
        ExportNowPlaying(e, nullptr, nullptr, false);
        const QByteArray f = Exported();
        if (c.Format == 1)
            EXPECT_EQ(f, c.Expected) << c.Encoding;
        else
            EXPECT_TRUE(f.startsWith(c.Expected)) << c.Encoding;
    }
    // The stopped state exports the empty-title text.
    P->ExportFormat = 1;
    P->ExportEncoding = 1;
    P->StrNowPlayingEmpty = QStringLiteral("Off air");
    TPlaylistEntry stopped;
    stopped.Filename = P->StrNowPlayingEmpty;
    // The last argument true stands for the stopped state. The broadcast title from above is still
    // set and must not appear.
    ExportNowPlaying(stopped, nullptr, nullptr, true);
    EXPECT_EQ(Exported(), QByteArray("Off air\r\n"));
}

TEST_F(NowPlaying, TemplateFillsNextTrackEvenWithoutIncludeNextTrack)
{
    QDir().mkpath(UsrDir() + QStringLiteral("Templates"));
    // Macro names match whatever their case, as %NEXTtrack shows, and the template's LF comes out
    // as CR LF. Format 2 takes the text from this file.
    vctest::writeFile(UsrDir() + QStringLiteral("Templates/nowplaying.txt"),
                      "On air: %CurrentTrack\nLater: %NEXTtrack\n");
    P->ExportFormat = 2;
    P->ExportEncoding = 1;
    SetBroadcastTitle(QStringLiteral("A \u2013 B"));
    TPlaylistEntry next = Track(QStringLiteral("C"), QStringLiteral("D"));
    next.CastTitle = QStringLiteral("C - D");
    next.IsNext = 1;
    ExportNowPlaying(Track(QStringLiteral("A"), QStringLiteral("B")), &next, nullptr, false);
    // The en dash survives in a template, unlike in plain text. Without a next track its macro
    // becomes empty and the rest of the line stays.
    EXPECT_EQ(Exported(), QByteArray("On air: A \xE2\x80\x93 B\r\nLater: C - D\r\n"));
    ExportNowPlaying(Track(QStringLiteral("A"), QStringLiteral("B")), nullptr, nullptr, false);
    EXPECT_EQ(Exported(), QByteArray("On air: A \xE2\x80\x93 B\r\nLater: \r\n"));

    // A template that cannot be read exports an empty text and says why.
    QFile::remove(UsrDir() + QStringLiteral("Templates/nowplaying.txt"));
    ExportNowPlaying(Track(QStringLiteral("A"), QStringLiteral("B")), nullptr, nullptr, false);
    EXPECT_EQ(Exported(), QByteArray());
    EXPECT_TRUE(Reports.filter(QStringLiteral("Nowplaying template file read error: ")).size() == 1) << Reports.join('\n').toStdString();
}

// Readers of the file never see a half-written one, and the newest export is what stays.
TEST_F(NowPlaying, RapidExportsKeepTheFileWholeAndTheLastWins)
{
    // The file has to exist before the reader starts, as a file that does not open is passed over
    // and counts neither as read nor as broken.
    ExportNowPlaying(Track(QStringLiteral("Artist"), QStringLiteral("First")), nullptr, nullptr, false);
    ASSERT_TRUE(FirstElement(Exported(), "TRACK").value("TITLE") == QStringLiteral("First"));
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, broken{0};
    // Between here and join there must be no ASSERT: it would return with the thread unjoined, and
    // destroying a joinable std::thread ends the program.
    std::thread reader([&] {
        while (!stop) {
            QFile f(Target());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray b = f.readAll();
            // The first three bytes are the UTF-8 mark. A file that is empty or cut short ends in
            // a parser error and counts as broken.
            QXmlStreamReader x(b.mid(3));
            while (!x.atEnd())
                x.readNext();
            ++reads;
            if (x.hasError())
                ++broken;
        }
    });
    for (int i = 0; i < 50; ++i) {
        ExportNowPlaying(Track(QStringLiteral("Artist"), QStringLiteral("Song %1").arg(i)), nullptr, nullptr, false);
        // The writers may pile up to their limit; the export then says so instead of waiting.
        QCoreApplication::processEvents();
    }
    const QByteArray last = Exported();
    stop = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(broken.load(), 0);
    // An export refused for too many threads may have been the last one, so Song 49 is expected
    // just when none was refused.
    if (Reports.filter(QStringLiteral("too many threads")).isEmpty()) {
        EXPECT_EQ(FirstElement(last, "TRACK").value("TITLE"), QStringLiteral("Song 49"));
    }
    // Whatever was refused, the export after a pause always lands.
    ExportNowPlaying(Track(QStringLiteral("Artist"), QStringLiteral("Final")), nullptr, nullptr, false);
    EXPECT_EQ(FirstElement(Exported(), "TRACK").value("TITLE"), QStringLiteral("Final"));
}

TEST_F(NowPlaying, ArtworkFilesSizeFormatAndErrors)
{
    // The picture set here serves the next two exports, as a successful export keeps it.
    ExportData().SetCurrentArtwork(PngPicture(640, 480));
    P->ArtworkSize = 120;
    ExportNowPlaying(Track(QStringLiteral("A"), QStringLiteral("B")), nullptr, nullptr, false);
    ASSERT_TRUE(Settle());
    const QByteArray jpg = vctest::readFile(UsrDir() + QStringLiteral("artwork.jpg"));
    ASSERT_TRUE(jpg.startsWith("\xFF\xD8\xFF"));
    // 640 x 480 becomes a full 120 x 120 square; ArtworkSize is the length of both sides.
    EXPECT_EQ(QImage::fromData(jpg).size(), QSize(120, 120));

    // The leading backslash stands for the user folder, and the export makes the missing folder
    // Pics. The extension chooses the format, here PNG.
    P->ArtworkExportFileName = QStringLiteral("\\Pics/cover.png");
    ExportNowPlaying(Track(QStringLiteral("A"), QStringLiteral("B")), nullptr, nullptr, false);
    ASSERT_TRUE(Settle());
    const QByteArray png = vctest::readFile(UsrDir() + QStringLiteral("Pics/cover.png"));
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(png).size(), QSize(120, 120));

    // No picture: the file goes.
    ExportData().SetCurrentArtwork({});
    ExportNowPlaying(Track(QStringLiteral("A"), QStringLiteral("B")), nullptr, nullptr, false);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(QFileInfo::exists(UsrDir() + QStringLiteral("Pics/cover.png")));

    // An extension that names no supported format is reported once, and the current picture is
    // dropped.
    P->ArtworkExportFileName = QStringLiteral("\\cover.gif");
    ExportData().SetCurrentArtwork(PngPicture(10, 10));
    ExportNowPlaying(Track(QStringLiteral("A"), QStringLiteral("B")), nullptr, nullptr, false);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Reports.filter(QStringLiteral("Unable to save artwork: file name or format is not valid")).size(), 1);
    EXPECT_TRUE(ExportData().CurrentArtwork().isEmpty());

    // A picture that cannot be written is reported (without starting a notification).
    QFile blocker(UsrDir() + QStringLiteral("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    P->ArtworkExportFileName = QStringLiteral("\\blocked/next.jpg");
    ExportData().SetNextArtwork(PngPicture(10, 10));
    P->ArtworkExportFileNameNext = P->ArtworkExportFileName;
    EXPECT_FALSE(ExportData().DoExportNext().isEmpty());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Log.filter(QRegularExpression(QStringLiteral("^0n Unable to save artwork: "))).size(), 1) << Log.join('\n').toStdString();
}

TEST_F(NowPlaying, RecentPicturesKeepTheTwentyNewestAndNothingElse)
{
    const QString temp = UsrDir() + QStringLiteral("Temp/");
    QDir(temp).removeRecursively();
    QDir().mkpath(temp);
    for (int i = 1; i <= 21; ++i)
        vctest::writeFile(temp + QStringLiteral("artwork_recent_%1.jpg").arg(i), "x");
    // These miss the pattern of prefix, number and .jpg: no prefix at all, no number after it,
    // another extension, or something in front of it.
    const QStringList unrelated = {"9999.jpg", "track2024.jpg", "artwork_recent_x.jpg", "artwork_recent_3.png",
                                   "old_artwork_recent_1.jpg"};
    for (const QString &n : unrelated)
        vctest::writeFile(temp + n, "keep");
    // With false the clean-up leaves twenty, so of 21 files number 1 goes; with true, further
    // down, the numbered ones all go.
    ExportData().CleanupArtworkRecent(false);
    for (int i = 1; i <= 21; ++i)
        EXPECT_EQ(QFileInfo::exists(temp + QStringLiteral("artwork_recent_%1.jpg").arg(i)), i >= 2) << i;
    for (const QString &n : unrelated)
        EXPECT_TRUE(QFileInfo::exists(temp + n)) << n.toStdString();

    // A played track's picture: the clean-up first, then the new file.
    ExportData().DoExportPlayed(PngPicture(50, 40), 22);
    ASSERT_TRUE(Settle());
    // The small 50 x 40 picture is enlarged to 350 x 350, the size seen where a test does not set
    // ArtworkSize.
    EXPECT_TRUE(QImage::fromData(vctest::readFile(temp + "artwork_recent_22.jpg")).size() == QSize(350, 350));
    EXPECT_EQ(ExportData().LastPlayedId(), 22);

    ExportData().CleanupArtworkRecent(true);
    // artwork_recent_x.jpg fits the wildcard but has no number, so it is the one left.
    EXPECT_EQ(QDir(temp).entryList({"artwork_recent_*.jpg"}, QDir::Files), QStringList{"artwork_recent_x.jpg"});
    for (const QString &n : unrelated)
        EXPECT_TRUE(QFileInfo::exists(temp + n)) << n.toStdString();
}

// Runs the requests in P->HTTPReq against a local server started without a certificate, hence
// plain http. Add leaves NotifyPlayback at its default, which lets a request take part in the
// export; ExportNowPlaying sends them, and the server's log is read after Settle.
class NowPlayingHTTP : public NowPlaying
{
protected:
    void SetUp() override
    {
        NowPlaying::SetUp();
        if (!vctest::haveProgram("python3"))
            GTEST_SKIP() << "python3 missing";
        ASSERT_TRUE(Http.Start(publishtest::HTTPServerScript, {Http.Dir.filePath("log"), Http.Dir.path()}));
        P->bHTTPOn = true;
    }
    THTTPRequest *Add(const QString &AURL, const QString &AType = QStringLiteral("GET"), const QString &AName = {})
    {
        THTTPRequest *r = P->HTTPReq->Add();
        r->URL = AURL;
        r->RequestType = AType;
        r->Name = AName;
        return r;
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(Http.Port); }
    QList<QJsonObject> Requests() { return publishtest::RecordedRequests(Http.Dir.filePath("log")); }
    publishtest::TPyServer Http;
};

TEST_F(NowPlayingHTTP, GetAndPostCarryTheTrackEncoded)
{
    SetBroadcastTitle(QStringLiteral("R&B \u2013 a=b"));
    Add(Base() + QStringLiteral("/np?t=%title&c=%casttitle&x=%xmldata"));
    Add(Base() + QStringLiteral("/post?a=%artist&b=%title"), QStringLiteral("POST"));
    Add(QStringLiteral("staff@example.org")); // an e-mail request: not for the export
    Add(Base() + QStringLiteral("/off"))->Enabled = false;
    Add(Base() + QStringLiteral("/quiet"))->NotifyPlayback = false;
    Add(Base() + QStringLiteral("/other"), QStringLiteral("PUT"));
    ExportNowPlaying(Track(QStringLiteral("Ann & Bob"), QStringLiteral("50% + more?")), nullptr, nullptr, false);
    ASSERT_TRUE(Settle());
    const auto reqs = Requests();
    // Six requests are set up and two go out: the mail address, the disabled one, the one without
    // NotifyPlayback and the PUT are passed over. The two arrive in the order of the list.
    ASSERT_EQ(reqs.size(), 2) << Log.join('\n').toStdString();
    const QUrl get(reqs[0]["path"].toString());
    ASSERT_EQ(reqs[0]["method"].toString(), "GET");
    const QUrlQuery q(get.query());
    // The title holds %, + and ?, which have a meaning of their own in a URL, so it comes back
    // whole just when they were sent encoded.
    EXPECT_EQ(URLDecode(q.queryItemValue("t", QUrl::FullyEncoded)), QStringLiteral("50% + more?"));
    EXPECT_EQ(q.queryItemValue("c", QUrl::FullyDecoded), QStringLiteral("R&B \u2013 a=b"));
    // The document begins with the declaration itself, without the UTF-8 mark that the file can
    // have.
    EXPECT_TRUE(q.queryItemValue("x", QUrl::FullyDecoded).startsWith("<?xml"));
    EXPECT_EQ(reqs[0]["ua"].toString(), P->HTTPRequestUserAgent);
    EXPECT_EQ(reqs[1]["method"].toString(), "POST");
    EXPECT_EQ(reqs[1]["path"].toString(), "/post");
    const QUrlQuery form(reqs[1]["body"].toString());
    EXPECT_EQ(URLDecode(form.queryItemValue("a", QUrl::FullyEncoded)), QStringLiteral("Ann & Bob"));
    EXPECT_EQ(URLDecode(form.queryItemValue("b", QUrl::FullyEncoded)), QStringLiteral("50% + more?"));
    EXPECT_TRUE(Log.isEmpty()) << Log.join('\n').toStdString();
}

TEST_F(NowPlayingHTTP, WithoutFileAndFTPTheRequestsGetEmptyTitleAndXML)
{
    // With neither a file name nor FTP, the broadcast title and the document are not filled in,
    // and both macros become empty. %title comes from the entry and still has its value.
    P->XMLExportFileName.clear();
    SetBroadcastTitle(QStringLiteral("something"));
    Add(Base() + QStringLiteral("/np?c=[%casttitle]&x=[%xmldata]&t=%title"));
    ExportNowPlaying(Track(QStringLiteral("A"), QStringLiteral("B")), nullptr, nullptr, false);
    ASSERT_TRUE(Settle());
    const auto reqs = Requests();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0]["path"].toString(), QStringLiteral("/np?c=[]&x=[]&t=B"));
}

TEST_F(NowPlayingHTTP, EveryFailureIsLoggedOnceWithoutNotification)
{
    // The test server takes the status code for /bad from bad.status and the body from bad.
    vctest::writeFile(Http.Dir.filePath("bad.status"), "500");
    vctest::writeFile(Http.Dir.filePath("bad"), "server says no");
    Add(Base() + QStringLiteral("/bad"), QStringLiteral("GET"), QStringLiteral("Station site"));
    Add(QStringLiteral("http://127.0.0.1:1/closed"));
    ExportNowPlaying(Track(QStringLiteral("A"), QStringLiteral("B")), nullptr, nullptr, false);
    ExportNowPlaying(Track(QStringLiteral("A"), QStringLiteral("C")), nullptr, nullptr, false);
    ASSERT_TRUE(Settle());
    // Both exports failed alike; the same line is not repeated within the minute.
    ASSERT_EQ(Log.size(), 2) << Log.join('\n').toStdString();
    // The lines are found by pattern, so the test does not depend on which of the two requests
    // fails first.
    EXPECT_TRUE(Log.filter(QRegularExpression(
                               QStringLiteral("^0n HTTP Request \\(#1: Station site\\) error: .*500.* \"server says no\"$")))
                    .size()
                == 1)
        << Log.join('\n').toStdString();
    EXPECT_EQ(Log.filter(QRegularExpression(QStringLiteral("^0n HTTP Request \\(#2\\) error: "))).size(), 1);
}

TEST_F(NowPlayingHTTP, RunRequestPassesTheTitleAsOneArgument)
{
    QTemporaryDir d;
    const QString script = d.filePath("record.sh");
    // The script writes the number of arguments and the first two, at first under a temporary
    // name; mv then makes out appear in one step, so the wait below cannot see it half written.
    vctest::writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$2\" > \"$(dirname \"$0\")/out.tmp\"\n"
                              "mv \"$(dirname \"$0\")/out.tmp\" \"$(dirname \"$0\")/out\"\n");
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString marker = d.filePath("X");
    Add(QStringLiteral("RUN %1 \"%title\" %casttitle").arg(script));
    SetBroadcastTitle(QStringLiteral("cast"));
    // If a shell read the line, the quotes and semicolons would end the argument and start touch.
    // The title has to arrive in one piece, and the marker must not appear.
    const QString title = QStringLiteral("a\"; touch %1; \"").arg(marker);
    ExportNowPlaying(Track(QString(), title), nullptr, nullptr, false);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(vctest::waitUntil([&] { return QFileInfo::exists(d.filePath("out")); }, 10000));
    EXPECT_EQ(QString::fromUtf8(vctest::readFile(d.filePath("out"))), QStringLiteral("2\n%1\ncast\n").arg(title));
    EXPECT_FALSE(QFileInfo::exists(marker));

    // A program that cannot start is reported.
    P->HTTPReq->Clear();
    Add(QStringLiteral("run %1/missing-program").arg(d.path()));
    ExportNowPlaying(Track(QString(), QStringLiteral("x")), nullptr, nullptr, false);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Log.filter(QRegularExpression(QStringLiteral("^0n HTTP Request \\(#1\\) error \\[run program\\]: "))).size(), 1)
        << Log.join('\n').toStdString();
}

TEST_F(NowPlayingHTTP, TestRequestSendsOnceEvenWhenDisabled)
{
    P->bHTTPOn = false;
    Add(Base() + QStringLiteral("/t?c=%casttitle&x=%xmldata"))->Enabled = false;
    // The index counts from 0. The request goes out although both its own Enabled and bHTTPOn are
    // off, with a sample title and document in place of a track's.
    TestHTTPRequest(0);
    ASSERT_TRUE(Settle());
    const auto reqs = Requests();
    ASSERT_EQ(reqs.size(), 1);
    const QUrlQuery q(QUrl(reqs[0]["path"].toString()).query());
    EXPECT_EQ(q.queryItemValue("c", QUrl::FullyDecoded), QStringLiteral("Test title"));
    EXPECT_TRUE(q.queryItemValue("x", QUrl::FullyDecoded).contains("CASTTITLE="));
}

// pyftpdlib with and without explicit TLS.
class NowPlayingFTP : public NowPlaying, public ::testing::WithParamInterface<bool>
{
protected:
    // Each test runs twice: GetParam is false for plain FTP and true for explicit TLS. The same
    // value sets the server's mode and FTPUseTLS, so both sides agree.
    void SetUp() override
    {
        NowPlaying::SetUp();
        const QString py = publishtest::PythonWith(QStringLiteral("pyftpdlib, OpenSSL"));
        if (py.isEmpty())
            GTEST_SKIP() << "pyftpdlib or python3-openssl missing";
        ASSERT_FALSE(Certs().isEmpty());
        QDir().mkpath(Root.filePath("pub"));
        ASSERT_TRUE(Ftp.Start(publishtest::FTPServerScript, {Root.path(), GetParam() ? "1" : "0",
                                                              Certs() + "/server.pem", Certs() + "/server.key"},
                              py));
        P->bFTPOn = true;
        P->sFTPServer = QStringLiteral("127.0.0.1");
        P->iFTPPort = Ftp.Port;
        P->sFTPUser = QStringLiteral("vc");
        P->sFTPPassword = QStringLiteral("ftp-s3cret");
        P->sFTPDir = QStringLiteral("pub");
        P->FTPUseTLS = GetParam() ? 1 : 0;
        P->ExportFormat = 1;
        P->ExportEncoding = 0; // the upload is UTF-8 without a mark whatever the file gets
    }
    void TearDown() override
    {
        P->bFTPOn = false;
        NowPlaying::TearDown();
    }
    QTemporaryDir Root;
    publishtest::TPyServer Ftp;
};

TEST_P(NowPlayingFTP, TextAndPictureUpAndAStalePictureDeleted)
{
    SetBroadcastTitle(QStringLiteral("Caf\u00e9 Song"));
    ExportData().SetCurrentArtwork(PngPicture(64, 64));
    ExportNowPlaying(Track(QStringLiteral("A"), QStringLiteral("B")), nullptr, nullptr, false);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Log.isEmpty()) << Log.join('\n').toStdString();
    EXPECT_EQ(vctest::readFile(Root.filePath("pub/nowplaying.txt")), QByteArray("Caf\xC3\xA9 Song\r\n"));
    const QByteArray pic = vctest::readFile(Root.filePath("pub/artwork.jpg"));
    EXPECT_EQ(QImage::fromData(pic, "JPEG").size(), QSize(350, 350));

    // An empty picture at the next export removes the one left on the server.
    ExportData().SetCurrentArtwork({});
    SetBroadcastTitle(QStringLiteral("Next one"));
    ExportNowPlaying(Track(QStringLiteral("A"), QStringLiteral("C")), nullptr, nullptr, false);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Log.isEmpty()) << Log.join('\n').toStdString();
    EXPECT_EQ(vctest::readFile(Root.filePath("pub/nowplaying.txt")), QByteArray("Next one\r\n"));
    EXPECT_FALSE(QFileInfo::exists(Root.filePath("pub/artwork.jpg")));

    // The next track's picture by itself.
    ExportData().UploadArtwork(PngPicture(8, 8));
    ASSERT_TRUE(Settle());
    // The bytes go up as they are: a PNG stays a PNG under the .jpg name.
    EXPECT_TRUE(vctest::readFile(Root.filePath("pub/artwork_next.jpg")).startsWith("\x89PNG"));
}

TEST_P(NowPlayingFTP, WrongPasswordIsReportedWithoutIt)
{
    P->sFTPPassword = QStringLiteral("wrong-pass-123");
    ExportNowPlaying(Track(QStringLiteral("A"), QStringLiteral("B")), nullptr, nullptr, false);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Log.size(), 1);
    EXPECT_TRUE(Log[0].startsWith(QStringLiteral("0n FTP error: "))) << Log[0].toStdString();
    // Searching for a part of the password also catches a shortened form of it.
    EXPECT_FALSE(Log[0].contains(QStringLiteral("wrong-pass")));
    EXPECT_FALSE(QFileInfo::exists(Root.filePath("pub/nowplaying.txt")));
}

// The lambda supplies the endings of the test names, Plain and ExplicitTLS, in place of the plain
// index.
INSTANTIATE_TEST_SUITE_P(PlainAndTLS, NowPlayingFTP, ::testing::Values(false, true),
                         [](const auto &I) { return I.param ? "ExplicitTLS" : "Plain"; });

} // namespace
