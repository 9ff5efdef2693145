// Help shown by the program itself: the shipped pages open in its help window at the topic
// asked for, without any web browser, and the window is drawn in order.
#include "core/helppresenter.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "testsupport/testutil.h"
#include "testsupport/windowcheck.h"
#include "ui/helpwindow.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

TEST(HelpWindow, ShowsTheTopicInTheProgramsOwnWindow)
{
    QTemporaryDir dir;
    // Only the folder En/help is made; the help.chm named in the request below never exists on
    // disk.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("En/help")));
    ASSERT_TRUE(vctest::writeFile(dir.filePath(QStringLiteral("En/help/index.htm")),
                                  "<html><head><title>Contents</title></head><body><a href=\"sweepers.htm\">Sweepers</a>"
                                  "</body></html>"));
    ASSERT_TRUE(vctest::writeFile(dir.filePath(QStringLiteral("En/help/sweepers.htm")),
                                  "<html><head><title>Sweepers</title></head><body><h1>Sweepers</h1><p>Text.</p>"
                                  "<a name=\"repeat\"></a><h2>Repeat protection</h2></body></html>"));
    QStringList boxes;
    // Message texts are collected instead of shown, since a modal box would stop the test. The
    // first argument is the text; the caption is not kept.
    const vc::TMessageBoxPresenter oldBoxes = vc::SetMessageBoxPresenter([&](const QString &T, const QString &, int) {
        boxes << T;
        return IDOK;
    });
    // Must come before ShowHelpFile, so that the request reaches the help window.
    vc::InstallHelpWindow();
    // The part before :: stands for a folder of that name without .chm, the part after it for the
    // page and anchor: En/help.chm::/sweepers.htm#repeat opens En/help/sweepers.htm at repeat.
    ShowHelpFile(dir.filePath(QStringLiteral("En/help.chm")) + QStringLiteral("::/sweepers.htm#repeat"));
    THelpWindow *w = vc::HelpWindow();
    // Stops here on null, as the later checks go through w.
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(w->Browser->source().toLocalFile(), dir.filePath(QStringLiteral("En/help/sweepers.htm")));
    EXPECT_EQ(w->Browser->source().fragment(), QStringLiteral("repeat"));
    EXPECT_TRUE(w->Browser->toPlainText().contains(QStringLiteral("Repeat protection")));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Help - Sweepers"));
    const QStringList faults = vctest::checkWindow(w, QStringLiteral("Help"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    vctest::saveWindowShot(w, QStringLiteral("Help"));

    // Contents, then Back to the topic.
    w->btContents->click();
    EXPECT_EQ(w->Browser->source().toLocalFile(), dir.filePath(QStringLiteral("En/help/index.htm")));
    // click() does nothing on a disabled button, so a missing history entry is caught here rather
    // than as a wrong page below.
    ASSERT_TRUE(w->btBack->isEnabled());
    w->btBack->click();
    EXPECT_EQ(w->Browser->source().toLocalFile(), dir.filePath(QStringLiteral("En/help/sweepers.htm")));

    // A page that cannot be read is told, not shown blank.
    EXPECT_FALSE(w->ShowPage(QUrl::fromLocalFile(dir.filePath(QStringLiteral("En/help/none.htm")))));
    w->close();
    // Both presenters outlive this test. The message handler holds a reference to the local boxes,
    // so the old one has to be back before the function returns.
    vc::SetHelpPagePresenter(nullptr);
    vc::SetMessageBoxPresenter(oldBoxes);
}

} // namespace
