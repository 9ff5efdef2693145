// The console lock, the login dialog and the user manager over the real users module.
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/onair/frm_uacchangeuser.h"
#include "player/onair/frm_uacmanage.h"
#include "player/playout/vc_uac.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class Users : public mainwindowtest::UserWindowTest
{
protected:
    void SetUp() override
    {
        UserWindowTest::SetUp();
        vc::SetMessageBoxPresenter([this](const QString &T, const QString &, int) {
            Boxes << T;
            return T == QLatin1String("Are you sure?") ? IDYES : IDOK;
        });
        UAC::Users()->Clear();
        AddUser("Admin", "a", UACPermBit(ucAdmin));
        AddUser("op", "pw", UACNewUserPerms);
    }
    void TearDown() override
    {
        SystemIni()->RequireLogin = false;
        if (UAC::Locked()) // a test that failed inside the lock
            UAC::Login(QStringLiteral("Admin"), QStringLiteral("a"));
        UserWindowTest::TearDown();
    }
    static TUACUser *AddUser(const char *AName, const char *APass, TUACPerms APerms)
    {
        TUACUser *u = UAC::Users()->Add();
        u->Username = QLatin1String(AName);
        u->Password = QLatin1String(APass);
        u->Permissions = APerms;
        return u;
    }
    static QStringList Names()
    {
        QStringList n;
        for (int i = 0; i < UAC::Users()->Count(); ++i)
            n << UAC::Users()->Items(i)->Username;
        return n;
    }
    // Runs AStep once the modal login dialog a command opens is up.
    static void WhenLoginShown(std::function<void(TUACLogin &)> AStep)
    {
        QTimer::singleShot(0, [AStep] {
            TUACLogin *d = LoginDialog();
            ASSERT_NE(d, nullptr);
            AStep(*d);
        });
    }
};

// Lock: every right refused until a login; closing, Escape and a too-early retry leave it.
TEST_F(Users, TheLockHoldsUntilALogin)
{
    ASSERT_TRUE(UAC::Login(QStringLiteral("op"), QStringLiteral("pw")));
    bool stepRan = false;
    WhenLoginShown([&](TUACLogin &d) {
        stepRan = true;
        int64_t now = 1000000;
        d.TickCount = [&now] { return now; };
        EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(d.cbUser->currentText(), QStringLiteral("op")); // the locking user preselected
        EXPECT_EQ(d.cbUser->count(), 2);
        EXPECT_FALSE(d.cbUser->isEditable());
        for (const TUACPerm p : {ucPlayback, ucClose, ucSettings, ucAdmin})
            EXPECT_FALSE(UAC::HasPerm(p, false)) << p;
        d.close();
        QTest::keyClick(&d, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(d.isVisible());
        d.edPass->setText(QStringLiteral("wrong"));
        d.Button1Click();
        EXPECT_EQ(Boxes, QStringList{QStringLiteral("Password is incorrect.")});
        EXPECT_TRUE(d.edPass->text().isEmpty());
        // The right password within the second after a failure is not even tried.
        d.edPass->setText(QStringLiteral("pw"));
        now += TUACLogin::RetryDelayMs - 1;
        d.Button1Click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(UAC::Locked());
        now += 1;
        d.Button1Click();
        EXPECT_FALSE(d.isVisible());
    });
    Form->Lock1->trigger();
    ASSERT_TRUE(stepRan);
    EXPECT_FALSE(UAC::Locked());
    ASSERT_NE(UAC::CurrentUser(), nullptr);
    EXPECT_EQ(UAC::CurrentUser()->Username, QStringLiteral("op"));
    EXPECT_TRUE(UAC::HasPerm(ucPlayback, false));
    EXPECT_FALSE(UAC::HasPerm(ucAdmin, false));
}

// With nobody logged in the lock refuses too; the start-up message locks like the menu.
TEST_F(Users, NobodyLoggedInIsLockedToo)
{
    EXPECT_TRUE(UAC::HasPerm(ucAdmin, false));
    bool stepRan = false;
    WhenLoginShown([&](TUACLogin &d) {
        stepRan = true;
        EXPECT_FALSE(UAC::HasPerm(ucPlayback, false));
        EXPECT_EQ(d.cbUser->currentIndex(), 0);
        d.edPass->setText(QStringLiteral("a"));
        d.Button1Click();
    });
    Form->Lock1Click();
    ASSERT_TRUE(stepRan);
    EXPECT_EQ(UAC::CurrentUser()->Username, QStringLiteral("Admin"));
    EXPECT_TRUE(UAC::HasPerm(ucPlayback, false));
}

// Switch user may be closed: the user before it and its rights stay.
TEST_F(Users, ClosingTheSwitchKeepsTheUser)
{
    ASSERT_TRUE(UAC::Login(QStringLiteral("op"), QStringLiteral("pw")));
    bool stepRan = false;
    WhenLoginShown([&](TUACLogin &d) {
        stepRan = true;
        EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(UAC::HasPerm(ucPlayback, false));
        d.close();
    });
    Form->Changeuser1->trigger();
    ASSERT_TRUE(stepRan);
    EXPECT_EQ(LoginDialog(), nullptr);
    EXPECT_EQ(UAC::CurrentUser()->Username, QStringLiteral("op"));
    EXPECT_FALSE(UAC::Locked());
}

// "Manage users..." needs the administrator right.
TEST_F(Users, TheManagerNeedsTheAdministratorRight)
{
    ASSERT_TRUE(UAC::Login(QStringLiteral("op"), QStringLiteral("pw")));
    Form->Manageusers1->trigger(); // would block in its modal dialog if it opened
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("You don't have permission to perform this action.")});
}

