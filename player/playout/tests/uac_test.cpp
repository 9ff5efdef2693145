// Local users over the process's real system settings and data folder: permissions of
// each kind of user, logins, the denied-programs file, storage round trips, and stored
// users that cannot be read.
#include "player/playout/vc_uac.h"

#include "core/datafolder.h"
#include "core/secrets.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/sysutils.h"
#include "player/playout/playerservices.h"
#include "player/playout/tests/playout_testutil.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Plain copy of what a test wants stored, kept apart from the TUACUser objects so that the
// expected values survive the list being cleared and read again.
struct TUserSpec
{
    QString Name;
    QString Password;
    TUACPerms Perms;
    bool Default = false;
};

// A file that cannot be opened and an empty one both give an empty array, so a test that must tell
// them apart also asks whether the file exists.
QByteArray ReadBytes(const QString &APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class UACTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    // The system settings, the message box presenter and the main log service are shared by the
    // whole process, so they are replaced here for each test. Empty Settings stand for a system
    // where no users were ever stored.
    void SetUp() override
    {
        FOldSettings = SystemIni()->Settings;
        SystemIni()->Settings.clear();
        // The presenter captures this fixture and answers IDOK without showing anything. TearDown
        // must put the old one back before the fixture is destroyed.
        FOldBox = vc::SetMessageBoxPresenter([this](const QString &AText, const QString &ACaption, int AFlags) {
            Boxes << QStringLiteral("%1|%2|%3").arg(ACaption, AText).arg(AFlags);
            return IDOK;
        });
        vc::SetMainLogService(&Log);
        // A file left by an earlier run must not pass for one written by this test.
        QFile::remove(GetPermissionsFileName());
    }
    void TearDown() override
    {
        // Leaves nobody logged in and nothing damaged for the next test.
        SystemIni()->Settings.clear();
        // With Settings empty this resets the users to the built-in default. It has to run before
        // the old text is put back, and before the file is removed below, since reading users can
        // write that file again.
        UAC::ReadUsers();
        SystemIni()->Settings = FOldSettings;
        QFile::remove(GetPermissionsFileName());
        vc::SetMainLogService(nullptr);
        vc::SetMessageBoxPresenter(FOldBox);
    }

    // Stores these users and reads them back as at start.
    static void StoreAndRead(const QList<TUserSpec> &AUsers)
    {
        TUACUsers *users = UAC::Users();
        users->Clear();
        for (const TUserSpec &s : AUsers) {
            TUACUser *u = users->Add();
            u->Username = s.Name;
            u->Password = s.Password;
            u->Permissions = s.Perms;
            u->DefaultUser = s.Default;
        }
        ASSERT_TRUE(UAC::WriteUsers());
        // Emptied between writing and reading, so that the users found afterwards can only come
        // from the stored text.
        users->Clear();
        UAC::ReadUsers();
        ASSERT_FALSE(UAC::UsersDamaged());
    }

    static QByteArray DeniedFile() { return ReadBytes(GetPermissionsFileName()); }

    // One entry for each message box, as caption|text|flags. Tests clear it between phases so that
    // a later comparison counts only new boxes.
    QStringList Boxes;
    playouttest::TKeptMainLog Log;

private:
    QString FOldSettings;
    vc::TMessageBoxPresenter FOldBox;
};

const QString kNoPermission = QStringLiteral("UAC|You don't have permission to perform this action.|%1").arg(MB_ICONERROR);

