// The web page frame against Python's HTTP server on 127.0.0.1, through the web engine
// module: navigating, the address shown after it, back, forward, reset, the https retry
// of an address without a scheme, and the shared history.
#include "player/panels/fr_webbrowser.h"

#include "core/playerini.h"
#include "core/profile.h"
#include "core/systemini.h"
#include "core/settingsstartup.h"
#include "player/panels/tests/panel_testutil.h"
#include "player/panels/tests/webengine_testpath.h"
#include "player/panels/web/vc_webengine.h"
#include "player/playout/tests/playout_testutil.h"
#include "testsupport/testutil.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using vc::TWebBrowserFr;

// Serves two small pages from a temporary directory and shows one browser frame that reads them
// over real HTTP.
class WebPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // The tests run as root in CI, where the engine's sandbox cannot start.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // The title of each page is its name, so a test can tell which page is loaded without
        // relying on the address shown.
        for (const char *n : {"a", "b"})
            ASSERT_TRUE(vctest::writeFile(Dir.filePath(QStringLiteral("%1.html").arg(QLatin1String(n))),
                                          QByteArray("<html><head><title>") + n + "</title></head><body>" + n +
                                              "</body></html>"));
        Port = vctest::freePort();
        Server.setProgram(paneltest::Python());
        Server.setArguments({QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(Port),
                             QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                             Dir.path()});
        Server.start();
        ASSERT_TRUE(Server.waitForStarted());
        // A started process is not yet a listening server, so connections are tried until one
        // succeeds or ten seconds pass.
        ASSERT_TRUE(vctest::waitUntil([this] {
            QTcpSocket s;
            s.connectToHost(QStringLiteral("127.0.0.1"), quint16(Port));
            return s.waitForConnected(200);
        }, 10000));
        Fr = std::make_unique<TWebBrowserFr>(Settings);
        Fr->Init();
        Fr->resize(800, 600);
        Fr->show();
    }
    void TearDown() override
    {
        // The frame goes first, while the server and the settings it refers to still exist.
        Fr.reset();
        Server.kill();
        // Waits for the end of the process, since kill only requests it and a QProcess should not
        // be destroyed while running.
        Server.waitForFinished();
    }
    QString Url(const char *AName) const { return QStringLiteral("http://127.0.0.1:%1/%2.html").arg(Port).arg(QLatin1String(AName)); }
    // Runs ADo and waits for the page it loads; its result.
    bool Loaded(const std::function<void()> &ADo)
    {
        int done = 0;
        bool ok = false;
        // Connected before ADo runs, so even a signal sent at once is counted.
        const QMetaObject::Connection c =
            QObject::connect(Fr.get(), &TWebBrowserFr::NavigationCompleted, [&](bool AOk) {
                ++done;
                ok = AOk;
            });
        ADo();
        const bool arrived = vctest::waitUntil([&] { return done > 0; }, 30000);
        // The slot writes to local variables, so a late signal after a timeout must no longer
        // reach it.
        QObject::disconnect(c);
        return arrived && ok;
    }
    void Type(const QString &AText)
    {
        // Only fills in the address; a test has to call EnterAddress or another method to load it.
        Fr->findChild<QComboBox *>(QStringLiteral("cbURL"))->setEditText(AText);
    }

    QTemporaryDir Dir;
    QProcess Server;
    int Port = 0;
    TProfileStd Prof;
    TPlayerIni Player;
    TSystemIni System;
    // Built from the three members above it, so it must stay declared after them. Fr comes last
    // for the same reason and is destroyed before what it uses.
    vc::TSettingsRefs Settings{&Prof, Player, System};
    std::unique_ptr<TWebBrowserFr> Fr;
};

TEST_F(WebPage, NavigatesBackForwardResetAndKeepsTheHistory)
{
    // Before any navigation there is no view: back and forward do nothing.
    Fr->Back();
    Fr->Forward();
    EXPECT_EQ(Fr->View(), nullptr);

    Type(Url("a"));
    ASSERT_TRUE(Loaded([this] { Fr->EnterAddress(); }));
    EXPECT_EQ(Fr->AddressText(), Url("a"));
    EXPECT_EQ(Fr->LastNavAddress(), Url("a"));
    EXPECT_EQ(Fr->View()->Title(), QStringLiteral("a"));
    Type(Url("b"));
    ASSERT_TRUE(Loaded([this] { Fr->EnterAddress(); }));
    EXPECT_EQ(Fr->View()->Title(), QStringLiteral("b"));
    ASSERT_TRUE(Loaded([this] { Fr->Back(); }));
    EXPECT_EQ(Fr->AddressText(), Url("a"));
    ASSERT_TRUE(Loaded([this] { Fr->Forward(); }));
    EXPECT_EQ(Fr->AddressText(), Url("b"));
    // Loads the current address again; the entry for it in the history is not repeated.
    ASSERT_TRUE(Loaded([this] { Fr->Reset(); }));
    EXPECT_EQ(Fr->AddressText(), Url("b"));
    Type(Url("a"));
    ASSERT_TRUE(Loaded([this] { Fr->EnterAddress(); }));
    // Newest first, repeats kept, in the box's list and the profile alike.
    const QStringList history{Url("a"), Url("b"), Url("a")};
    // Only the three entered addresses are listed: going back, going forward and resetting add
    // nothing.
    EXPECT_EQ(Fr->History(), history);
    EXPECT_EQ(Prof.BrowserHistory, history.join(QLatin1Char('\n')));
    // Another tab starts with the same history.
    TWebBrowserFr other(Settings);
    other.Init();
    EXPECT_EQ(other.History(), history);
}

