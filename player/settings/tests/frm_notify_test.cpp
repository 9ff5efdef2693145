// The notification request and its wizard, the e-mail and FTP settings on real settings
// objects saved through the store; the test mail through a real SMTP server (STARTTLS on a
// free port, TLS from the start on port 465) read back by Python's e-mail parser; the
// wizard's addresses read back by Python's urllib.
#include "player/settings/frm_emailsettings.h"
#include "player/settings/frm_ftpsettings.h"
#include "player/settings/frm_httprequest.h"
#include "player/settings/frm_httpwizard.h"
#include "player/settings/secretedit.h"
#include "player/settings/tests/settings_testutil.h"

#include "core/playerini.h"
#include "core/settingscollections.h"
#include "core/settingsstore.h"
#include "player/broadcast/tests/publish_testutil.h"
#include "player/broadcast/vc_publish.h"
#include "testsupport/testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using settingstest::WhenModal;

// Tests share no state: the settings object, the folder and the recorder of message boxes are new
// for each one.
class Notify : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QString File(const char *AName) const { return Dir.filePath(QLatin1String(AName)); }
    // Sends key events where setText would do for other fields, so that a password field sees a
    // user typing and not a value set by the program.
    void Type(QWidget *AEdit, const QString &AText)
    {
        AEdit->setFocus();
        QTest::keyClicks(AEdit, AText);
    }
    QTemporaryDir Dir;
    TPlayerIni Player;
    settingstest::BoxRecorder Boxes;
};

// The query of an address as Python's urllib reads it: "key=value" lines.
QStringList QueryByPython(const QString &AUrl)
{
    // Prints host and path first and then the query in its own order, so callers can compare by
    // position. parse_qsl undoes the percent encoding and reads "+" as a space; keep_blank_values
    // keeps keys with nothing behind "=".
    const char *script = "import sys,urllib.parse\n"
                         "u=urllib.parse.urlsplit(sys.argv[1])\n"
                         "print('host='+u.netloc)\nprint('path='+u.path)\n"
                         "for k,v in urllib.parse.parse_qsl(u.query,keep_blank_values=True): print(k+'='+v)\n";
    QByteArray out;
    // The exit code is not looked at: a script that fails prints too little, and the callers'
    // checks on the lines catch that.
    vctest::runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(script), AUrl}, &out);
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST_F(Notify, RequestDialogAddsEditsAndRefusesAnEmptyTarget)
{
    {
        TFrmHttpRequest f(&Player);
        f.show();
        EXPECT_TRUE(f.chPlayback->isChecked());
        EXPECT_FALSE(f.chServer->isChecked() || f.chSilence->isChecked() || f.chErrors->isChecked());
        // Spaces alone count as an empty target: one message, and no request is added.
        f.edURL->setText(QStringLiteral("   "));
        f.btOKClick();
        EXPECT_EQ(Boxes.Texts, QStringList{QStringLiteral("Error: URL or email is not specified!")});
        EXPECT_EQ(Player.HTTPReq->Count(), 0);
        // An address with "@" and no ":" is an e-mail target; behind a scheme it is a URL.
        f.edURL->setText(QStringLiteral("desk@example.org"));
        EXPECT_FALSE(f.chPlayback->isEnabled());
        EXPECT_TRUE(f.chEmailTitle->isVisibleTo(&f));
        // The colon makes the difference. This address contains "@" too, yet it is treated as a
        // URL, so the event switches are enabled again.
        f.edURL->setText(QStringLiteral("mailto:desk@example.org"));
        EXPECT_TRUE(f.chPlayback->isEnabled());
        EXPECT_FALSE(f.chEmailTitle->isVisibleTo(&f));
        f.edName->setText(QStringLiteral("Desk"));
        f.edURL->setText(QStringLiteral("https://hook.example.org/n?t=%msgtext"));
        // Entry 1 is POST, as the saved RequestType shows further down.
        f.cbMethod->setCurrentIndex(1);
        f.chErrors->setChecked(true);
        f.btOKClick();
        // After adding, Idx holds the position of the new request.
        EXPECT_EQ(f.Idx, 0);
    }
    ASSERT_EQ(Player.HTTPReq->Count(), 1);
    {
        TFrmHttpRequest f(&Player);
        // An index set before the dialog is shown makes it edit that request instead of adding
        // one.
        f.Idx = 0;
        f.show();
        EXPECT_EQ(f.cbMethod->currentIndex(), 1);
        EXPECT_TRUE(f.chErrors->isChecked());
        f.chSilence->setChecked(true);
        f.btCancel->click();
    }
    // The switch was changed in the dialog alone, and Cancel threw it away.
    EXPECT_FALSE(Player.HTTPReq->Items(0)->NotifySilence);
    const QString path = File("player.ini");
    vc::SaveSettingsFile(&Player, path, false);
    TPlayerIni back;
    vc::LoadSettingsFile(&back, path);
    ASSERT_EQ(back.HTTPReq->Count(), 1);
    const THTTPRequest *r = back.HTTPReq->Items(0);
    EXPECT_EQ(r->Name, QStringLiteral("Desk"));
    EXPECT_EQ(r->URL, QStringLiteral("https://hook.example.org/n?t=%msgtext"));
    EXPECT_EQ(r->RequestType, QStringLiteral("POST"));
    EXPECT_TRUE(r->NotifyPlayback && r->NotifyErrors && !r->NotifyServer);
    // The raw file is checked as well: the address stands there unchanged, with the percent sign
    // of its macro.
    EXPECT_TRUE(vctest::readFile(path).contains("URL = 'https://hook.example.org/n?t=%msgtext'"));
}

