// The notification requests and remote users of the options dialog: both lists change the
// player settings at once; "Test notification" reaches a local HTTPS server once.
#include "player/settings/frm_httprequest.h"
#include "player/settings/frm_remoteusers.h"
#include "player/settings/frm_settings.h"
#include "player/settings/frm_settings_lists.h"
#include "player/settings/tests/settings_testutil.h"

#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "player/broadcast/tests/publish_testutil.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using settingstest::BoxRecorder;
using settingstest::WhenModal;

class SettingsLists : public publishtest::PublishFixture
{
protected:
    void SetUp() override
    {
        PublishFixture::SetUp();
        ASSERT_TRUE(Dir.isValid());
        P->GetRemoteUsers()->Clear();
        F = std::make_unique<TfrmSettings>(nullptr, settingstest::TargetsIn(Dir, *P, *SystemIni(), Prof));
        F->FormShow();
        L = F->Lists;
        ASSERT_NE(L, nullptr);
    }
    void TearDown() override
    {
        F.reset();
        P->HTTPReq->Clear();
        P->GetRemoteUsers()->Clear();
        PublishFixture::TearDown();
    }
    THTTPRequest *AddRequest(const QString &AName, const QString &AURL)
    {
        THTTPRequest *r = P->HTTPReq->Add();
        r->Name = AName;
        r->URL = AURL;
        return r;
    }
    QTemporaryDir Dir;
    TProfileStd Prof;
    std::unique_ptr<TfrmSettings> F;
    TSettingsLists *L = nullptr;
};

} // namespace

// Rows are named by the request's name, else its address; the check box is "Enabled" at
// once; Edit without a row does nothing; delete asks first; a cancelled editor adds nothing.
TEST_F(SettingsLists, RequestsChangeAtOnce)
{
    AddRequest(QStringLiteral("Staff"), QStringLiteral("ops@example.org"));
    AddRequest(QString(), QStringLiteral("http://127.0.0.1:1/np"))->Enabled = false;
    L->FillHTTPRequestList();
    ASSERT_EQ(L->lvHTTPRequests->count(), 2);
    EXPECT_EQ(L->lvHTTPRequests->item(0)->text(), QStringLiteral("Staff"));
    EXPECT_EQ(L->lvHTTPRequests->item(1)->text(), QStringLiteral("http://127.0.0.1:1/np"));
    EXPECT_EQ(L->lvHTTPRequests->item(1)->checkState(), Qt::Unchecked);
    L->lvHTTPRequests->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(P->HTTPReq->Items(1)->Enabled);

    L->BitBtn5->click(); // no row: nothing opens
    WhenModal<TFrmHttpRequest>([](TFrmHttpRequest *d) { d->btCancel->click(); });
    L->BitBtn4->click();
    EXPECT_EQ(P->HTTPReq->Count(), 2);

    L->lvHTTPRequests->setCurrentRow(0);
    {
        BoxRecorder no(IDNO);
        L->BitBtn6->click();
        EXPECT_EQ(no.Texts, QStringList{QStringLiteral("Delete: Are you sure you want to delete selected HTTP request?")});
    }
    EXPECT_EQ(P->HTTPReq->Count(), 2);
    {
        BoxRecorder yes(IDYES);
        L->BitBtn6->click();
    }
    ASSERT_EQ(P->HTTPReq->Count(), 1);
    EXPECT_EQ(L->lvHTTPRequests->count(), 1);
    // Cancel keeps what the list changed.
    F->reject();
    EXPECT_EQ(P->HTTPReq->Count(), 1);
}

// A now-playing request is sent once; a request that wants no kind sends nothing and says so.
TEST_F(SettingsLists, TestNotificationReachesTheServerOnce)
{
    if (!vctest::haveProgram("python3") || Certs().isEmpty())
        GTEST_SKIP() << "python3 or openssl missing";
    publishtest::TPyServer http;
    ASSERT_TRUE(http.Start(publishtest::HTTPServerScript, {http.Dir.filePath("log"), http.Dir.path(),
                                                           Certs() + "/server.pem", Certs() + "/server.key"}));
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(http.Port);
    THTTPRequest *np = AddRequest(QStringLiteral("Now playing"), base + QStringLiteral("/np?t=%casttitle"));
    np->NotifyPlayback = true;
    THTTPRequest *none = AddRequest(QStringLiteral("Nothing"), base + QStringLiteral("/none"));
    none->NotifyPlayback = false;
    L->FillHTTPRequestList();

    BoxRecorder boxes;
    L->lvHTTPRequests->setCurrentRow(0);
    L->btTestNotification->click();
    ASSERT_TRUE(Settle());
    L->lvHTTPRequests->setCurrentRow(1);
    L->btTestNotification->click();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(boxes.Texts, (QStringList{QStringLiteral("Test: Test notification sent"),
                                        QStringLiteral("Test: Notification not sent. Please check settings.")}));
    const auto reqs = publishtest::RecordedRequests(http.Dir.filePath("log"));
    ASSERT_EQ(reqs.size(), 1) << Log.join(u'\n').toStdString();
    EXPECT_TRUE(reqs[0]["path"].toString().startsWith(QStringLiteral("/np?t=")));
}

// A user added and cancelled leaves the list as it was; OK adds it; edit and delete work on
// the selected row.
TEST_F(SettingsLists, RemoteUsersThroughTheUserDialog)
{
    TRemoteUser *u = P->GetRemoteUsers()->Add();
    u->Username = QStringLiteral("studio");
    L->FillRemoteUserList();
    ASSERT_EQ(L->lvRemoteUsers->count(), 1);
    WhenModal<QDialog>([](QDialog *d) { d->reject(); });
    L->btAddRemoteUser->click();
    EXPECT_EQ(P->GetRemoteUsers()->Count(), 1);
    EXPECT_EQ(L->lvRemoteUsers->count(), 1);
    WhenModal<QDialog>([](QDialog *d) {
        if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("edUsername")))
            name->setText(QStringLiteral("newsroom"));
        d->accept();
    });
    L->btAddRemoteUser->click();
    ASSERT_EQ(P->GetRemoteUsers()->Count(), 2);
    EXPECT_EQ(L->lvRemoteUsers->count(), 2);
    L->lvRemoteUsers->setCurrentRow(0);
    {
        BoxRecorder yes(IDYES);
        L->btDeleteRemoteUser->click();
    }
    ASSERT_EQ(P->GetRemoteUsers()->Count(), 1);
    EXPECT_EQ(L->lvRemoteUsers->count(), 1);
    EXPECT_NE(P->GetRemoteUsers()->Items(0)->Username, QStringLiteral("studio"));
}
