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
#include "core/broadcastsettings.h"
#include "playback/reporting.h"
#include "player/broadcast/broadcast_main.h"
#include "player/broadcast/tests/broadcast_testutil.h"
#include "player/broadcast/tests/publish_testutil.h"
#include "player/reports/dm_stats.h"
#include "testsupport/icecast.h"
#include "testsupport/testutil.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <mutex>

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
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("edUsername")), QStringLiteral("newsroom"));
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("edPassword")), QStringLiteral("pw-1"));
        d->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    });
    L->btAddRemoteUser->click();
    ASSERT_EQ(P->GetRemoteUsers()->Count(), 2);
    EXPECT_EQ(L->lvRemoteUsers->count(), 2);
    EXPECT_EQ(L->lvRemoteUsers->item(1)->text(), QStringLiteral("newsroom"));
    EXPECT_EQ(P->GetRemoteUsers()->Items(1)->Password, QStringLiteral("pw-1"));
    L->lvRemoteUsers->setCurrentRow(0);
    {
        BoxRecorder yes(IDYES);
        L->btDeleteRemoteUser->click();
    }
    ASSERT_EQ(P->GetRemoteUsers()->Count(), 1);
    EXPECT_EQ(L->lvRemoteUsers->count(), 1);
    EXPECT_NE(P->GetRemoteUsers()->Items(0)->Username, QStringLiteral("studio"));
}

// Descriptions: display name, else format, bitrate and the server without its login.
TEST_F(SettingsLists, OutputDescriptions)
{
    const QString mp3 = GetEncoderName(0, P->CustomEncoders), f4 = GetEncoderName(4, P->CustomEncoders);
    struct Case
    {
        const char *Display;
        int Format, Bitrate;
        const char *Server;
        QString Expected;
    } cases[] = {
        {"", 0, 128, "http://source:secret@radio.example:8000/live", QStringLiteral("1. %1 128k (http://radio.example:8000/live)").arg(mp3)},
        {"", 0, 128, "", QStringLiteral("1. %1 128k").arg(mp3)},
        {"", 4, 96, "", QStringLiteral("1. %1 ").arg(f4)},
        {"   ", 0, 64, "srv", QStringLiteral("1. %1 64k (srv)").arg(mp3)},
        {"Main stream", 0, 64, "srv", QStringLiteral("1. Main stream")},
    };
    for (const Case &c : cases) {
        TBroadcastOutput o;
        o.sDisplayName = QLatin1String(c.Display);
        o.iFormat = c.Format;
        o.iBitrate = c.Bitrate;
        o.sServer = QLatin1String(c.Server);
        EXPECT_EQ(vc::OutputDescription(1, o, P->CustomEncoders), c.Expected);
    }
}

