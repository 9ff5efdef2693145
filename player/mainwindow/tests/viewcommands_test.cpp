// The View commands of the main window beyond the layout ones: the centre panel, track
// information, the top-panel styles, playlist centering, the text VST UI switch, the
// clock's font colour, "Colors and Fonts..." and the logo's mouse commands, each with and
// without its right.
#include "controls/sulevelgraph.h"
#include "controls/supagecontrol.h"
#include "core/profile.h"
#include "core/systemini.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/vc_zones.h"
#include "player/playout/vc_uac.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace vc;

class ViewCommands : public mainwindowtest::UserWindowTest
{
};

// The colour dialog as the user meets it: the colour it opened on and its first custom
// colour are kept; the user picks AColor, adds it as the second custom colour and presses OK
// or Cancel.
struct TColourAnswer
{
    QColor Started, FirstCustom;
    bool Shown = false;
};
TColourAnswer AnswerColourDialog(const std::function<void()> &ATrigger, const QColor &AColor, bool AOk)
{
    TColourAnswer seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        if (!d || seen.Shown)
            return;
        seen.Shown = true;
        seen.Started = d->currentColor();
        seen.FirstCustom = QColorDialog::customColor(0);
        d->setCurrentColor(AColor);
        QColorDialog::setCustomColor(1, AColor);
        AOk ? d->accept() : d->reject();
    });
    poll.start();
    ATrigger();
    return seen;
}

// Every new item with and without its right: what the tick, the setting and the shown
// state are afterwards. An auto-check item keeps its toggled tick when refused; the
// others keep the tick they had.
TEST_F(ViewCommands, ItemsWithAndWithoutTheirRight)
{
    TSystemIni *sys = SystemIni();
    const bool vstBefore = sys->ScreenReaderVSTTextUI;
    struct Case
    {
        const char *Name;
        QAction *Item;
        TUACPerm Right; // ucAdmin: none asked
        bool AutoCheck;
        std::function<bool()> Setting;
        std::function<bool()> Shown; // null: nothing shown follows the item
    };
    const Case cases[] = {
        {"Centerpanel1", Form->Centerpanel1, ucMoveUI, true, [] { return Profile()->ShowCenterPanel; },
         [this] { return !Form->pnlCenterLevel->isHidden(); }},
        {"TrackInformation1", Form->TrackInformation1, ucMoveUI, false, [] { return Profile()->ShowInformation; },
         [this] { return !Form->Layout()->pnFileInfo->isHidden(); }},
        {"cbCenterList", Form->cbCenterList, ucAdmin, true, [] { return Profile()->CenterList; }, nullptr},
        {"UsetextVSTUI1", Form->UsetextVSTUI1, ucSettings, false, [sys] { return sys->ScreenReaderVSTTextUI; },
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(c.Item);
        for (bool hasRight : {false, true}) {
            SCOPED_TRACE(hasRight);
            LoginWith(c.Right == ucAdmin || hasRight ? UACNewUserPerms : UACNewUserPerms & ~UACPermBit(c.Right));
            Boxes.clear();
            const bool tick = c.Item->isChecked();
            const bool setting = c.Setting();
            const bool shown = c.Shown ? c.Shown() : false;
            c.Item->trigger();
            const bool refused = c.Right != ucAdmin && !hasRight;
            EXPECT_EQ(Boxes.size(), refused ? 1 : 0);
            if (refused) {
                EXPECT_EQ(c.Item->isChecked(), c.AutoCheck ? !tick : tick);
                EXPECT_EQ(c.Setting(), setting);
                if (c.Shown) {
                    EXPECT_EQ(c.Shown(), shown);
                }
            } else {
                // The setting follows the new tick (after a refusal that is the old setting).
                EXPECT_EQ(c.Item->isChecked(), !tick);
                EXPECT_EQ(c.Setting(), c.Item->isChecked());
                if (c.Shown) {
                    EXPECT_EQ(c.Shown(), c.Setting());
                }
            }
        }
    }
    // The text VST UI switch reached the settings file.
    TSystemIni saved;
    saved.Read();
    EXPECT_EQ(saved.ScreenReaderVSTTextUI, !vstBefore);
    EXPECT_EQ(sys->ScreenReaderVSTTextUI, !vstBefore);
    sys->ScreenReaderVSTTextUI = vstBefore;
    sys->Save();
}

// The top-panel items set NowPlayingViewStyle; the style in force changes nothing; a
// refused item puts the tick back on the style in force.
TEST_F(ViewCommands, TopPanelItemsFollowTheStyle)
{
    QAction *items[] = {Form->NPLarge1, Form->NPFull1, Form->NPMin1, Form->NPHide1};
    const int tags[] = {1, 0, -1, -2};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(items[i]);
        EXPECT_EQ(items[i]->property("vcTag").toInt(), tags[i]);
    }
    LoginWith(UACNewUserPerms);
    for (int i : {3, 2, 0, 1}) {
        SCOPED_TRACE(tags[i]);
        items[i]->trigger();
        EXPECT_EQ(Profile()->NowPlayingViewStyle, tags[i]);
        for (QAction *a : items)
            EXPECT_EQ(a->isChecked(), a == items[i]);
        EXPECT_EQ(Form->Panel1->isHidden(), tags[i] == -2);
        EXPECT_EQ(Form->lbThisHour->isHidden(), tags[i] < 0);
    }
    // Full is in force: a hand-made change to the panel stays when Full is chosen again.
    Form->lbThisHour->hide();
    Form->NPFull1->trigger();
    EXPECT_TRUE(Form->lbThisHour->isHidden());
    Form->lbThisHour->show();

    LoginWith(UACNewUserPerms & ~UACPermBit(ucMoveUI));
    Boxes.clear();
    Form->NPHide1->trigger();
    EXPECT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Profile()->NowPlayingViewStyle, 0);
    EXPECT_TRUE(Form->NPFull1->isChecked());
    EXPECT_FALSE(Form->NPHide1->isChecked());
    EXPECT_FALSE(Form->Panel1->isHidden());
}

