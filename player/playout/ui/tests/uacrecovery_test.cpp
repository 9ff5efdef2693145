// System settings copied into a new data folder without their "secret.key": the window
// says why every permission is refused and offers the two ways out. Restoring takes only
// the key that opens the users; a reset needs the typed confirmation and a password, and
// keeps the former settings file whole. Real files, the saved one read back by Python.
#include "player/playout/ui/frm_uacrecovery.h"
#include "player/playout/vc_uac.h"

#include "controls/suaccessible.h"
#include "core/datafolder.h"
#include "core/secrets.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/sysutils.h"
#include "player/playout/playerservices.h"
#include "player/playout/tests/playout_testutil.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class UACRecovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        playouttest::EnsureSettingsModule();
        PrevProgram = AppDir();
        OldSettings = SystemIni()->Settings;
        OldBox = vc::SetMessageBoxPresenter([this](const QString &AText, const QString &ACaption, int) {
            Boxes << ACaption + QStringLiteral(": ") + AText;
            return IDOK;
        });
        vc::SetMainLogService(&Log);
        UAC::SetUnreadableUsersPresenter([this] { ++Presented; });

        // The station's old data folder: users stored under its key, the key backed up.
        const QString old = Tmp.filePath(QStringLiteral("old/"));
        ASSERT_TRUE(QDir().mkpath(old));
        vc::SetupDataFolder(old, {});
        vc::SetSecretKeyFile(QString());
        TUACUsers *users = UAC::Users();
        users->Clear();
        TUACUser *chief = users->Add();
        chief->Username = QStringLiteral("Chief");
        chief->Password = QStringLiteral("on air 24/7");
        chief->Permissions = UACPermBit(ucAdmin);
        TUACUser *dj = users->Add();
        dj->Username = QStringLiteral("Night DJ");
        dj->Password = QStringLiteral("moon");
        dj->Permissions = UACPermBit(ucPlayback);
        ASSERT_TRUE(UAC::WriteUsers());
        ASSERT_TRUE(SystemIni()->Save());
        Backup = Tmp.filePath(QStringLiteral("backup/secret.key"));
        ASSERT_TRUE(QDir().mkpath(Tmp.filePath(QStringLiteral("backup"))));
        ASSERT_TRUE(QFile::copy(old + QStringLiteral("secret.key"), Backup));

        // "system.ini" copied alone into a new data folder, and the player started there.
        const QString fresh = Tmp.filePath(QStringLiteral("new/"));
        ASSERT_TRUE(QDir().mkpath(fresh));
        ASSERT_TRUE(QFile::copy(old + QStringLiteral("system.ini"), fresh + QStringLiteral("system.ini")));
        vc::SetupDataFolder(fresh, {});
        vc::SetSecretKeyFile(QString());
        SystemIni()->Read();
        ASSERT_TRUE(SystemIni()->ReadSuccessful);
        Stored = SystemIni()->Settings;
        UAC::ReadUsers();
        ASSERT_TRUE(UAC::UsersDamaged());
        ASSERT_TRUE(UAC::CanRecoverUsers());
        EXPECT_EQ(Presented, 1);
        EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
        EXPECT_FALSE(UAC::HasPerm(ucSettings, false));
    }
    void TearDown() override
    {
        UAC::SetUnreadableUsersPresenter({});
        vc::SetupDataFolder(PrevProgram, {});
        vc::SetSecretKeyFile(QString());
        SystemIni()->Read();
        SystemIni()->Settings = OldSettings;
        UAC::ReadUsers();
        vc::SetMainLogService(nullptr);
        vc::SetMessageBoxPresenter(OldBox);
    }
    // A key of another installation.
    QString OtherKey()
    {
        const QString k = Tmp.filePath(QStringLiteral("other/secret.key"));
        vc::SetSecretKeyFile(k);
        vc::ProtectSecret(QStringLiteral("x"));
        vc::SetSecretKeyFile(QString());
        return k;
    }
    // The value of Settings in the saved file, as a Python reader of the text form reads
    // it: quoted pieces ('' for a quote, #n for a character) joined with "+".
    QString StoredByPython()
    {
        QByteArray out;
        EXPECT_EQ(vctest::runProgram(
                      QStringLiteral("python3"),
                      {QStringLiteral("-c"),
                       QStringLiteral(
                           "import re, sys\n"
                           "t = open(sys.argv[1], encoding='utf-8-sig').read()\n"
                           "m = re.search(r\"^\\s*Settings = ((?:\\s*(?:'(?:[^']|'')*'|#\\d+)+\\s*\\+?)+)\", t, re.M)\n"
                           "v = ''.join(p.replace(\"''\", \"'\")[1:-1] if p.startswith(\"'\") else chr(int(p[1:]))\n"
                           "            for p in re.findall(r\"'(?:[^']|'')*'|#\\d+\", m.group(1)))\n"
                           "print(v)"),
                       TSystemIni::FileName()},
                      &out),
                  0);
        return QString::fromUtf8(out).trimmed();
    }

    QTemporaryDir Tmp;
    QString PrevProgram, OldSettings, Backup, Stored;
    QStringList Boxes;
    int Presented = 0;
    vc::TMessageBoxPresenter OldBox;
    playouttest::TKeptMainLog Log;
};