TEST_F(Notify, WizardValuesSurviveAnyCharacter)
{
    // Each part breaks a careless query in its own way: "&" and "=" split it, "#" ends it, "%2e"
    // would come back as a dot and "+" as a space, and the accented letter needs UTF-8.
    const QString awkward = QStringLiteral("a&b=c#d%2e f\u00e9/?+");
    const QStringList q = QueryByPython(
        TRequestWizardFrm::TuneInURL(QStringLiteral("air.example.org"), awkward, QStringLiteral("k%41"), QStringLiteral("s 1")));
    const QStringList expected = {QStringLiteral("host=air.example.org"), QStringLiteral("path=/Playing.ashx"),
                                  QStringLiteral("partnerId=") + awkward,  QStringLiteral("partnerKey=k%41"),
                                  QStringLiteral("id=s 1"),                QStringLiteral("artist=%artist"),
                                  QStringLiteral("title=%title")};
    // The macros are filled before sending; what Python reads of them here is beside the point.
    ASSERT_EQ(q.size(), expected.size());
    // Five lines are compared: host, path and the three values passed in. The two macro lines are
    // left out.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(q[i], expected[i]);

    // The status text keeps its macros; after they are filled the rest reads back intact.
    QString url = TRequestWizardFrm::StatusRelayRequest(QStringLiteral("https://relay.example.org/post"), awkward,
                                                        QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("u"),
                                                        QStringLiteral("On air: %casttitle & 100% live #1"));
    // The macro has to stay readable in the finished address, because it is found there by its
    // plain text when it is filled.
    EXPECT_TRUE(url.contains(QStringLiteral("%casttitle")));
    url.replace(QStringLiteral("%casttitle"), QStringLiteral("Song"));
    const QStringList s = QueryByPython(url);
    EXPECT_TRUE(s.contains(QStringLiteral("apikey=") + awkward)) << s.join(u'|').toStdString();
    // Two percent signs with different fates: the one that opens the macro stays as it is, while
    // the one in "100%" has to be encoded to read back as itself.
    EXPECT_TRUE(s.contains(QStringLiteral("status=On air: Song & 100% live #1"))) << s.join(u'|').toStdString();
}