// The check box enables at once: unchecking a running output stops it, checking starts it
// only while broadcasting is on; the third dragged onto the first renumbers; delete stops
// the output and empties its rows of the player's statistics file, the others' rows stay.
TEST_F(SettingsLists, OutputsChangeAtOnce)
{
    ASSERT_TRUE(vctest::haveProgram(QStringLiteral("sqlite3")));
    TBroadcastLock lock;
    P->BOutputs->Clear();
    for (const char *n : {"A", "B", "C"}) {
        TBroadcastOutput *o = P->BOutputs->Add();
        o->sDisplayName = QLatin1String(n);
        o->EncoderID = QLatin1String(n) + QStringLiteral("id1");
        o->bEnabled = true;
    }
    // The statistics store the player runs, on its own file in the test folder.
    Tdm_stats stats;
    stats.Init(P, [] { return QDateTime(QDate(2026, 3, 7), QTime(14, 20)); }, Dir.path() + QLatin1Char('/'));
    QStringList statErrors;
    stats.SetOnError([&](const QString &AError) { statErrors << AError; });
    stats.Start();
    ASSERT_TRUE(stats.Connected());
    vc::SetStatsService(&stats);
    const auto sqlite = [&](const QString &ASQL) {
        QByteArray out;
        EXPECT_EQ(vctest::runProgram(QStringLiteral("sqlite3"), {stats.DBPath(), ASQL}, &out), 0) << ASQL.toStdString();
        return out.trimmed().toStdString(); // plain text in a failure message
    };
    for (const char *id : {"Aid1", "Bid1", "Cid1"})
        for (int hour : {10, 11})
            sqlite(QStringLiteral("INSERT INTO stats VALUES ('%1', 5, 46088, %2, 0)").arg(QLatin1String(id)).arg(hour));
    QStringList calls;
    L->StartOutput = [&](int I) { calls << QStringLiteral("start %1").arg(I); };
    // A stop notes the rows still there: the output stops before its statistics go.
    L->StopOutput = [&](int I) {
        const std::string rows = sqlite(QStringLiteral("SELECT count(*) FROM stats"));
        calls << QStringLiteral("stop %1 rows %2").arg(I).arg(QString::fromStdString(rows));
    };
    L->FillEncoderList();
    ASSERT_EQ(L->lvEncoders->topLevelItemCount(), 3);
    EXPECT_EQ(L->lvEncoders->topLevelItem(2)->text(1), QStringLiteral("3. C"));
    EXPECT_EQ(L->lvEncoders->topLevelItem(0)->text(2), QStringLiteral("n/a"));
    auto *broadcasting = F->Control<QCheckBox>("cbBroadcast");
    ASSERT_NE(broadcasting, nullptr);
    broadcasting->setChecked(false);
    L->lvEncoders->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(P->BOutputs->Items(0)->bEnabled);
    L->lvEncoders->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(P->BOutputs->Items(0)->bEnabled);
    L->lvEncoders->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    broadcasting->setChecked(true);
    L->lvEncoders->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("stop 0 rows 6"), QStringLiteral("stop 0 rows 6"), QStringLiteral("start 0")}));

    calls.clear();
    L->lvEncoders->setCurrentItem(L->lvEncoders->topLevelItem(2));
    L->MoveOutputTo(0);
    EXPECT_EQ(P->BOutputs->Items(0)->sDisplayName, QStringLiteral("C"));
    EXPECT_EQ(L->lvEncoders->topLevelItem(0)->text(1), QStringLiteral("1. C"));
    EXPECT_EQ(L->lvEncoders->topLevelItem(1)->text(1), QStringLiteral("2. A"));
    QTest::keyClick(L->lvEncoders, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(P->BOutputs->Items(1)->sDisplayName, QStringLiteral("C"));

    L->RefreshStatus();
    EXPECT_EQ(L->lvEncoders->topLevelItem(0)->text(2), QStringLiteral("off"));
    EXPECT_FALSE(L->lvEncoders->topLevelItem(0)->data(2, Qt::ForegroundRole).isValid());

    L->lvEncoders->setCurrentItem(L->lvEncoders->topLevelItem(1));
    {
        BoxRecorder no(IDNO);
        L->BitBtn3->click();
    }
    EXPECT_EQ(P->BOutputs->Count(), 3);
    EXPECT_EQ(sqlite(QStringLiteral("SELECT eid, count(*) FROM stats GROUP BY eid ORDER BY eid")), "Aid1|2\nBid1|2\nCid1|2");
    {
        BoxRecorder yes(IDYES);
        L->BitBtn3->click();
        EXPECT_EQ(yes.Texts, QStringList{QStringLiteral("Delete: Are you sure?")});
    }
    EXPECT_EQ(calls, QStringList{QStringLiteral("stop 1 rows 6")});
    EXPECT_EQ(sqlite(QStringLiteral("SELECT eid, count(*) FROM stats GROUP BY eid ORDER BY eid")), "Aid1|2\nBid1|2");
    EXPECT_TRUE(statErrors.isEmpty()) << statErrors.join(u'\n').toStdString();
    ASSERT_EQ(P->BOutputs->Count(), 2);
    EXPECT_EQ(L->lvEncoders->topLevelItem(1)->text(1), QStringLiteral("2. B"));
    vc::SetStatsService(nullptr);
    stats.Stop();
    P->BOutputs->Clear();
}