// A profile load ticks the stored style's item and applies it, Full too although it is
// ticked already.
TEST_F(ViewCommands, AProfileLoadRunsTheStylesItem)
{
    const QString prf = Dir + QStringLiteral("/Work.prf");
    const struct
    {
        int Style;
        QAction *Item;
    } cases[] = {{-2, Form->NPHide1}, {1, Form->NPLarge1}, {0, Form->NPFull1}, {-1, Form->NPMin1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Style);
        Profile()->NowPlayingViewStyle = c.Style;
        ASSERT_TRUE(Form->SaveProfile(prf));
        // Whatever the panel shows before, the load's style is applied.
        Form->Panel1->setVisible(c.Style == -2);
        Form->lbThisHour->setVisible(c.Style < 0);
        Form->LoadProfile(prf);
        EXPECT_TRUE(c.Item->isChecked());
        EXPECT_EQ(Form->Panel1->isHidden(), c.Style == -2);
        EXPECT_EQ(Form->lbThisHour->isHidden(), c.Style < 0);
    }
}

// The centre panel shows MicBtn2 and its meter in place of MicBtn and the effects meter,
// and a profile brings it back in its second phase.
TEST_F(ViewCommands, TheCentrePanelReplacesTheMicButtonAndComesBackWithTheProfile)
{
    TSystemIni *sys = SystemIni();
    ASSERT_GT(sys->Inputs->Count(), 0);
    const int method = sys->Inputs->Items(0)->Method;
    sys->Inputs->Items(0)->Method = 0; // a microphone is configured
    Form->UpdateMicButtonDisplay();
    EXPECT_FALSE(Form->MicBtn->isHidden());
    EXPECT_TRUE(Form->pnlCenterLevel->isHidden());
    EXPECT_EQ(Form->pnlCenterLevel->parentWidget(), Form->Layout()->pnControl);
    // On: MicBtn2 and its meter in the centre, MicBtn and the effects meter gone, the fixed
    // pages without their right margin; off the other way round.
    const auto expectCentre = [this](bool AOn) {
        EXPECT_EQ(Form->Centerpanel1->isChecked(), AOn);
        EXPECT_EQ(Form->pnlCenterLevel->isHidden(), !AOn);
        EXPECT_EQ(Form->MicBtn->isHidden(), AOn);
        EXPECT_FALSE(Form->MicBtn2->isHidden());
        EXPECT_EQ(Form->SuLevelGraph21->isHidden(), AOn);
        EXPECT_EQ(Form->Layout()->PageControl1->contentsMargins().right(), AOn ? 0 : 1);
        EXPECT_EQ(Profile()->ShowCenterPanel, AOn);
    };
    const QString prf = Dir + QStringLiteral("/Work.prf");
    const auto reload = [&] {
        Form->LoadProfile(prf);
        Form->OnUpdateUI();
    };

    LoginWith(UACNewUserPerms);
    Form->Centerpanel1->setChecked(false);
    Form->Centerpanel1->trigger();
    expectCentre(true);
    ASSERT_TRUE(Form->SaveProfile(prf));
    Form->Centerpanel1->trigger(); // off again
    expectCentre(false);
    reload();
    expectCentre(true);

    // A profile without it hides the panel and gives the effects meter back.
    Profile()->ShowCenterPanel = false;
    ASSERT_TRUE(Form->SaveProfile(prf));
    reload();
    expectCentre(false);
    sys->Inputs->Items(0)->Method = method;
}