TEST_F(Notify, WizardPagesAndTheRelayThatIsNotSet)
{
    Player.TuneInAirHost = QStringLiteral("air.example.org");
    {
        // Tune In with nothing typed: Next twice closes with empty values.
        TRequestWizardFrm f(&Player);
        f.show();
        // Next stays disabled until a service is chosen, and the first page offers no way back.
        EXPECT_FALSE(f.btNext->isEnabled());
        EXPECT_FALSE(f.btPrev->isVisibleTo(&f));
        f.rbTuneIn->click();
        f.btNext->click();
        // Pages are picked by service, not in sequence: Tune In leads to page 1, the status
        // service to page 2, and either one is the last.
        EXPECT_EQ(f.Pages->currentIndex(), 1);
        EXPECT_EQ(f.btNext->text(), QStringLiteral("Finish"));
        f.btNext->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        // Empty values keep their keys in the address, and the macros stay unencoded.
        EXPECT_EQ(f.Res, QStringLiteral("https://air.example.org/Playing.ashx?partnerId=&partnerKey=&id=&artist=%artist&title=%title"));
    }
    {
        TRequestWizardFrm f(&Player);
        f.show();
        f.rbTwitter->click();
        f.btNext->click();
        EXPECT_EQ(f.Pages->currentIndex(), 2);
        EXPECT_EQ(f.edTweet->text(), QStringLiteral("%casttitle"));
        // No relay address is set, so Finish shows one message and the wizard stays open.
        f.btNext->click();
        EXPECT_NE(f.result(), QDialog::Accepted);
        EXPECT_EQ(Boxes.Texts.size(), 1);
        // Set while the wizard is open. The next click succeeds, so the address is read at the
        // click and not when the wizard was built.
        Player.StatusRelayURL = QStringLiteral("https://relay.example.org/post");
        f.edApiKey->setText(QStringLiteral("K"));
        f.btNext->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(f.Res, QStringLiteral("https://relay.example.org/post?apikey=K&apisecret=&token=&tokensecret=&status=%casttitle"));
    }
    // From the request dialog: GET, only the title switch.
    TFrmHttpRequest r(&Player);
    r.show();
    // POST and the server switch are chosen beforehand so that the wizard has something to undo:
    // afterwards the method is entry 0, playback is on and the server switch is off.
    r.cbMethod->setCurrentIndex(1);
    r.chServer->setChecked(true);
    // Has to be arranged before btWizardClick, which returns when the wizard has closed.
    WhenModal<TRequestWizardFrm>([](TRequestWizardFrm *w) {
        w->rbTuneIn->click();
        w->btNext->click();
        w->edStationId->setText(QStringLiteral("s42"));
        w->btNext->click();
    });
    r.btWizardClick();
    EXPECT_TRUE(r.edURL->text().contains(QStringLiteral("id=s42")));
    EXPECT_EQ(r.cbMethod->currentIndex(), 0);
    EXPECT_TRUE(r.chPlayback->isChecked());
    EXPECT_FALSE(r.chServer->isChecked());
}

