// The transition editor's window on generated tracks with a player window of this test:
// the lanes as the set loads them, a drag and OK as the player reads the result, Next and
// its replies, and the real program started as the playlist starts it, ended by SIGTERM.
#include "controls/audiopaint.h"
#include "controls/valuebars.h"
#include "core/sysutils.h"
#include "core/crossfaderecords.h"
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/uihelpers.h"
#include "fadecraft/fc_exchange.h"
#include "fadecraft/fc_settings.h"
#include "fadecraft/ui/frm_fadecraft.h"
#include "testsupport/privatesettings.h"
#include "testsupport/processwait.h"
#include "testsupport/testutil.h"
#include "testsupport/urlcatcher.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <deque>

namespace {

using namespace vc::fadecraft;

void EnsurePrivateSettings()
{
    vctest::ensurePrivateSettings(QStringLiteral("Fadecraft"));
}

// The player's side: keeps every message and a copy of every record.
struct TPlayerStandIn
{
    // Data and Kind are filled for WM_COPYDATA alone. For that message L is a pointer that is
    // valid only during the call, so tests must read Data instead.
    struct TMsg { UINT Msg; WPARAM W; LPARAM L; QByteArray Data; ULONG_PTR Kind = 0; };
    std::deque<TMsg> Got;
    HWND Wnd = 0;
    TPlayerStandIn()
    {
        AllowExchangeMessages();
        Wnd = AllocateHWnd([this](HWND, UINT AMsg, WPARAM AW, LPARAM AL) -> LRESULT {
            TMsg m{AMsg, AW, AL, {}, 0};
            if (AMsg == WM_COPYDATA) {
                const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(AL);
                m.Kind = cds->dwData;
                // A deep copy, since the record belongs to the sender and may be gone once this
                // handler returns.
                m.Data = QByteArray(static_cast<const char *>(cds->lpData), qsizetype(cds->cbData));
            }
            Got.push_back(m);
            // The same answer for every message, so the editor sees its result accepted.
            return 1;
        }, QStringLiteral("TPlayerStandIn"));
    }
    ~TPlayerStandIn() { DeallocateHWnd(Wnd); }
    int Count(UINT AMsg) const
    {
        return int(std::count_if(Got.begin(), Got.end(), [&](const TMsg &m) { return m.Msg == AMsg; }));
    }
    // Searches from the newest message back, so a test that sends several results gets the latest;
    // nullopt means that no result has arrived.
    std::optional<vc::TCrossfadeResultData> LastResult() const
    {
        for (auto it = Got.rbegin(); it != Got.rend(); ++it)
            if (it->Msg == WM_COPYDATA && it->Kind == vc::kCrossfadeResultKind)
                return vc::DecodeCrossfadeResult(it->Data.constData(), it->Data.size());
        return std::nullopt;
    }
    // Sends the playlist's answer as WM_COPYDATA and returns after the editor has handled it, so
    // callers can check the editor's state without waiting. True means that the message was
    // delivered within 5 s; the editor's own return value in r is not looked at.
    static bool SendReply(HWND AEditor, const vc::TCrossfadeFilesData &AData)
    {
        const QByteArray rec = vc::EncodeCrossfadeFiles(AData);
        COPYDATASTRUCT cds{vc::kCrossfadeFilesKind, DWORD(rec.size()), rec.constData()};
        LRESULT r = 0;
        return SendMessageTimeout(AEditor, WM_COPYDATA, 0, LPARAM(&cds), SMTO_ABORTIFHUNG, 5000, &r) != 0;
    }
};

QString Tone(const QString &AFile, double ASeconds, double AFreq)
{
    EXPECT_TRUE(vctest::writeToneWav(AFile, ASeconds, AFreq));
    return AFile;
}

// Gives each test a player window and three tones of 20, 15 and 12 s. At the default zoom of ten
// pixels per second they make lanes 200, 150 and 120 pixels wide, which the expected positions
// below build on.
struct FadecraftWindow : ::testing::Test
{
    QTemporaryDir Dir;
    TPlayerStandIn Player;
    QString A, B, C;
    void SetUp() override
    {
        EnsurePrivateSettings();
        // The ampersand is there for the caption check, where it must come out doubled.
        A = Tone(Dir.filePath(QStringLiteral("a & b.wav")), 20, 330);
        B = Tone(Dir.filePath(QStringLiteral("b.wav")), 15, 440);
        C = Tone(Dir.filePath(QStringLiteral("c.wav")), 12, 550);
    }
    QStringList Args(bool AThree = false) const
    {
        // The order matters: the missing-file test replaces element 1, the second track's name.
        QStringList a{"-fn0=" + A, "-fn1=" + B};
        if (AThree)
            a << "-fn2=" + C;
        // Times are in milliseconds and the level in hundredths of a decibel: -mx0=5000 is a mix
        // point 5 s before the first track's end, and -lv0=-250 is -2.5 dB.
        a << "-handle=" + QString::number(quint64(Player.Wnd)) << "-mx0=5000" << "-ci1=500" << "-co0=20000"
          << "-co1=15000" << "-co2=12000" << "-ci0=0" << "-ci2=0" << "-mx1=2000" << "-lv0=-250";
        return a;
    }
};

// Follows one set both ways: from the arguments to lane positions and level bars, then from a drag
// and a bar back to the record that the player receives.
TEST_F(FadecraftWindow, TheSetLoadsIntoLanesAndOKSendsTheDraggedTransition)
{
    TFadecraftIni ini(Dir.filePath(QStringLiteral("Fadecraft.ini")));
    TForm4 f(Args(), &ini);
    f.show();
    ASSERT_TRUE(vctest::waitUntil([&] { return f.Loaded(); }, 60000));
    EXPECT_EQ(f.Set().Count, 2);
    EXPECT_EQ(f.Zoom(), 10);
    // A lane shows the whole file, so the next one starts earlier by the mix time plus its own
    // cue-in: 20000 - (5000 + 500) = 14500 ms, which is 145 pixels.
    EXPECT_DOUBLE_EQ(f.Lanes()[1].LeftF, 200 - 55) << "lane 1 starts 5 s + 0.5 s before lane 0's end";
    EXPECT_EQ(f.AudioPaint[1]->x(), 145);
    EXPECT_FALSE(f.AudioPaint[2]->isVisible()) << "two tracks: no third lane";
    EXPECT_EQ(f.StaticText[0]->text(), "a && b") << "the caption shows the ampersand";
    // The bar's scale runs the other way round, in tenths: -2.5 dB is 25 and, further down, +6 dB
    // is -60.
    EXPECT_EQ(f.lev[0]->Position(), 25) << "-2.5 dB";

    // Far beyond the limit, so the drag is clamped to 200, where lane 0 ends.
    f.DragLaneTo(1, 1000); // as far as it goes: lane 0's end
    EXPECT_EQ(f.AudioPaint[1]->x(), 200);
    f.lev[1]->SetPosition(-60); // +6 dB
    f.btOK->click();
    // Read straight after the click, without waiting: OK has delivered the result by the time
    // click() returns.
    const auto r = Player.LastResult();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Count, 2);
    EXPECT_EQ(r->FileName[0], A);
    EXPECT_EQ(r->FileName[1], B);
    EXPECT_EQ(r->FileName[2], QString());
    EXPECT_EQ(r->CueIn[1], 500);
    // The load's sum in reverse: the lanes overlap by 0 ms, and taking off the cue-in of 500 ms
    // leaves -500. A negative mix point is therefore a valid result. One pixel is 100 ms, hence
    // the tolerance.
    EXPECT_NEAR(r->Mix[0], -500, 100) << "lane 1 at lane 0's end: mix point -CueIn within a pixel";
    EXPECT_FLOAT_EQ(r->Level[1], 6.0f);
    EXPECT_FLOAT_EQ(r->Level[0], -2.5f) << "the level bar set from the command line";
    // The arguments gave -mx1=2000, but with no third track there is nothing to mix into, and -1
    // is sent.
    EXPECT_EQ(r->Mix[1], -1) << "the last track's own mix point";
    EXPECT_EQ(r->CueOut[0], 20000);
    EXPECT_TRUE(vctest::waitUntil([&] { return !f.isVisible(); }, 20000));
    // Being the last message, it also shows that the result went out before the window closed
    // down.
    EXPECT_EQ(Player.Got.back().Msg, WM_PREVIEW_STATE);
    EXPECT_EQ(Player.Got.back().W, 1u) << "closing stops the preview and says so";
}

