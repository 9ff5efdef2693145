/*
 * Tests how playback reports reach a window of this process, and a few small helper functions of
 * the player. The fixture owns the window and swaps the message box presenter for one that records
 * into a list. Reports made while no valid window is set are kept and counted; SetReportWindow
 * hands them over, and later ones arrive as WM_REPORT_PLAYBACK, with the text read from lParam and
 * the type from wParam. The window has to exist before its handle is set. The helper tests need no
 * window and check returned text, settings lookups and BASS configuration.
 */
#include "playback/reporting.h"

#include "core/audioexception.h"
#include "core/broadcastsettings.h"
#include "core/sysutils.h"
#include "platform/audiolib/audiolib.h"
#include "playback/tests/testsettings.h"
#include "testsupport/testutil.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <thread>

namespace {

struct Received
{
    QString Text;
    int Type;
};

// The player's report window: a real window of this process.
class ReportWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Answers IDOK at once, so an error report cannot stop the test at a dialog. Each box is
        // kept as caption, colon and text.
        previous = vc::SetMessageBoxPresenter([this](const QString &t, const QString &caption, int) {
            boxes << caption + u':' + t;
            return IDOK;
        });
        SetReportWindow(0);
    }
    void TearDown() override
    {
        // The window is taken out of use before it is destroyed, so no report goes to a handle
        // that is gone.
        SetReportWindow(0);
        if (wnd)
            DeallocateHWnd(wnd);
        // The presenter set in SetUp captures this fixture and must not stay installed after it.
        vc::SetMessageBoxPresenter(previous);
    }
    void MakeWindow()
    {
        wnd = AllocateHWnd([this](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            // Creating and destroying a window sends messages of its own; these must not be
            // counted as reports.
            if (msg != WM_REPORT_PLAYBACK)
                return DefWindowProc(w, msg, wp, lp);
            received.push_back({vc::ReportMessageText(lp), int(wp)});
            return 0;
        });
        ASSERT_NE(wnd, 0u) << LastIPCError().toStdString();
    }

    HWND wnd = 0;
    std::vector<Received> received;
    QStringList boxes;
    vc::TMessageBoxPresenter previous;
};

TEST_F(ReportWindow, ReportsBeforeTheWindowAreKeptThenHandedOver)
{
    // Kept reports are shared by the whole process, so the test compares with the count it found,
    // not with zero.
    const int before = vc::PendingReportCount();
    EXPECT_NO_THROW(ReportPlayback(QStringLiteral("Line 1\r\nLine 2"), rkSystem));
    EXPECT_NO_THROW(ReportPlaybackError(QStringLiteral("Device gone")));
    EXPECT_EQ(vc::PendingReportCount(), before + 2);
    // Only the error also raised a box; the system report was kept silently.
    EXPECT_EQ(boxes, QStringList({QStringLiteral("Error:Device gone")}));
    // A handle of no window of ours is no report window.
    SetReportWindow(HWND(0x7FFFFFFF12345));
    ReportPlayback(QStringLiteral("still kept"), rkPlayback);
    EXPECT_EQ(vc::PendingReportCount(), before + 3);

    MakeWindow();
    SetReportWindow(wnd);
    EXPECT_EQ(vc::PendingReportCount(), 0);
    ASSERT_GE(received.size(), 3u);
    // Reports kept earlier come first, so this test's three are counted from the end.
    const size_t n = received.size();
    // Line breaks are taken out without a space in their place.
    EXPECT_EQ(received[n - 3].Text, QStringLiteral("Line 1Line 2"));
    EXPECT_EQ(received[n - 3].Type, rkSystem);
    EXPECT_EQ(received[n - 2].Text, QStringLiteral("Device gone"));
    EXPECT_EQ(received[n - 2].Type, rkError);
    EXPECT_EQ(received[n - 1].Text, QStringLiteral("still kept"));
}

TEST_F(ReportWindow, MainThreadAtOnceWorkersQueued)
{
    MakeWindow();
    SetReportWindow(wnd);
    // Setting the window may have delivered reports kept by earlier tests.
    received.clear();
    ReportPlayback(QStringLiteral("main"), rkPlayback);
    ASSERT_EQ(received.size(), 1u); // handled before the call returned
    EXPECT_EQ(received[0].Text, QStringLiteral("main"));

    std::thread worker([] { ReportPlayback(QStringLiteral("from\na worker"), rkPlain); });
    worker.join(); // the worker never waits for the main thread
    // The worker's report is still queued when the thread has ended, so the test waits until the
    // window has handled it.
    ASSERT_TRUE(vctest::waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[1].Text, QStringLiteral("froma worker"));
    EXPECT_EQ(received[1].Type, rkPlain);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ReportWindow, DeviceInitErrors)
{
    MakeWindow();
    SetReportWindow(wnd);
    received.clear();
    // Code 0 means the output started; the other two entries stand for failures.
    vc::SetOutputInitResultsFunction([] {
        return QList<TOutputInitResult>{{QStringLiteral("Main"), 0}, {QStringLiteral("Monitor"), 23},
                                        {QStringLiteral("Prelisten"), 8}};
    });
    // With -1 all outputs are looked at and the two with a non-zero code are reported.
    ReportDeviceInitErrors(-1);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].Text,
              QStringLiteral("'Monitor' Device init error: %1 (23)").arg(GetAudioErrorText(23, false)));
    EXPECT_EQ(received[0].Type, rkError);
    received.clear();
    // An index limits the report to that output: 2 is Prelisten, and index 0 below has no error to
    // report.
    ReportDeviceInitErrors(2);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].Text.startsWith(QStringLiteral("'Prelisten' Device init error: ")));
    received.clear();
    ReportDeviceInitErrors(0);
    EXPECT_TRUE(received.empty());
    vc::SetOutputInitResultsFunction({});
}