TEST_F(Notify, EmailSettingsPortFollowsTlsAndThePasswordStaysSealed)
{
    struct Case
    {
        int Port;
        bool TLSBefore;
        int PortAfter;
    };
    // The port changes only when it is the usual one for the mode being left: 25 becomes 465 as
    // TLS goes on, and 465 becomes 25 as it goes off. A port like 587 was chosen by hand and stays
    // in both directions.
    for (const Case &c : {Case{25, false, 465}, Case{465, true, 25}, Case{587, true, 587}, Case{587, false, 587}}) {
        Player.EmailPort = c.Port;
        Player.EmailUseTLS = c.TLSBefore;
        TEmailSettingsFrm f(&Player);
        // A click toggles the box, so TLSBefore also fixes the direction of the change.
        f.chUseTLS->click();
        EXPECT_EQ(f.sePort->value(), c.PortAfter) << c.Port;
    }
    EXPECT_EQ(TEmailSettingsFrm(&Player).sePort->maximum(), 65535);

    Player.EmailPassword = QStringLiteral("mail-s3cret");
    Player.EmailUseTLS = true;
    Player.EmailPort = 587;
    {
        TEmailSettingsFrm f(&Player);
        // The stored password is not put into the field. OK with the field left untouched must
        // therefore keep the old one and not store an empty string.
        EXPECT_TRUE(f.edPassword->text().isEmpty());
        f.edHost->setText(QStringLiteral("smtp.example.org"));
        f.edFrom->setText(QStringLiteral("station@example.org"));
        f.edSubject->setText(QStringLiteral("On air"));
        f.btOK->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Player.EmailService, TEmailServiceType::esSMTP);
    EXPECT_EQ(Player.EmailPassword, QStringLiteral("mail-s3cret"));
    const QString path = File("player.ini");
    vc::SaveSettingsFile(&Player, path, false);
    // The password must not stand in the file as plain text, yet loading the file further down has
    // to give it back unchanged.
    EXPECT_FALSE(vctest::readFile(path).contains("mail-s3cret"));
    const auto keys = settingstest::SavedKeys(path);
    EXPECT_EQ(keys.at(QStringLiteral("EmailHost")), QStringLiteral("'smtp.example.org'"));
    EXPECT_EQ(keys.at(QStringLiteral("EmailPort")), QStringLiteral("587"));
    EXPECT_EQ(keys.at(QStringLiteral("EmailService")), QStringLiteral("esSMTP"));
    TPlayerIni back;
    vc::LoadSettingsFile(&back, path);
    EXPECT_EQ(back.EmailPassword, QStringLiteral("mail-s3cret"));
}

TEST_F(Notify, PasswordWithoutTlsToAnotherMachineIsAskedAbout)
{
    struct Case
    {
        const char *Host;
        bool TLS;
        int Answer;
        int Asked;
        bool Stored;
    };
    // The question comes for a password, another machine and no TLS together. With the local
    // address or with TLS the answer is not even asked for, so IDNO changes nothing in the last
    // two rows.
    const Case cases[] = {{"mail.example.org", false, IDNO, 1, false},
                          {"mail.example.org", false, IDYES, 1, true},
                          {"127.0.0.1", false, IDNO, 0, true},
                          {"mail.example.org", true, IDNO, 0, true}};
    for (const Case &c : cases) {
        {
            // A recorder for this block alone, which gives the row's answer and starts counting at
            // zero. The FTP block below has its own for the same reason.
            settingstest::BoxRecorder answer(c.Answer);
            // Emptied so that finding the row's host afterwards proves that this very pass stored
            // it.
            Player.EmailHost.clear();
            TEmailSettingsFrm f(&Player);
            f.edHost->setText(QLatin1String(c.Host));
            f.chUseTLS->setChecked(c.TLS);
            Type(f.edPassword, QStringLiteral("pw"));
            f.btOK->click();
            EXPECT_EQ(answer.Texts.size(), c.Asked) << c.Host;
            EXPECT_EQ(Player.EmailHost == QLatin1String(c.Host), c.Stored) << c.Host;
            // A refused question keeps the dialog open and stores nothing, so the user can still
            // turn TLS on.
            EXPECT_EQ(f.result() == QDialog::Accepted, c.Stored) << c.Host;
        }
        {
            settingstest::BoxRecorder answer(c.Answer);
            Player.sFTPServer.clear();
            TFTPSettingsFrm f(&Player);
            f.edServer->setText(QLatin1String(c.Host));
            // Entry 0 is no TLS, entry 1 is TLS; the FTP dialog follows the same rule as the mail
            // dialog.
            f.cbTLS->setCurrentIndex(c.TLS ? 1 : 0);
            Type(f.edPassword, QStringLiteral("pw"));
            f.btOK->click();
            EXPECT_EQ(answer.Texts.size(), c.Asked) << c.Host;
            EXPECT_EQ(Player.sFTPServer == QLatin1String(c.Host), c.Stored) << c.Host;
        }
    }
}

