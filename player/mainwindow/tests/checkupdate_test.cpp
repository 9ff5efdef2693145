// The update check against an HTTPS server of the test's own (a certificate authority made
// at test time): the form fields as Python's email package reads them, the dialog's result
// for a table of answers, and a dialog closed while the server stalls.
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "player/broadcast/tests/publish_testutil.h"
#include "player/mainwindow/frm_checkupdate.h"
#include "player/playout/tests/playout_testutil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Logs each POST's form fields (parsed by the email package) as a JSON line in argv[1] and
// answers with the file argv[2]; an answer "STALL" keeps the request waiting.
const char *UpdateServerScript = R"PY(
import sys, ssl, json, time
from email.parser import BytesParser
from email.policy import default
from http.server import ThreadingHTTPServer, BaseHTTPRequestHandler
class H(BaseHTTPRequestHandler):
    def do_POST(self):
        n = int(self.headers.get('Content-Length') or 0)
        raw = self.rfile.read(n)
        msg = BytesParser(policy=default).parsebytes(
            b'Content-Type: ' + self.headers['Content-Type'].encode() + b'\r\n\r\n' + raw)
        fields = {}
        for part in msg.iter_parts():
            fields[part.get_param('name', header='content-disposition')] = part.get_content()
        with open(sys.argv[1], 'a') as log:
            log.write(json.dumps({'path': self.path, 'multipart': msg.is_multipart(), 'fields': fields}) + '\n')
        data = open(sys.argv[2], 'rb').read()
        if data == b'STALL':
            time.sleep(60)
        self.send_response(200)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def log_message(self, *a): pass
s = ThreadingHTTPServer(('127.0.0.1', 0), H)
s.daemon_threads = True
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(sys.argv[3], sys.argv[4])
s.socket = ctx.wrap_socket(s.socket, server_side=True)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";

constexpr const char *Installed = "7.1.0.9";

// Tells whether a thread named "CheckLatest" lives in this process, by reading the comm file of
// each entry under /proc/self/task. Linux keeps at most 15 characters of a thread's name, so these
// 11 are stored whole. If the worker's name changes, this must change too, or the waits for its
// end pass at once.
bool CheckThreadRuns()
{
    for (const QString &t : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A thread can end between the listing and this open; the open then fails and the entry is
        // passed over. The kernel ends the name with a newline, hence the trimming below.
        QFile f(QStringLiteral("/proc/self/task/%1/comm").arg(t));
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "CheckLatest")
            return true;
    }
    return false;
}