// The status column against the private icecast2, refreshed by the dialog's own timer: an
// output checked while broadcasting reads "active" in green once the server lists its mount,
// one whose server takes the connection and never answers reads "connecting" in red, and an
// unchecked one "off" in the normal colour.
TEST_F(SettingsLists, OutputStatusAgainstARealServer)
{
    if (!vctest::IcecastServer::available() || !vctest::haveProgram("lame"))
        GTEST_SKIP() << "icecast2 or lame missing";
    vctest::IcecastServer ice;
    std::string why;
    ASSERT_TRUE(ice.start({}, &why)) << why;
    ice.killSource(); // the mount is ours
    ASSERT_TRUE(vctest::waitUntil([&] { return !ice.mountListed(); }, 20000));

    broadcasttest::TSilentServer stalled;
    ASSERT_TRUE(stalled.Listening());
    const int port = stalled.Port();
    BASS_Init(0, 44100, 0);
    {
        TBroadcastLock lock;
        P->BOutputs->Clear();
        for (const QString &server : {QStringLiteral("127.0.0.1:%1%2").arg(ice.port()).arg(vctest::IcecastServer::Mount),
                                      QStringLiteral("127.0.0.1:%1/stalled").arg(port)}) {
            TBroadcastOutput *o = P->BOutputs->Add();
            o->sServer = server;
            o->sPassword = QStringLiteral("srcpw");
            o->iFormat = 0;
            o->iBitrate = 128;
            o->ReconnectMS = 60000;
            o->bEnabled = false;
        }
    }
    std::mutex logLock; // the outputs' threads write the log
    QStringList log;
    const auto logText = [&] {
        std::lock_guard<std::mutex> g(logLock);
        return log.join(u'\n').toStdString();
    };
    vc::TBroadcaster broadcaster;
    broadcaster.InitBroadcast(
        P,
        [&](const QString &ALine) {
            std::lock_guard<std::mutex> g(logLock);
            log << ALine;
        },
        Dir.path(), Dir.path(), [] { return false; });
    broadcasttest::TSilentSource source;
    broadcaster.SetBroadcastSource(source.Chan(), 0);
    L->FillEncoderList();
    F->Control<QCheckBox>("cbBroadcast")->setChecked(true);
    P->bEnableBroadcast = true; // what OK would store; the status reads the settings

    QTreeWidgetItem *live = L->lvEncoders->topLevelItem(0), *silent = L->lvEncoders->topLevelItem(1);
    const auto shows = [](QTreeWidgetItem *AItem, const char *AText) {
        return AItem->text(2) == QLatin1String(AText);
    };
    live->setCheckState(0, Qt::Checked);
    ASSERT_TRUE(vctest::waitUntil([&] { return shows(live, "active") && ice.mountListed(); }, 30000))
        << live->text(2).toStdString() << "\n" << logText();
    EXPECT_EQ(live->foreground(2).color(), QColor(Qt::darkGreen));

    silent->setCheckState(0, Qt::Checked);
    ASSERT_TRUE(vctest::waitUntil([&] { return stalled.Accepted() && shows(silent, "connecting"); }, 30000))
        << silent->text(2).toStdString();
    EXPECT_EQ(silent->foreground(2).color(), QColor(Qt::red));
    EXPECT_TRUE(shows(live, "active"));

    live->setCheckState(0, Qt::Unchecked);
    ASSERT_TRUE(vctest::waitUntil([&] { return shows(live, "off") && !ice.mountListed(); }, 30000))
        << live->text(2).toStdString();
    EXPECT_FALSE(live->data(2, Qt::ForegroundRole).isValid());
    {
        TBroadcastLock lock;
        EXPECT_FALSE(P->BOutputs->Items(0)->bEnabled);
        EXPECT_TRUE(P->BOutputs->Items(1)->bEnabled);
    }

    silent->setCheckState(0, Qt::Unchecked);
    broadcaster.Shutdown();
    vc::TBroadcaster::WaitBroadcastStopThreads(30000);
    TBroadcastLock lock;
    P->BOutputs->Clear();
    P->bEnableBroadcast = false;
}
