// The password box, the database, start-up and remote-user dialogs on real settings
// objects saved through the store and read back by Python; the MySQL test against the
// private MariaDB and against a socket that never answers.
#include "player/settings/frm_autoexec.h"
#include "player/settings/frm_mysql.h"
#include "player/settings/frm_remoteusers.h"
#include "player/settings/frm_settings.h"
#include "player/settings/frm_sqlite.h"
#include "player/settings/frm_startupoptions.h"
#include "player/settings/secretedit.h"
#include "player/settings/tests/settings_testutil.h"

#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstore.h"
#include "core/systemini.h"
#include "player/scheduler/ui/frm_inscommand.h"
#include "testsupport/testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using settingstest::SavedKeys;
using settingstest::WhenModal;

// The settings objects are made new for each test and live in memory; a file appears in Dir only
// when a test or the options dialog saves. Boxes records the message boxes as "title: text" in
// place of a user reading them.
class Dialogs : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QString File(const char *AName) const { return Dir.filePath(QLatin1String(AName)); }
    QTemporaryDir Dir;
    TPlayerIni Player;
    TSystemIni System;
    settingstest::BoxRecorder Boxes;
};

} // namespace

// An empty box can mean "keep what is stored" or "clear it", and the text alone cannot tell which.
// The cases pin down that the difference is whether the user has edited the box.
TEST(SecretEdit, NeverHoldsTheStoredValueAndKeepsItUntilTyped)
{
    struct Case
    {
        const char *Name;
        QString Stored;
        std::function<void(TSecretEdit &)> Act;
        QString Expected;
    };
    const QString stored = QStringLiteral("s3cret&pass");
    const std::vector<Case> cases = {
        {"untouched keeps", stored, [](TSecretEdit &) {}, stored},
        {"typed replaces", stored, [](TSecretEdit &e) { QTest::keyClicks(&e, QStringLiteral("new")); },
         QStringLiteral("new")},
        {"typed then erased clears", stored,
         [](TSecretEdit &e) {
             // Two letters and two Backspaces leave the box as empty as it began, yet the result
             // must be an empty password and not the stored one.
             QTest::keyClicks(&e, QStringLiteral("ab"));
             QTest::keyClick(&e, Qt::Key_Backspace);
             QTest::keyClick(&e, Qt::Key_Backspace);
         },
         QString()},
        {"backspace in the untouched box clears", stored,
         [](TSecretEdit &e) { QTest::keyClick(&e, Qt::Key_Backspace); }, QString()},
        {"nothing stored, nothing typed", QString(), [](TSecretEdit &) {}, QString()},
    };
    for (const Case &c : cases) {
        TSecretEdit e;
        // The box is told that something is stored, as a yes or no, and never gets the value, so
        // text() cannot give it away.
        e.ShowStored(!c.Stored.isEmpty());
        EXPECT_TRUE(e.text().isEmpty()) << c.Name;
        EXPECT_EQ(e.echoMode(), QLineEdit::Password) << c.Name;
        c.Act(e);
        // StoreInto() is given a target that already holds the stored value, so keeping it means
        // leaving the target alone. Secret() returns the same answer for a caller that has no
        // target to change; both are checked because they must agree.
        QString target = c.Stored;
        e.StoreInto(target);
        EXPECT_EQ(target, c.Expected) << c.Name;
        EXPECT_EQ(e.Secret(c.Stored), c.Expected) << c.Name;
    }
}

