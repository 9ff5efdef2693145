// Notifications against a real SMTP server (aiosmtpd with STARTTLS and login) and local
// HTTP(S) servers; the mails are read back with Python's own e-mail parser.
#include "player/broadcast/vc_notify.h"

#include "player/broadcast/tests/publish_testutil.h"

#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace vc;

namespace {

TEST(EmailLimit, BurstPauseAndRestart)
{
    SetEmailLimitClock({});
    struct Step
    {
        int64_t Tick;
        TEmailLimit Expected;
    };
    // Ticks are in milliseconds. The third mail of a burst carries the notice and starts the
    // pause, which is counted from that mail's own tick. After the pause, 70000 without a mail
    // makes the next one the first of a new count, so the mail at + 80000 is the second; without
    // the restart it would be the third and bring the notice.
    const int64_t t0 = 5000000;
    const Step steps[] = {
        {t0, TEmailLimit::elSend},
        {t0 + 10000, TEmailLimit::elSend},
        {t0 + 20000, TEmailLimit::elSendWithNotice},
        {t0 + 30000, TEmailLimit::elDrop},
        {t0 + 200000, TEmailLimit::elDrop}, // a gap of a minute does not end the pause
        {t0 + 20000 + EmailPauseMS - 1, TEmailLimit::elDrop},
        {t0 + 20000 + EmailPauseMS, TEmailLimit::elSend}, // the pause is over: a new burst
        {t0 + 20000 + EmailPauseMS + 70000, TEmailLimit::elSend},
        {t0 + 20000 + EmailPauseMS + 80000, TEmailLimit::elSend}, // a gap of a minute restarts the count
    };
    for (const Step &s : steps)
        EXPECT_EQ(CountEmailNotification(s.Tick), s.Expected) << s.Tick;
    SetEmailLimitClock({});
}

// A waiter that sees no thread left may free what the work refers to: the work's own
// holdings must be gone by then, however long letting go of them takes.
TEST(PublishThreads, TheWorksHoldingsAreGoneWhenTheWaitEnds)
{
    struct TSlowToFree
    {
        explicit TSlowToFree(std::atomic<bool> *AFreed) : Freed(AFreed) {}
        std::atomic<bool> *Freed;
        ~TSlowToFree()
        {
            // The delay opens a gap between the end of the work and the end of what it captured; a
            // wait that returned in between would find Freed still false.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            Freed->store(true);
        }
    };
    std::atomic<bool> freed{false};
    TThreadCounter counter{0};
    auto held = std::make_shared<TSlowToFree>(&freed);
    ASSERT_TRUE(StartCountedThread(counter, [held] {}));
    // The test gives up its own reference, so whatever still keeps the object alive is the copy
    // captured for the thread.
    held.reset();
    ASSERT_TRUE(WaitForPublishThreads(20000));
    EXPECT_EQ(counter.load(), 0);
    EXPECT_TRUE(freed.load());
}

// Sets up SMTP mail in P and gives the e-mail limit a clock that stands still unless a test moves
// it. The mail server is not started here: tests that need it call StartSMTP, add requests, send,
// and wait with Settle before they look at Log or Mails.
class Notify : public publishtest::PublishFixture
{
protected:
    void SetUp() override
    {
        PublishFixture::SetUp();
        Clock = 10000000;
        // The lambda refers to this fixture, so TearDown has to take it out before the object is
        // gone.
        SetEmailLimitClock([this] { return Clock.load(); });
        P->bHTTPOn = true;
        P->EmailService = TEmailServiceType::esSMTP;
        P->EmailHost = QStringLiteral("127.0.0.1");
        P->EmailUser = QStringLiteral("vc");
        P->EmailPassword = QStringLiteral("mail-pw");
        P->EmailUseTLS = true;
        P->EmailFrom = QStringLiteral("station@example.org");
        P->EmailSubject = QStringLiteral("On air \u00fcber alles");
    }
    void TearDown() override
    {
        SetEmailLimitClock({});
        PublishFixture::TearDown();
    }
    THTTPRequest *Add(const QString &AURL)
    {
        THTTPRequest *r = P->HTTPReq->Add();
        r->URL = AURL;
        // A new request takes part in playback exports by default; these tests are about the other
        // kinds, which each test switches on itself.
        r->NotifyPlayback = false;
        return r;
    }
    bool StartSMTP()
    {
        // Py is kept because Mails runs its parser with the same interpreter. False covers a
        // missing module, missing certificates and a server that did not start, and the tests skip
        // on it.
        Py = publishtest::PythonWith(QStringLiteral("aiosmtpd"));
        if (Py.isEmpty() || Certs().isEmpty())
            return false;
        if (!Smtp.Start(publishtest::SMTPServerScript,
                        {Smtp.Dir.path(), Certs() + "/server.pem", Certs() + "/server.key"}, Py))
            return false;
        P->EmailPort = Smtp.Port;
        return true;
    }
    // Each kept mail as "rcpt|tls|to|subject|body", read by Python's e-mail parser.
    QStringList Mails()
    {
        // Each line has six fields, with the From header fifth and the body last. Line breaks in
        // the body become visible marks, since a mail must stay on one line for the split below; a
        // | in a subject or text would shift the fields. policy.default is what provides
        // get_content and decoded headers.
        const char *script = R"PY(
import sys, glob, email, email.policy
for f in sorted(glob.glob(sys.argv[1] + '/mail*.eml')):
    m = email.message_from_binary_file(open(f, 'rb'), policy=email.policy.default)
    body = m.get_content().replace('\r', '<CR>').replace('\n', '<LF>')
    print('|'.join([m['X-Rcpt'], m['X-TLS'], str(m['To']), str(m['Subject']), str(m['From']), body]))
)PY";
        QByteArray out;
        vctest::runProgram(Py, {"-c", script, Smtp.Dir.path()}, &out);
        QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
        return lines;
    }
    std::atomic<int64_t> Clock{0};
    QString Py;
    publishtest::TPyServer Smtp;
};

