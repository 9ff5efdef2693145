// The Additional Zone window of the real main window: closing needs ucMoveUI (or the
// program's end), a close unticks "Additional" and clears WorkZoneD, and each profile
// keeps the window's place in its own ".notespos" file.
#include "core/inifile.h"
#include "core/profile.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "platform/audiolib/audiolib_testing.h"
#include "playback/tests/playout_fixture.h"
#include "testsupport/testutil.h"
#include "player/playout/vc_uac.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_additionalzone.h"
#include "player/mainwindow/vc_tabstrip.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Drives the real main form and checks that the DZone item, the profile's WorkZoneD flag and the
// window from ZoneWindow() follow the rules for closing, moving and restoring. LoginWith() sets
// the rights, and a later login changes the lock on a window that is already open. Cases reach the
// window either by triggering the item, which opens it only for a user with ucMoveUI, or by
// ticking the item and calling UpdateAdditionalWZState(), which shows it even without that right.
class AdditionalZone : public mainwindowtest::UserWindowTest
{
protected:
    // trigger() flips a checkable action, so the item is unticked first: whatever state it was in,
    // it ends ticked. The current user needs ucMoveUI, or the window stays hidden. The method must
    // return void because the ASSERT macros return from it.
    void Open()
    {
        Form->DZone->setChecked(false);
        Form->DZone->trigger();
        ASSERT_TRUE(Form->ZoneWindow()->isVisible());
        ASSERT_TRUE(Profile()->WorkZoneD);
    }
};

TEST_F(AdditionalZone, MadeHiddenAndHoldsWorkZone2)
{
    TZoneFrm *z = Form->ZoneWindow();
    ASSERT_TRUE(z);
    EXPECT_FALSE(z->isVisible());
    EXPECT_EQ(vc::WorkZone(2).TabCtrl, z->rkSmartTabs3);
    EXPECT_EQ(vc::WorkZone(2).Tabs, Profile()->ZoneDTabs);
}

TEST_F(AdditionalZone, CloseNeedsTheRightToMoveTheInterface)
{
    // Only the ucMoveUI bit is taken away, so a refusal below can come from nothing else.
    LoginWith(UACNewUserPerms & ~UACPermBit(ucMoveUI));
    // setChecked() does not emit triggered(), so the next call has to apply the tick to the
    // window.
    Form->DZone->setChecked(true);
    Form->UpdateAdditionalWZState();
    TZoneFrm *z = Form->ZoneWindow();
    ASSERT_TRUE(z->isVisible());
    EXPECT_TRUE(z->PositionLocked());
    EXPECT_FALSE(z->close());
    EXPECT_TRUE(z->isVisible());
    // The refused close puts up exactly one message box, and the tick and the profile flag stay as
    // they were.
    EXPECT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Form->DZone->isChecked());
    EXPECT_TRUE(Profile()->WorkZoneD);
    // Nor can it be resized.
    EXPECT_EQ(z->minimumSize(), z->maximumSize());

    LoginWith(UACNewUserPerms);
    EXPECT_FALSE(z->PositionLocked());
    EXPECT_TRUE(z->close());
    EXPECT_FALSE(z->isVisible());
    EXPECT_FALSE(Form->DZone->isChecked());
    EXPECT_FALSE(Profile()->WorkZoneD);
}

