// The video window: showing and full screen as the player settings say, the resting
// pointer, the default picture, and the window ids handed to libVLC.
#include "player/panels/video_window.h"

#include "core/playerini.h"
#include "core/sysutils.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Works on the one window that GetVideoWindow hands out, with its position file in a temporary
// directory and its clock under the test's control.
class VideoWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // With true the window is created if there is none; with false only an existing one is
        // returned, or null.
        W = GetVideoWindow(true);
        ASSERT_NE(W, nullptr);
        // Showing the window reads its saved place and deleting it may write one, so the file is
        // redirected before either can happen.
        W->SuPosSave1->SetIniFileName(FDir.filePath(QStringLiteral("windowpos.ini")));
        // Tests move time by assigning FTick and need not wait. The lambda points into the
        // fixture, so the window has to be deleted before the fixture goes, which TearDown does.
        W->TickSource = [this] { return FTick; };
        W->setGeometry(100, 100, 320, 240);
    }
    void TearDown() override
    {
        // Switched off first because deleting the window would otherwise save its place.
        W->SuPosSave1->CanWrite = false;
        delete GetVideoWindow(false);
        // Deleting the window must also clear the shared pointer, or the next SetUp would get a
        // dangling one.
        EXPECT_EQ(GetVideoWindow(false), nullptr);
    }
    void Move(QWidget *ATarget, int ACount)
    {
        // The position shifts by a pixel each time, so that no two moves in a row are the same.
        for (int i = 0; i < ACount; ++i) {
            QMouseEvent e(QEvent::MouseMove, QPointF(5 + i, 5), QPointF(5 + i, 5), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(ATarget, &e);
        }
    }
    bool PointerHidden() const
    {
        // The panel can carry a cursor of its own, which would still show over it if only the
        // window's were blank.
        return W->cursor().shape() == Qt::BlankCursor && W->Panel1->cursor().shape() == Qt::BlankCursor;
    }
    void Key(int AKey)
    {
        QKeyEvent e(QEvent::KeyPress, AKey, Qt::NoModifier);
        QApplication::sendEvent(W, &e);
    }

    QTemporaryDir FDir;
    TVideoWindowFrm *W = nullptr;
    uint32_t FTick = 50000;
};

// One row of player settings followed by the state the window must be in after they are applied.
struct SettingsCase
{
    const char *Name;
    bool Show, Fullscreen, AlwaysTop;
    int Monitor;
    bool ExpVisible, ExpFullscreen, ExpOnTop;
};

TEST_F(VideoWindow, FollowsThePlayerSettings)
{
    // Full screen wins over the other settings: it shows the window and keeps it on top even when
    // both are off. A monitor number out of range, such as 7 or -1, falls back to the primary
    // screen.
    const SettingsCase cases[] = {
        {"shown", true, false, false, 0, true, false, false},
        {"not shown", false, false, false, 0, false, false, false},
        {"shown on top", true, false, true, 0, true, false, true},
        {"full screen without show", false, true, false, 0, true, true, true},
        {"full screen beyond the monitors", true, true, false, 7, true, true, true},
        {"full screen, negative monitor", true, true, true, -1, true, true, true},
    };
    const QRect screenRect = QGuiApplication::primaryScreen()->geometry();
    for (const SettingsCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The window is shared by all rows and is put back to a known state for each. Leaving full
        // screen comes first because it restores the earlier windowed place, which would overwrite
        // a geometry set before it.
        W->ExitFullscreen();
        W->hide();
        W->setGeometry(100, 100, 320, 240);
        TPlayerIni ini;
        ini.bShowVideoWindow = c.Show;
        ini.bVideoGoFullscreen = c.Fullscreen;
        ini.bVideoWindowAlwaysTop = c.AlwaysTop;
        ini.iVideoMonitorNum = c.Monitor;
        W->ApplyPlayerSettings(ini);
        EXPECT_EQ(W->isVisible(), c.ExpVisible);
        EXPECT_EQ(W->IsFullscreen, c.ExpFullscreen);
        EXPECT_EQ(W->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.ExpOnTop);
        EXPECT_EQ(W->windowFlags().testFlag(Qt::FramelessWindowHint), c.ExpFullscreen);
        // off the taskbar whatever the settings
        EXPECT_TRUE(W->windowFlags().testFlag(Qt::Tool));
        if (c.ExpFullscreen)
            EXPECT_EQ(W->geometry(), screenRect);
        else
            EXPECT_EQ(W->geometry(), QRect(100, 100, 320, 240));
    }
}