// Goes through the three outcomes of asking for another set: an answer without files, an answer
// with a new set, and no answer at all.
TEST_F(FadecraftWindow, NextSendsTheResultThenAsksAndTheRepliesDecide)
{
    TForm4 f(Args(), nullptr);
    f.show();
    ASSERT_TRUE(vctest::waitUntil([&] { return f.Loaded(); }, 60000));
    // Drops whatever arrived while loading, so that the counts and positions below start at the
    // click.
    Player.Got.clear();
    f.btNext->click();
    ASSERT_TRUE(vctest::waitUntil([&] { return Player.Count(WM_ASK_SET) == 1; }, 20000));
    const size_t n = Player.Got.size();
    // The order matters to the player: the edit has to arrive before the request that makes it
    // move to another transition.
    EXPECT_EQ(Player.Got[n - 2].Kind, vc::kCrossfadeResultKind) << "the current set's edit goes first";
    EXPECT_EQ(Player.Got[n - 1].Msg, WM_ASK_SET);
    // The low word gives the direction, 1 for Next here and 2 for Prev below.
    EXPECT_EQ(Player.Got[n - 1].W, 0x20001u);
    // The request carries the editor's window, which is where the player sends its answer.
    EXPECT_EQ(HWND(Player.Got[n - 1].L), f.Handle());
    EXPECT_FALSE(f.btNext->isEnabled());

    // The playlist's end: a reply naming no files keeps the set and gives the buttons back.
    ASSERT_TRUE(TPlayerStandIn::SendReply(f.Handle(), vc::TCrossfadeFilesData{}));
    // No wait is needed, as SendReply returns after the editor has dealt with the answer.
    EXPECT_TRUE(f.btNext->isEnabled());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.Set().Tracks[0].T.Filename, A);

    // A set of three.
    vc::TCrossfadeFilesData next;
    next.File0 = B;
    next.File1 = C;
    next.File2 = A;
    // The parameters use the same switches as the command line, while the file names travel in
    // fields of their own.
    next.Params = QStringLiteral("-mx0=1000 -ci1=0 -co0=15000 -co1=12000 -ci0=0 -ci2=0 -mx1=3000");
    f.btPrev->click();
    // Got was not cleared again, so the second request brings the count to 2.
    ASSERT_TRUE(vctest::waitUntil([&] { return Player.Count(WM_ASK_SET) == 2; }, 20000));
    EXPECT_EQ(Player.Got.back().W, 0x20002u);
    ASSERT_TRUE(TPlayerStandIn::SendReply(f.Handle(), next));
    // The old set has two tracks, so waiting for a count of 3 cannot succeed on it.
    ASSERT_TRUE(vctest::waitUntil([&] { return f.Loaded() && f.Set().Count == 3; }, 60000));
    EXPECT_EQ(f.Set().Tracks[0].T.Filename, B);
    // Lane 0 is 15 s or 150 pixels wide, and the mix point of 1 s with no cue-in takes off 10.
    EXPECT_DOUBLE_EQ(f.Lanes()[1].LeftF, 150 - 10);
    // Positions build on each other: lane 1 starts at 140, its 12 s add 120, and the 3 s mix point
    // takes off 30, which gives 230.
    EXPECT_DOUBLE_EQ(f.Lanes()[2].LeftF, 140 + 120 - 30);
    EXPECT_TRUE(f.AudioPaint[2]->isVisible());

    // A player that never answers: the buttons come back after a while.
    f.btNext->click();
    EXPECT_FALSE(f.btNext->isEnabled());
    EXPECT_TRUE(vctest::waitUntil([&] { return f.btNext->isEnabled(); }, 20000));
    f.close();
}