TEST_F(WebPage, APageProcessThatDiesShowsTheHintWithTheSupportLinkOnlyWhenSet)
{
    playouttest::EnsureSettingsModule();
    for (const QString support : {QString(), QStringLiteral("https://support.example/vc")}) {
        SCOPED_TRACE(support.toStdString());
        Player.SupportURL = support;
        // Each pass gets a new frame, because the previous one has lost its page process and shows
        // the hint. The support address is set before the frame is built.
        Fr = std::make_unique<TWebBrowserFr>(Settings);
        Fr->Init();
        Fr->resize(800, 600);
        Fr->show();
        Type(Url("a"));
        ASSERT_TRUE(Loaded([&] { Fr->NavigateToAddress(); }));
        vc::web::IWebView *view = Fr->View();
        ASSERT_TRUE(view);
        const qint64 pid = view->RenderProcessPid();
        // The check guards the kill below: a pid of 0 would signal the test's own process group,
        // and -1 every process it may signal.
        ASSERT_GT(pid, 0);
        ::kill(pid_t(pid), SIGKILL);
        // The engine notices the death of its process some time later, so the hint is waited for.
        ASSERT_TRUE(vctest::waitUntil([&] { return Fr->BrowserHint()->isVisible(); }, 30000));
        const QString hint = Fr->BrowserHint()->toPlainText();
        EXPECT_TRUE(hint.startsWith(QStringLiteral("The web browser could not be initialized.\n\nPlease install")));
        EXPECT_EQ(hint.contains(QStringLiteral("For more information please see this link")), !support.isEmpty());
        if (!support.isEmpty())
            EXPECT_TRUE(hint.endsWith(QStringLiteral("this link\n") + support));
        EXPECT_FALSE(view->Widget()->isVisible());
    }
}

TEST_F(WebPage, AnAddressWithoutSchemeIsTriedOverHttps)
{
    const QString bare = QStringLiteral("127.0.0.1:%1/a.html").arg(Port);
    Type(bare);
    // The plain server answers no TLS: the page fails, but it was asked over https.
    Loaded([this] { Fr->EnterAddress(); });
    // The result of the load is ignored on purpose; the address the view was given is what counts.
    // The port stays the typed one and is not replaced by the default of https.
    EXPECT_EQ(Fr->View()->Url().scheme(), QStringLiteral("https"));
    EXPECT_EQ(Fr->View()->Url().port(), Port);
}

TEST_F(WebPage, AResetWithAnEmptyBrowserOpensTheBoxsAddress)
{
    Fr->SetLastNavAddress(QString()); // nothing to show yet
    Type(Url("b"));
    // With the last address cleared, the text in the box is the only address left for a reset to
    // open.
    ASSERT_TRUE(Loaded([this] { Fr->Reset(); }));
    EXPECT_EQ(Fr->View()->Title(), QStringLiteral("b"));
}

TEST(WebPageAddresses, WhatTheViewIsGiven)
{
    // An existing scheme is kept as typed, in capitals too. A host with a port, such as
    // localhost:8000, must not be taken for a scheme named localhost. Text that gives no valid
    // address, or only blanks, yields an empty string.
    const struct
    {
        const char *Typed, *Given;
    } cases[] = {
        {"http://example.org/x", "http://example.org/x"},
        {"HTTPS://example.org", "HTTPS://example.org"},
        {"example.org/path", "https://example.org/path"},
        {"localhost:8000", "https://localhost:8000"},
        {"127.0.0.1:8000/a", "https://127.0.0.1:8000/a"},
        {"about:blank", "about:blank"},
        {"http://bad host/", ""},
        {"  ", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TWebBrowserFr::AddressForView(QLatin1String(c.Typed)), QLatin1String(c.Given)) << c.Typed;
}

TEST(WebPageAddresses, HistoryKeepsTwentyNewestWithRepeats)
{
    QStringList l;
    // Adds site0, site1, site2 in turn, 25 times. The last twenty, i from 5 to 24, remain.
    for (int i = 0; i < 25; ++i)
        l = TWebBrowserFr::AddToHistory(l, QStringLiteral("site%1").arg(i % 3));
    ASSERT_EQ(l.size(), 20);
    EXPECT_EQ(l.first(), QStringLiteral("site0")); // 24 % 3
    EXPECT_EQ(l[1], QStringLiteral("site2"));
    // The multiples of 3 from 5 to 24 are 6, 9, 12, 15, 18, 21 and 24, which makes seven.
    EXPECT_EQ(l.count(QStringLiteral("site0")), 7);
}

} // namespace
