// The transport row's skins offscreen: style folders made by the test in the data folder,
// PNG pictures of known sizes, applied to real tool buttons through the real loader.
#include "controls/subutton.h"
#include "core/datafolder.h"
#include "core/profile.h"
#include "core/uihelpers.h"
#include "player/panels/fr_auxplayer.h"
#include "player/onair/vc_transportskin.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/ui/vc_buttonstyle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

const QStringList GNames{"break", "shuffle", "prev", "pause", "play", "stop", "next", "repeat", "repeatlist"};

class TransportSkin : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void SetUp() override
    {
        Styles = GetDataFolder() + QStringLiteral("Style/");
        QDir(Styles).removeRecursively();
        SetProfile(&Prof);
        ASSERT_TRUE(Rep.Valid());
        Row.resize(600, 60);
        for (int i = 0; i < 9; ++i) {
            Tools[i] = new QToolButton(&Row);
            Tools[i]->setCheckable(i == 0 || i == 1 || i >= 7);
        }
        B = {Tools[0], Tools[1], Tools[2], Tools[3], Tools[4], Tools[5], Tools[6], Tools[7], Tools[8]};
    }
    void TearDown() override
    {
        SetProfile(nullptr);
        QDir(Styles).removeRecursively();
    }
    // Style AName with its style.ini and, for each button, a picture 10+i pixels wide.
    QString Style(const QString &AName, const QString &AIni, const QString &ASkip = QString())
    {
        const QString d = Styles + AName + u'/';
        EXPECT_TRUE(QDir().mkpath(d + QStringLiteral("2x")));
        QFile f(d + QStringLiteral("style.ini"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AIni.toUtf8());
        for (int i = 0; i < GNames.size(); ++i) {
            if (GNames[i] == ASkip)
                continue;
            for (const QString &dir : {d, d + QStringLiteral("2x/")}) {
                const bool twice = dir.endsWith(QLatin1String("2x/"));
                QImage img(twice ? 20 + 2 * i : 10 + i, twice ? 40 : 20, QImage::Format_ARGB32);
                img.fill(twice ? qRgb(0, 200, 0) : qRgb(0, 0, 200));
                EXPECT_TRUE(img.save(dir + GNames[i] + QStringLiteral(".png"), "PNG"));
            }
        }
        return d;
    }
    void Run(bool AAlignOnly = false, int ADpi = 96)
    {
        TButtonStyleLoader L(ADpi);
        L.Init();
        vc::ApplyTransportSkin(L, B, QRect(9, 0, 500, 60), 9, 18, AAlignOnly);
    }

    QString Styles;
    TProfileStd Prof;
    QWidget Row;
    QToolButton *Tools[9] = {};
    vc::TTransportButtons B;
    playouttest::TReportWindow Rep;
    QStringList &Reports = Rep.Reports;
};

TEST_F(TransportSkin, CentreSkinLoadsAllNineInOrderInsideTheRectangle)
{
    Style(QStringLiteral("Round"), QStringLiteral("[Style]\nCenterAlign=1\nModeBtnSpacing=0\nScaleModeBtn=100\n"));
    Prof.PlaybackButtonStyle = QStringLiteral("Round");
    Run();
    EXPECT_TRUE(Reports.isEmpty());
    EXPECT_FALSE(Tools[2]->isHidden());
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Tools[i]->icon().isNull());
        EXPECT_EQ(Tools[i]->size(), QSize(10 + i, 20));
        EXPECT_EQ(Tools[i]->y(), 30 - 10);
        EXPECT_GE(Tools[i]->x(), 9);
        EXPECT_LE(Tools[i]->geometry().right(), 509);
        if (i > 0) {
            EXPECT_EQ(Tools[i]->x(), Tools[i - 1]->geometry().right() + 1);
        }
    }
    // Centred: equal room either side.
    const int left = Tools[0]->x() - 9, right = 509 - Tools[8]->geometry().right();
    EXPECT_LE(std::abs(left - right), 1);

    // Align only keeps the pictures.
    Run(true);
    for (QToolButton *t : Tools)
        EXPECT_FALSE(t->icon().isNull());
    EXPECT_EQ(Tools[4]->size(), QSize(14, 20));
}

TEST_F(TransportSkin, HighDpiTakesTheDoubleSizePictures)
{
    Style(QStringLiteral("Round"), QStringLiteral("[Style]\nCenterAlign=1\n"));
    Prof.PlaybackButtonStyle = QStringLiteral("Round");
    Run(false, 192);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vc::SkinOf(Tools[i])->Img_Normal().toImage().pixel(0, 0), qRgb(0, 200, 0));
        EXPECT_EQ(Tools[i]->size(), QSize(2 * (10 + i), 40));
    }
}