// Each case starts from a stored user, fills the form and presses OK. An accepted form must write
// name, password and rights together; a refused one must show one message and leave the name and
// the rights as they were.
TEST_F(Dialogs, RemoteUserKeepsRightsNotOfferedAndRefusesBlanks)
{
    struct Case
    {
        const char *Name;
        QString Name0, Pass0;
        int Perms0;
        QString TypedName, TypedPass; // TypedPass null: the box stays untouched
        bool Admin, Playlist, Info;
        bool Accepted;
        int Perms;
    };
    // In the first case the user holds remote ads and admin. Admin is unticked, playlist and
    // playback info are ticked, and the result is remote ads, playlist and playback info: the
    // right without a tick box has to be carried over, not rebuilt from the boxes.
    const std::vector<Case> cases = {
        {"remote ads kept", "ann", "pw", TRemoteUser::upRemoteAds | TRemoteUser::upAdmin, "ann", QString(), false, true,
         true, true, TRemoteUser::upRemoteAds | TRemoteUser::upPlaylist | TRemoteUser::upPlaybackInfo},
        {"spaces only name", "", "", 0, "   ", "pw", true, false, false, false, 0},
        {"blank password, none stored", "", "", 0, "bob", QString(), true, false, false, false, 0},
        {"spaces only password typed", "bob", "old", 0, "bob", "  ", true, false, false, false, 0},
        {"stored password kept", "bob", "old", 0, "bob2", QString(), false, false, true, true,
         TRemoteUser::upPlaybackInfo},
    };
    for (const Case &c : cases) {
        TRemoteUser u;
        u.Username = c.Name0;
        u.Password = c.Pass0;
        u.Permissions = TRemoteUserPermissions(c.Perms0);
        // The recorder is shared by all cases, so texts from a refused case would otherwise be
        // counted against the next one.
        Boxes.Texts.clear();
        TRemoteUserFrm f(&u);
        EXPECT_TRUE(f.edPassword->text().isEmpty()) << c.Name;
        f.edUsername->setText(c.TypedName);
        // A null TypedPass sends no key at all, which is what leaves the stored password in force.
        // An empty but not null text could not express "untouched".
        if (!c.TypedPass.isNull()) {
            f.edPassword->setFocus();
            QTest::keyClicks(f.edPassword, c.TypedPass);
        }
        f.chAdmin->setChecked(c.Admin);
        f.chPlaylist->setChecked(c.Playlist);
        f.chPlaybackInfo->setChecked(c.Info);
        f.btOK->click();
        // A dialog that has refused OK has not been accepted, but neither has one on which nothing
        // happened. That is why the message is checked below as well.
        EXPECT_EQ(f.result() == QDialog::Accepted, c.Accepted) << c.Name;
        if (c.Accepted) {
            EXPECT_EQ(int(u.Permissions), c.Perms) << c.Name;
            EXPECT_EQ(u.Username, c.TypedName) << c.Name;
            EXPECT_EQ(u.Password, c.TypedPass.isNull() ? c.Pass0 : c.TypedPass) << c.Name;
            EXPECT_TRUE(Boxes.Texts.isEmpty()) << c.Name;
        } else {
            // One text covers both fields. Two typed spaces are refused even where "old" is
            // stored: once something is typed, the form does not fall back to the stored password.
            EXPECT_EQ(Boxes.Texts, QStringList{QStringLiteral("Error: Username or password can not be empty.")}) << c.Name;
            EXPECT_EQ(u.Username, c.Name0) << c.Name;
            EXPECT_EQ(int(u.Permissions), c.Perms0) << c.Name;
        }
    }
}

