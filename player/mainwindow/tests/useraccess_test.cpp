// The main window and the local users on a real window: the users read at creation, the
// default user's login at start, the profile commands refused without their rights, and
// the users stored when the window goes.
#include "core/datafolder.h"
#include "core/profile.h"
#include "core/systemini.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/playout/ui/dm_player_tray.h"
#include "player/playout/vc_uac.h"
#include "player/scheduler/vc_scheduler.h"

#include <QDir>
#include <QFile>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// One user as a test describes it: UserWindow::SetUp turns each entry into a TUACUser in list
// order, so an entry's position here is its index in UAC::Users(). Name and password are read as
// UTF-8.
struct TStoredUser
{
    const char *Name;
    const char *Password;
    TUACPerms Perms;
    bool Default;
};

class UserWindow : public mainwindowtest::WindowTest
{
protected:
    // The users the window reads at creation; set before SetUp.
    QList<TStoredUser> Stored;
    // Copied into the system settings by SetUp, so a derived fixture has to set it before it calls
    // the base SetUp, just as with Stored.
    bool RequireLogin = false;

    void SetUp() override
    {
        playouttest::EnsureSettingsModule();
        TUACUsers *users = UAC::Users();
        // The user list is shared by the whole process; users left by an earlier test would
        // otherwise be counted and written along with these.
        users->Clear();
        for (const TStoredUser &s : Stored) {
            TUACUser *u = users->Add();
            u->Username = QString::fromUtf8(s.Name);
            u->Password = QString::fromUtf8(s.Password);
            u->Permissions = s.Perms;
            u->DefaultUser = s.Default;
        }
        // Emptied before the write, so that an earlier test's stored text cannot reach the window.
        // With no users in Stored it stays empty.
        SystemIni()->Settings.clear();
        if (!Stored.isEmpty()) {
            ASSERT_TRUE(UAC::WriteUsers());
        }
        SystemIni()->RequireLogin = RequireLogin;
        // Answers every message box with Yes at once, so that none waits for a user, and keeps the
        // texts in the order shown.
        vc::SetMessageBoxPresenter([this](const QString &T, const QString &, int) {
            Boxes << T;
            return IDYES;
        });
        WindowTest::SetUp();
        Dir = LoadFreshProfile();
    }
    void TearDown() override
    {
        // The window goes first, because its shutdown stores the users in Settings; clearing the
        // settings before that would let them fill up again. The presenter holds a pointer to this
        // fixture and so has to be taken out before the fixture is destroyed.
        WindowTest::TearDown();
        SystemIni()->Settings.clear();
        SystemIni()->RequireLogin = false;
        UAC::ReadUsers();
        vc::SetMessageBoxPresenter(nullptr);
    }
    // What the window does once the profile is loaded.
    void ProfileApplied() { Form->WndProc(WM_APP + 0xD1, 0, 0); }

    QString Dir;
    QStringList Boxes;
};

// The rights are bit numbers, so each is shifted into a mask. ANDing with the complement of this
// mask takes both rights away in one step.
constexpr TUACPerms kProfileRights = (TUACPerms(1) << ucProfile) | (TUACPerms(1) << ucProfileDelete);

// Two users are marked as default, so that list order has to decide between them. The second one
// lacks the scheduler right, which makes its login visible in SchedulerState.
class DefaultUserWindow : public UserWindow
{
protected:
    void SetUp() override
    {
        Stored = {{"first", "a", UACNewUserPerms, false},
                  {"second", "b", UACNewUserPerms & ~(TUACPerms(1) << ucScheduler), true},
                  {"third", "c", UACNewUserPerms, true}};
        UserWindow::SetUp();
    }
};

TEST_F(DefaultUserWindow, TheFirstDefaultUserLogsInAtStartOnceAndTheRightsFollow)
{
    EXPECT_EQ(UAC::Users()->Count(), 3);
    // Creating the window only reads the users; the login waits for the message that
    // ProfileApplied sends.
    EXPECT_EQ(UAC::CurrentUser(), nullptr);
    ProfileApplied();
    ASSERT_NE(UAC::CurrentUser(), nullptr);
    EXPECT_EQ(UAC::CurrentUser()->Username, "second");
    // The window re-applied the rights on the login: no scheduler right.
    EXPECT_FALSE(vc::SchedulerState().UACAllowed());
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(QLatin1Char('\n')).toStdString();

    // Another user logs in; a later profile load does not bring the default user back.
    ASSERT_TRUE(UAC::Login(QStringLiteral("FIRST"), QStringLiteral("a")));
    // The login as FIRST found the stored "first", so the case of a user name does not matter.
    // This user has the scheduler right, so the flag turns from false to true.
    EXPECT_TRUE(vc::SchedulerState().UACAllowed());
    ProfileApplied();
    EXPECT_EQ(UAC::CurrentUser()->Username, "first");
}

