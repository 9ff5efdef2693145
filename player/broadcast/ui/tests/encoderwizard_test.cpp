// The connection wizard offscreen: pre-filled from the editor, every path to its texts,
// and the hosted-service lookup against a local HTTPS server of the test's own authority.
#include "player/broadcast/ui/frm_encoderwizard.h"

#include "controls/suurllabel.h"
#include "core/broadcastsettings.h"
#include "player/broadcast/tests/publish_testutil.h"
#include "testsupport/windowcheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Lets queued work (the lookup's answer) run for a while.
void Wait100ms()
{
    // processEvents returns once the queue is empty, so the sleep supplies the actual waiting; the
    // second pass delivers what arrived during it.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(50);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Binds a wizard to an editor form that lives as long as the test. A test fills two editor fields,
// works the wizard through its buttons and reads the result back from the editor and from the
// recorded message boxes.
class EncoderWizard : public ::testing::Test
{
protected:
    TEncoderEditFrm editor;
    // Message boxes as "caption: text", in the order shown. Tests compare the whole list, so an
    // unexpected extra box fails them too.
    QStringList boxes;

    void SetUp() override
    {
        // Recording the box and answering IDOK at once keeps a test from waiting for a click. The
        // presenter captures this fixture, so TearDown has to remove it before the fixture is
        // gone.
        vc::SetMessageBoxPresenter([this](const QString &AText, const QString &ACaption, int) {
            boxes << ACaption + ": " + AText;
            return IDOK;
        });
    }
    void TearDown() override { vc::SetMessageBoxPresenter({}); }

    std::unique_ptr<TEncoderWizardFrm> Shown(const QString &AServer = {}, const QString &APassword = {})
    {
        // The editor is filled before the wizard is made, because the wizard takes its starting
        // values from it. Called without arguments, this also wipes what an earlier case of the
        // same test left in the shared editor.
        editor.ed_server->setText(AServer);
        editor.ed_Password->setText(APassword);
        auto w = std::make_unique<TEncoderWizardFrm>(&editor);
        w->Ref_E = &editor;
        w->show();
        return w;
    }
    // Page numbers used below: 0 choice of server kind, 1 address and login, 2 built-in server, 3
    // Windows Media method, 4 push, 5 pull, 6 hosted service. They follow the order of the pages
    // in the stacked widget, so inserting a page shifts them.
    static int Page(const TEncoderWizardFrm &W) { return W.PageControl1->currentIndex(); }
};

TEST(DNSLabel, OnlyOneLabelOfLettersDigitsAndInnerHyphens)
{
    // The last entry has 63 characters, the longest label DNS allows.
    for (const char *ok : {"srv1", "a", "EU-west-2", "0", "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij123"})
        EXPECT_TRUE(vc::IsValidDNSLabel(QString::fromLatin1(ok))) << ok;
    // The final entry is one character over the limit, at 64. These strings are read as UTF-8
    // because Latin-1 would turn the umlaut into two other characters.
    for (const char *bad : {"", "-a", "a-", "a.b", "a_b", "evil.attacker", "a b", "a:80", "a/b", "a@b", "ä",
                            "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij1234"})
        EXPECT_FALSE(vc::IsValidDNSLabel(QString::fromUtf8(bad))) << bad;
}

TEST_F(EncoderWizard, ThePagesArePreFilledFromTheEditor)
{
    // The kind follows from the shape of the server text: a comma introduces a stream ID, a slash
    // a mount point, and neither means the first kind. The password text splits at its first
    // colon, so "dj:se:cret" gives user "dj" and password "se:cret", while "secret" has no user. A
    // missing or non-numeric port becomes 8000, as with ":abc".
    struct
    {
        const char *Server, *Password;
        const char *Kind; // the radio button chosen
        const char *Address;
        int Port;
        const char *User, *Pass, *Tail;
    } const cases[] = {
        {"cast.example.org:8010", "dj:se:cret", "RadioButton1", "cast.example.org", 8010, "dj", "se:cret", ""},
        {"cast.example.org:abc", "secret", "RadioButton1", "cast.example.org", 8000, "", "secret", ""},
        {"cast.example.org:8010,3", "secret", "RadioButton2", "cast.example.org", 8010, "", "secret", "3"},
        {"ice.example.org:8020/stream", "src:pw", "RadioButton3", "ice.example.org", 8020, "src", "pw", "/stream"},
        {"ice.example.org/stream", "pw", "RadioButton3", "ice.example.org", 8000, "", "pw", "/stream"},
    };
    for (const auto &c : cases) {
        auto w = Shown(QString::fromLatin1(c.Server), QString::fromLatin1(c.Password));
        // Pre-filling does not skip ahead: the wizard still opens on the choice page, with the
        // kind already selected and "Next >" therefore enabled. Button1 goes back and is disabled
        // here.
        EXPECT_EQ(Page(*w), 0);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Connection"));
        // Looked up by object name, which lets the table name the expected button as plain text.
        EXPECT_TRUE(w->findChild<QRadioButton *>(QString::fromLatin1(c.Kind))->isChecked()) << c.Server;
        EXPECT_TRUE(w->Button2->isEnabled());
        EXPECT_FALSE(w->Button1->isEnabled());
        EXPECT_EQ(w->Edit1->text(), QString::fromLatin1(c.Address)) << c.Server;
        EXPECT_EQ(w->Edit2->value(), c.Port) << c.Server;
        EXPECT_EQ(w->Edit3->text(), QString::fromLatin1(c.User)) << c.Server;
        EXPECT_EQ(w->Edit4->text(), QString::fromLatin1(c.Pass)) << c.Server;
        EXPECT_EQ(w->Edit5->text(), QString::fromLatin1(c.Tail)) << c.Server;
    }

    // The built-in form is "[IL]:port:limit", where IL restricts the server to local clients. 8000
    // lands in the port field and 25 in the limit field.
    auto w = Shown(QStringLiteral("[IL]:8000:25"));
    EXPECT_TRUE(w->RadioButton5->isChecked());
    EXPECT_TRUE(w->RadioButton7->isChecked());
    EXPECT_EQ(w->Edit6->value(), 8000);
    EXPECT_EQ(w->Edit14->value(), 25);

    // After "WMA=" a host with a path means push. The address field keeps "media.example.org:8080"
    // whole, port included, and the part after the slash loses that slash.
    w = Shown(QStringLiteral("WMA=media.example.org:8080/point"), QStringLiteral("wuser:wpass"));
    EXPECT_TRUE(w->RadioButton4->isChecked());
    EXPECT_TRUE(w->RadioButton8->isChecked());
    EXPECT_EQ(w->Edit9->text(), QStringLiteral("media.example.org:8080"));
    EXPECT_EQ(w->Edit12->text(), QStringLiteral("point"));
    EXPECT_EQ(w->Edit10->text(), QStringLiteral("wuser"));
    EXPECT_EQ(w->Edit11->text(), QStringLiteral("wpass"));

    // Two numbers with a semicolon after "WMA=" mean pull: 8081 is the port and 20 the second
    // field.
    w = Shown(QStringLiteral("WMA=8081;20"));
    EXPECT_TRUE(w->RadioButton9->isChecked());
    EXPECT_EQ(w->Edit7->value(), 8081);
    EXPECT_EQ(w->Edit8->value(), 20);

    // An empty server text is a SHOUTcast one without address.
    w = Shown();
    EXPECT_TRUE(w->RadioButton1->isChecked());
    EXPECT_EQ(w->Edit2->value(), 8000);

    // Without an editor nothing is chosen: "Next >" waits for a choice.
    w = std::make_unique<TEncoderWizardFrm>();
    w->show();
    EXPECT_FALSE(w->Button2->isEnabled());
    w->RadioButton3->click();
    EXPECT_TRUE(w->Button2->isEnabled());
}

TEST_F(EncoderWizard, EachPathWritesItsTexts)
{
    // Each row drives one route from the choice page to the last page, then states the two texts
    // the editor must hold after Finish.
    struct
    {
        const char *Name;
        // Checks inside these functions use EXPECT, since a failed ASSERT would leave just the
        // lambda and the loop would carry on with a half-filled wizard.
        std::function<void(TEncoderWizardFrm *)> Fill; // from page 0 to the last page
        int LastPage;
        const char *Server, *Password;
    } const cases[] = {
        {"shoutcast 1",
         [](TEncoderWizardFrm *w) {
             w->RadioButton1->setChecked(true);
             w->Button2->click();
             // The first kind has neither stream ID nor mount point, so the extra field is hidden.
             // isVisibleTo ignores whether the window itself is on screen.
             EXPECT_FALSE(w->Edit5->isVisibleTo(w));
             // Surrounding blanks are trimmed from address and password. With no user the password
             // text is "pw" alone, without a leading colon.
             w->Edit1->setText(" sc.example.org ");
             w->Edit2->setValue(8002);
             w->Edit4->setText(" pw ");
         },
         1, "sc.example.org:8002", "pw"},
        {"shoutcast 2",
         [](TEncoderWizardFrm *w) {
             w->RadioButton2->setChecked(true);
             w->Button2->click();
             // The shared address page relabels its extra field for the chosen kind and offers a
             // default, here 1. The port is left alone, so 8000 appears in the result
             // "sc2.example.org:8000,4".
             EXPECT_EQ(w->Label6->text(), "Stream ID (SID)");
             EXPECT_EQ(w->Edit5->text(), "1");
             w->Edit1->setText("sc2.example.org");
             w->Edit3->setText(" dj ");
             w->Edit4->setText("pw");
             w->Edit5->setText(" 4 ");
         },
         1, "sc2.example.org:8000,4", "dj:pw"},
        {"icecast, mount without slash",
         [](TEncoderWizardFrm *w) {
             w->RadioButton3->setChecked(true);
             w->Button2->click();
             EXPECT_EQ(w->Label6->text(), "Mount point");
             EXPECT_EQ(w->Edit5->text(), "/live");
             w->Edit1->setText("ice.example.org");
             // A mount point typed without its slash gets one: "live" ends up as "/live".
             w->Edit5->setText("live");
             w->Edit3->setText("source");
             w->Edit4->setText("hackme");
         },
         1, "ice.example.org:8000/live", "source:hackme"},
        {"built-in, local only",
         [](TEncoderWizardFrm *w) {
             w->RadioButton5->setChecked(true);
             w->Button2->click();
             w->RadioButton7->setChecked(true);
             w->Edit6->setValue(8100);
             w->Edit14->setValue(25);
         },
         2, "[IL]:8100:25", ""},
        {"built-in, any client, no limit",
         [](TEncoderWizardFrm *w) {
             w->RadioButton5->setChecked(true);
             w->Button2->click();
             // A limit of 0 means none and drops the last part, giving "[IA]:8000" instead of
             // "[IA]:8000:0". The client choice is untouched here, so this row also pins "any
             // client" as the default.
             w->Edit14->setValue(0);
         },
         2, "[IA]:8000", ""},
        {"windows media push",
         [](TEncoderWizardFrm *w) {
             w->RadioButton4->setChecked(true);
             w->Button2->click();
             // Page 3 only picks the method, so the button must not say "Finish" yet; one more
             // page follows.
             EXPECT_EQ(w->Button2->text(), "Next >");
             w->RadioButton8->setChecked(true);
             w->Button2->click();
             // The page says, before anything is set up, that such an output cannot start here.
             const auto *note = w->findChild<QLabel *>(QStringLiteral("lbWMAPushNote"));
             // The pointer is tested first, so a missing label fails the check instead of crashing
             // the test.
             EXPECT_TRUE(note && note->isVisible() && note->text().contains(QStringLiteral("does not start")));
             w->Edit9->setText("media.example.org");
             w->Edit10->setText("u");
             w->Edit11->setText("p");
             w->Edit12->setText("point");
         },
         4, "WMA=media.example.org/point", "u:p"},
        {"windows media pull",
         [](TEncoderWizardFrm *w) {
             w->RadioButton4->setChecked(true);
             w->Button2->click();
             w->RadioButton9->setChecked(true);
             w->Button2->click();
             // Pull streams work: the page says where listeners find them.
             const auto *note = w->findChild<QLabel *>(QStringLiteral("lbWMAPullNote"));
             EXPECT_TRUE(note && note->isVisible() && note->text().contains(QStringLiteral("http://"))
                         && !note->text().contains(QStringLiteral("does not start")));
             EXPECT_TRUE(vctest::windowInOrder(w, QStringLiteral("EncoderWizard-WMA-pull")));
             w->Edit7->setValue(8088);
             w->Edit8->setValue(12);
         },
         5, "WMA=8088;12", ""},
    };
    for (const auto &c : cases) {
        // The old password matters for the rows that expect an empty one: it proves that the
        // wizard clears the field and does not merely leave it alone.
        auto w = Shown(QString(), QStringLiteral("old"));
        c.Fill(w.get());
        EXPECT_EQ(Page(*w), c.LastPage) << c.Name;
        EXPECT_EQ(w->Button2->text(), QStringLiteral("Finish")) << c.Name;
        EXPECT_TRUE(w->Button1->isEnabled()) << c.Name;
        w->Button2->click();
        EXPECT_EQ(w->result(), QDialog::Accepted) << c.Name;
        EXPECT_EQ(editor.ed_server->text(), QString::fromLatin1(c.Server)) << c.Name;
        EXPECT_EQ(editor.ed_Password->text(), QString::fromLatin1(c.Password)) << c.Name;
    }
    // The list was not cleared between rows, so this covers the whole table.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    // Read after the loop, so it belongs to the last route finished; a row of another kind added
    // at the end of the table can change the expected number.
    EXPECT_EQ(WizardServerKind, 4);
}

TEST_F(EncoderWizard, MissingValuesAreRefusedAndNothingIsWritten)
{
    // The ",1" pre-selects the second kind, so one click on "Next >" reaches the address page with
    // a stream ID field.
    auto w = Shown(QStringLiteral("sc.example.org:8000,1"), QStringLiteral("pw"));
    w->Button2->click();
    // ASSERT, because the clicks below mean something else on another page.
    ASSERT_EQ(Page(*w), 1);
    // One value is missing per attempt: first the stream ID with a good address, then the address
    // with a good stream ID. Each Finish must therefore raise exactly one box, and an address of
    // blanks counts as missing.
    w->Edit5->clear();
    w->Button2->click();
    w->Edit5->setText("2");
    w->Edit1->setText("  ");
    w->Button2->click();
    EXPECT_EQ(boxes, (QStringList{"Error: Please enter Stream ID (SID).", "Error: Please enter server address."}));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(editor.ed_server->text(), QStringLiteral("sc.example.org:8000,1"));

    // The kind is switched while page 1 is still showing. Going back and forward again must
    // rebuild that page for a mount point, which the wording of the next box confirms.
    w->RadioButton3->setChecked(true);
    w->Button1->click();
    EXPECT_EQ(Page(*w), 0);
    EXPECT_EQ(w->Button2->text(), QStringLiteral("Next >"));
    EXPECT_FALSE(w->Button1->isEnabled());
    w->Button2->click();
    w->Edit1->setText("ice");
    // A blank mount point is refused; the "/live" default is not put back silently.
    w->Edit5->setText(" ");
    boxes.clear();
    w->Button2->click();
    EXPECT_EQ(boxes, QStringList{"Error: Please enter mount point."});

    // Back from the Windows Media pages goes to the method page; Cancel writes nothing.
    w->Button1->click();
    w->RadioButton4->setChecked(true);
    w->Button2->click();
    // No method is picked on page 3, so landing on page 4 also shows that push is the default.
    w->Button2->click();
    ASSERT_EQ(Page(*w), 4);
    w->Button1->click();
    EXPECT_EQ(Page(*w), 3);
    w->Button3->click();
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_EQ(editor.ed_server->text(), QStringLiteral("sc.example.org:8000,1"));
    EXPECT_EQ(editor.ed_Password->text(), QStringLiteral("pw"));
}

// Adds a local HTTPS server that plays both the web host with the server list and the account
// servers. Answers are files in its folder: "cloudsrv" serves the list, "srv1_encoderwizard"
// serves /encoderwizard on host srv1, and a name ending in ".status" sets the HTTP status. The
// server logs its requests for later checks.
class CloudLookup : public EncoderWizard
{
protected:
    publishtest::TPyServer Https;

    void SetUp() override
    {
        // The base part runs first because the skip below returns from this function, while
        // TearDown still runs afterwards.
        EncoderWizard::SetUp();
        const QString certs = publishtest::TestCertFolder();
        if (!vctest::haveProgram("python3") || certs.isEmpty())
            GTEST_SKIP() << "python3 or openssl missing";
        // The script gets its log file, the folder with the answers, and a certificate with its
        // key.
        ASSERT_TRUE(Https.Start(publishtest::HTTPServerScript,
                                {Https.Dir.filePath("log"), Https.Dir.path(), certs + "/server.pem", certs + "/server.key"}));
        // Makes the client accept certificates of the test's own authority; without it the TLS
        // handshake with the local server would fail. The setting is global, hence the reset in
        // TearDown.
        vc::SetPublishCAFile(certs + QStringLiteral("/ca.pem"));
    }
    void TearDown() override
    {
        vc::SetPublishCAFile({});
        EncoderWizard::TearDown();
    }
    void Answer(const QString &AFile, const QByteArray &ABody) { vctest::writeFile(Https.Dir.filePath(AFile), ABody); }
    // One JSON object for each logged request, in order of arrival, with its "path" and "host".
    QList<QJsonObject> Requests() { return publishtest::RecordedRequests(Https.Dir.filePath("log")); }

    // The wizard on the hosted-service page, the lookup run to its end.
    std::unique_ptr<TEncoderWizardFrm> LookUp(const QString &AUser, const QString &APassword)
    {
        // The old values let the failure tests show that the editor was left as it was.
        auto w = Shown(QStringLiteral("old.example.org:8000"), QStringLiteral("old"));
        // Both names must point to the test server before Finish starts the lookup. The labels
        // from the list go in front of the domain, so "srv1" is asked at srv1.localhost with the
        // test's port.
        w->CloudWebHost = QStringLiteral("localhost:%1").arg(Https.Port);
        w->CloudServerDomain = QStringLiteral("localhost:%1").arg(Https.Port);
        w->rbServerCloud->setChecked(true);
        // The hosted service has a single page, so the wizard jumps from page 0 to 6 and already
        // offers Finish.
        w->Button2->click();
        EXPECT_EQ(Page(*w), 6);
        EXPECT_EQ(w->Button2->text(), QStringLiteral("Finish"));
        w->edCUsername->setText(AUser);
        w->edCPassword->setText(APassword);
        w->Button2->click();
        // The click merely starts the lookup. The window stays disabled until the answer is in,
        // which keeps the user from starting a second one or editing the fields.
        EXPECT_TRUE(w->CloudInProgress);
        EXPECT_FALSE(w->isEnabled());
        // Ends as soon as the flag drops; a lookup that hangs runs out of rounds and fails the
        // check below instead of blocking the test run.
        for (int i = 0; i < 600 && w->CloudInProgress; ++i) // watchdog: 60 s
            Wait100ms();
        EXPECT_FALSE(w->CloudInProgress);
        EXPECT_TRUE(w->isEnabled());
        return w;
    }
};

TEST_F(CloudLookup, TheFirstServerThatKnowsTheAccountFillsTheEditor)
{
    // Commas, blanks and line ends all separate entries, and quotes are stripped, leaving srv1,
    // srv2 and srv3 as usable labels. The first entry contains a dot and is passed over.
    Answer("cloudsrv", "evil.attacker, \"srv1\" ,srv2 srv3\n");
    Answer("srv1_encoderwizard", "FAIL\n");
    // The leading line break and the blanks around the host must not spoil the answer.
    Answer("srv2_encoderwizard",
           "\n<?xml version=\"1.0\"?><server><stream host=\" cast7.example.net \" port=\"8443\" password=\"src-pw\"/></server>");
    // The blank, "&", "=" and "?" check that the login is escaped in the query.
    auto w = LookUp(QStringLiteral("dj anna"), QStringLiteral("p&ss=w?rd"));
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    // Host and port come from the answer, which names no mount point, so "/live" is used.
    EXPECT_EQ(editor.ed_server->text(), QStringLiteral("cast7.example.net:8443/live"));
    EXPECT_EQ(editor.ed_Password->text(), QStringLiteral("src-pw"));
    EXPECT_EQ(editor.cbMetaEnc->currentIndex(), 2);
    EXPECT_TRUE(editor.chUseTLS->isChecked());
    // The relay settings are filled in the same step: the same host but port 80 instead of 8443,
    // the typed password as the admin password and the user name as the mount.
    EXPECT_TRUE(editor.rbUseRelay->isChecked());
    EXPECT_EQ(editor.cbRelayServerType->currentIndex(), 1);
    EXPECT_EQ(editor.edRelayServerAddress->text(), QStringLiteral("cast7.example.net"));
    EXPECT_EQ(editor.edRelayPort->text(), QStringLiteral("80"));
    EXPECT_EQ(editor.ed_adminpass->text(), QStringLiteral("p&ss=w?rd"));
    EXPECT_EQ(editor.edRelayMount->text(), QStringLiteral("dj anna"));

    // The list, then srv1 and srv2 only: the entry that is no single label got nothing,
    // and srv3 was not needed.
    const QList<QJsonObject> r = Requests();
    // ASSERT, since the lines below index three entries.
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0]["path"].toString(), QStringLiteral("/cloudsrv"));
    EXPECT_TRUE(r[1]["host"].toString().startsWith(QStringLiteral("srv1.localhost:")));
    EXPECT_TRUE(r[2]["host"].toString().startsWith(QStringLiteral("srv2.localhost:")));
    // Decoding comes after the query is split, so an unescaped "&" would have cut the password
    // down to "p".
    const QUrlQuery q(QUrl(r[2]["path"].toString()).query());
    EXPECT_EQ(QUrl(r[2]["path"].toString()).path(), QStringLiteral("/encoderwizard"));
    EXPECT_EQ(q.queryItemValue("user", QUrl::FullyDecoded), QStringLiteral("dj anna"));
    EXPECT_EQ(q.queryItemValue("pass", QUrl::FullyDecoded), QStringLiteral("p&ss=w?rd"));
    for (const QJsonObject &o : r)
        EXPECT_FALSE(o["host"].toString().contains(QStringLiteral("evil")));
}