TEST_F(AdditionalZone, AtProgramEndItAlwaysCloses)
{
    LoginWith(UACNewUserPerms & ~UACPermBit(ucMoveUI));
    Form->DZone->setChecked(true);
    Form->UpdateAdditionalWZState();
    TZoneFrm *z = Form->ZoneWindow();
    // A Tag of 1 stands for the program's end: the same user who is refused above may now close
    // the window, and no box appears.
    z->Tag = 1;
    EXPECT_TRUE(z->close());
    EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(AdditionalZone, EachProfileRestoresItsPlace)
{
    Open();
    TZoneFrm *z = Form->ZoneWindow();
    const QString a = Dir + QStringLiteral("/A.prf");
    const QString b = Dir + QStringLiteral("/B.prf");
    // Each profile's place, stored beside it; a zero size becomes 200.
    struct Place
    {
        QString Profile;
        QRect Stored;
        QRect Expected;
    };
    const Place places[] = {{a, {100, 120, 400, 300}, {100, 120, 400, 300}}, {b, {300, 50, 0, 0}, {300, 50, 200, 200}}};
    for (const Place &p : places) {
        vc::TIniFile ini;
        // chopped(4) drops ".prf", so "A.prf" gives "A.notespos".
        const QString pos = p.Profile.chopped(4) + QStringLiteral(".notespos");
        ini.WriteInteger(QStringLiteral("Vc.ZoneD"), QStringLiteral("X"), p.Stored.x());
        ini.WriteInteger(QStringLiteral("Vc.ZoneD"), QStringLiteral("Y"), p.Stored.y());
        ini.WriteInteger(QStringLiteral("Vc.ZoneD"), QStringLiteral("W"), p.Stored.width());
        ini.WriteInteger(QStringLiteral("Vc.ZoneD"), QStringLiteral("H"), p.Stored.height());
        ASSERT_TRUE(ini.Save(pos));
        // Open() has set WorkZoneD, so both profiles are saved with the window on.
        // Form->SaveProfile() would not do here, as it writes the window's current place over the
        // numbers just stored.
        ASSERT_TRUE(Profile()->Save(p.Profile, true));
    }
    // A user who may not move the window still gets each profile's place.
    for (TUACPerms perms : {UACNewUserPerms, UACNewUserPerms & ~UACPermBit(ucMoveUI)}) {
        LoginWith(perms);
        // Going back to A after B shows that each load really moves the window, and that A's place
        // was not lost to B's.
        for (const Place &p : {places[0], places[1], places[0]}) {
            SCOPED_TRACE(p.Profile.toStdString());
            Form->LoadProfile(p.Profile);
            EXPECT_EQ(z->pos(), p.Expected.topLeft());
            EXPECT_EQ(z->size(), p.Expected.size());
        }
    }
}

TEST_F(AdditionalZone, WithoutTheRightTheItemKeepsItsTickOnly)
{
    LoginWith(UACNewUserPerms & ~UACPermBit(ucMoveUI));
    Form->DZone->setChecked(false);
    // These are the steps of Open() without the right: QAction ticks itself, but neither the
    // window nor the profile flag follows.
    Form->DZone->trigger();
    EXPECT_TRUE(Form->DZone->isChecked());
    EXPECT_FALSE(Form->ZoneWindow()->isVisible());
    EXPECT_FALSE(Profile()->WorkZoneD);
}

TEST_F(AdditionalZone, SavingTheProfileKeepsThePlaceBesideIt)
{
    Open();
    TZoneFrm *z = Form->ZoneWindow();
    z->setGeometry(150, 160, 420, 310);
    const QString c = Dir + QStringLiteral("/C.prf");
    ASSERT_TRUE(Form->SaveProfile(c));
    vc::TIniFile ini(Dir + QStringLiteral("/C.notespos"));
    // x() counts the window frame and setGeometry() does not, so X is compared with x() and not
    // with 150. The width has no frame in it and must be exactly 420. The default of -1 makes a
    // missing key fail.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Vc.ZoneD"), QStringLiteral("X"), -1), z->x());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Vc.ZoneD"), QStringLiteral("W"), -1), 420);
    // Another size is set first, so that 420 by 310 can only come back from the file.
    z->setGeometry(10, 10, 250, 250);
    Form->LoadProfile(c);
    EXPECT_EQ(z->size(), QSize(420, 310));
}

TEST_F(AdditionalZone, KeysGoToTheMainWindow)
{
    // A digit typed in the Additional Zone window plays the main window's quick jingle.
    Open();
    TStringArr &jingles = *Profile()->GetJingles();
    // Item 0 is the one key 1 plays, and the list is filled up to ten entries before it is used.
    while (jingles.Count() < 10)
        jingles.Add();
    const QString jingle = Dir + QStringLiteral("/jingle.wav");
    ASSERT_TRUE(vctest::WriteWav(jingle, 60 * vctest::Rate, 440));
    jingles.GetItem(0)->Value = jingle;
    vc::audiolib::SetManualClock(true); // the jingle plays until the window goes
    vc::ComposeOverlayPlayers(*Form);
    ASSERT_NE(Form->ZoneWindow()->windowHandle(), nullptr);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    // The key goes to the native window and not to the widget, as a real key press does. The
    // handle exists because Open() has shown the window.
    QCoreApplication::sendEvent(Form->ZoneWindow()->windowHandle(), &key);
    EXPECT_EQ(mainwindowtest::OverlaysPlaying({jingle}), QStringList{jingle});
}

TEST_F(AdditionalZone, WithoutTheRightTheWindowStaysWhereItIs)
{
    LoginWith(UACNewUserPerms & ~UACPermBit(ucMoveUI));
    Form->DZone->setChecked(true);
    Form->UpdateAdditionalWZState();
    TZoneFrm *z = Form->ZoneWindow();
    z->Init();
    // The place is read after Init(), so anything Init() does to it is not taken for a move.
    const QPoint at = z->pos();
    z->move(at + QPoint(80, 60));
    EXPECT_EQ(z->pos(), at);

    LoginWith(UACNewUserPerms);
    // The same move by the same offset now holds, so the right alone made the difference.
    z->move(at + QPoint(80, 60));
    EXPECT_EQ(z->pos(), at + QPoint(80, 60));
}

TEST_F(AdditionalZone, TheProfileOpensOrClosesIt)
{
    TZoneFrm *z = Form->ZoneWindow();
    // The three values cover opening, closing and opening again on one window.
    for (bool open : {true, false, true}) {
        SCOPED_TRACE(open);
        TProfileStd p;
        p.WorkZoneD = open;
        const QString fn = Dir + QStringLiteral("/D.prf");
        ASSERT_TRUE(p.Save(fn, true));
        Form->LoadProfile(fn);
        // The notice is handed straight to WndProc, so the check does not wait for the event loop.
        Form->WndProc(WM_APP + 0xD1, 0, 0);
        EXPECT_EQ(z->isVisible(), open);
        EXPECT_EQ(Form->DZone->isChecked(), open);
    }
}

} // namespace
