// The help shipped in the language folder: every topic a window opens has its page, every
// link between the pages leads somewhere, the pages parse as HTML (xmllint), and a topic
// without a page opens the index in the desktop's browser.
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "testsupport/urlcatcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Checks the help pages as files, then what ShowHelpFile does with a topic. A topic is asked for
// as HelpFile plus "::/" plus the page name, while the pages themselves are plain files in
// HelpFolder. The first test resolves the topics, the second follows the links between all pages,
// and the third catches the addresses and message boxes that a user would get.
const QString HelpFile = QStringLiteral(VC_LANG_DIR "/En/help.chm");
const QString HelpFolder = QStringLiteral(VC_LANG_DIR "/En/help");

TEST(HelpPages, EveryTopicTheWindowsOpenHasItsPage)
{
    const char *topics[] = {
        "settings2.htm#multiple_artists", "using_track_list.htm", "songrequests.htm", "sweepers.htm",
        "scheduling_playback.htm", "scheduler_options.htm", "scheduler_commands.htm", "events-overview.htm",
        "Teasers.htm", "stream_and_podcast_playback.htm", "automatic_time_announcements.htm",
        "title-format-variables.htm", "setting_up_pfl.htm", "vellacast__quick_start.htm", "playback.htm",
    };
    for (const char *t : topics) {
        const QString topic = QString::fromLatin1(t);
        const QUrl url = vc::HelpFileTarget(HelpFile + QStringLiteral("::/") + topic);
        // For "settings2.htm#multiple_artists" the file name is "settings2.htm", and the part
        // after "#" becomes the address's fragment.
        EXPECT_EQ(url.fileName(), topic.section(QLatin1Char('#'), 0, 0)) << t;
        // A browser opens a page with an unknown anchor at its top without complaint, so the id is
        // looked for in the page's text.
        if (topic.contains(QLatin1Char('#'))) {
            QFile f(url.toLocalFile());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll().contains("id=\"" + url.fragment().toUtf8() + "\"")) << t;
        }
    }
}

TEST(HelpPages, LinksLeadToShippedPagesAndEveryPageParses)
{
    const QStringList pages = QDir(HelpFolder).entryList({QStringLiteral("*.htm")}, QDir::Files);
    ASSERT_TRUE(pages.contains(QStringLiteral("index.htm")));
    QSet<QString> linkedFromIndex;
    // The capture stops at "#" or the closing quote: "a.htm#b" gives "a.htm", and "#b" gives an
    // empty target, a link within the page, which is skipped. Any other target is looked up as a
    // file in the help folder, so a web address in a page fails this test.
    const QRegularExpression href(QStringLiteral("(?:href|src)=\"([^\"#]*)"));
    for (const QString &p : pages) {
        QFile f(HelpFolder + QLatin1Char('/') + p);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = href.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            if (target.isEmpty())
                continue;
            EXPECT_TRUE(QFileInfo::exists(HelpFolder + QLatin1Char('/') + target)) << p.toStdString() << " -> "
                                                                                   << target.toStdString();
            if (p == QLatin1String("index.htm"))
                linkedFromIndex << target;
        }
    }
    // A page linked only from another page is not enough: a new page needs its own link in
    // index.htm.
    for (const QString &p : pages) {
        if (p != QLatin1String("index.htm")) {
            EXPECT_TRUE(linkedFromIndex.contains(p)) << p.toStdString() << " is not in the contents";
        }
    }

    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // Skips only now, so the link checks above count without xmllint too.
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    for (const QString &p : pages) {
        QProcess lint;
        lint.start(xmllint, {QStringLiteral("--html"), QStringLiteral("--noout"), HelpFolder + QLatin1Char('/') + p});
        ASSERT_TRUE(lint.waitForFinished(60000));
        EXPECT_EQ(lint.exitCode(), 0) << p.toStdString();
        EXPECT_TRUE(lint.readAllStandardError().isEmpty()) << p.toStdString();
    }
}

TEST(HelpPages, TheBrowserGetsThePageOrTheIndexAndAMissingHelpIsTold)
{
    auto catcher = std::make_unique<vctest::TUrlCatcher>();
    QStringList boxes;
    const vc::TMessageBoxPresenter old = vc::SetMessageBoxPresenter([&](const QString &T, const QString &C, int) {
        boxes << C + QStringLiteral(": ") + T;
        return IDOK;
    });
    // Three cases: a page that exists, a missing page in a help that exists, and a help that is
    // not there. The first two open an address, the third shows a box, hence two addresses and one
    // box below.
    ShowHelpFile(HelpFile + QStringLiteral("::/sweepers.htm"));
    ShowHelpFile(HelpFile + QStringLiteral("::/no_such_topic.htm"));
    ShowHelpFile(QStringLiteral(VC_LANG_DIR "/Xx/nowhere/help.chm::/sweepers.htm"));
    // The addresses are copied and both hooks undone before the first ASSERT. A failed one leaves
    // the test at once, and the presenter would then still refer to this function's variables.
    const QList<QUrl> opened = catcher->Urls;
    catcher.reset();
    vc::SetMessageBoxPresenter(old);

    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(HelpFolder + QStringLiteral("/sweepers.htm")));
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(HelpFolder + QStringLiteral("/index.htm")));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QLatin1String("Help: The help is not installed"))) << boxes[0].toStdString();
}

} // namespace