TEST(PlayerHelpers, RecentList)
{
    EXPECT_EQ(AddToRecentList(QStringLiteral("/A\n/b\n/C\n"), QStringLiteral("/B")),
              QStringLiteral("/B\n/A\n/b\n/C\n")); // file names differ by case here
    // A name already in the list moves to the front instead of appearing twice, and CRLF input
    // comes back with plain line feeds.
    EXPECT_EQ(AddToRecentList(QStringLiteral("/A\r\n/b\r\n/C"), QStringLiteral("/b")), QStringLiteral("/b\n/A\n/C\n"));
    QString list;
    // The list holds 20 names: the 21st addition pushes out the oldest, /l1.
    for (int i = 1; i <= 21; ++i)
        list = AddToRecentList(list, QStringLiteral("/l%1").arg(i));
    const QStringList lines = list.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines.first(), QStringLiteral("/l21"));
    EXPECT_EQ(lines.last(), QStringLiteral("/l2"));
    EXPECT_EQ(AddToRecentList(QStringLiteral("/A\n"), QString()), QStringLiteral("/A\n"));
}

TEST(PlayerHelpers, AgeOfDatedLines)
{
    const QDateTime now(QDate(2024, 5, 4), QTime(10, 0));
    const QString text = QStringLiteral("2024-05-01 10:00:00\n2024-05-04 08:30:00\n2024-05-04 05:00\nnot a date\n"
                                        "2024-05-05 10:00:00");
    // The unit grows with the age: 90 minutes stay minutes, 5 hours become hours, 72 hours become
    // 3 days. Seconds may be absent; a future date or a line that is no date stays as it is.
    EXPECT_EQ(vc::AppendAgeToLinesAt(text, QStringLiteral("days"), QStringLiteral("hours"), QStringLiteral("minutes"), now),
              QStringLiteral("2024-05-01 10:00:00 (3 days)\n2024-05-04 08:30:00 (90 minutes)\n"
                             "2024-05-04 05:00 (5 hours)\nnot a date\n2024-05-05 10:00:00"));
}

TEST(PlayerHelpers, StoredDateTimes)
{
    TTestSettings settings;
    settings.Clock24 = true;
    const QString shown = FormatStoredDateTime(QStringLiteral("2024-05-01 21:04:05"));
    EXPECT_EQ(shown, QLocale().toString(QDate(2024, 5, 1), QLocale::ShortFormat) + QStringLiteral(" 21:04:05"));
    EXPECT_EQ(FormatStoredDateTime(QStringLiteral("yesterday")), QStringLiteral("yesterday"));
}

TEST(PlayerHelpers, EncoderNames)
{
    TCustomEncoders encoders;
    encoders.Add()->Name = QStringLiteral("First");
    encoders.Add()->Name = QStringLiteral("Second");
    EXPECT_EQ(GetEncoderName(0, &encoders), QStringLiteral("MP3"));
    EXPECT_EQ(GetEncoderName(3, &encoders), QStringLiteral("AAC+"));
    EXPECT_EQ(GetEncoderName(6, nullptr), QStringLiteral("WMA"));
    // Custom encoders follow the built-in ones from index 7, so 8 is the second one added and 9 is
    // past the end.
    EXPECT_EQ(GetEncoderName(8, &encoders), QStringLiteral("Second"));
    EXPECT_EQ(GetEncoderName(9, &encoders), QString());
    EXPECT_EQ(GetEncoderName(-1, &encoders), QString());
}

TEST(PlayerHelpers, NoSoundDevice)
{
    EXPECT_FALSE(OutputsOnNoSoundDevice()); // no settings yet
    TTestSettings settings;
    settings.Methods[0] = 0;
    settings.Methods[1] = 0;
    EXPECT_TRUE(OutputsOnNoSoundDevice());
    // One output on another device is enough to make the answer false.
    settings.Devices[1] = 1;
    EXPECT_FALSE(OutputsOnNoSoundDevice());
    // Method -1 takes the output out of the check, although its device is still 1.
    settings.Methods[1] = -1;
    EXPECT_TRUE(OutputsOnNoSoundDevice());
    // Device 0 counts as no sound only with method 0; with method 2 it is a real output.
    settings.Methods[1] = 2;
    settings.Devices[1] = 0;
    EXPECT_FALSE(OutputsOnNoSoundDevice());
}

TEST(PlayerHelpers, NetworkProxies)
{
    SetNetworkProxies(QStringLiteral("proxy.example:3128"), QString());
    const char *p = static_cast<const char *>(BASS_GetConfigPtr(BASS_CONFIG_NET_PROXY));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "proxy.example:3128");
    EXPECT_EQ(BASS_GetConfigPtr(BASS_CONFIG_ENCODE_CAST_PROXY), nullptr);
    // The proxy setting is global to BASS; empty names put it back to null for whatever runs next.
    SetNetworkProxies(QString(), QString());
    EXPECT_EQ(BASS_GetConfigPtr(BASS_CONFIG_NET_PROXY), nullptr);
}

} // namespace
