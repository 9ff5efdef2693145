/*
 * Checks how a form is centred, first as plain arithmetic and then on a real widget. The table
 * feeds CenteredFormPos an area, a flag for whole monitor or work area, and a form size, so it
 * needs no particular screen. The second test moves a widget through CenterFormOnMonitor, with and
 * without a given screen.
 */
#include "controls/centerform.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

TEST(CenterFormOnMonitor, PositionsTable)
{
    struct Case
    {
        QRect Area;
        bool Monitor;
        int W, H;
        QPoint Want;
    };
    // Halves are cut separately: 801 / 2 = 400, so x is 1920 + 640 - 400 = 2160.
    const Case cases[] = {
        {QRect(0, 0, 1920, 1080), true, 800, 600, {560, 240}},
        {QRect(1920, 0, 1280, 1024), true, 801, 601, {1920 + 640 - 400, 512 - 300}}, // div cuts
        {QRect(1920, 0, 1280, 1024), true, 2000, 1200, {1920 + 640 - 1000, 512 - 600}}, // may start off the monitor
        {QRect(0, 0, 1600, 1000), false, 800, 600, {400, 200}},
        // A work area beside a left panel: its origin counts, and the form stays inside.
        {QRect(64, 32, 1536, 968), false, 800, 600, {64 + 768 - 400, 32 + 484 - 300}},
        {QRect(64, 32, 1536, 968), false, 2000, 1200, {64, 32}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vc::CenteredFormPos(c.Area, c.Monitor, c.W, c.H), c.Want) << c.Area.x() << "," << c.W;
}

TEST(CenterFormOnMonitor, MovesTheFormOntoTheWorkArea)
{
    QWidget w;
    w.resize(300, 200);
    CenterFormOnMonitor(&w, nullptr);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(w.frameGeometry().topLeft()) || w.frameGeometry().width() > area.width());
    CenterFormOnMonitor(&w, QGuiApplication::primaryScreen());
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    // One pixel of tolerance covers the rounding of odd sizes.
    EXPECT_LE(std::abs(w.frameGeometry().center().x() - g.center().x()), 1);
    CenterFormOnMonitor(nullptr, nullptr); // nothing to move
}
