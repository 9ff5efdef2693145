// The debug window over a real playback of generated tracks (manual audio clock).
#include "player/mainwindow/frm_debug.h"
#include "playback/tests/playout_fixture.h"

#include <QLabel>
#include <QMainWindow>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// Checks the texts built from a playback object and the life of the one debug window. The text
// tests call the functions directly with the fixture's Pb, without a window; the last test toggles
// the window and then destroys its parent. TearDown closes the window, which was given Pb, before
// the base fixture is torn down. No event loop runs there, so deferred deletions are delivered by
// hand.
class DebugWindow : public vctest::PlayoutFixture
{
protected:
    void TearDown() override
    {
        CloseDebugWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PlayoutFixture::TearDown();
    }
};

TEST_F(DebugWindow, IdlePlaybackShowsNoEngines)
{
    EXPECT_EQ(vc::DebugStreamsText(Pb.get()), QStringLiteral("N = 0\r\nOverlayPV: 100\r\nCurFT: 1, PrevFT: 1"));
}

TEST_F(DebugWindow, PlayingEngineWithItsMarksAndVolume)
{
    const QString f = Track("a.wav", 5, 440);
    Add(f);
    Start();
    Run(vctest::Rate / 2);
    const QString s = vc::DebugStreamsText(Pb.get());
    EXPECT_TRUE(s.startsWith(QStringLiteral("N = 1\r\nS0: (Play) ") + f + QStringLiteral("\r\nFI: "))) << qPrintable(s);
    EXPECT_TRUE(s.contains(QStringLiteral(", L: 5.0\r\n"))) << qPrintable(s);
    // The fixture's engine reads its volume as -1: shown as X.
    EXPECT_TRUE(s.contains(QStringLiteral("\r\nVol: X Lev: 0.0\r\nL: G0/M0/F0/R0/T0/S0/g0/V100\r\n"))) << qPrintable(s);
    EXPECT_TRUE(s.endsWith(QStringLiteral("\r\n\r\nOverlayPV: 100\r\nCurFT: 1, PrevFT: 1"))) << qPrintable(s);
}

TEST(DebugVolume, MinusOneShowsX)
{
    // Only -1 itself stands for an unknown volume; other values become rounded percentages: 0.555
    // gives 55.5 and so "56", and -0.5 gives "-50".
    EXPECT_EQ(vc::DebugVolumeText(-1), QStringLiteral("X"));
    EXPECT_EQ(vc::DebugVolumeText(1), QStringLiteral("100"));
    EXPECT_EQ(vc::DebugVolumeText(0.555), QStringLiteral("56"));
    EXPECT_EQ(vc::DebugVolumeText(-0.5), QStringLiteral("-50"));
}

TEST_F(DebugWindow, TogglesAndGoesWithItsMainWindow)
{
    auto *main = new QMainWindow;
    ToggleDebugWindow(Pb.get(), main);
    // Inside these tests the plain name means the fixture class, so the function needs the leading
    // "::".
    ASSERT_NE(::DebugWindow(), nullptr);
    EXPECT_TRUE(::DebugWindow()->lbStreams->text().startsWith(QStringLiteral("N = 0\r\n")));
    EXPECT_TRUE(::DebugWindow()->Label15->text().startsWith(QStringLiteral("H = ")));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(::DebugWindow(), &key);
    EXPECT_TRUE(key.isAccepted()); // swallowed
    ToggleDebugWindow(Pb.get(), main);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(::DebugWindow(), nullptr);
    ToggleDebugWindow(Pb.get(), main);
    ASSERT_NE(::DebugWindow(), nullptr);
    // Deleting the main window takes the debug window with it at once, so no deferred deletion has
    // to be delivered before the check.
    delete main;
    EXPECT_EQ(::DebugWindow(), nullptr);
}

} // namespace