// The track-information region sits under the playlist pages and follows ShowInformation
// on a load; a toggle stops the tag timer (the frame shows the focused item at once).
TEST_F(ViewCommands, TrackInformationFollowsTheProfileAndStopsTheTagTimer)
{
    QWidget *info = Form->Layout()->pnFileInfo;
    EXPECT_EQ(info->parentWidget(), Form->pcPlaylist->parentWidget());
    const QString prf = Dir + QStringLiteral("/Work.prf");
    for (bool show : {false, true}) {
        SCOPED_TRACE(show);
        Profile()->ShowInformation = show;
        ASSERT_TRUE(Form->SaveProfile(prf));
        info->setVisible(!show);
        Form->LoadProfile(prf);
        EXPECT_EQ(info->isHidden(), !show);
        EXPECT_EQ(Form->TrackInformation1->isChecked(), show);
    }
    // The toggle shows the focused item at once: the tag timer armed by a selection stops.
    Form->tmrUpdateTagInfo.start(60000);
    LoginWith(UACNewUserPerms);
    Form->TrackInformation1->trigger();
    EXPECT_TRUE(info->isHidden());
    EXPECT_FALSE(Form->tmrUpdateTagInfo.isActive());
    EXPECT_FALSE(Profile()->ShowInformation);
}

