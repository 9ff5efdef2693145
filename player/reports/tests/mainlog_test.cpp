// The main log and the daily play report, on real files read back byte for byte and by
// independent readers (python3's csv module, xmllint).
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "player/reports/tests/reports_testutil.h"
#include "player/broadcast/vc_publish.h"
#include "player/reports/vc_mainlog.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

using vc::TReportType;

QByteArray Utf16(const QString &S)
{
    QStringEncoder enc(QStringConverter::Utf16LE);
    return enc.encode(S);
}

QByteArray ReportBytes(const QStringList &ALines)
{
    QByteArray b("\xFF\xFE", 2);
    for (const QString &l : ALines)
        b += Utf16(l + QStringLiteral("\r\n"));
    return b;
}

struct TCaughtNotifications : vc::INotificationService
{
    QStringList Sent;
    void SendNotification(int AType, const QString &AText) override
    {
        Sent << QStringLiteral("%1 %2").arg(AType).arg(AText);
    }
};

class MainLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(reportstest::EnsurePlayerSettings(), nullptr);
        SetProfile(&Prof);
        ASSERT_TRUE(Dir.isValid());
        P = PlayerIni();
        P->MakeReport = true;
        P->NotifyFilterEncoderErrors = true;
        P->sReportFolder = Dir.filePath(QStringLiteral("Report"));
        Profile()->ForceClock24h = true;
        Clock = QDateTime(QDate(2026, 3, 7), QTime(12, 34, 56));
        Log = std::make_unique<TMainLog>();
        Log->SetClock([this] { return Clock; });
        vc::SetNotificationService(&Notes);
    }
    void TearDown() override
    {
        Log.reset();
        vc::SetNotificationService(nullptr);
        SetProfile(nullptr);
        while (vc::TakeDoNotNotify()) {
        }
    }
    // Closing the log writes every queued line.
    QByteArray CloseAndRead(const QString &AFileName)
    {
        Log.reset();
        return vctest::readFile(AFileName);
    }
    QString Today() const { return vc::GetReportFileName(QDate(2026, 3, 7)); }

    QTemporaryDir Dir;
    TProfileStd Prof;
    TPlayerIni *P = nullptr;
    QDateTime Clock;
    std::unique_ptr<TMainLog> Log;
    TCaughtNotifications Notes;
};

TPlaylistEntry GoldenTrack()
{
    TPlaylistEntry t;
    t.Artist = QStringLiteral(" Ann & Bo ");
    t.Title = QStringLiteral("A \u2013 B");
    t.Filename = QStringLiteral("/m/a b.mp3");
    t.Duration = 3725000;
    t.Intro = -1;
    t.Outro = 2500;
    t.Identifier = QStringLiteral("id<1>");
    t.SkipReport = true;
    t.PlayCount = 3;
    t.Rating = 4;
    t.Comment = QStringLiteral("tab\there");
    return t;
}

const char *const GoldenElement =
    "<TRACK SKIPREPORT=\"True\" LISTENERS=\"0\" IDENT=\"id&lt;1&gt;\" ARTIST=\"Ann &amp; Bo\" TITLE=\"A \u2013 B\" "
    "ALBUM=\"\" YEAR=\"\" GENRE=\"\" COMMENT=\"tab&#09;here\" FILENAME=\"/m/a b.mp3\" DURATION=\"1:02:05\"  "
    "PLAYCOUNT=\"3\" LASTPLAYED=\"\" INTRO=\"-0.00\" OUTRO=\"2.50\" LANGUAGE=\"\" RATING=\"4\" BPM=\"\" TAGS=\"\" "
    "PUBLISHER=\"\" ALBUMARTIST=\"\" COMPOSER=\"\" COPYRIGHT=\"\" TRACKNUMBER=\"\" F1=\"\" F2=\"\" F3=\"\" F4=\"\" "
    "F5=\"\" />";