// Follows one user through the dialog, the file and a reload, with the password typed once. Later
// confirmations without typing must not lose it.
TEST_F(Dialogs, RemoteUserSavedSealedAndCancelLeavesTheList)
{
    TRemoteUser *u = Player.RemoteUsers->Add();
    // Set up before EditRemoteUser(), which returns only after this function has closed the
    // dialog.
    WhenModal<TRemoteUserFrm>([](TRemoteUserFrm *f) {
        f->edUsername->setText(QStringLiteral("studio"));
        f->edPassword->setFocus();
        QTest::keyClicks(f->edPassword, QStringLiteral("Pa55-word"));
        f->chPlaylist->setChecked(true);
        f->btOK->click();
    });
    ASSERT_TRUE(EditRemoteUser(nullptr, u));
    const QString path = File("player.ini");
    vc::SaveSettingsFile(&Player, path, false);
    EXPECT_FALSE(vctest::readFile(path).contains("Pa55-word"));

    // Adding and cancelling, as the options dialog does, leaves the list as it was.
    TRemoteUser *added = Player.RemoteUsers->Add();
    WhenModal<TRemoteUserFrm>([](TRemoteUserFrm *f) { f->btCancel->click(); });
    // The new user is in the list before its dialog opens, so on Cancel the caller has to take it
    // out again. The count goes from 1 to 2 and back to 1.
    if (!EditRemoteUser(nullptr, added))
        Player.RemoteUsers->Delete(Player.RemoteUsers->Count() - 1);
    EXPECT_EQ(Player.RemoteUsers->Count(), 1);

    // Opened again and confirmed untouched, the password survives a reload.
    TPlayerIni back;
    vc::LoadSettingsFile(&back, path);
    ASSERT_EQ(back.RemoteUsers->Count(), 1);
    // OK with nothing typed: the password now comes from the file, and it has to survive an edit
    // in which the box stays empty.
    WhenModal<TRemoteUserFrm>([](TRemoteUserFrm *f) { f->btOK->click(); });
    ASSERT_TRUE(EditRemoteUser(nullptr, back.RemoteUsers->Items(0)));
    EXPECT_EQ(back.RemoteUsers->Items(0)->Password, QStringLiteral("Pa55-word"));
    EXPECT_EQ(int(back.RemoteUsers->Items(0)->Permissions), int(TRemoteUser::upPlaylist));
}

// Five rows are built from three stored and two added commands, then one is edited and two are
// deleted. The player's list may change at OK and not before.
TEST_F(Dialogs, StartupCommandsAddEditDeleteAndSave)
{
    Player.AutostartCommands = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    TAutoexecFrm f(&Player);
    // A picked entry loses its ending in any letter case.
    for (const char *typed : {"Jingles.CoMmAnD", "news.COMMAND"}) {
        // Sets the edit text of the combo box directly, so the name need not be among its entries.
        // "Jingles.CoMmAnD" must arrive in the list as "Jingles", with the case of the name itself
        // kept.
        WhenModal<vc::TInsCommandFrm>([typed](vc::TInsCommandFrm *d) {
            d->ComboBox1->setEditText(QLatin1String(typed));
            d->btOK->click();
        });
        f.btAddClick();
    }
    ASSERT_EQ(f.lvCommands->count(), 5);
    EXPECT_EQ(f.lvCommands->item(3)->text(), QStringLiteral("Jingles"));
    EXPECT_EQ(f.lvCommands->item(4)->text(), QStringLiteral("news"));

    // Edit: a cancelled entry keeps the line; an entered one replaces it.
    auto answer = [](const QString &AText, bool AOk) {
        // The text and the answer are captured by copy, because this function runs inside
        // btEditClick(), after answer() has returned. The box is looked for as a plain QDialog and
        // its first line edit is filled even for a cancel, so the cancelled round proves that the
        // changed text is dropped.
        WhenModal<QDialog>([AText, AOk](QDialog *d) {
            if (QLineEdit *e = d->findChild<QLineEdit *>())
                e->setText(AText);
            AOk ? d->accept() : d->reject();
        });
    };
    f.lvCommands->setCurrentRow(1);
    answer(QStringLiteral("changed"), false);
    f.btEditClick();
    EXPECT_EQ(f.lvCommands->item(1)->text(), QStringLiteral("second"));
    answer(QStringLiteral("changed"), true);
    f.btEditClick();
    EXPECT_EQ(f.lvCommands->item(1)->text(), QStringLiteral("changed"));

    // Delete asks; No keeps every selected line, Yes removes them.
    f.lvCommands->clearSelection();
    // Row 1 was current from the edit, so the selection is cleared first; otherwise "changed"
    // would be deleted as well. The rows are first, changed, third, Jingles, news, and without 0
    // and 2 they are changed, Jingles, news. Removing row 0 moves "third" from 2 to 1, so rows
    // must not be deleted by their old numbers in rising order.
    f.lvCommands->item(0)->setSelected(true);
    f.lvCommands->item(2)->setSelected(true);
    {
        // This recorder stands in for the fixture's inside the braces and answers No. The text
        // starts with a colon because the box has an empty title.
        settingstest::BoxRecorder no(IDNO);
        f.btDeleteClick();
        EXPECT_EQ(no.Texts, QStringList{QStringLiteral(": Are you sure?")});
    }
    EXPECT_EQ(f.lvCommands->count(), 5);
    {
        settingstest::BoxRecorder yes(IDYES);
        f.btDeleteClick();
    }
    EXPECT_EQ(Player.AutostartCommands.size(), 3); // nothing stored before OK
    f.btOK->click();
    const QStringList expected = {QStringLiteral("changed"), QStringLiteral("Jingles"), QStringLiteral("news")};
    EXPECT_EQ(Player.AutostartCommands, expected);
    const QString path = File("player.ini");
    vc::SaveSettingsFile(&Player, path, false);
    // Reads the file itself, so the order and the number of lines are checked as saved and not as
    // held in memory.
    EXPECT_EQ(settingstest::SavedStrings(path, QStringLiteral("AutostartCommands")), expected);

    // Even an emptied list must be forgotten on Cancel.
    TAutoexecFrm again(&Player);
    again.lvCommands->clear();
    again.btCancel->click();
    EXPECT_EQ(Player.AutostartCommands, expected);
}