// Runs the event loop in slices of at most 10 ms until ADone holds, so timers and queued calls of
// this thread go on while a test waits. ADone is asked before the clock: a condition that already
// holds returns true with no event processed. After more than AMs milliseconds the result is
// false.
template <class F> bool WaitUntil(F ADone, int AMs = 15000)
{
    QElapsedTimer w;
    w.start();
    while (!ADone()) {
        if (w.elapsed() > AMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Joins the test and the server script through two files: the script appends each request to Log
// and reads Answer anew for each one, so a test can change the answer without a restart. Each test
// gets its own server process and its own list of boxes.
class UpdateCheck : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        playouttest::EnsureSettingsModule();
        // Sets the version only when there is none yet. One that another test of the same program
        // has set stays, and SetUp then skips.
        if (GetExeVersion({}).isEmpty())
            QCoreApplication::setApplicationVersion(QString::fromLatin1(Installed));
    }
    void SetUp() override
    {
        if (GetExeVersion({}) != QLatin1String(Installed))
            GTEST_SKIP() << "the program's version was set elsewhere";
        const QString certs = publishtest::TestCertFolder();
        const QString py = publishtest::PythonWith(QStringLiteral("ssl, email"));
        if (certs.isEmpty() || py.isEmpty())
            GTEST_SKIP() << "python3 or openssl missing";
        vc::SetUpdateCheckCAFile(certs + QStringLiteral("/ca.pem"));
        Log = Server.Dir.filePath(QStringLiteral("log.jsonl"));
        Answer = Server.Dir.filePath(QStringLiteral("answer"));
        SetAnswer("");
        // The list becomes argv[1] to argv[4] of the script: log, answer, certificate, key. Their
        // order must match the script's.
        ASSERT_TRUE(Server.Start(UpdateServerScript, {Log, Answer, certs + "/server.pem", certs + "/server.key"}, py));
        // The script binds to port 0 and prints the port it was given, so the address can be built
        // only after the start.
        PlayerIni()->UpdateURL = QStringLiteral("https://127.0.0.1:%1/check/").arg(Server.Port);
        PlayerIni()->WebSiteURL.clear();
        // Stands in for the real message box, which would wait for a click. It notes the text and
        // answers IDOK at once.
        Previous = vc::SetMessageBoxPresenter([this](const QString &AText, const QString &, int) {
            Boxes << AText;
            return IDOK;
        });
    }
    void TearDown() override
    {
        // A check must not run on into the next test, so the worker's end is awaited before the
        // certificate file and the address are reset. GoogleTest calls TearDown after a skipped
        // SetUp too, when Previous is still empty.
        EXPECT_TRUE(WaitUntil([] { return !CheckThreadRuns(); }));
        if (Previous)
            vc::SetMessageBoxPresenter(Previous);
        vc::SetUpdateCheckCAFile({});
        if (PlayerIni())
            PlayerIni()->UpdateURL.clear();
    }
    // A failed ASSERT here leaves only this method: the test is marked as failed but carries on.
    void SetAnswer(const QByteArray &AText) { ASSERT_TRUE(vctest::writeFile(Answer, AText)); }
    // Reads the whole log again at each call. A log that does not exist yet means no request, and
    // the empty piece after the last newline is left out. The script logs before it answers, so
    // once a dialog has its result, its request is here.
    QList<QJsonObject> Requests() const
    {
        QList<QJsonObject> r;
        QFile f(Log);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &l : f.readAll().split('\n'))
                if (!l.isEmpty())
                    r << QJsonDocument::fromJson(l).object();
        return r;
    }
    // A dialog shown until its result arrived.
    std::unique_ptr<TCheckUpdateFrm> ShowDialog()
    {
        auto d = std::make_unique<TCheckUpdateFrm>();
        d->Software = QStringLiteral("vc");
        d->show();
        // After a time-out the dialog is still returned, so the caller's own checks run as well
        // and show what it displayed.
        EXPECT_TRUE(WaitUntil([&] { return d->ResultsShown == 1; }));
        return d;
    }

    publishtest::TPyServer Server;
    QString Log, Answer;
    QStringList Boxes;
    vc::TMessageBoxPresenter Previous;
};

TEST_F(UpdateCheck, PostsTheProductAndVersionAsFormData)
{
    SetAnswer("7.1.0.9\n2026-12-01\nchanges\n");
    auto d = ShowDialog();
    const QList<QJsonObject> r = Requests();
    // Exactly one entry: opening the dialog starts one check, and nothing is sent twice.
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["path"].toString(), QStringLiteral("/check/"));
    EXPECT_TRUE(r[0]["multipart"].toBool());
    const QJsonObject fields = r[0]["fields"].toObject();
    EXPECT_EQ(fields.size(), 2);
    EXPECT_EQ(fields["p"].toString(), QStringLiteral("vc"));
    EXPECT_EQ(fields["v"].toString(), QLatin1String(Installed));
    EXPECT_EQ(d->Label2->text(), QLatin1String(Installed));
}

// One server answer with the texts the dialog must show for it. The first line of an answer is the
// version, and fewer than three lines make it an error.
struct TAnswerCase
{
    const char *Name;
    const char *Answer;
    const char *Shown; // Label4
    const char *Result; // lbRes
    bool WhatsNew;
};

class UpdateCheckAnswers : public UpdateCheck, public ::testing::WithParamInterface<TAnswerCase>
{
};