TEST_F(UACRecovery, TheWindowSaysWhyAndRestoresOnlyTheKeyThatOpensTheUsers)
{
    TUACRecoveryFrm f;
    EXPECT_TRUE(f.lbExplain->text().contains(QLatin1String("\"secret.key\""))) << f.lbExplain->text().toStdString();
    EXPECT_TRUE(f.lbExplain->text().contains(QLatin1String("every permission is refused")));
    EXPECT_FALSE(f.btRestore->isEnabled());

    // A key of another installation is refused and nothing is put in place.
    f.edKeyFile->setText(OtherKey());
    ASSERT_TRUE(f.btRestore->isEnabled());
    f.btRestore->click();
    EXPECT_TRUE(f.lbRestoreResult->text().contains(QLatin1String("does not open the stored users")))
        << f.lbRestoreResult->text().toStdString();
    EXPECT_TRUE(UAC::UsersDamaged());
    EXPECT_FALSE(QFileInfo::exists(vc::SecretKeyFile()));
    f.edKeyFile->setText(Tmp.filePath(QStringLiteral("nothing/secret.key")));
    f.btRestore->click();
    EXPECT_TRUE(UAC::UsersDamaged());

    // A key made here meanwhile is kept beside the restored one.
    vc::ProtectSecret(QStringLiteral("made since"));
    const QByteArray madeHere = vctest::readFile(vc::SecretKeyFile());
    int changed = 0;
    UAC::OnUserChanged.connect(&f, [&] { ++changed; });
    f.edKeyFile->setText(Backup);
    f.btRestore->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_FALSE(UAC::UsersDamaged()) << UAC::DamageReason().toStdString();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(vctest::readFile(vc::SecretKeyFile()), vctest::readFile(Backup));
    EXPECT_EQ(QFileInfo(vc::SecretKeyFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    const QStringList kept = QDir(UsrDir()).entryList({QStringLiteral("secret.key.*.bak")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(vctest::readFile(UsrDir() + kept[0]), madeHere);
    EXPECT_EQ(UAC::Users()->Count(), 2);
    EXPECT_TRUE(UAC::Login(QStringLiteral("chief"), QStringLiteral("on air 24/7")));
    EXPECT_TRUE(UAC::HasPerm(ucSettings, false));
    EXPECT_EQ(SystemIni()->Settings, Stored); // nothing saved over the users
    EXPECT_EQ(Log.Lines.filter(QStringLiteral("The key of the stored secrets was restored from ")).size(), 1);
}

TEST_F(UACRecovery, AResetNeedsTheTypedWordAndAPasswordAndKeepsTheFormerFile)
{
    const QByteArray before = vctest::readFile(TSystemIni::FileName());
    TUACRecoveryFrm f;
    struct TTry
    {
        const char *Password, *Again, *Word;
        bool Allowed;
    };
    const TTry tries[] = {
        {"", "", "RESET", false},         {"new pass", "new pas", "RESET", false},
        {"new pass", "new pass", "reset", false}, {"new pass", "new pass", "", false},
        {"new pass", "new pass", "RESET", true},
    };
    for (const TTry &t : tries) {
        f.edPassword->setText(QString::fromUtf8(t.Password));
        f.edPassword2->setText(QString::fromUtf8(t.Again));
        f.edConfirm->setText(QString::fromUtf8(t.Word));
        EXPECT_EQ(f.btReset->isEnabled(), t.Allowed) << t.Password << "/" << t.Again << "/" << t.Word;
        if (!t.Allowed) {
            EXPECT_FALSE(f.Reset());
            EXPECT_TRUE(UAC::UsersDamaged());
        }
    }
    EXPECT_EQ(vctest::readFile(TSystemIni::FileName()), before);
    EXPECT_EQ(StoredByPython(), Stored);

    f.btReset->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_FALSE(UAC::UsersDamaged()) << f.lbResetResult->text().toStdString();
    EXPECT_TRUE(f.edPassword->text().isEmpty());

    // The former file is kept whole; the saved one holds the new users, encrypted.
    const QStringList kept = QDir(UsrDir()).entryList({QStringLiteral("system.ini.*.bak")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(vctest::readFile(UsrDir() + kept[0]), before);
    const QString now = StoredByPython();
    EXPECT_TRUE(vc::IsProtectedSecret(now));
    EXPECT_NE(now, Stored);
    EXPECT_FALSE(vctest::readFile(TSystemIni::FileName()).contains("new pass"));

    // Read again as at the next start: one administrator with the new password, nobody else.
    SystemIni()->Read();
    UAC::ReadUsers();
    ASSERT_FALSE(UAC::UsersDamaged());
    ASSERT_EQ(UAC::Users()->Count(), 1);
    EXPECT_FALSE(UAC::Login(QStringLiteral("Chief"), QStringLiteral("on air 24/7")));
    EXPECT_FALSE(UAC::Login(QStringLiteral("Admin"), QString()));
    EXPECT_TRUE(UAC::Login(QStringLiteral("Admin"), QStringLiteral("new pass")));
    EXPECT_TRUE(UAC::HasPerm(ucSettings, false));
    EXPECT_EQ(Log.Lines.filter(QStringLiteral("The local users were reset at the console")).size(), 1);

    // With the users readable there is nothing to reset or restore.
    QString error;
    EXPECT_FALSE(UAC::ResetUsers(QStringLiteral("again"), &error));
    EXPECT_FALSE(UAC::RestoreKeyFrom(Backup, &error));
    EXPECT_TRUE(UAC::Login(QStringLiteral("Admin"), QStringLiteral("new pass")));
}

} // namespace