TEST_F(Notify, FtpSettingsPortAndTlsAndSealedPassword)
{
    struct Case
    {
        const char *Port;
        int Stored;
    };
    Player.sFTPPassword = QStringLiteral("ftp-s3cret");
    // Text that is no number, an empty field and a port beyond 65535 all fall back to 21, while
    // spaces around a good number are dropped. The last row leaves 990, which the saved file is
    // checked for.
    for (const Case &c : {Case{"2121", 2121}, Case{"abc", 21}, Case{"", 21}, Case{"70000", 21}, Case{" 990 ", 990}}) {
        TFTPSettingsFrm f(&Player);
        EXPECT_TRUE(f.edPassword->text().isEmpty());
        f.edServer->setText(QStringLiteral("localhost"));
        f.edPort->setText(QLatin1String(c.Port));
        f.edDir->setText(QStringLiteral("/np/"));
        f.chPassive->setChecked(true);
        f.cbTLS->setCurrentIndex(1);
        f.btOK->click();
        EXPECT_EQ(Player.iFTPPort, c.Stored) << c.Port;
    }
    EXPECT_EQ(Player.FTPUseTLS, 1);
    EXPECT_EQ(Player.sFTPDir, QStringLiteral("/np/"));
    // Five passes of OK with an untouched password field have not changed the stored password.
    EXPECT_EQ(Player.sFTPPassword, QStringLiteral("ftp-s3cret"));
    const QString path = File("player.ini");
    vc::SaveSettingsFile(&Player, path, false);
    EXPECT_FALSE(vctest::readFile(path).contains("ftp-s3cret"));
    const auto keys = settingstest::SavedKeys(path);
    EXPECT_EQ(keys.at(QStringLiteral("iFTPPort")), QStringLiteral("990"));
    EXPECT_EQ(keys.at(QStringLiteral("FTPUseTLS")), QStringLiteral("1"));
    EXPECT_EQ(keys.at(QStringLiteral("bFTPPasv")), QStringLiteral("True"));
    TPlayerIni back;
    vc::LoadSettingsFile(&back, path);
    EXPECT_EQ(back.sFTPPassword, QStringLiteral("ftp-s3cret"));
}