TEST_P(UpdateCheckAnswers, ResultDisplay)
{
    const TAnswerCase c = GetParam();
    SetAnswer(c.Answer);
    auto d = ShowDialog();
    EXPECT_EQ(d->Label4->text(), QString::fromUtf8(c.Shown));
    EXPECT_EQ(d->lbRes->text(), QString::fromUtf8(c.Result));
    // isVisibleTo asks whether the widget would show whenever the dialog does, so the check does
    // not depend on the dialog's own state.
    EXPECT_EQ(d->SuUrlLabel2->isVisibleTo(d.get()), c.WhatsNew);
    EXPECT_FALSE(d->btInstall->isVisibleTo(d.get())); // no installing from here
    // An unusable answer is told in the dialog only; the box is for an address that cannot be
    // used, as tested further down.
    EXPECT_TRUE(Boxes.isEmpty());
}

const char *NewText = "A new version of Vellacast is available!";
const char *LatestText = "You're using the latest version.";
const char *ErrorText = "An error occurred while checking for updates.";

INSTANTIATE_TEST_SUITE_P(
    , UpdateCheckAnswers,
    ::testing::Values(TAnswerCase{"newer", "7.1.0.10\n2026-12-01\nnotes\n", "7.1.0.10", NewText, true},
                      TAnswerCase{"equal", "7.1.0.9\n2026-12-01\nnotes\n", "7.1.0.9", LatestText, false},
                      TAnswerCase{"older", "7.1.0.8\r\n2026-12-01\r\nnotes\r\n", "7.1.0.8", LatestText, false},
                      TAnswerCase{"long_parts", "7.10.0.10\n2026-12-01\nnotes\n", "7.10.0.10", NewText, true},
                      TAnswerCase{"two_lines", "7.1.0.10\n2026-12-01\n", "n/a", ErrorText, false},
                      TAnswerCase{"empty", "", "n/a", ErrorText, false},
                      TAnswerCase{"html", "<!DOCTYPE html>\n<html>\n<body>Not found</body>\n</html>\n", "<!DOCTYPE html>",
                                  ErrorText, false}),
    playouttest::CaseName<TAnswerCase>);

TEST(UpdateVersions, ComparedNumberByNumber)
{
    struct
    {
        const char *Latest, *Installed;
        bool Newer;
    } cases[] = {{"7.1.0.10", "7.1.0.9", true},  {"7.1.0.9", "7.1.0.10", false}, {"7.10.0.10", "7.9.9.9", true},
                 {"7.1.0.9", "7.1.0.9", false},  {"8.0.0.0", "7.99.99.99", true}, {"7.1.0", "7.0.0.0", false},
                 {"7.1.0.9", "", false},         {"n/a", "7.1.0.9", false},       {"7.1.0.9x", "7.0.0.0", false}};
    for (const auto &c : cases)
        EXPECT_EQ(vc::IsNewerVersion(QString::fromLatin1(c.Latest), QString::fromLatin1(c.Installed)), c.Newer)
            << c.Latest << " vs " << c.Installed;
}

