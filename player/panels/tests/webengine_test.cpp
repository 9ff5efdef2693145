// The web engine module: loaded only when a page is first shown (a probe process reads its
// own memory map), and a module that cannot be loaded gives the web tab and the print
// window a text in the page's place, never a crash.
#include "player/panels/fr_webbrowser.h"
#include "player/panels/frm_print.h"
#include "player/panels/tests/panel_testutil.h"
#include "player/panels/tests/webengine_testpath.h"
#include "player/panels/vc_webengineloader.h"

#include "controls/suaccessible.h"
#include "core/playerini.h"
#include "core/systemini.h"
#include "testsupport/testutil.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(WebEngineModule, IsMappedOnlyOnceAPageIsShown)
{
    ASSERT_TRUE(paneltest::GWebEngineModuleSet);
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The tests run as root in CI, where the engine's sandbox cannot start.
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(VC_WEBENGINE_PROBE), {QStringLiteral(VC_WEBENGINE_MODULE)});
    ASSERT_TRUE(probe.waitForFinished(120000));
    const QByteArray out = probe.readAllStandardOutput();
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    // A web tab on screen with no page asked for does not load the engine; the first page does.
    EXPECT_EQ(out, QByteArray("start 0\nshown 0\npage 1\n"));
}

class NoWebEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    void TearDown() override { vc::SetWebEngineModulePath(QStringLiteral(VC_WEBENGINE_MODULE)); }
    QString P(const QString &ARel) const { return Dir.filePath(ARel); }
    QTemporaryDir Dir;
    TPlayerIni Player;
    TSystemIni System;
    vc::TSettingsRefs Settings{nullptr, Player, System};
};

TEST_F(NoWebEngine, TheWebTabAndThePrintWindowSayWhyAndTheReportCanStillBeSaved)
{
    ASSERT_TRUE(vctest::writeFile(P("broken.so"), "not a shared library"));
    ASSERT_TRUE(vctest::writeFile(P("report.htm"), "<p>report</p>"));
    // A library that loads but is no module of ours: zlib, which this process has mapped.
    QString zlib;
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
        for (const QByteArray &line : maps.readAll().split('\n'))
            if (const qsizetype slash = line.indexOf('/'); slash >= 0 && line.contains("/libz.so"))
                zlib = QString::fromLocal8Bit(line.mid(slash));
    }
    ASSERT_FALSE(zlib.isEmpty());
    const struct
    {
        QString Module;
        const char *Reason;
    } cases[] = {
        {P(QStringLiteral("missing.so")), "no such file"},
        {P(QStringLiteral("broken.so")), "broken.so"}, // the loader's own error names the file
        {zlib, "no entry point vc_web_engine"},
        {QStringLiteral("vellacast_webengine.so"), "not an absolute path"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Module.toStdString());
        const QString module = c.Module;
        vc::SetWebEngineModulePath(module);
        QString error;
        EXPECT_EQ(vc::WebEngine(&error), nullptr);
        EXPECT_TRUE(error.contains(QLatin1String(c.Reason))) << error.toStdString();

        vc::TWebBrowserFr fr(Settings);
        fr.Init();
        fr.show();
        fr.findChild<QComboBox *>(QStringLiteral("cbURL"))->setEditText(QStringLiteral("about:blank"));
        fr.EnterAddress();
        fr.Back();
        fr.Forward();
        fr.Reset();
        EXPECT_EQ(fr.View(), nullptr);
        ASSERT_TRUE(fr.BrowserHint()->isVisible());
        const QString hint = fr.BrowserHint()->toPlainText();
        EXPECT_TRUE(hint.startsWith(QStringLiteral("The web browser could not be initialized.\n\n") + error))
            << hint.toStdString();
        EXPECT_TRUE(hint.contains(QStringLiteral("qt6-webengine")));
        EXPECT_EQ(fr.LastNavAddress(), QStringLiteral("about:blank"));

        TPrintFrm f;
        f.FN = QStringLiteral("file://") + P("report.htm");
        EXPECT_EQ(f.WB, nullptr);
        ASSERT_NE(f.EngineHint, nullptr);
        EXPECT_TRUE(f.EngineHint->toPlainText().contains(error));
        EXPECT_FALSE(f.Button1->isEnabled());
        EXPECT_FALSE(f.Button2->isEnabled());
        f.show();
        EXPECT_FALSE(f.LoadReport(1000));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(P("out.pdf"));
        EXPECT_FALSE(f.PrintTo(&printer));
        EXPECT_FALSE(QFile::exists(P("out.pdf")));
        EXPECT_TRUE(f.SaveTo(P("saved.html")));
        EXPECT_EQ(vctest::readFile(P("saved.html")), "<p>report</p>");
        f.hide();
    }
}

// As root the engine would end the process when its sandbox cannot start: the loader
// refuses first, unless the operator switched the sandbox off.
TEST_F(NoWebEngine, AsRootWithItsSandboxTheEngineIsNotStarted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the root user";
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    vc::SetWebEngineModulePath(QStringLiteral(VC_WEBENGINE_MODULE));
    QString error;
    EXPECT_EQ(vc::WebEngine(&error), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("root user"))) << error.toStdString();
    vc::TWebBrowserFr fr(Settings);
    fr.Init();
    fr.show();
    fr.findChild<QComboBox *>(QStringLiteral("cbURL"))->setEditText(QStringLiteral("about:blank"));
    fr.EnterAddress();
    EXPECT_EQ(fr.View(), nullptr);
    EXPECT_TRUE(fr.BrowserHint()->toPlainText().contains(error));
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!flags.isEmpty())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

} // namespace