// The start-up box is opened from the options dialog, and its own OK is not final. The first round
// leaves the options dialog without OK, the second confirms it; only then may the player and the
// file change.
TEST_F(Dialogs, StartupOptionsReachTheFileWithTheOptionsOkOnly)
{
    Player.StartupDelay = 3;
    TProfileStd prof;
    while (System.OutputDevice->Count() < 7)
        System.OutputDevice->Add();
    const TSettingsTargets t = settingstest::TargetsIn(Dir, Player, System, prof);
    for (bool ok : {false, true}) {
        TfrmSettings f(nullptr, t);
        f.FormShow();
        WhenModal<TStartupOptionsFrm>([](TStartupOptionsFrm *d) {
            // In the second round this is still 3, which shows that the 250 entered in the first
            // round was dropped together with its options dialog.
            EXPECT_EQ(d->udDelay->value(), 3);
            d->chStartMinimized->setChecked(true);
            // A spin box limits what setValue() gives it, so 250 turns into 100, the value found
            // in the player and the file below.
            d->udDelay->setValue(250); // held at the top of the range
            d->btOK->click();
        });
        f.Control<QPushButton>("lStartupOptions")->click();
        // The box outlives its own OK because its values have not been stored yet: StartMinimized
        // is still false here and becomes true after Button1Click().
        ASSERT_NE(f.StartupOptionsFrm, nullptr);
        EXPECT_FALSE(Player.StartMinimized);
        if (ok) {
            ASSERT_TRUE(f.Button1Click());
        }
    }
    EXPECT_TRUE(Player.StartMinimized);
    EXPECT_EQ(Player.StartupDelay, 100);
    const auto keys = SavedKeys(File("player.ini"));
    EXPECT_EQ(keys.at(QStringLiteral("StartMinimized")), QStringLiteral("True"));
    EXPECT_EQ(keys.at(QStringLiteral("StartupDelay")), QStringLiteral("100"));
}

