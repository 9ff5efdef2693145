// The Help menu: the web pages offered only from their address settings (web addresses
// only), the update notice going with the automatic check, its timer, the version table
// and the right the manual check needs.
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "player/mainwindow/frm_checkupdate.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/onair/tests/urlrecorder.h"
#include "player/playout/vc_uac.h"
#include "testsupport/testutil.h"

#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

class HelpMenu : public mainwindowtest::UserWindowTest
{
protected:
    void SetUp() override
    {
        UserWindowTest::SetUp();
        for (const char *scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &Urls, "Open");
        KeepFrom(*PlayerIni());
    }
    void TearDown() override
    {
        for (const char *scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        PlayerIni()->WebSiteURL = Kept.WebSiteURL;
        PlayerIni()->ForumURL = Kept.ForumURL;
        PlayerIni()->CustomerAreaURL = Kept.CustomerAreaURL;
        PlayerIni()->SupportURL = Kept.SupportURL;
        UserWindowTest::TearDown();
    }
    QMenu *Help() const { return Form->menuBar()->findChild<QMenu *>(QStringLiteral("mHelp")); }
    TUrlRecorder Urls;
    struct
    {
        QString WebSiteURL, ForumURL, CustomerAreaURL, SupportURL;
    } Kept;
    void KeepFrom(const TPlayerIni &A) { Kept = {A.WebSiteURL, A.ForumURL, A.CustomerAreaURL, A.SupportURL}; }
};

TEST_F(HelpMenu, PagesComeFromTheirSettingsOnly)
{
    ASSERT_NE(Help(), nullptr);
    ASSERT_NE(Form->N68, nullptr);
    struct Case
    {
        QString TPlayerIni::*Field;
        QAction *Item;
    };
    const Case cases[] = {{&TPlayerIni::WebSiteURL, Form->N68},
                          {&TPlayerIni::ForumURL, Form->CommunityForums1},
                          {&TPlayerIni::CustomerAreaURL, Form->Customerarea1},
                          {&TPlayerIni::SupportURL, Form->Supportform1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Item->objectName().toStdString());
        for (const char *bad : {"", "file:///etc/passwd", "javascript:alert(1)"}) {
            PlayerIni()->*c.Field = QLatin1String(bad);
            emit Help()->aboutToShow();
            EXPECT_FALSE(c.Item->isVisible()) << bad;
            c.Item->trigger();
        }
        PlayerIni()->*c.Field = QStringLiteral("https://station.example/page");
        emit Help()->aboutToShow();
        EXPECT_TRUE(c.Item->isVisible());
        Urls.Urls.clear();
        c.Item->trigger();
        EXPECT_EQ(Urls.Urls, QList<QUrl>{QUrl(QStringLiteral("https://station.example/page"))});
        PlayerIni()->*c.Field = QString();
    }
    // With no page set and no bug-report item (the composition adds it) the submenu hides.
    emit Help()->aboutToShow();
    EXPECT_FALSE(Form->N66_1->menuAction()->isVisible());
}

// Unchecking the automatic check hides the notice at once; the first tick after 4 s, then
// every 12 hours.
TEST_F(HelpMenu, TheNoticeGoesWithTheAutomaticCheck)
{
    vc::TUpdateChecker *u = Form->UpdateChecker;
    ASSERT_NE(u, nullptr);
    PlayerIni()->UpdateURL = QString(); // no request
    u->AutoCheck->setChecked(true);
    EXPECT_EQ(u->tmrUpdateChecker.interval(), 4000);
    EXPECT_TRUE(u->tmrUpdateChecker.isActive());
    u->tmrUpdateChecker.start(0);
    ASSERT_TRUE(vctest::waitUntil([&] { return u->tmrUpdateChecker.interval() == 43200000; }, 30000));
    u->NewVersion->setVisible(true);
    u->AutoCheck->setChecked(false);
    EXPECT_FALSE(u->NewVersion->isVisible());
    EXPECT_FALSE(u->tmrUpdateChecker.isActive());
}

// Without "Close program" neither the menu item nor the notice opens the update dialog.
TEST_F(HelpMenu, TheManualCheckNeedsTheCloseRight)
{
    LoginWith(UACNewUserPerms & ~UACPermBit(ucClose));
    for (QAction *a : {Form->UpdateChecker->CheckNow, Form->UpdateChecker->NewVersion}) {
        Boxes.clear();
        a->trigger(); // would block in the modal dialog if it opened
        EXPECT_EQ(Boxes, QStringList{QStringLiteral("You don't have permission to perform this action.")});
    }
}

// Installed against latest: compared part by part, never as text.
TEST(UpdateNotice, VersionsComparedPartByPart)
{
    const struct
    {
        const char *Installed, *Latest;
        bool Shown;
    } cases[] = {{"6.3.2.0", "6.3.3.0", true},  {"6.3.2.0", "6.3.2.0", false}, {"6.3.9.0", "6.3.10.0", true},
                 {"9.9.9.9", "10.0.10.0", true}, {"6.3.2.0", "n/a", false}};
    for (const auto &c : cases)
        EXPECT_EQ(vc::IsNewerVersion(QLatin1String(c.Latest), QLatin1String(c.Installed)), c.Shown)
            << c.Installed << " / " << c.Latest;
}

} // namespace