TEST_F(Notify, TestMailArrivesOverBothKindsOfTls)
{
    const QString py = publishtest::PythonWith(QStringLiteral("aiosmtpd"));
    const QString certs = publishtest::TestCertFolder();
    if (py.isEmpty() || certs.isEmpty())
        GTEST_SKIP() << "aiosmtpd or openssl missing";
    // The test server's certificate comes from the test's own authority, so this file has to be
    // set before the first connection. The setting is cleared at the end of the test.
    vc::SetPublishCAFile(certs + QStringLiteral("/ca.pem"));
    struct Case
    {
        const char *Mode;
        QString Password;
        bool CloseAtOnce;
        QString Expected;
    };
    const QString to = QStringLiteral("desk@example.org");
    // The wrong password shows that a refused login is reported with the recipient's name. The
    // third row closes the dialog while the mail is still on its way.
    std::vector<Case> cases = {
        {"starttls", QStringLiteral("mail-pw"), false, QStringLiteral("Email test: A test email was sent successfully!")},
        {"starttls", QStringLiteral("wrong"), false,
         QStringLiteral("Test: Error sending email to \"desk@example.org\": E-mail authentication error.")},
        {"starttls", QStringLiteral("mail-pw"), true, QStringLiteral("Email test: A test email was sent successfully!")},
    };
    // Port 465 is the implicit-TLS port; only root may open it, and parallel runs take turns.
    if (getuid() == 0)
        cases.push_back({"implicit", QStringLiteral("mail-pw"), false,
                         QStringLiteral("Email test: A test email was sent successfully!")});
    for (const Case &c : cases) {
        const bool implicit = QLatin1String(c.Mode) == QLatin1String("implicit");
        // A new server with its own folder for each case, so mails from an earlier case are not
        // read again.
        publishtest::TPyServer smtp;
        bool started = false;
        // Up to 60 tries with a second between them, meant for the fixed port, which another run
        // may be holding.
        for (int i = 0; i < 60 && !started; ++i) {
            QStringList args = {smtp.Dir.path(), certs + "/server.pem", certs + "/server.key"};
            // The implicit mode is told its port; without one the server chooses, and smtp.Port
            // gives the result.
            if (implicit)
                args << QStringLiteral("implicit") << QString::number(vc::SMTPImplicitTLSPort);
            started = smtp.Start(publishtest::SMTPServerScript, args, py);
            // The comma joins both steps under the one if: the failed server is stopped before the
            // pause and the next try.
            if (!started)
                smtp.Stop(), QTest::qWait(1000);
        }
        ASSERT_TRUE(started) << c.Mode;
        Player.EmailPassword = c.Password;
        Player.EmailHost = QStringLiteral("127.0.0.1");
        Player.EmailUser = QStringLiteral("vc");
        Player.EmailFrom = QStringLiteral("station@example.org");
        Player.EmailUseTLS = true;
        // TLS is on in each case, so the port alone decides how it starts: at once on 465, by
        // STARTTLS elsewhere.
        Player.EmailPort = smtp.Port;
        // Hides the fixture's recorder, so the texts compared below come from this case alone.
        settingstest::BoxRecorder boxes;
        auto f = std::make_unique<TEmailSettingsFrm>(&Player);
        f->show();
        // Answers the prompt for the recipient. The handler keeps its own copy of the address.
        WhenModal<QDialog>([to](QDialog *d) {
            if (QLineEdit *e = d->findChild<QLineEdit *>())
                e->setText(to);
            d->accept();
        });
        // Returns once the prompt is answered; the mail itself is sent afterwards, and its result
        // arrives as a message box.
        f->btTestClick();
        EXPECT_EQ(f->TestMail, to);
        if (c.CloseAtOnce)
            f.reset(); // the sending goes on with its own copy
        // Waiting here keeps the event loop running, which the sending needs to report back. A
        // minute is the limit, not the usual wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Texts.isEmpty(); }, 60000)) << c.Mode;
        EXPECT_EQ(boxes.Texts, QStringList{c.Expected}) << c.Mode;
        // After a refused login there is no mail to read.
        if (c.Expected.contains(QStringLiteral("successfully"))) {
            // Prints a line for each mail found, with recipient, subject and body separated by
            // "|". The comparison with a single line therefore also fails if the mail arrived
            // twice.
            const char *read = R"PY(
import sys, glob, email, email.policy
for f in sorted(glob.glob(sys.argv[1] + '/mail*.eml')):
    m = email.message_from_binary_file(open(f, 'rb'), policy=email.policy.default)
    print('|'.join([m['X-Rcpt'], str(m['Subject']), m.get_content().strip()]))
)PY";
            QByteArray out;
            // Run with the interpreter found for the mail server, not with plain "python3".
            vctest::runProgram(py, {QStringLiteral("-c"), QLatin1String(read), smtp.Dir.path()}, &out);
            EXPECT_EQ(QString::fromUtf8(out).trimmed(),
                      QStringLiteral("desk@example.org|Vellacast Test Email|Vellacast notification - test message"))
                << c.Mode;
        }
    }
    vc::SetPublishCAFile(QString());
}

TEST_F(Notify, EveryDialogWorksByKeyboardWithSpokenNames)
{
    // The forms have no parent, so the pointers own them and delete them while the settings object
    // of the fixture still exists.
    std::vector<std::unique_ptr<QWidget>> forms;
    forms.emplace_back(new TFrmHttpRequest(&Player));
    forms.emplace_back(new TRequestWizardFrm(&Player));
    forms.emplace_back(new TEmailSettingsFrm(&Player));
    forms.emplace_back(new TFTPSettingsFrm(&Player));
    for (auto &f : forms) {
        EXPECT_EQ(settingstest::KeyboardFaults(f.get()), QStringList()) << f->objectName().toStdString();
        f->close();
    }
}