// No address, or one without TLS: no request, the error display and the box.
// No address: the dialog says updates are not checked, with no error box; a plain-HTTP
// address is an error. Neither makes a request.
TEST_F(UpdateCheck, NoServiceAddressMakesNoRequest)
{
    // A valid, newer version lies ready, so a check that did get through would show up as a new
    // version and not as the expected text.
    SetAnswer("7.1.0.10\nd\nx\n");
    const struct
    {
        QString Url, Result;
        int BoxCount;
    } cases[] = {
        {QString(), QStringLiteral("Updates are not checked: no update service address is set."), 0},
        {QStringLiteral("http://127.0.0.1:%1/check/").arg(Server.Port), QString::fromLatin1(ErrorText), 1},
    };
    for (const auto &c : cases) {
        Boxes.clear();
        PlayerIni()->UpdateURL = c.Url;
        auto d = ShowDialog();
        EXPECT_EQ(d->lbRes->text(), c.Result) << c.Url.toStdString();
        // the whole text is drawn inside the fixed dialog, wrapped
        QCoreApplication::processEvents();
        QLabel *l = d->lbRes;
        // A wrapping label must be tall enough for its text at its present width; one that does
        // not wrap must be as wide as its single line.
        EXPECT_TRUE(l->wordWrap() ? l->heightForWidth(l->width()) <= l->height() : l->sizeHint().width() <= l->width())
            << c.Url.toStdString() << " " << l->sizeHint().width() << " in " << l->width();
        // A label can hold its text and still stick out of the dialog, so its right edge is mapped
        // into the dialog's coordinates.
        EXPECT_LE(d->lbRes->mapTo(d.get(), QPoint(d->lbRes->width(), 0)).x(), d->width());
        EXPECT_EQ(d->Label4->text(), QStringLiteral("n/a"));
        // An ASSERT, since Boxes[0] is read next.
        ASSERT_EQ(Boxes.size(), c.BoxCount) << c.Url.toStdString();
        if (c.BoxCount)
            EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("An error occurred: ")));
    }
    EXPECT_TRUE(Requests().isEmpty());
}

// Closing the dialog while the server stalls ends the transfer at once (the server would
// keep it for a minute, the time-outs for 25 s); no box, and nothing reaches the freed dialog.
TEST_F(UpdateCheck, ClosedDialogAbortsTheStalledTransfer)
{
    SetAnswer("STALL");
    auto d = std::make_unique<TCheckUpdateFrm>();
    d->Software = QStringLiteral("vc");
    d->show();
    // The script logs the request before it sleeps, so one entry means that the form data has
    // arrived and the transfer now waits for the answer.
    ASSERT_TRUE(WaitUntil([&] { return Requests().size() == 1; }));
    // Without a running worker here, the wait for its end below would pass without proving
    // anything.
    ASSERT_TRUE(CheckThreadRuns());
    d.reset();
    QElapsedTimer t;
    t.start();
    // The limit of 10 s lies below both the 25 s time-outs and the server's 60 s, so only an
    // aborted transfer can meet it.
    EXPECT_TRUE(WaitUntil([] { return !CheckThreadRuns(); }, 10000));
    // Gives calls that the worker may have queued before its end the chance to arrive; one aimed
    // at the dialog would now hit freed memory.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(Boxes.isEmpty());
    EXPECT_EQ(vc::GetLastUpdateCheckResult().LatestVer, QStringLiteral("n/a"));
}

// The silent check shows the menu item only for a newer version.
TEST_F(UpdateCheck, SilentCheckShowsTheMenuItem)
{
    QMenuBar bar;
    vc::TUpdateChecker checker(&bar, {}, nullptr);
    // Both answers go through the same checker, the one without an update first, so the item has
    // to change from hidden to shown. "d" and "x" only fill the second and third line that an
    // answer needs.
    for (const auto &[answer, shown] : {std::pair{"7.1.0.9\nd\nx\n", false}, std::pair{"7.1.0.10\nd\nx\n", true}}) {
        SetAnswer(answer);
        // The log grows over both rounds, so each waits for one entry more than it found.
        const int before = int(Requests().size());
        checker.SetEnabled(true);
        // With an interval of 0 the timer fires at the next pass of the event loop.
        checker.tmrUpdateChecker.setInterval(0);
        ASSERT_TRUE(WaitUntil([&] { return Requests().size() == before + 1; }));
        // At interval 0 the timer could soon start another check, so it is switched off once the
        // request is logged. The result still has to reach the menu through the event loop, hence
        // the rounds below.
        checker.SetEnabled(false);
        ASSERT_TRUE(WaitUntil([] { return !CheckThreadRuns(); }));
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(checker.NewVersion->isVisible(), shown) << answer;
    }
    EXPECT_TRUE(Boxes.isEmpty());
}

} // namespace