TEST_F(TransportSkin, LeftSkinMakesTwoGroupsWithTheGapAndHidesPrev)
{
    Style(QStringLiteral("Flat"), QStringLiteral("[Style]\nCenterAlign=0\nButtonSpacing=2\n"));
    Prof.PlaybackButtonStyle = QStringLiteral("Flat");
    Run();
    EXPECT_TRUE(Tools[2]->isHidden());
    // play, next, pause, stop from 9; then repeat, break, shuffle, repeatlist after 18 more.
    const int first[] = {4, 6, 3, 5}, second[] = {7, 0, 1, 8};
    int x = 9;
    for (int i : first) {
        EXPECT_EQ(Tools[i]->x(), x) << i;
        EXPECT_EQ(Tools[i]->y(), 30 - 10) << i;
        x += Tools[i]->width() + 2;
    }
    x += 18;
    for (int i : second) {
        EXPECT_EQ(Tools[i]->x(), x) << i;
        x += Tools[i]->width() + 2;
    }
    EXPECT_TRUE(vc::SkinOf(Tools[0])->ShiftCaption());
}

TEST_F(TransportSkin, MissingPictureReportsOnceAndMissingStyleFallsBackToMinimal)
{
    const QString d = Style(QStringLiteral("Minimal"), QStringLiteral("[Style]\nCenterAlign=1\nShiftCaption=0\n"));
    // An unreadable picture stops the loading with one report.
    QFile bad(d + QStringLiteral("stop.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    Prof.PlaybackButtonStyle = QStringLiteral("Gone");
    Run();
    EXPECT_EQ(Reports, QStringList{QStringLiteral("Unable to load UI image")});
    // Minimal's settings were read: centre aligned, no caption shift.
    EXPECT_FALSE(Tools[2]->isHidden());
    EXPECT_FALSE(vc::SkinOf(Tools[0])->ShiftCaption());
    EXPECT_FALSE(Tools[4]->icon().isNull());
}

} // namespace

namespace {

// No style folder at all: the buttons keep their size and text and nothing is reported.
TEST_F(TransportSkin, NoPicturesLeaveTheButtonsAsTheyAre)
{
    Prof.PlaybackButtonStyle = QStringLiteral("Gone");
    for (QToolButton *t : Tools)
        t->setFixedSize(30, 25);
    Run();
    EXPECT_TRUE(Reports.isEmpty());
    for (QToolButton *t : Tools) {
        EXPECT_EQ(t->size(), QSize(30, 25));
        EXPECT_TRUE(t->icon().isNull());
    }
}

} // namespace

// An auxiliary player's row takes the main transport's style with it: its seven buttons get
// the pictures (prev only in a centre-aligned style, the break button the caption shift),
// and its times show only where they fit right of Loop and "Stop after playing track".
TEST_F(TransportSkin, AuxiliaryPlayersTakeTheStyleAndShowTheirTimesOnlyWhereTheyFit)
{
    const vc::TModuleSettings settings;
    vc::TAuxPlayerFr aux(settings);
    // Its tool bar shows the shared button images.
    for (QToolButton *b : {aux.ToolButton3, aux.ToolButton4, aux.ToolButton6, aux.ToolButton1, aux.ToolButton2,
                           aux.ToolButton7})
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
    aux.resize(700, 200);
    aux.show();
    QCoreApplication::processEvents();
    Style(QStringLiteral("Round"), QStringLiteral("[Style]\nCenterAlign=1\nShiftCaption=0\n"));
    Style(QStringLiteral("Flat"), QStringLiteral("[Style]\nCenterAlign=0\n"));
    for (const char *style : {"Round", "Flat"}) {
        SCOPED_TRACE(style);
        const bool centre = QLatin1String(style) == QLatin1String("Round");
        Prof.PlaybackButtonStyle = QString::fromLatin1(style);
        Run();
        for (QToolButton *b : {aux.btPlay, aux.btNext, aux.btPause, aux.btStop, aux.btRepeat, aux.btBreak})
            EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
        EXPECT_EQ(aux.btPrevTrack->isHidden(), !centre);
        EXPECT_EQ(vc::SkinOf(aux.btBreak)->ShiftCaption(), !centre);
        // The row's layout keeps them side by side, in its order.
        EXPECT_GT(aux.btNext->x(), aux.btPlay->geometry().right());
        EXPECT_GT(aux.btBreak->x(), aux.btRepeat->geometry().right());
    }
    // A style without pictures leaves the row as it was laid out.
    Prof.PlaybackButtonStyle = QStringLiteral("Gone");
    Run();
    EXPECT_GT(aux.btNext->x(), aux.btPlay->geometry().right());
    EXPECT_GT(aux.btPlay->x(), 0);
    // The main row's align-only pass leaves the auxiliary players' pictures alone.
    Run(true);
    EXPECT_FALSE(aux.btPlay->icon().isNull());

    QCoreApplication::processEvents();
    const int right = std::max(aux.btRepeat->geometry().right(), aux.btBreak->geometry().right());
    const int need = right + aux.pnTime->sizeHint().width() + ScaleByDPI(5);
    for (int width : {need + 40, need - 1}) {
        SCOPED_TRACE(width);
        aux.resize(width, 200);
        QCoreApplication::processEvents();
        aux.UpdateTimePanel();
        EXPECT_EQ(aux.pnTime->isVisibleTo(&aux), width > need);
    }
}