TEST_F(MainLogTest, ReportLinesMatchTheGoldenBytesAndReadBackAsCsv)
{
    const TPlaylistEntry track = GoldenTrack();
    struct Case
    {
        QString Text;
        TReportType Type;
        QString File;
        const TPlaylistEntry *Track;
        QString Line;
    };
    const QString quotedElement = QStringLiteral("\"") + QString::fromUtf8(GoldenElement).replace("\"", "\"\"") + "\"";
    const std::vector<Case> cases = {
        {"Started", TReportType::rtSystem, "", nullptr, "12:34:56;system;Started;"},
        {"a\r\nb\rc\nd", TReportType::rtPlayback, "", nullptr, "12:34:56;playback;\"a b c d\";"},
        {"Say \"hi\"; now", TReportType::rtError, "", nullptr, "12:34:56;error;\"Say \"\"hi\"\"; now\";"},
        {"Weather", TReportType::rtScheduler, "x;y.mp3", nullptr, "12:34:56;scheduler;Weather;\"x;y.mp3\""},
        {"Ann - A \u2013 B", TReportType::rtNone, "/m/a b.mp3", &track,
         "12:34:56;;\"Ann - A \u2013 B\";\"/m/a b.mp3\";" + quotedElement},
    };
    QStringList golden;
    for (const Case &c : cases) {
        Log->Log(c.Text, c.Type, c.File, c.Track, 7);
        golden << c.Line;
    }
    ASSERT_EQ(Log->Count(), int(cases.size()));
    EXPECT_EQ(Log->Entry(1).Event, "a b c d");
    EXPECT_EQ(Log->Entry(4).PlaylistItemId, 7);
    EXPECT_EQ(Log->Entry(4).Date, QDate(2026, 3, 7));
    const QByteArray bytes = CloseAndRead(Today());
    EXPECT_EQ(bytes, ReportBytes(golden));

    // Python's csv module reads what the report program reads.
    QByteArray out;
    ASSERT_EQ(vctest::runProgram(
                  "python3",
                  {"-c", "import csv,json,sys; f=open(sys.argv[1],encoding='utf-16',newline='');"
                         "print(json.dumps([r for r in csv.reader(f,delimiter=';',quotechar='\"')]))",
                   Today()},
                  &out),
              0);
    const QJsonArray rows = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].toArray().size(), 4);
    EXPECT_EQ(rows[2].toArray()[2].toString(), "Say \"hi\"; now");
    EXPECT_EQ(rows[3].toArray()[3].toString(), "x;y.mp3");
    ASSERT_EQ(rows[4].toArray().size(), 5);
    EXPECT_EQ(rows[4].toArray()[4].toString(), QString::fromUtf8(GoldenElement));
}

TEST_F(MainLogTest, AppendingToAFileWritesNoSecondByteOrderMark)
{
    QDir().mkpath(P->sReportFolder);
    const QByteArray before = ReportBytes({"01:00:00;system;Old;"});
    ASSERT_TRUE(vctest::writeFile(Today(), before));
    Log->Log("New", TReportType::rtSystem, {}, nullptr, -1);
    EXPECT_EQ(CloseAndRead(Today()), before + Utf16("12:34:56;system;New;\r\n"));

    // An empty file gets the mark.
    ASSERT_TRUE(vctest::writeFile(Today(), {}));
    Log = std::make_unique<TMainLog>();
    Log->SetClock([this] { return Clock; });
    Log->Log("New", TReportType::rtSystem, {}, nullptr, -1);
    EXPECT_EQ(CloseAndRead(Today()), ReportBytes({"12:34:56;system;New;"}));
}

TEST_F(MainLogTest, DurationsAndTheElementPassXmllint)
{
    const struct
    {
        int32_t Ms;
        const char *Text;
    } cases[] = {{3725000, "1:02:05"}, {65000, "01:05"}, {999, "00:00"}, {0, "\u2013\u2013:\u2013\u2013"},
                 {-5, "\u2013\u2013:\u2013\u2013"}};
    for (const auto &c : cases) {
        TPlaylistEntry t;
        t.Duration = c.Ms;
        EXPECT_TRUE(vc::ReportTrackElement(t, 5).contains(QStringLiteral("DURATION=\"%1\"").arg(QString::fromUtf8(c.Text))))
            << c.Ms;
    }
    TPlaylistEntry t = GoldenTrack();
    t.Title = QStringLiteral("line\r\nbreak <b> & 'q' \x01");
    const QString element = vc::ReportTrackElement(t, 12);
    EXPECT_EQ(vc::ReportTrackElement(GoldenTrack(), 0), QString::fromUtf8(GoldenElement));
    EXPECT_TRUE(element.startsWith("<TRACK SKIPREPORT=\"True\" LISTENERS=\"12\" "));
    if (!vctest::haveProgram("xmllint"))
        GTEST_SKIP() << "xmllint is not installed";
    const QString fn = Dir.filePath("element.xml");
    ASSERT_TRUE(vctest::writeFile(fn, element.toUtf8()));
    QByteArray out;
    EXPECT_EQ(vctest::runProgram("xmllint", {"--noout", fn}, &out), 0) << out.constData();
}