TEST_F(Notify, TwoAddressesTwoMailsOverSTARTTLSWithLogin)
{
    if (!StartSMTP())
        GTEST_SKIP() << "aiosmtpd or openssl missing";
    // One request with two addresses, parted by a semicolon, gives two mails. The silence request
    // does not answer to ntError and stays quiet.
    Add(QStringLiteral("ops@example.org; chief@example.org"))->NotifyErrors = true;
    Add(QStringLiteral("silence@example.org"))->NotifySilence = true;
    SendNotification(QStringLiteral("Disk full"), TVcNotifyType::ntError, -1);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Log.isEmpty()) << Log.join('\n').toStdString();
    const QStringList mails = Mails();
    ASSERT_EQ(mails.size(), 2) << mails.join('\n').toStdString();
    QStringList rcpts;
    for (const QString &m : mails) {
        const QStringList f = m.split('|');
        ASSERT_EQ(f.size(), 6) << m.toStdString();
        rcpts << f[0];
        EXPECT_EQ(f[1], "1"); // the message went after STARTTLS
        // Each mail names just its own recipient in To.
        EXPECT_EQ(f[2], f[0]);
        EXPECT_EQ(f[3], QStringLiteral("On air \u00fcber alles"));
        EXPECT_TRUE(f[4].contains("station@example.org"));
        EXPECT_TRUE(f[5].startsWith('[')) << f[5].toStdString();
        EXPECT_TRUE(f[5].contains(QStringLiteral("] Disk full (Profile: "))) << f[5].toStdString();
        EXPECT_TRUE(f[5].contains(QStringLiteral(", instance: ") + QCoreApplication::applicationFilePath()));
    }
    rcpts.sort();
    EXPECT_EQ(rcpts, QStringList({"chief@example.org", "ops@example.org"}));
}

TEST_F(Notify, FourRapidMailsTheThirdWithTheNoticeTheFourthDroppedAndLogged)
{
    if (!StartSMTP())
        GTEST_SKIP() << "aiosmtpd or openssl missing";
    Add(QStringLiteral("ops@example.org"))->NotifyServer = true;
    for (int i = 1; i <= 4; ++i) {
        SendNotification(QStringLiteral("Encoder %1 down (output %1)").arg(i), TVcNotifyType::ntServer, -1);
        // Waiting in each round keeps the mails in order. The clock then moves ten seconds, so
        // they are sent at 0, 10, 20 and 30 seconds: the third brings the notice, the fourth falls
        // into the pause.
        ASSERT_TRUE(Settle());
        Clock += 10000;
    }
    const QStringList mails = Mails();
    ASSERT_EQ(mails.size(), 3);
    EXPECT_FALSE(mails[1].contains("Too many"));
    // The notice hangs on the end of the text after a single carriage return.
    EXPECT_TRUE(mails[2].endsWith(
        "<CR>*** Too many email notifications; no notifications will be sent for the next 2 hours!"))
        << mails[2].toStdString();
    ASSERT_EQ(Log.size(), 1) << Log.join('\n').toStdString();
    EXPECT_TRUE(Log[0].startsWith("0n E-mail notification not sent (too many e-mail notifications): Encoder 4 down"));
}