class RequiredLoginWindow : public DefaultUserWindow
{
protected:
    void SetUp() override
    {
        // Set ahead of the base SetUp, which copies the value into the system settings. The users
        // stay those of DefaultUserWindow, two defaults included.
        RequireLogin = true;
        DefaultUserWindow::SetUp();
    }
};

TEST_F(RequiredLoginWindow, NobodyLogsInByThemselves)
{
    ProfileApplied();
    EXPECT_EQ(UAC::CurrentUser(), nullptr);
}

class ProfileRightsWindow : public UserWindow
{
protected:
    void SetUp() override
    {
        Stored = {{"none", "n", UACNewUserPerms & ~kProfileRights, false},
                  {"keeper", "k", (UACNewUserPerms & ~kProfileRights) | (TUACPerms(1) << ucProfile), false},
                  {"all", "x", UACNewUserPerms, false}};
        UserWindow::SetUp();
    }
};

TEST_F(ProfileRightsWindow, ProfileCommandsRefusedWithoutTheirRights)
{
    const QString other = Dir + QStringLiteral("/Other.prf");
    ASSERT_TRUE(Form->SaveProfile(other));
    Form->LoadProfile(Dir + QStringLiteral("/Work.prf"));
    const QString noPerm = QStringLiteral("You don't have permission to perform this action.");

    struct
    {
        const char *User, *Password;
        // The expected outcome of saving and loading, then of deleting. The user who may delete
        // comes last, since the users before still need Other.prf on disk.
        bool Profile, Delete;
    } const cases[] = {{"none", "n", false, false}, {"keeper", "k", true, false}, {"all", "x", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User);
        ASSERT_TRUE(UAC::Login(QString::fromUtf8(c.User), QString::fromUtf8(c.Password)));
        Boxes.clear();
        const QString name = QStringLiteral("Saved_%1").arg(QString::fromUtf8(c.User));
        Form->N33Click(&name);
        EXPECT_EQ(QFile::exists(Dir + QStringLiteral("/") + name + QStringLiteral(".prf")), c.Profile);
        EXPECT_EQ(Boxes.count(noPerm), c.Profile ? 0 : 1);

        // Loading directly asks for no right and makes Work.prf current again; otherwise the
        // keeper's successful load of Other.prf would make the next user's check pass by itself.
        Form->LoadProfile(Dir + QStringLiteral("/Work.prf"));
        Boxes.clear();
        Form->OnLoadProfileClick(other);
        EXPECT_EQ(ProfileFileName() == other, c.Profile);
        EXPECT_EQ(Boxes, c.Profile ? QStringList() : QStringList{noPerm});

        Boxes.clear();
        Form->OnDeleteProfileClick(other, true);
        EXPECT_EQ(QFile::exists(other), !c.Delete);
        EXPECT_EQ(Boxes, c.Delete ? QStringList() : QStringList{noPerm});
    }
}

TEST_F(ProfileRightsWindow, TheTrayExitAsksTheCloseRight)
{
    TdmPlayerTray tray(*Dm);
    ASSERT_TRUE(UAC::Login(QStringLiteral("none"), QStringLiteral("n")));
    // Item 0 is the user "none" who has just logged in. The right is taken away after the login,
    // so the refusal shows that the check reads the user's present permissions.
    UAC::Users()->Items(0)->Permissions &= ~(TUACPerms(1) << ucClose);
    CloseReason = 0;
    tray.ExitItem->trigger();
    EXPECT_EQ(CloseReason, 0);
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("You don't have permission to perform this action.")});
}

TEST_F(ProfileRightsWindow, UsersStoredWhenTheWindowGoes)
{
    TUACUser *added = UAC::Users()->Add();
    added->Username = QStringLiteral("latecomer");
    added->Password = QStringLiteral("pw");
    const QString before = SystemIni()->Settings;
    // The shutdown runs in a child process, which leaves this process's window whole for TearDown.
    // The text returned names the failure; an empty one means success.
    mainwindowtest::InChildProcess([&] {
        Form->Shutdown();
        if (SystemIni()->Settings == before)
            return QStringLiteral("the users were not stored");
        // Replaces the list in memory with the stored one, so what follows is proved by the
        // settings. Three fixture users and the added one make 4, with the newcomer at index 3.
        UAC::ReadUsers();
        if (UAC::Users()->Count() != 4 || UAC::Users()->Items(3)->Username != QLatin1String("latecomer"))
            return QStringLiteral("%1 users read back").arg(UAC::Users()->Count());
        return UAC::Login(QStringLiteral("Latecomer"), QStringLiteral("pw")) ? QString()
                                                                               : QStringLiteral("no login");
    });
}

} // namespace