// "Font color...": the dialog starts on the label's colour with the profile's custom
// colours; OK recolours that label and stores both labels' colours and the custom ones.
TEST_F(ViewCommands, FontColorRecoloursTheLabelAndStoresTheCustomColours)
{
    ASSERT_TRUE(Form->Fontcolor3 && Form->ClockPopup);
    Profile()->CustomColors = QStringList{QStringLiteral("#102030")};
    Form->lbTimeDisplay->setPalette(QPalette());
    // What the window still has queued runs first, as the dialog's own event loop would run it.
    QCoreApplication::processEvents();
    const QColor red(200, 0, 0);
    const QColor hourBefore = Form->lbThisHour->palette().color(QPalette::WindowText);
    const QColor clockBefore = Form->lbTimeDisplay->palette().color(QPalette::WindowText);
    Profile()->ClockFontColor = 0;
    Profile()->HourFontColor = 0;
    const auto trigger = [this] { Form->Fontcolor3->trigger(); };

    // Cancelled: nothing changes.
    Form->ClockPopup->setProperty("vcTag", 1);
    TColourAnswer seen = AnswerColourDialog(trigger, red, false);
    ASSERT_TRUE(seen.Shown);
    EXPECT_EQ(seen.Started, hourBefore);
    EXPECT_EQ(seen.FirstCustom, QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(Form->lbThisHour->palette().color(QPalette::WindowText), hourBefore);
    EXPECT_EQ(Profile()->HourFontColor, 0);
    EXPECT_EQ(Profile()->CustomColors, QStringList{QStringLiteral("#102030")});

    // The hour label's menu.
    seen = AnswerColourDialog(trigger, red, true);
    ASSERT_TRUE(seen.Shown);
    EXPECT_EQ(Form->lbThisHour->palette().color(QPalette::WindowText), red);
    EXPECT_EQ(Form->lbTimeDisplay->palette().color(QPalette::WindowText), clockBefore);
    EXPECT_EQ(Profile()->HourFontColor, QColorToTColor(red));
    EXPECT_EQ(Profile()->ClockFontColor, QColorToTColor(clockBefore));
    ASSERT_GE(Profile()->CustomColors.size(), 2);
    EXPECT_EQ(Profile()->CustomColors.mid(0, 2), (QStringList{QStringLiteral("#102030"), QStringLiteral("#c80000")}));

    // The clock label's menu, opened by the label itself.
    Form->lbTimeDisplay->customContextMenuRequested(QPoint(1, 1));
    Form->ClockPopup->hide();
    EXPECT_EQ(Form->ClockPopup->property("vcTag").toInt(), 0);
    seen = AnswerColourDialog(trigger, QColor(0, 0, 150), true);
    ASSERT_TRUE(seen.Shown);
    EXPECT_EQ(seen.Started, clockBefore);
    EXPECT_EQ(Profile()->ClockFontColor, QColorToTColor(QColor(0, 0, 150)));
    EXPECT_EQ(Profile()->HourFontColor, QColorToTColor(red));
}

TEST_F(ViewCommands, ColorsAndFontsOpensTheSettingsWindowsColourPage)
{
    // The item asks no right of its own: the settings right opens it, its lack refuses once.
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "with the settings right" : "without it");
        LoginWith(right ? UACNewUserPerms | UACPermBit(ucSettings) : UACNewUserPerms & ~UACPermBit(ucSettings));
        Boxes.clear();
        EXPECT_EQ(mainwindowtest::ModalsOpened([&] { Form->ColorsandFonts1->trigger(); }),
                  right ? QStringList{QStringLiteral("Settings: View - Style")} : QStringList());
        EXPECT_EQ(Boxes.size(), right ? 0 : 1);
    }
}

// A double click or a right press on the logo chooses a picture with ucLogo; without it
// the rights message comes and no dialog.
TEST_F(ViewCommands, TheLogosMouseCommandsNeedTheLogoRight)
{
    QTemporaryDir tmp;
    const QString pic = tmp.filePath(QStringLiteral("station.png"));
    mainwindowtest::WritePicture(pic, QSize(40, 30), Qt::darkGreen);
    int asked = 0;
    Form->LogoFileDialog = [&] {
        ++asked;
        return pic;
    };
    const QString before = Profile()->CustomLogoPath;
    QLabel *logo = Form->imgLogo;
    const QPointF at(2, 2);
    const auto send = [&](QEvent::Type AType, Qt::MouseButton AButton) {
        QMouseEvent e(AType, at, logo->mapToGlobal(at), AButton, AButton, Qt::NoModifier);
        QApplication::sendEvent(logo, &e);
    };

    LoginWith(UACNewUserPerms & ~UACPermBit(ucLogo));
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Boxes.size(), 2);
    EXPECT_EQ(Profile()->CustomLogoPath, before);

    LoginWith(UACNewUserPerms);
    send(QEvent::MouseButtonPress, Qt::LeftButton); // a left press alone does nothing
    EXPECT_EQ(asked, 0);
    send(QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(QFileInfo(Profile()->CustomLogoPath).fileName(), QStringLiteral("logo.png"));
    EXPECT_EQ(Form->imgLogo->pixmap().size(), QSize(40, 30));
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    Form->LogoFileDialog = nullptr;
    QFile::remove(Profile()->CustomLogoPath);
    Profile()->CustomLogoPath.clear();
}

} // namespace