TEST_F(MainLogTest, MidnightOnTheStationClockStartsTheNextDaysFile)
{
    Clock = QDateTime(QDate(2026, 3, 7), QTime(23, 59, 59));
    Log->Log("Late", TReportType::rtSystem, {}, nullptr, -1);
    Clock = QDateTime(QDate(2026, 3, 8), QTime(0, 0, 0));
    Log->Log("Early", TReportType::rtSystem, {}, nullptr, -1);
    ASSERT_EQ(Log->Count(), 2);
    EXPECT_EQ(Log->Entry(0).Date, QDate(2026, 3, 7));
    EXPECT_EQ(Log->Entry(1).Date, QDate(2026, 3, 8));
    const QString next = vc::GetReportFileName(QDate(2026, 3, 8));
    EXPECT_TRUE(next.endsWith("/Report/2026-03-08.csv"));
    EXPECT_EQ(Log->Logger()->FFN(), next);
    const QByteArray second = CloseAndRead(next);
    EXPECT_EQ(vctest::readFile(Today()), ReportBytes({"23:59:59;system;Late;"}));
    EXPECT_EQ(second, ReportBytes({"00:00:00;system;Early;"}));
}

TEST_F(MainLogTest, MakeReportOffKeepsViewsAndNotificationsButTouchesNoFile)
{
    P->MakeReport = false;
    int refreshes = 0;
    Log->OnUpdateListViews.connect([&](bool AAddOnly) { refreshes += AAddOnly ? 1 : 0; });
    Log->Log("Disk full", TReportType::rtError, {}, nullptr, -1);
    EXPECT_EQ(Log->Count(), 1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(Notes.Sent, QStringList{QStringLiteral("%1 Disk full").arg(vc::ntError)});
    EXPECT_EQ(Log->Logger(), nullptr);
    Log.reset();
    EXPECT_FALSE(QFileInfo::exists(P->sReportFolder));
}

TEST_F(MainLogTest, The1301stEntryTrimsTheOldest100AndRefillsTheViews)
{
    P->MakeReport = false;
    int refills = 0;
    Log->OnUpdateListViews.connect([&](bool AAddOnly) { refills += AAddOnly ? 0 : 1; });
    for (int i = 0; i < 1300; ++i)
        Log->Log(QStringLiteral("m%1").arg(i), TReportType::rtSystem, {}, nullptr, -1);
    EXPECT_EQ(Log->Count(), 1300);
    EXPECT_EQ(refills, 0);
    Log->Log("m1300", TReportType::rtSystem, {}, nullptr, -1);
    EXPECT_EQ(Log->Count(), 1201);
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(Log->Entry(0).Event, "m100");
    EXPECT_EQ(Log->Entry(1200).Event, "m1300");
}

TEST_F(MainLogTest, LoadTakesTheLast1200LinesAndSkipsMalformedOnes)
{
    QDir().mkpath(P->sReportFolder);
    QStringList lines;
    for (int i = 0; i < 1500; ++i)
        lines << QStringLiteral("10:00:00;system;\"line %1\";").arg(i);
    lines[1400] = QStringLiteral("too;few");
    ASSERT_TRUE(vctest::writeFile(Today(), ReportBytes(lines)));
    Log->Load();
    ASSERT_EQ(Log->Count(), 1 + 1199);
    EXPECT_EQ(Log->Entry(0).Kind, "error");
    EXPECT_EQ(Log->Entry(0).Event, "Loading log: skipped 300 entries.");
    EXPECT_EQ(Log->Entry(1).Event, "line 300");
    EXPECT_EQ(Log->Entry(1).Date, QDate(2026, 3, 7));
    EXPECT_EQ(Log->Entry(1).PlaylistItemId, -1);
    EXPECT_EQ(Log->Entry(1199).Event, "line 1499");
    // A second load starts again from an empty list.
    Log->Load();
    EXPECT_EQ(Log->Count(), 1200);
}

TEST_F(MainLogTest, YesterdaysFileFromTenMebibytesOnIsSkipped)
{
    QDir().mkpath(P->sReportFolder);
    const QString yesterday = vc::GetReportFileName(QDate(2026, 3, 6));
    for (const qint64 size : {qint64(10485760), qint64(10485759)}) {
        QByteArray b = ReportBytes({"10:00:00;system;Yesterday;"});
        b += QByteArray(size - b.size(), 'x');
        ASSERT_TRUE(vctest::writeFile(yesterday, b));
        Log->Load();
        EXPECT_EQ(Log->Count(), size == 10485760 ? 0 : 1) << size;
    }
    EXPECT_EQ(Log->Entry(0).Event, "Yesterday");
    EXPECT_EQ(Log->Entry(0).Date, QDate(2026, 3, 6));
}

TEST_F(MainLogTest, ReadBackRoundTripsEveryField)
{
    const QStringList fields{"1:05:09 PM", "", "Say \"hi\"; now", ""};
    EXPECT_EQ(vc::DecodeReportLine(vc::EncodeReportLine(fields)), fields);
    EXPECT_EQ(vc::DecodeReportLine("a;;b;"), (QStringList{"a", "", "b", ""}));
    Log->Log("Say \"hi\"; now", TReportType::rtError, "/m/x y.mp3", nullptr, -1);
    const QByteArray bytes = CloseAndRead(Today());
    Log = std::make_unique<TMainLog>();
    Log->SetClock([this] { return Clock; });
    Log->LoadReportFile(Today());
    ASSERT_EQ(Log->Count(), 1);
    EXPECT_EQ(Log->Entry(0).Event, "Say \"hi\"; now");
    EXPECT_EQ(Log->Entry(0).Filename, "/m/x y.mp3");
    EXPECT_EQ(Log->Entry(0).Kind, "error");
    EXPECT_FALSE(bytes.isEmpty());
}

TEST_F(MainLogTest, AWorkerThreadCallRaisesAndChangesNothing)
{
    Log->Log("first", TReportType::rtSystem, {}, nullptr, -1);
    QString message;
    std::thread worker([&] {
        try {
            Log->Log("from worker", TReportType::rtError, {}, nullptr, -1);
        } catch (const Exception &E) {
            message = E.Message();
        }
    });
    worker.join();
    EXPECT_EQ(message, "MainLog.Log call from worker thread.");
    EXPECT_EQ(Log->Count(), 1);
    EXPECT_TRUE(Notes.Sent.isEmpty());
}

TEST_F(MainLogTest, DataModuleLinesKeepTheirKindAndJoinFromOtherThreads)
{
    P->MakeReport = false;
    const struct
    {
        int Kind;
        const char *Text;
    } kinds[] = {{vc::rtError, "error"},        {vc::rtPlayback, "playback"},   {vc::rtSystem, "system"},
                 {vc::rtNone, ""},              {vc::rtBroadcast, "broadcast"}, {vc::rtScheduler, "scheduler"}};
    for (const auto &k : kinds)
        Log->WriteMainLog(QStringLiteral("line"), k.Kind);
    ASSERT_EQ(Log->Count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Log->Entry(i).Kind, QLatin1String(kinds[i].Text));
    std::thread worker([&] { Log->WriteMainLog(QStringLiteral("from a worker"), vc::rtSystem); });
    worker.join();
    ASSERT_TRUE(vctest::waitUntil([&] { return Log->Count() == 7; }, 5000));
    EXPECT_EQ(Log->Entry(6).Event, "from a worker");
}

TEST_F(MainLogTest, NotificationRules)
{
    P->MakeReport = false;
    const struct
    {
        const char *Text;
        TReportType Type;
        bool Filter;
        int Kind; // -1: none
    } cases[] = {
        {"Cannot start broadcasting (output 1) ", TReportType::rtBroadcast, true, -1},
        {"Cannot start broadcasting (output 1) ", TReportType::rtBroadcast, false, vc::ntServer},
        {"Connected to server! (output 2) ", TReportType::rtBroadcast, true, vc::ntServer},
        {"Warning! Title update failed", TReportType::rtError, true, -1},
        {"WARNING! title UPDATE failed (output 1)", TReportType::rtError, true, -1},
        {"Disk full", TReportType::rtError, true, vc::ntError},
        {"Relay activated", TReportType::rtSystem, true, -1},
    };
    for (const auto &c : cases) {
        Notes.Sent.clear();
        P->NotifyFilterEncoderErrors = c.Filter;
        Log->Log(c.Text, c.Type, {}, nullptr, -1);
        const QStringList expected =
            c.Kind < 0 ? QStringList() : QStringList{QStringLiteral("%1 %2").arg(c.Kind).arg(c.Text)};
        EXPECT_EQ(Notes.Sent, expected) << c.Text << c.Filter;
    }
    // One line without notification, the next one with.
    Notes.Sent.clear();
    Log->PushDoNotNotify();
    Log->Log("first", TReportType::rtError, {}, nullptr, -1);
    Log->Log("second", TReportType::rtError, {}, nullptr, -1);
    EXPECT_EQ(Notes.Sent, QStringList{QStringLiteral("%1 second").arg(vc::ntError)});
    // The publishing workers' mark counts the same.
    Notes.Sent.clear();
    vc::PushDoNotNotify();
    Log->Log("ftp", TReportType::rtError, {}, nullptr, -1);
    Log->Log("third", TReportType::rtError, {}, nullptr, -1);
    EXPECT_EQ(Notes.Sent, QStringList{QStringLiteral("%1 third").arg(vc::ntError)});
}

struct TThrowingNotifications : vc::INotificationService
{
    void SendNotification(int, const QString &) override { throw Exception(QStringLiteral("mail server gone")); }
};

TEST_F(MainLogTest, AFailureAfterTheEntryKeepsItAndAddsAnErrorEntry)
{
    TThrowingNotifications throwing;
    vc::SetNotificationService(&throwing);
    Log->PushDoNotNotify();
    Log->Log("quiet", TReportType::rtError, {}, nullptr, -1);
    EXPECT_EQ(Log->Count(), 1);
    Log->Log("loud", TReportType::rtError, {}, nullptr, -1);
    ASSERT_EQ(Log->Count(), 3);
    EXPECT_EQ(Log->Entry(1).Event, "loud");
    EXPECT_EQ(Log->Entry(2).Event, QStringLiteral("Error saving report to \"%1\": mail server gone").arg(Today()));
    vc::SetNotificationService(&Notes);
    // The error entry itself is never written; both lines are.
    EXPECT_EQ(CloseAndRead(Today()), ReportBytes({"12:34:56;error;quiet;", "12:34:56;error;loud;"}));
}

TEST_F(MainLogTest, NoCredentialsInTheFileOrTheList)
{
    TPlaylistEntry t;
    t.Filename = QStringLiteral("http://user:secret@host:8000/live");
    t.Title = QStringLiteral("Relay http://user:secret@host:8000/live");
    t.Identifier = QStringLiteral("http://user:secret@host/id");
    Log->Log("Relay: http://user:secret@host:8000/live", TReportType::rtSystem,
             "http://user:secret@host:8000/live", &t, -1);
    Log->AddErrorEntry("Cannot open http://user:secret@host:8000/live");
    for (int i = 0; i < Log->Count(); ++i) {
        EXPECT_FALSE(Log->Entry(i).Event.contains("secret")) << Log->Entry(i).Event.toStdString();
        EXPECT_FALSE(Log->Entry(i).Filename.contains("secret"));
    }
    EXPECT_EQ(Log->Entry(0).Filename, "http://host:8000/live");
    const QByteArray bytes = CloseAndRead(Today());
    const QString text = QStringDecoder(QStringConverter::Utf16LE).decode(bytes);
    EXPECT_TRUE(text.contains("http://host:8000/live"));
    EXPECT_FALSE(text.contains("secret"));
    EXPECT_FALSE(text.contains("user"));
}

TEST_F(MainLogTest, AReportFolderThatCannotBeMadeThenCan)
{
    const QString blocker = Dir.filePath("blocker");
    ASSERT_TRUE(vctest::writeFile(blocker, "not a folder"));
    P->sReportFolder = blocker + QStringLiteral("/Report");
    const auto errors = [this] {
        int n = 0;
        for (int i = 0; i < Log->Count(); ++i)
            n += Log->Entry(i).Kind == "error" ? 1 : 0;
        return n;
    };
    Log->Log("one", TReportType::rtSystem, {}, nullptr, -1);
    Log->Log("two", TReportType::rtSystem, {}, nullptr, -1);
    ASSERT_TRUE(vctest::waitUntil([&] { return errors() == 1; }, 10000));
    const QString err = Log->Entry(2).Event;
    EXPECT_TRUE(err.startsWith(QStringLiteral("Error saving report to \"%1\": ").arg(Today()))) << err.toStdString();
    Log->Log("three", TReportType::rtSystem, {}, nullptr, -1);
    // Still failing: nothing more is told.
    QCoreApplication::processEvents();
    EXPECT_EQ(errors(), 1);
    ASSERT_TRUE(QFile::remove(blocker));
    const QString fn = Today();
    const QByteArray bytes = CloseAndRead(fn);
    EXPECT_EQ(bytes, ReportBytes({"12:34:56;system;one;", "12:34:56;system;two;", "12:34:56;system;three;"}));
}

TEST(ReportTime, LongFormatWithoutTheTimeZone)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(vc::ReportTimeText(QTime(13, 5, 9), false), "1:05:09 PM");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(vc::ReportTimeText(QTime(13, 5, 9), false), "13:05:09");
    QLocale::setDefault(before);
    EXPECT_EQ(vc::ReportTimeText(QTime(3, 5, 9), true), "03:05:09");
}

} // namespace