class Manager : public Users
{
protected:
    void SetUp() override
    {
        Users::SetUp();
        F = std::make_unique<TUACManageFrm>(nullptr);
        F->show();
    }
    void TearDown() override
    {
        F.reset();
        Users::TearDown();
    }
    void Select(int ARow) { F->lUsers->setCurrentRow(ARow); }
    std::unique_ptr<TUACManageFrm> F;
};

// The refusals in their order, then a confirmed delete; numbering of added users.
TEST_F(Manager, DeleteRefusalsAndAddedNames)
{
    ASSERT_TRUE(UAC::Login(QStringLiteral("op"), QStringLiteral("pw")));
    const struct
    {
        int Row;
        const char *Refusal;
    } refusals[] = {{0, "Can not delete admin user."}, {-1, "No user selected."}, {1, "Can not delete currently logged in user."}};
    for (const auto &r : refusals) {
        Boxes.clear();
        Select(r.Row);
        F->BitBtn9Click();
        EXPECT_EQ(Boxes, QStringList{QLatin1String(r.Refusal)});
        EXPECT_EQ(Names(), (QStringList{"Admin", "op"}));
    }
    F->BitBtn8Click();
    EXPECT_EQ(Names(), (QStringList{"Admin", "op", "User3"}));
    EXPECT_EQ(F->lUsers->currentRow(), 2);
    EXPECT_EQ(F->edUser->text(), QStringLiteral("User3"));
    F->BitBtn8Click();
    EXPECT_EQ(Names(), (QStringList{"Admin", "op", "User3", "User4"}));
    // Deleting User3 leaves four names' worth of count at the next add: User4 is taken.
    Select(2);
    Boxes.clear();
    F->BitBtn9Click();
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("Are you sure?")});
    EXPECT_EQ(Names(), (QStringList{"Admin", "op", "User4"}));
    EXPECT_EQ(F->EditIdx, -1);
    F->BitBtn8Click();
    EXPECT_EQ(Names(), (QStringList{"Admin", "op", "User4", "User5"}));
    const TUACUser *added = UAC::Users()->Items(3);
    EXPECT_EQ(added->Permissions, UACNewUserPerms);
    EXPECT_TRUE(added->Password.isEmpty());
}

// Empty and repeated names (ignoring case) are refused and the user stays shown.
TEST_F(Manager, BadNamesAreRefused)
{
    for (const char *bad : {"", "   ", "ADMIN"}) {
        SCOPED_TRACE(bad);
        Select(1);
        F->edUser->setText(QLatin1String(bad));
        Boxes.clear();
        Select(0);
        ASSERT_EQ(Boxes.size(), 1);
        EXPECT_EQ(F->EditIdx, 1);
        EXPECT_EQ(F->lUsers->currentRow(), 1);
        EXPECT_EQ(Names(), (QStringList{"Admin", "op"}));
        F->edUser->setText(QStringLiteral("op"));
    }
}