TEST_F(Notify, RefusedLoginIsReportedWithoutNotification)
{
    if (!StartSMTP())
        GTEST_SKIP() << "aiosmtpd or openssl missing";
    P->EmailPassword = QStringLiteral("not-the-pw");
    THTTPRequest *r = Add(QStringLiteral("ops@example.org"));
    r->NotifyErrors = true;
    r->Name = QStringLiteral("Staff");
    SendNotification(QStringLiteral("x"), TVcNotifyType::ntError, -1);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Log.size(), 1);
    // The log numbers requests from 1 and puts the name after the number when there is one.
    EXPECT_EQ(Log[0], "0n Notification (#1: Staff) error: Error sending to ops@example.org (E-mail authentication error.)");
    EXPECT_TRUE(Mails().isEmpty());

    // The settings dialog's test mail raises the same.
    TEmailParams p = LoadEmailParams();
    try {
        // Here the error reaches the caller as an exception, without the request number and
        // address that the log line has.
        SendEmailNotification(QStringLiteral("ops@example.org"), QStringLiteral("test"), p);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "E-mail authentication error.");
    }
}

class NotifyHTTP : public Notify
{
protected:
    void SetUp() override
    {
        Notify::SetUp();
        if (!vctest::haveProgram("python3") || Certs().isEmpty())
            GTEST_SKIP() << "python3 or openssl missing";
        ASSERT_TRUE(Http.Start(publishtest::HTTPServerScript, {Http.Dir.filePath("log"), Http.Dir.path(),
                                                               Certs() + "/server.pem", Certs() + "/server.key"}));
    }
    QString Base() const { return QStringLiteral("https://127.0.0.1:%1").arg(Http.Port); }
    // The log is read afresh on each call and holds the requests since the server's start, so
    // counts add up within a test.
    QList<QJsonObject> Requests() { return publishtest::RecordedRequests(Http.Dir.filePath("log")); }
    publishtest::TPyServer Http;
};

TEST_F(NotifyHTTP, PostCarriesKindAndTextAndTestsSendWhenSwitchedOff)
{
    THTTPRequest *r = Add(Base() + QStringLiteral("/hook?kind=%msgtype&text=%msgtext"));
    r->RequestType = QStringLiteral("POST");
    r->NotifyServer = true;
    THTTPRequest *g = Add(Base() + QStringLiteral("/get?k=%msgtype"));
    g->NotifySilence = true;
    SendNotification(QStringLiteral("Cannot connect & retry (output 2)"), TVcNotifyType::ntServer, -1);
    ASSERT_TRUE(Settle());
    auto reqs = Requests();
    ASSERT_EQ(reqs.size(), 1) << Log.join('\n').toStdString();
    EXPECT_EQ(reqs[0]["method"].toString(), "POST");
    // For a POST the part after the question mark moves into the body, and the path is sent
    // without it. The & in the text has to be encoded there, or the form would end the value after
    // "connect".
    EXPECT_EQ(reqs[0]["path"].toString(), "/hook");
    const QUrlQuery form(reqs[0]["body"].toString());
    EXPECT_EQ(form.queryItemValue("kind"), "server");
    EXPECT_TRUE(form.queryItemValue("text", QUrl::FullyDecoded).startsWith("Cannot connect & retry (output 2) (Profile: "));

    // Switched off: nothing, except the settings dialog's test of one request.
    P->bHTTPOn = false;
    SendNotification(QStringLiteral("quiet"), TVcNotifyType::ntSilence, -1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Requests().size(), 1);
    g->Enabled = false;
    // The last argument is an index from 0, so 1 is g, while -1 goes to the requests that want
    // this kind. Naming one request overrides both its own Enabled and bHTTPOn.
    SendNotification(QStringLiteral("test"), TVcNotifyType::ntSilence, 1);
    ASSERT_TRUE(Settle());
    reqs = Requests();
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[1]["path"].toString(), "/get?k=silence");
}

TEST_F(NotifyHTTP, HostedMailRequestEncodesEveryValue)
{
    TEmailParams p;
    p.EmailService = TEmailServiceType::esHosted;
    p.EmailServiceHost = QStringLiteral("127.0.0.1:%1").arg(Http.Port);
    p.EmailServiceKey = QStringLiteral("k&=1");
    p.EmailSubject = QStringLiteral("S?");
    p.EmailFrom = QStringLiteral("Radio #1");
    SendEmailNotification(QStringLiteral(" a@b.org "), QStringLiteral("line 1\nline 2&x"), p);
    const auto reqs = Requests();
    ASSERT_EQ(reqs.size(), 1);
    // Blanks around the address are trimmed; blanks inside a value become %20 and the line break
    // %0A. EmailFrom goes out as fromname.
    EXPECT_EQ(reqs[0]["path"].toString(),
              "/emailservice?key=k%26%3D1&to=a%40b.org&subject=S%3F&body=line%201%0Aline%202%26x&fromname=Radio%20%231");

    // A file named after the path with .status added sets the code the test server answers with.
    vctest::writeFile(Http.Dir.filePath("emailservice.status"), "403");
    EXPECT_THROW(SendEmailNotification(QStringLiteral("a@b.org"), QStringLiteral("x"), p), Exception);
}

} // namespace