TEST_F(Dialogs, SQLiteChoiceAndTheDatabaseButton)
{
    for (bool dedicated : {false, true}) {
        // Starts from the opposite of the value wanted, so each round has to make a real change.
        // The rounds end with dedicated, which is why the file holds True.
        System.SQLitePathDedicated = !dedicated;
        TSQLiteFrm f(&System);
        EXPECT_EQ(f.rbDedicated->isChecked(), !dedicated);
        EXPECT_EQ(f.edShared->text(), GetTracksDBFileName(true));
        EXPECT_EQ(f.edDedicated->text(), GetTracksDBFileName(false));
        (dedicated ? f.rbDedicated : f.rbShared)->setChecked(true);
        // Cancel must store nothing, but the radio buttons keep their choice, so OK on the same
        // form afterwards stores it. One form thus covers both ways out.
        f.btCancel->click();
        EXPECT_EQ(System.SQLitePathDedicated, !dedicated);
        f.btOK->click();
        EXPECT_EQ(System.SQLitePathDedicated, dedicated);
    }
    vc::SaveSettingsFile(&System, File("system.ini"), false);
    EXPECT_EQ(SavedKeys(File("system.ini")).at(QStringLiteral("SQLitePathDedicated")), QStringLiteral("True"));
}

// Host, user and database are typed, while the password box is left alone. OK must store the three
// and keep the password it never showed.
TEST_F(Dialogs, MySqlStoresTypedValuesAndSealsThePassword)
{
    System.MySqlPass = QStringLiteral("kept-pass");
    {
        TMySqlFrm f(&System);
        EXPECT_TRUE(f.edPass->text().isEmpty());
        f.edHost->setText(QStringLiteral("db.example.org"));
        f.edUser->setText(QStringLiteral("radio"));
        f.edDatabase->setText(QStringLiteral("tracks"));
        f.btOK->click();
    }
    EXPECT_EQ(System.MySqlPass, QStringLiteral("kept-pass"));
    const QString path = File("system.ini");
    vc::SaveSettingsFile(&System, path, false);
    const auto keys = SavedKeys(path);
    // SavedKeys() gives the values as they are written in the file, so texts carry their single
    // quotes, unlike True or 100.
    EXPECT_EQ(keys.at(QStringLiteral("MySqlHost")), QStringLiteral("'db.example.org'"));
    EXPECT_EQ(keys.at(QStringLiteral("MySqlUser")), QStringLiteral("'radio'"));
    EXPECT_FALSE(vctest::readFile(path).contains("kept-pass"));
    TSystemIni back;
    vc::LoadSettingsFile(&back, path);
    EXPECT_EQ(back.MySqlPass, QStringLiteral("kept-pass"));
}

// Needs a running server, found through environment variables, and is skipped when no socket is
// named.
TEST_F(Dialogs, MySqlTestAgainstTheServer)
{
    const QByteArray sock = qgetenv("VC_TEST_MYSQL_SOCKET");
    if (sock.isEmpty())
        GTEST_SKIP() << "no private MariaDB (run through scripts/test)";
    // The host field is given a socket path here instead of a host name.
    System.MySqlHost = QString::fromLocal8Bit(sock);
    System.MySqlUser = QString::fromLocal8Bit(qgetenv("VC_TEST_MYSQL_USER"));
    System.MySqlPass = QString::fromLocal8Bit(qgetenv("VC_TEST_MYSQL_PASS"));
    System.MySqlDatabase = QString::fromLocal8Bit(qgetenv("VC_TEST_MYSQL_DB"));
    // The right round types nothing, so the test has to use the stored password behind the empty
    // box. The wrong round types another one, which must count for the test and never reach the
    // settings.
    for (bool right : {true, false}) {
        TMySqlFrm f(&System);
        if (!right) {
            f.edPass->setFocus();
            QTest::keyClicks(f.edPass, QStringLiteral("wrong"));
        }
        QSignalSpy done(&f, &TMySqlFrm::TestFinished);
        Boxes.Texts.clear();
        f.btTest->click();
        // wait() returns true only for a signal that comes while it waits. One that came during
        // the click makes it time out, so the count is asked as well; it must be exactly one.
        ASSERT_TRUE(done.wait(60000) || done.size() == 1);
        ASSERT_EQ(Boxes.Texts.size(), 1);
        if (right) {
            EXPECT_EQ(Boxes.Texts.first(), QStringLiteral("MySQL: Connection successful."));
        } else {
            EXPECT_TRUE(Boxes.Texts.first().startsWith(QStringLiteral("MySQL: Error: "))) << Boxes.Texts.first().toStdString();
        }
        f.btCancel->click();
    }
    // Testing with a typed password and then cancelling leaves the stored one as it was.
    EXPECT_EQ(System.MySqlPass, QString::fromLocal8Bit(qgetenv("VC_TEST_MYSQL_PASS")));
}