TEST_F(UACTest, EachKindOfUserHoldsExactlyItsPermissionsAfterAStorageRoundTrip)
{
    // One user per single permission, an administrator and a user with nothing.
    QList<TUserSpec> specs;
    // Running up to UACPermCount covers a newly added permission without a change here. The user
    // made for ucAdmin itself is expected to hold everything, like "admin" below.
    for (int p = 0; p < UACPermCount; ++p)
        specs << TUserSpec{QStringLiteral("only%1").arg(p), QStringLiteral("pw%1").arg(p), UACPermBit(TUACPerm(p))};
    specs << TUserSpec{QStringLiteral("admin"), QStringLiteral("a"), UACPermBit(ucAdmin)};
    specs << TUserSpec{QStringLiteral("none"), QStringLiteral("n"), 0};
    StoreAndRead(specs);
    ASSERT_EQ(UAC::Users()->Count(), specs.size());

    for (const TUserSpec &s : specs) {
        SCOPED_TRACE(s.Name.toStdString());
        ASSERT_TRUE(UAC::Login(s.Name, s.Password));
        for (int q = 0; q < UACPermCount; ++q) {
            // The administrator bit grants every permission; otherwise only the user's own bit
            // does. For "none" Perms is 0, which equals no single bit, so all its answers must be
            // false.
            const bool expected = s.Perms == UACPermBit(ucAdmin) || s.Perms == UACPermBit(TUACPerm(q));
            EXPECT_EQ(UAC::HasPerm(TUACPerm(q), false), expected) << "permission " << q;
        }
    }
    // All the questions above passed false as the second argument, so the refusals among them must
    // have stayed silent.
    EXPECT_TRUE(Boxes.isEmpty());

    // A refusal asked with its message tells the user once.
    ASSERT_TRUE(UAC::Login(QStringLiteral("none"), QStringLiteral("n")));
    EXPECT_FALSE(UAC::HasPerm(ucPlayback, true));
    EXPECT_EQ(Boxes, QStringList{kNoPermission});
    Boxes.clear();
    // The callback takes no message flag, yet a refusal through it shows the same single box.
    EXPECT_FALSE(UAC::DSPPermissionCallback());
    EXPECT_EQ(Boxes, QStringList{kNoPermission});
}