TEST_F(CloudLookup, FailuresEndWithTheirMessages)
{
    // The message depends on all the answers together. If one server failed and the other said
    // FAIL, the account may still be on the failed one, so the user is asked to try again; "not
    // found" needs a list in which no server failed. With only unusable labels nobody is asked,
    // which also ends as "not found".
    struct
    {
        const char *Name;
        QList<QPair<QString, QByteArray>> Files;
        const char *Box;
    } const cases[] = {
        {"every server answers FAIL",
         {{"cloudsrv", "srv1,srv2"}, {"srv1_encoderwizard", "FAIL"}, {"srv2_encoderwizard", " FAIL "}},
         "Error: Account not found."},
        {"other answers are ignored",
         {{"cloudsrv", "srv1"}, {"srv1_encoderwizard", "<html>maintenance</html>"}},
         "Error: Account not found."},
        {"every server fails",
         {{"cloudsrv", "srv1,srv2"}, {"srv1_encoderwizard.status", "500"}, {"srv2_encoderwizard.status", "503"}},
         "Error: Unable to process request at this moment, please try again."},
        {"one fails, one does not know the account",
         {{"cloudsrv", "srv1,srv2"}, {"srv1_encoderwizard.status", "500"}, {"srv2_encoderwizard", "FAIL"}},
         "Error: Unable to process request at this moment, please try again."},
        {"no server list", {{"cloudsrv.status", "404"}}, "Error: Failed to obtain server address."},
        {"only bad labels", {{"cloudsrv", "evil.attacker,-x"}}, "Error: Account not found."},
        {"an answer without a host",
         {{"cloudsrv", "srv1"}, {"srv1_encoderwizard", "<?xml version=\"1.0\"?><server port=\"1\"/>"}},
         "Error: Unable to process request at this moment, please try again."},
    };
    for (const auto &c : cases) {
        // Files of the previous case must go: a leftover "srv1_encoderwizard.status" would still
        // make that server fail in the next one.
        for (const QString &f : QDir(Https.Dir.path()).entryList({"cloudsrv*", "srv*"}, QDir::Files))
            QFile::remove(Https.Dir.filePath(f));
        for (const auto &f : c.Files)
            Answer(f.first, f.second);
        boxes.clear();
        auto w = LookUp(QStringLiteral("u"), QStringLiteral("p"));
        // One box for the whole lookup, however many servers were asked.
        EXPECT_EQ(boxes, QStringList{QString::fromLatin1(c.Box)}) << c.Name;
        EXPECT_TRUE(w->isVisible()) << c.Name;
        EXPECT_EQ(editor.ed_server->text(), QStringLiteral("old.example.org:8000")) << c.Name;
        EXPECT_EQ(editor.ed_Password->text(), QStringLiteral("old")) << c.Name;
    }
}

TEST_F(CloudLookup, ClosingWhileTheLookupRunsIsRefused)
{
    Answer("cloudsrv", "srv1");
    Answer("srv1_encoderwizard", "FAIL");
    auto w = Shown();
    w->CloudWebHost = QStringLiteral("localhost:%1").arg(Https.Port);
    w->CloudServerDomain = QStringLiteral("localhost:%1").arg(Https.Port);
    w->rbServerCloud->setChecked(true);
    w->Button2->click();
    // The first click opens the hosted page, the second starts the lookup; empty login fields do
    // not prevent it.
    w->Button2->click();
    ASSERT_TRUE(w->CloudInProgress);
    // No events ran yet, so the answer cannot have arrived.
    EXPECT_FALSE(w->close());
    w->reject();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(boxes, (QStringList{"Please wait: Request in progress.", "Please wait: Request in progress."}));
    // Once the lookup has ended the refusal must end too, so the same close() now succeeds.
    for (int i = 0; i < 600 && w->CloudInProgress; ++i)
        Wait100ms();
    EXPECT_TRUE(w->close());
}

} // namespace