// Connecting works but no greeting follows, so the client has to wait until it gives up. The test
// shows that this wait is not spent on the main thread and ends in an ordinary error message.
TEST_F(Dialogs, MySqlTestOnASilentServerLeavesTheWindowsRunning)
{
    // A server that takes the connection and never says a word.
    QLocalServer silent;
    const QString path = Dir.filePath(QStringLiteral("silent.sock"));
    ASSERT_TRUE(silent.listen(path));
    QList<QLocalSocket *> held;
    // The connections are taken and kept but never written to. If they were closed instead, the
    // client would fail at once and there would be no wait to observe.
    QObject::connect(&silent, &QLocalServer::newConnection, [&] {
        while (QLocalSocket *s = silent.nextPendingConnection())
            held << s;
    });
    System.MySqlHost = path;
    System.MySqlUser = QStringLiteral("nobody");
    auto f = std::make_unique<TMySqlFrm>(&System);
    QSignalSpy done(f.get(), &TMySqlFrm::TestFinished);
    int ticks = 0;
    // This timer can fire only while the main event loop runs, so its count tells whether the
    // windows are still being served. Five ticks of 20 ms take about 100 ms.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    f->btTest->click();
    // Disabled for as long as the test runs, so a second one cannot be started beside it.
    EXPECT_FALSE(f->btTest->isEnabled());
    // The main thread keeps running while the worker waits for the server.
    QElapsedTimer waited;
    waited.start();
    // Ends at five ticks, at the result or after 60 s, whichever comes first, so a blocked main
    // thread shows up as too few ticks below and not as an endless loop.
    while (ticks < 5 && done.isEmpty() && waited.elapsed() < 60000)
        QTest::qWait(20);
    EXPECT_GE(ticks, 5);
    ASSERT_TRUE(done.wait(60000) || done.size() == 1);
    // The first argument of TestFinished is the outcome, false for a failed connection.
    EXPECT_FALSE(done.first().at(0).toBool());
    // The button must come back after a failure too, or the user could not try again with other
    // values.
    EXPECT_TRUE(f->btTest->isEnabled());
    ASSERT_EQ(Boxes.Texts.size(), 1);
    EXPECT_TRUE(Boxes.Texts.first().startsWith(QStringLiteral("MySQL: Error: ")));
}

TEST_F(Dialogs, EveryDialogWorksByKeyboardWithSpokenNames)
{
    // Declared before the forms, which are destroyed first, so the pointer the user dialog holds
    // stays valid throughout its life.
    TRemoteUser u;
    std::vector<std::unique_ptr<QWidget>> forms;
    forms.emplace_back(new TSQLiteFrm(&System));
    forms.emplace_back(new TMySqlFrm(&System));
    forms.emplace_back(new TAutoexecFrm(&Player));
    forms.emplace_back(new TStartupOptionsFrm(&Player));
    forms.emplace_back(new TRemoteUserFrm(&u));
    for (auto &f : forms) {
        // The object name is printed with a failure, as one loop covers five different dialogs.
        EXPECT_EQ(settingstest::KeyboardFaults(f.get()), QStringList()) << f->objectName().toStdString();
        f->close();
    }
}