TEST_F(UACTest, BeforeAnyLoginEverythingIsAllowedWithoutAMessage)
{
    // The only stored user holds nothing, so the permissions granted below come from nobody being
    // logged in and not from a user's rights.
    StoreAndRead({{QStringLiteral("none"), QStringLiteral("n"), 0}});
    EXPECT_EQ(UAC::CurrentUser(), nullptr);
    for (int q = 0; q < UACPermCount; ++q)
        EXPECT_TRUE(UAC::HasPerm(TUACPerm(q), true)) << q;
    EXPECT_TRUE(UAC::DSPPermissionCallback());
    EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(UACTest, NothingStoredGivesAdminWithAnEmptyPassword)
{
    UAC::ReadUsers();
    ASSERT_EQ(UAC::Users()->Count(), 1);
    const TUACUser *admin = UAC::Users()->Items(0);
    EXPECT_EQ(admin->Username, "Admin");
    EXPECT_TRUE(admin->Password.isEmpty());
    EXPECT_EQ(admin->Permissions, UACPermBit(ucAdmin));
    EXPECT_FALSE(UAC::UsersDamaged());
    // Lower-case "admin" finds "Admin", and a null QString counts as the empty password.
    EXPECT_TRUE(UAC::Login(QStringLiteral("admin"), QString()));
    EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(UACTest, NewUserGetsEverythingButAdminAndBroadcast)
{
    TUACUser u;
    // 0x7FFF6 is the nineteen low bits, 0x7FFFF, without 0x9: bits 0 and 3 are clear and the rest
    // are set.
    EXPECT_EQ(u.Permissions, 0x7FFF6u);
    EXPECT_FALSE(u.HasPermission(ucAdmin));
    EXPECT_FALSE(u.HasPermission(ucBroadcast));
    EXPECT_TRUE(u.HasPermission(ucClose));
    EXPECT_TRUE(u.HasPermission(ucCartWall));
}

TEST_F(UACTest, LoginMatchesTheNameInAnyCaseAndThePasswordExactly)
{
    StoreAndRead({{QStringLiteral("Anna"), QStringLiteral("Secret"), UACPermBit(ucPlayback)},
                  {QStringLiteral("Ben"), QStringLiteral("pw"), UACPermBit(ucDSP)}});
    int changes = 0;
    QString seen;
    // Declared after the variables its lambda captures, so it disconnects before they go out of
    // scope.
    vc::ScopedConnection c = UAC::OnUserChanged.connect([&] {
        ++changes;
        seen = UAC::CurrentUser() ? UAC::CurrentUser()->Username : QString();
    });

    ASSERT_TRUE(UAC::Login(QStringLiteral("aNNA"), QStringLiteral("Secret")));
    // Told before Login returns, with the new user already current.
    EXPECT_EQ(changes, 1);
    // The stored spelling is reported, not the "aNNA" that was typed.
    EXPECT_EQ(seen, "Anna");

    struct
    {
        // Near misses: password in the wrong case, with a trailing space or missing, a name that
        // merely begins with a stored one, and both parts empty.
        const char *Name, *Password;
    } const refused[] = {{"Ben", "PW"}, {"Ben", "pw "}, {"Ben", ""}, {"Bent", "pw"}, {"", ""}, {"Anna", "secret"}};
    for (const auto &r : refused) {
        SCOPED_TRACE(std::string(r.Name) + "/" + r.Password);
        EXPECT_FALSE(UAC::Login(QString::fromLatin1(r.Name), QString::fromLatin1(r.Password)));
        // A refused login keeps the earlier user current with her permissions, rather than logging
        // her out.
        ASSERT_NE(UAC::CurrentUser(), nullptr);
        EXPECT_EQ(UAC::CurrentUser()->Username, "Anna");
        EXPECT_TRUE(UAC::HasPerm(ucPlayback, false));
    }
    // Still 1 after six refusals: the signal is raised by successful logins only.
    EXPECT_EQ(changes, 1);

    ASSERT_TRUE(UAC::Login(QStringLiteral("BEN"), QStringLiteral("pw")));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(UAC::CurrentUser()->Username, "Ben");
    EXPECT_FALSE(UAC::HasPerm(ucPlayback, false));
    EXPECT_TRUE(UAC::HasPerm(ucDSP, false));
}

TEST_F(UACTest, ALoggedInUserRemovedFromTheListHoldsNothing)
{
    StoreAndRead({{QStringLiteral("a"), QString(), UACNewUserPerms}, {QStringLiteral("b"), QString(), UACNewUserPerms}});
    ASSERT_TRUE(UAC::Login(QStringLiteral("b"), QString()));
    // Index 1 is "b", the current user. CurrentUser becomes null just as before any login, but
    // HasPerm now refuses instead of allowing everything, so a null current user alone does not
    // decide the answer.
    UAC::Users()->Delete(1);
    EXPECT_EQ(UAC::CurrentUser(), nullptr);
    EXPECT_FALSE(UAC::HasPerm(ucPlayback, false));
}

TEST_F(UACTest, DeniedProgramsFileForTwoUsersTheSecondWithoutAds)
{
    StoreAndRead({{QStringLiteral("first"), QString(), UACNewUserPerms},
                  {QStringLiteral("second"), QString(), UACNewUserPerms & ~UACPermBit(ucAds)}});
    // At start any user lacking a program denies it.
    EXPECT_EQ(DeniedFile(), QByteArray("pd2\r\n"));
    // The first user holds it: only the logged-in user counts after a login.
    ASSERT_TRUE(UAC::Login(QStringLiteral("first"), QString()));
    // Needed because an absent file would also read as empty: with nothing denied the file is
    // still written, with no lines.
    EXPECT_TRUE(QFileInfo::exists(GetPermissionsFileName()));
    EXPECT_EQ(DeniedFile(), QByteArray());
    ASSERT_TRUE(UAC::Login(QStringLiteral("second"), QString()));
    EXPECT_EQ(DeniedFile(), QByteArray("pd2\r\n"));
    // At exit with two users it is written once more for all of them.
    ASSERT_TRUE(UAC::Login(QStringLiteral("first"), QString()));
    // "first" had emptied the file, so pd2 coming back shows that Finish looks at all users again
    // and not just the current one.
    UAC::Finish();
    EXPECT_EQ(DeniedFile(), QByteArray("pd2\r\n"));
}

TEST_F(UACTest, DeniedProgramsInTheirOrderAndFileRemovedAtExitWithOneUser)
{
    StoreAndRead({{QStringLiteral("solo"), QString(), 0}});
    EXPECT_EQ(DeniedFile(), QByteArray("pd1\r\npd2\r\npd3\r\n"));
    ASSERT_TRUE(UAC::Login(QStringLiteral("solo"), QString()));
    EXPECT_EQ(DeniedFile(), QByteArray("pd1\r\npd2\r\npd3\r\n"));
    // With a single user Finish deletes the file instead of rewriting it, even though that user
    // lacks all three programs.
    UAC::Finish();
    EXPECT_FALSE(QFileInfo::exists(GetPermissionsFileName()));
}

TEST_F(UACTest, StoredUsersRoundTripWithEveryField)
{
    // Quotes, a backslash and characters beyond ASCII test the escaping of the stored text. Two
    // users carry the default flag, and both must keep it: storage does not reduce them to one.
    const QList<TUserSpec> specs{
        {QStringLiteral("Zoë 'quoted'"), QStringLiteral("p'a\"s s=\\ü€"), UACPermBit(ucDSP) | UACPermBit(ucLogo), true},
        {QStringLiteral("second"), QString(), 0, false},
        {QStringLiteral("third"), QStringLiteral("x"), UACNewUserPerms, true},
    };
    StoreAndRead(specs);
    ASSERT_EQ(UAC::Users()->Count(), specs.size());
    for (int i = 0; i < specs.size(); ++i) {
        const TUACUser *u = UAC::Users()->Items(i);
        EXPECT_EQ(u->Username, specs[i].Name);
        EXPECT_EQ(u->Password, specs[i].Password);
        EXPECT_EQ(u->Permissions, specs[i].Perms);
        EXPECT_EQ(u->DefaultUser, specs[i].Default);
    }
}

TEST_F(UACTest, NoNameOrPasswordIsReadableInTheSavedSystemSettings)
{
    StoreAndRead({{QStringLiteral("OperatorNorth"), QStringLiteral("Hunter2-Passw0rd"), UACNewUserPerms}});
    ASSERT_TRUE(SystemIni()->Save());
    const QByteArray file = ReadBytes(TSystemIni::FileName());
    // The checks for absent text below would pass on an empty file, so its content is confirmed
    // first.
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(file.contains("{vcsec1}"));
    EXPECT_FALSE(file.contains("Hunter2"));
    EXPECT_FALSE(file.contains("OperatorNorth"));
    // Even the property name is missing, which shows that the whole users text is protected and
    // not just its values.
    EXPECT_FALSE(file.contains("Username"));
}

// Stored texts that do not give the users whole.
struct TDamage
{
    const char *Name;
    QString Stored;
};

TEST_F(UACTest, DamagedStoredUsersRefuseEverythingAndAreNeverSavedOver)
{
    // Protects a broken text correctly, so that unprotecting it works and the fault is met only
    // when the users are parsed.
    const auto protectedText = [](const char *AText) { return vc::ProtectSecret(QString::fromUtf8(AText)); };
    // The first two cases break the protection itself, the next three are well protected but hold
    // unusable content, and the last is neither protected nor a users text. A valid list without
    // users counts as damage, unlike empty Settings, which give the default Admin.
    const TDamage cases[] = {
        {"bad scramble", QStringLiteral("{vcsec1}AAAAnotbase64@@@")},
        {"truncated cipher", vc::ProtectSecret(QStringLiteral("object TUACUsersClass\nend")).chopped(6)},
        {"damaged text", protectedText("object TUACUsersClass\n  Users = <\n    item\n      Username = 'x")},
        {"bad permission value",
         protectedText("object TUACUsersClass\n  Users = <\n    item\n      Username = 'x'\n      Permissions = "
                       "[ucNothing]\n    end>\nend\n")},
        {"no user", protectedText("object TUACUsersClass\nend\n")},
        {"not the users", QStringLiteral("hello")},
    };
    for (const TDamage &d : cases) {
        SCOPED_TRACE(d.Name);
        Boxes.clear();
        Log.Lines.clear();
        TSystemIni &sys = *SystemIni();
        sys.Settings = d.Stored;
        ASSERT_TRUE(sys.Save());
        // Taken after the damaged text was saved, as the baseline for the byte comparison after
        // WriteUsers was refused.
        const QByteArray before = ReadBytes(TSystemIni::FileName());

        UAC::ReadUsers();
        EXPECT_TRUE(UAC::UsersDamaged());
        EXPECT_EQ(UAC::Users()->Count(), 0);
        ASSERT_EQ(Boxes.size(), 1);
        EXPECT_TRUE(Boxes[0].startsWith("UAC|The local users stored in the system settings cannot be read"));
        EXPECT_TRUE(Log.Lines.filter("The local users cannot be read").size() == 1) << Log.Lines.join('\n').toStdString();
        Boxes.clear();

        for (int q = 0; q < UACPermCount; ++q)
            EXPECT_FALSE(UAC::HasPerm(TUACPerm(q), false)) << q;
        // The default Admin with an empty password must not appear here, or damaging the stored
        // text would open the program to anyone.
        EXPECT_FALSE(UAC::Login(QStringLiteral("Admin"), QString()));
        EXPECT_FALSE(UAC::Login(QStringLiteral("x"), QString()));
        EXPECT_EQ(UAC::CurrentUser(), nullptr);
        EXPECT_TRUE(Boxes.isEmpty());
        EXPECT_EQ(DeniedFile(), QByteArray("pd1\r\npd2\r\npd3\r\n"));

        // A user added meanwhile (as a dialog could) is not stored over the damaged text.
        UAC::Users()->Add()->Username = QStringLiteral("intruder");
        // The refusal leaves Settings untouched, so the later Save, which still succeeds, writes a
        // file identical to the one before.
        EXPECT_FALSE(UAC::WriteUsers());
        EXPECT_EQ(sys.Settings, d.Stored);
        ASSERT_TRUE(sys.Save());
        EXPECT_EQ(ReadBytes(TSystemIni::FileName()), before);

        // One user is in the list now, which would normally make Finish remove the file. While the
        // users are damaged it stays and denies all three programs.
        UAC::Finish();
        EXPECT_EQ(DeniedFile(), QByteArray("pd1\r\npd2\r\npd3\r\n"));
    }
}

TEST_F(UACTest, SystemSettingsThatCouldNotBeReadGiveNoPasswordlessAdmin)
{
    TSystemIni &sys = *SystemIni();
    // Settings are empty here just as when nothing was stored; this flag alone turns the default
    // Admin into a refusal. It is set back right after the read, because the object is shared by
    // the process.
    sys.ReadSuccessful = false;
    UAC::ReadUsers();
    sys.ReadSuccessful = true;
    EXPECT_TRUE(UAC::UsersDamaged());
    EXPECT_EQ(UAC::Users()->Count(), 0);
    EXPECT_FALSE(UAC::Login(QStringLiteral("Admin"), QString()));
    EXPECT_FALSE(UAC::HasPerm(ucSettings, false));
    // ReadSuccessful is true again by now, so the refusal rests on the damage remembered from
    // ReadUsers.
    EXPECT_FALSE(UAC::WriteUsers());
    EXPECT_TRUE(sys.Settings.isEmpty());
    EXPECT_EQ(Boxes.size(), 1);
}

TEST_F(UACTest, UsersStoredInTheClearAreReadAndSavedProtected)
{
    // Unprotected text is accepted as long as it parses as users, unlike the "hello" case above.
    SystemIni()->Settings = QStringLiteral("object TUACUsersClass\n  Users = <\n    item\n      Username = 'Clear'\n"
                                           "      Password = 'pw'\n      Permissions = [ucDSP]\n    end>\nend\n");
    UAC::ReadUsers();
    ASSERT_FALSE(UAC::UsersDamaged());
    ASSERT_EQ(UAC::Users()->Count(), 1);
    ASSERT_TRUE(UAC::Login(QStringLiteral("clear"), QStringLiteral("pw")));
    EXPECT_TRUE(UAC::HasPerm(ucDSP, false));
    EXPECT_FALSE(UAC::HasPerm(ucPlayback, false));
    ASSERT_TRUE(UAC::WriteUsers());
    // Reading accepts clear text, but writing always goes through protection, so one WriteUsers
    // converts the stored users.
    EXPECT_TRUE(vc::IsProtectedSecret(SystemIni()->Settings));
}

} // namespace