TEST_F(VideoWindow, HidesAgainWhenTheSettingsSaySo)
{
    TPlayerIni ini;
    ini.bShowVideoWindow = true;
    W->ApplyPlayerSettings(ini);
    ASSERT_TRUE(W->isVisible());
    ini.bShowVideoWindow = false;
    W->ApplyPlayerSettings(ini);
    EXPECT_FALSE(W->isVisible());
}

TEST_F(VideoWindow, ExitFullscreenRestoresPlaceAndStyle)
{
    W->show();
    const Qt::WindowFlags before = W->windowFlags();
    // The full-screen state is not counted: two calls to enter it are undone by a single exit.
    W->SetFullscreen(0);
    ASSERT_TRUE(W->IsFullscreen);
    EXPECT_EQ(W->geometry(), W->screen()->geometry());
    // a second full-screen call must not take the full-screen bounds as the windowed place
    W->SetFullscreen(0);
    W->ExitFullscreen();
    EXPECT_FALSE(W->IsFullscreen);
    // Qt hides a window when its flags change, so leaving full screen has to show it again.
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(W->geometry(), QRect(100, 100, 320, 240));
    EXPECT_EQ(W->windowFlags(), before);
}

TEST_F(VideoWindow, StayOnTopSurvivesLeavingFullscreen)
{
    TPlayerIni ini;
    ini.bShowVideoWindow = true;
    ini.bVideoWindowAlwaysTop = true;
    W->ApplyPlayerSettings(ini);
    W->SetFullscreen(0);
    W->ExitFullscreen();
    // Full screen turns the flag on by itself, so leaving it must go back to what the settings ask
    // for and not simply clear the flag.
    EXPECT_TRUE(W->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ini.bVideoWindowAlwaysTop = false;
    W->ApplyPlayerSettings(ini);
    EXPECT_FALSE(W->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(VideoWindow, EnterF4AndDoubleClickToggleFullscreen)
{
    W->show();
    // Return is the main key and Enter the one on the number pad; Qt reports them as different
    // keys, so both are tried. Each step toggles, and the expected state alternates.
    Key(Qt::Key_Return);
    EXPECT_TRUE(W->IsFullscreen);
    Key(Qt::Key_F4);
    EXPECT_FALSE(W->IsFullscreen);
    Key(Qt::Key_Enter);
    EXPECT_TRUE(W->IsFullscreen);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    // Sent to the panel because that is the widget under the pointer, so the window has to react
    // to events of its child.
    QApplication::sendEvent(W->Panel1, &dbl);
    EXPECT_FALSE(W->IsFullscreen);
    EXPECT_EQ(W->geometry(), QRect(100, 100, 320, 240));
    // Escape is not a way to lose the video window
    Key(Qt::Key_Escape);
    EXPECT_TRUE(W->isVisible());
}

TEST_F(VideoWindow, PointerHidesAfterTwoSecondsAtRest)
{
    W->show();
    // The pointer starts out hidden and appears only after enough movement.
    EXPECT_TRUE(PointerHidden());
    // only every tenth move counts
    Move(W->Panel1, 9);
    EXPECT_TRUE(PointerHidden());
    Move(W->Panel1, 1);
    EXPECT_FALSE(PointerHidden());
    const uint32_t moved = FTick;
    FTick = moved + 2000;
    // The timer's handler is called directly, so the result depends on FTick alone. Exactly 2000
    // ms is not yet enough; 2001 is.
    W->Timer1Timer();
    EXPECT_FALSE(PointerHidden());
    FTick = moved + 2001;
    W->Timer1Timer();
    EXPECT_TRUE(PointerHidden());
    // moves over the window itself count too
    Move(W, 10);
    EXPECT_FALSE(PointerHidden());
    // The rest is checked once a second, so in real use the pointer disappears between two and
    // three seconds after the last counted move.
    EXPECT_EQ(W->Timer1->interval(), 1000);
    EXPECT_TRUE(W->Timer1->isActive());
}

TEST_F(VideoWindow, PointerTimingSurvivesTickWrap)
{
    // This is 256 ms before the 32-bit counter wraps. The elapsed time has to be an unsigned
    // 32-bit difference: 0x100 - 0xFFFFFF00 gives 512, and 0x800 gives 2304, which is past the
    // limit.
    FTick = 0xFFFFFF00u;
    Move(W, 10);
    FTick = 0x100; // 512 ms later, across the wrap
    W->Timer1Timer();
    EXPECT_FALSE(PointerHidden());
    FTick = 0x800;
    W->Timer1Timer();
    EXPECT_TRUE(PointerHidden());
}

TEST_F(VideoWindow, DefaultImageFillsThePanel)
{
    const QString file = FDir.filePath(QStringLiteral("idle.png"));
    // A single colour stays the same however the picture is scaled, so two opposite corners are
    // enough to show that it covers the whole panel. PNG is lossless, which allows an exact
    // comparison.
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 40));
    ASSERT_TRUE(img.save(file));
    W->show();
    W->SetDefaultImage(file);
    EXPECT_EQ(W->DefaultImage(), file);
    const QImage shot = W->Panel1->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(200, 30, 40));
    EXPECT_EQ(shot.pixelColor(shot.width() - 1, shot.height() - 1), QColor(200, 30, 40));

    // without a picture the panel is black
    W->SetDefaultImage(QString());
    EXPECT_EQ(W->Panel1->grab().toImage().pixelColor(1, 1), QColor(Qt::black));
}