// When the result cannot be delivered, OK must report it and leave the window open with the edit
// in it.
TEST_F(FadecraftWindow, AResultThePlayerCannotTakeKeepsTheWindow)
{
    QStringList args = Args();
    TForm4 f(args, nullptr);
    f.show();
    ASSERT_TRUE(vctest::waitUntil([&] { return f.Loaded(); }, 60000));
    QString text;
    // Catches the message box, which would otherwise wait for a user.
    vc::SetMessageBoxPresenter([&](const QString &AText, const QString &, int) { text = AText; return IDOK; });
    DeallocateHWnd(Player.Wnd); // the player is gone
    const HWND gone = Player.Wnd;
    // The editor keeps the old handle from its arguments. The new window gives the fixture's
    // destructor a live one to free.
    Player.Wnd = AllocateHWnd([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    // If the old handle value were reused, the editor would find a living window and the case
    // would not be tested.
    ASSERT_NE(gone, Player.Wnd);
    f.btOK->click();
    EXPECT_TRUE(f.isVisible()) << "the edit is not lost";
    EXPECT_TRUE(text.contains("could not be sent")) << text.toStdString();
    // The presenter holds a reference to the local text, so it must be removed before the test
    // returns.
    vc::SetMessageBoxPresenter(nullptr);
    f.close();
}

TEST_F(FadecraftWindow, TheProgramRunsFromThePlaylistsArgumentsAndEndsOnSigterm)
{
    QTemporaryDir home;
    QProcess p;
    // The program gets a home of its own, where its settings file is looked for at the end.
    vctest::startOffscreen(p, QStringLiteral(VC_FADECRAFT_PATH), Args(), home.path());
    ASSERT_TRUE(p.waitForStarted(30000));
    HWND editor = 0;
    ASSERT_TRUE(vctest::waitUntil([&] {
        // The process id tells this editor from any other that is running.
        for (HWND w : EnumWindows())
            if (GetClassName(w) == "TForm4" && GetWindowProcessId(w) == p.processId())
                editor = w;
        return editor != 0;
    }, 60000));
    EXPECT_EQ(GetWindowText(editor), "Crossfade Editor");
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(vctest::waitUntil([&] { return Player.Count(WM_PREVIEW_STATE) > 0; }, 60000));
    EXPECT_EQ(Player.Got.back().W, 1u);
    ASSERT_TRUE(p.waitForFinished(60000));
    // A process killed by the signal would report CrashExit; NormalExit with code 0 shows that
    // SIGTERM was handled as an orderly close.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(home.filePath("data/vellacast/Vellacast_build/Fadecraft.ini")));
}

// The error path: a box naming the file, exit code 1, and no result that could overwrite the
// player's transition.
TEST_F(FadecraftWindow, AMissingFileEndsTheProgramWithoutSending)
{
    QString text;
    vc::SetMessageBoxPresenter([&](const QString &AText, const QString &, int) { text = AText; return IDOK; });
    QStringList args = Args();
    args[1] = "-fn1=" + Dir.filePath("gone.wav");
    TForm4 f(args, nullptr);
    f.show();
    ASSERT_TRUE(vctest::waitUntil([&] { return text.contains("not found"); }, 20000));
    EXPECT_EQ(text, QStringLiteral("File \"%1\" not found").arg(Dir.filePath("gone.wav")));
    EXPECT_TRUE(vctest::waitUntil([&] { return !f.isVisible(); }, 20000));
    EXPECT_EQ(f.ExitCode(), 1);
    EXPECT_EQ(Player.LastResult(), std::nullopt);
    vc::SetMessageBoxPresenter(nullptr);
}

// A computer without a sound card: the preview on the "No sound" device plays in silence,
// without a box, its play cursor moving.
TEST_F(FadecraftWindow, TheNoSoundDevicePreviewsWithThePlayCursorMoving)
{
    // Output device 2 is the one the preview uses. The settings object is shared by the whole
    // process, so its three fields are saved here and put back at the end.
    TOutputDevice *d = SystemIni()->OutputDevice->Items(2);
    const int method = d->Method;
    const QString id = d->DeviceID, name = d->DeviceName2;
    d->Method = 0;
    d->DeviceID = TSoundDevice::DecodeDeviceID;
    d->DeviceName2.clear();
    QStringList boxes;
    vc::SetMessageBoxPresenter([&](const QString &AText, const QString &ACaption, int) {
        boxes << ACaption + QStringLiteral(": ") + AText;
        return IDOK;
    });
    {
        // The inner block destroys the window before the presenter is removed and the device
        // restored, so neither changes under a live editor.
        TForm4 f(Args(), nullptr);
        f.show();
        ASSERT_TRUE(vctest::waitUntil([&] { return f.Loaded(); }, 60000));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
        ASSERT_TRUE(f.PreviewAvailable());
        EXPECT_TRUE(f.Button1->isEnabled());
        EXPECT_TRUE(f.Button1->toolTip().isEmpty());
        f.Button1->click();
        // The cursor's first visible position becomes the baseline, and it must then advance by at
        // least 3 pixels, about 0.3 s of playing at this zoom. Being visible is not enough to
        // pass.
        int first = -1;
        EXPECT_TRUE(vctest::waitUntil([&] {
            if (!f.Panel2->isVisible())
                return false;
            if (first < 0)
                first = f.Panel2->x();
            return f.Panel2->x() > first + 2;
        }, 10000)) << "the play cursor moves";
        f.Button2->click();
        f.close();
    }
    vc::SetMessageBoxPresenter(nullptr);
    d->Method = method;
    d->DeviceID = id;
    d->DeviceName2 = name;
}

// A pre-listen device that does not open: the warning's Help button opens the topic on
// setting up pre-listen and the warning comes back until it is answered; F1 opens the same.
TEST_F(FadecraftWindow, HelpFromTheDeviceWarningAndF1OpensThePreListenTopic)
{
    TOutputDevice *d = SystemIni()->OutputDevice->Items(2);
    const int method = d->Method;
    const QString id = d->DeviceID, name = d->DeviceName2;
    d->Method = 0;
    // Both the id and the name are unknown, so neither can match a real device.
    d->DeviceID = d->DeviceName2 = QStringLiteral("no-such-device");
    const QString help = QFileInfo(GetHelpFileName()).absolutePath() + QStringLiteral("/help/");
    ASSERT_TRUE(QDir().mkpath(help));
    for (const char *page : {"index.htm", "setting_up_pfl.htm"})
        if (!QFile::exists(help + QLatin1String(page))) {
            ASSERT_TRUE(vctest::writeFile(help + QLatin1String(page), "<html></html>"));
        }
    QStringList boxes;
    QList<int> flags;
    vc::SetMessageBoxPresenter([&](const QString &AText, const QString &ACaption, int AFlags) {
        boxes << ACaption + QStringLiteral(": ") + AText;
        flags << AFlags;
        // Help for the first box and OK for the next. Answering Help every time would bring the
        // warning back without end.
        return boxes.size() == 1 ? IDHELP : IDOK;
    });
    QList<QUrl> opened;
    {
        // Collects the addresses that the editor opens, so no browser starts. Declared before the
        // window, it outlives it.
        vctest::TUrlCatcher catcher;
        TForm4 f(Args(), nullptr);
        f.show();
        // Loading still completes: a failed preview device turns off Play and Stop, not the
        // editing.
        ASSERT_TRUE(vctest::waitUntil([&] { return f.Loaded(); }, 60000));
        EXPECT_FALSE(f.PreviewAvailable());
        ASSERT_EQ(boxes.size(), 2) << boxes.join(" | ").toStdString();
        // The greyed Play and Stop say why.
        for (QPushButton *b : {f.Button1, f.Button2}) {
            EXPECT_FALSE(b->isEnabled());
            // The tooltip holds the box's text without its caption, so the caption is put in front
            // before comparing.
            EXPECT_EQ("Preview device: " + b->toolTip(), boxes[0]) << b->objectName().toStdString();
        }
        EXPECT_EQ(boxes[0], boxes[1]);
        EXPECT_TRUE(boxes[0].startsWith(QLatin1String("Preview device: Unable to initialize playback device for "
                                                      "preview (PFL)."))) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(QLatin1String(" Code: "))) << boxes[0].toStdString();
        EXPECT_TRUE(flags[0] & MB_HELP);
        ASSERT_EQ(catcher.Urls.size(), 1) << "Help opened the page once, then the box came back";
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        QTest::keyClick(&f, Qt::Key_F1);
        // Copied out because the catcher ends with this block, while the comparison comes after
        // the settings are restored.
        opened = catcher.Urls;
        f.close();
    }
    vc::SetMessageBoxPresenter(nullptr);
    d->Method = method;
    d->DeviceID = id;
    d->DeviceName2 = name;
    const QUrl page = QUrl::fromLocalFile(help + QStringLiteral("setting_up_pfl.htm"));
    // One opening from the warning's Help button and one from F1, both of the same page.
    EXPECT_EQ(opened, (QList<QUrl>{page, page}));
}

} // namespace