// A stored password never reaches the box; an empty box keeps it; "Show" reveals only the
// typed text; one default user at most; "?" keeps the edits.
TEST_F(Manager, PasswordsDefaultsAndHelp)
{
    Select(1);
    EXPECT_TRUE(F->edPass->text().isEmpty());
    F->chDefault->setChecked(true);
    F->edUser->setText(QStringLiteral("Operator"));
    Boxes.clear();
    F->Button2Click();
    EXPECT_TRUE(F->isVisible());
    EXPECT_EQ(F->edUser->text(), QStringLiteral("Operator"));
    Select(0);
    EXPECT_EQ(Names(), (QStringList{"Admin", "Operator"}));
    EXPECT_TRUE(UAC::Users()->Items(1)->DefaultUser);
    EXPECT_EQ(UAC::Users()->Items(1)->Password, QStringLiteral("pw"));
    F->chDefault->setChecked(true);
    F->edPass->setText(QStringLiteral("s3cret"));
    F->CheckBox3->setChecked(true);
    EXPECT_EQ(F->edPass->echoMode(), QLineEdit::Normal);
    Select(1);
    EXPECT_TRUE(UAC::Users()->Items(0)->DefaultUser);
    EXPECT_FALSE(UAC::Users()->Items(1)->DefaultUser);
    EXPECT_EQ(UAC::Users()->Items(0)->Password, QStringLiteral("s3cret"));
    EXPECT_TRUE(F->edPass->text().isEmpty());
    // The main administrator's box cannot be unticked; the others follow it.
    Select(0);
    EXPECT_FALSE(F->chAdmin->isEnabled());
    EXPECT_FALSE(F->pnPermissions->isEnabled());
    Select(1);
    EXPECT_TRUE(F->chAdmin->isEnabled());
    EXPECT_TRUE(F->pnPermissions->isEnabled());
}

// Another administrator cannot see or set the main administrator's password.
TEST_F(Manager, TheMainAdministratorsPasswordIsItsOwn)
{
    AddUser("boss", "b", UACPermBit(ucAdmin));
    F->FillUserList();
    ASSERT_TRUE(UAC::Login(QStringLiteral("boss"), QStringLiteral("b")));
    Select(0);
    EXPECT_TRUE(F->edPass->isReadOnly());
    EXPECT_TRUE(F->CheckBox3->isHidden());
    Select(2);
    EXPECT_FALSE(F->edPass->isReadOnly());
}

// "Users must login" is refused while an administrator has no password; leaving the
// dialog otherwise takes the tick back; OK with passwords writes users and settings.
TEST_F(Manager, RequiredLoginNeedsAdministratorPasswords)
{
    AddUser("night", "", UACPermBit(ucAdmin) | UACNewUserPerms);
    F->FillUserList();
    F->chRequireLogin->click();
    EXPECT_TRUE(SystemIni()->RequireLogin);
    Boxes.clear();
    F->Button1Click();
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].contains(QStringLiteral("\"night\""))) << Boxes[0].toStdString();
    EXPECT_TRUE(F->isVisible());
    F->reject();
    EXPECT_FALSE(SystemIni()->RequireLogin);

    TUACManageFrm again(nullptr);
    again.show();
    again.chRequireLogin->click();
    again.lUsers->setCurrentRow(2);
    again.edPass->setText(QStringLiteral("n1ght"));
    Boxes.clear();
    again.Button1Click();
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
    EXPECT_FALSE(again.isVisible());
    EXPECT_TRUE(SystemIni()->RequireLogin);
    // What was written reads back as the same users.
    UAC::ReadUsers();
    EXPECT_EQ(Names(), (QStringList{"Admin", "op", "night"}));
    EXPECT_TRUE(UAC::Login(QStringLiteral("NIGHT"), QStringLiteral("n1ght")));
}

} // namespace