TEST_F(VideoWindow, DefaultImageThatCannotLoadIsReported)
{
    QString text, caption;
    int flags = 0;
    // The message is caught here because a real box would block the test until somebody closed it.
    auto prev = vc::SetMessageBoxPresenter([&](const QString &T, const QString &C, int F) {
        text = T;
        caption = C;
        flags = F;
        return IDOK;
    });
    const QString file = FDir.filePath(QStringLiteral("broken.png"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    W->SetDefaultImage(file);
    // The replacement refers to local variables, so the previous presenter is put back before they
    // go out of scope.
    vc::SetMessageBoxPresenter(prev);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error loading default image for video: "))) << text.toStdString();
    // Longer than the fixed text means that a reason follows it; the wording of the reason is left
    // open.
    EXPECT_GT(text.size(), QStringLiteral("Error loading default image for video: ").size());
    EXPECT_EQ(caption, QStringLiteral("Error"));
    EXPECT_EQ(flags, MB_ICONERROR);
    EXPECT_TRUE(W->Image1.isNull());
}

TEST_F(VideoWindow, OutputIsThePanelOrTheWindow)
{
    TPlayerIni ini;
    ini.bShowVideoWindow = true;
    // Asking for the output also applies the settings passed along, which is what makes the hidden
    // window visible.
    const uint64_t mainId = TVideoWindowFrm::VideoOutput(false, &ini);
    EXPECT_EQ(GetVideoWindow(false), W);
    EXPECT_TRUE(W->isVisible());
    EXPECT_NE(mainId, 0u);
    EXPECT_EQ(mainId, uint64_t(W->Panel1->winId()));
    // The second output is the window itself. Null settings are accepted, and the id differs
    // because the panel has a native window of its own.
    const uint64_t secondId = TVideoWindowFrm::VideoOutput(true, nullptr);
    EXPECT_EQ(secondId, uint64_t(W->winId()));
    EXPECT_NE(secondId, mainId);
}

TEST_F(VideoWindow, PlaceIsKeptWindowedEvenWhenClosedFullscreen)
{
    const QString ini = FDir.filePath(QStringLiteral("windowpos.ini"));
    // This place differs from the one set in SetUp, so finding it after show proves that it was
    // read from the file.
    ASSERT_TRUE(vctest::writeFile(ini, "[Vc.VideoWindow]\nX=40\nY=50\nW=300\nH=200\nS=0\n"));
    W->show();
    EXPECT_EQ(W->pos(), QPoint(40, 50));
    EXPECT_EQ(W->size(), QSize(300, 200));
    W->move(60, 70);
    W->SetFullscreen(0);
    // Deleted while full screen and with writing still allowed: the place saved must be the
    // windowed 60,70 and not the bounds of the screen.
    delete W;
    // W is assigned again so that TearDown works on a live window. The new window does not know
    // the test's file until it is told, and that has to happen before show.
    W = GetVideoWindow(true);
    W->SuPosSave1->SetIniFileName(ini);
    W->show();
    EXPECT_FALSE(W->IsFullscreen);
    EXPECT_EQ(W->pos(), QPoint(60, 70));
    EXPECT_EQ(W->size(), QSize(300, 200));
}

// Uses no fixture because it needs to start without a window. It therefore deletes the one it
// causes to be created.
TEST(VideoWindowOwner, OutputCreatesTheWindowWhenNeeded)
{
    ASSERT_EQ(GetVideoWindow(false), nullptr);
    const uint64_t id = TVideoWindowFrm::VideoOutput(false, nullptr);
    TVideoWindowFrm *w = GetVideoWindow(false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(id, w->MainHandle());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Video"));
    EXPECT_EQ(w->SuPosSave1->Key(), QStringLiteral("Vc.VideoWindow"));
    delete w;
}

} // namespace
