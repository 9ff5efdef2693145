// Global shortcuts through the desktop portal's protocol, against a stand-in portal on a
// private session bus (no desktop runs here to offer the real one).
#include "platform/hotkeys/hotkeys.h"
#include "testsupport/testutil.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString KService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString KPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString KIface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// Answers as the portal does: a request object at once, its Response signal after.
class TStandInPortal : public QDBusVirtualObject
{
public:
    // QDBusConnection is a handle, so this copy sends on the same connection the fixture
    // registered the object on.
    explicit TStandInPortal(const QDBusConnection &ABus) : FBus(ABus) {}

    QString introspect(const QString &) const override { return {}; }

    // Runs for each call under KPath; false reports the message as unhandled. The lock is held for
    // the whole call, because the lists filled here are read from the test's thread through Seen.
    bool handleMessage(const QDBusMessage &AMsg, const QDBusConnection &) override
    {
        QMutexLocker l(&Lock);
        const QString member = AMsg.member();
        // Whatever property is asked for, the answer is an unsigned 1, wrapped in a variant as the
        // D-Bus Get call requires.
        if (AMsg.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            FBus.send(AMsg.createReply(QVariant::fromValue(QDBusVariant(1u))));
            return true;
        }
        if (AMsg.interface() == QLatin1String("org.freedesktop.portal.Session") && member == QLatin1String("Close")) {
            Closed << AMsg.path();
            FBus.send(AMsg.createReply());
            return true;
        }
        if (AMsg.interface() != KIface)
            return false;
        // The caller's unique bus name becomes a path element the way the portal does it: ":1.42"
        // loses its colon and turns into "1_42".
        QString sender = AMsg.service().mid(1);
        sender.replace('.', '_');
        const QVariantList args = AMsg.arguments();
        if (member == QLatin1String("CreateSession")) {
            const QVariantMap opts = qdbus_cast<QVariantMap>(args.value(0));
            const QString session = QStringLiteral("%1/session/%2/%3")
                                        .arg(KPath, sender, opts.value(QStringLiteral("session_handle_token")).toString());
            // Recorded before the reply goes out, so a client that has its answer is already in
            // the list.
            Sessions << session;
            Reply(AMsg, sender, opts, {{QStringLiteral("session_handle"), session}});
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            const QString session = qdbus_cast<QDBusObjectPath>(args.value(0)).path();
            QStringList bound;
            // The shortcuts arrive as an array of (id, options) structures that Qt leaves
            // undecoded, so they are walked by hand, and each begin call needs its matching end.
            const QDBusArgument list = qvariant_cast<QDBusArgument>(args.value(1));
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap opts;
                list.beginStructure();
                list >> id >> opts;
                list.endStructure();
                bound << id + '=' + opts.value(QStringLiteral("preferred_trigger")).toString();
            }
            list.endArray();
            // One string per call: the session path, a space, then the "id=trigger" pairs joined
            // by commas. The test compares against this exact form.
            Bound << session + ' ' + bound.join(',');
            // The options are the fourth argument here, after the session, the list and the parent
            // window.
            Reply(AMsg, sender, qdbus_cast<QVariantMap>(args.value(3)), {});
            return true;
        }
        return false;
    }

    // Sends Activated for any session and id without checking that either exists, so a test can
    // also send presses the client has to ignore.
    void Press(const QString &ASession, const QString &AId)
    {
        QDBusMessage s = QDBusMessage::createSignal(KPath, KIface, QStringLiteral("Activated"));
        s << QVariant::fromValue(QDBusObjectPath(ASession)) << AId << qulonglong(0) << QVariantMap();
        FBus.send(s);
    }

    QMutex Lock;
    QStringList Sessions, Bound, Closed;

private:
    // The method reply and the signal leave on one connection, so the client gets them in that
    // order. The request path is built from the caller's handle_token, which lets a client
    // subscribe to it before it calls.
    void Reply(const QDBusMessage &AMsg, const QString &ASender, const QVariantMap &AOpts, const QVariantMap &AResults)
    {
        const QString request =
            QStringLiteral("%1/request/%2/%3").arg(KPath, ASender, AOpts.value(QStringLiteral("handle_token")).toString());
        FBus.send(AMsg.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage r = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                    QStringLiteral("Response"));
        // Response code 0 means success; the results map follows it.
        r << 0u << AResults;
        FBus.send(r);
    }

    QDBusConnection FBus;
};

class PortalHotKeys : public ::testing::Test
{
protected:
    // TearDown runs even after a skip or a failed assertion here, which is why it checks Portal
    // before using it.
    void SetUp() override
    {
        if (!vctest::haveProgram(QStringLiteral("dbus-daemon")))
            GTEST_SKIP() << "dbus-daemon is not installed";
        // With --nofork the daemon stays this child process, so kill() in TearDown ends it; the
        // address comes on its standard output.
        Daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        ASSERT_TRUE(Daemon.waitForStarted());
        ASSERT_TRUE(Daemon.waitForReadyRead(10000));
        Address = QString::fromUtf8(Daemon.readLine()).trimmed();
        QDBusConnection service = QDBusConnection::connectToBus(Address, QStringLiteral("vc-portal"));
        ASSERT_TRUE(service.isConnected());
        // The stand-in answers on its own thread, as the real portal answers from its process.
        ServiceThread.start();
        Portal = std::make_unique<TStandInPortal>(service);
        // SubPath also routes calls on the paths below KPath here; Close is sent to a session's
        // own path and would not arrive otherwise.
        ASSERT_TRUE(service.registerVirtualObject(KPath, Portal.get(), QDBusConnection::SubPath));
        Portal->moveToThread(&ServiceThread);
        // The name is claimed last, once the object behind it can answer.
        ASSERT_TRUE(service.registerService(KService));
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("vc-portal-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("vc-portal"));
        if (Portal) {
            QThread *mainThread = QThread::currentThread();
            TStandInPortal *p = Portal.get();
            // An object can only be moved away by the thread it lives in, so the move runs there.
            // It has to come before quit(): with the event loop gone, the blocking call would
            // never return.
            QMetaObject::invokeMethod(p, [p, mainThread] { p->moveToThread(mainThread); },
                                      Qt::BlockingQueuedConnection);
        }
        ServiceThread.quit();
        ServiceThread.wait();
        Daemon.kill();
        Daemon.waitForFinished();
    }
    // Takes a pointer to one of the lists and returns a copy made under the lock, so the checks
    // never read a list while it is being appended to.
    QStringList Seen(QStringList TStandInPortal::*AList)
    {
        QMutexLocker l(&Portal->Lock);
        return (*Portal).*AList;
    }

    QProcess Daemon;
    QThread ServiceThread;
    QString Address;
    std::unique_ptr<TStandInPortal> Portal;
};

} // namespace

TEST_F(PortalHotKeys, BindsTheWholeListAndReplacesItInANewSession)
{
    auto keys = vc::TGlobalHotKeys::ForPortal(QDBusConnection::connectToBus(Address, QStringLiteral("vc-portal-client")));
    ASSERT_TRUE(keys->Available()) << keys->UnavailableReason().toStdString();
    EXPECT_EQ(keys->BackendName(), "portal");
    QList<int> got;
    QObject::connect(keys.get(), &vc::TGlobalHotKeys::Activated, [&got](int AId) { got << AId; });

    keys->SetHotKeys({{1, Qt::Key_F1, Qt::ControlModifier}, {3, Qt::Key_P, Qt::AltModifier}});
    // Binding takes several messages over the bus, so the ids become active some time after
    // SetHotKeys returns.
    ASSERT_TRUE(vctest::waitUntil([&] { return keys->ActiveIds() == QList<int>{1, 3}; }));
    const QStringList sessions = Seen(&TStandInPortal::Sessions);
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(Seen(&TStandInPortal::Bound),
              QStringList{sessions[0] + " vellacast-hotkey-1=CTRL+F1,vellacast-hotkey-3=ALT+p"});

    // The two presses that must be ignored, a foreign session and a foreign id, sit between two
    // valid ones. Signals keep their order, so once the last has arrived the others have been
    // dealt with, and {3, 1} proves they were dropped.
    Portal->Press(sessions[0], QStringLiteral("vellacast-hotkey-3"));
    Portal->Press(QStringLiteral("/org/freedesktop/portal/desktop/session/other/x"), QStringLiteral("vellacast-hotkey-1"));
    Portal->Press(sessions[0], QStringLiteral("someone-else"));
    Portal->Press(sessions[0], QStringLiteral("vellacast-hotkey-1"));
    ASSERT_TRUE(vctest::waitUntil([&] { return got.size() >= 2; }));
    EXPECT_EQ(got, (QList<int>{3, 1}));

    // A new list: the old session is closed, so none of its keys survive.
    keys->SetHotKeys({{0, Qt::Key_F2, Qt::ShiftModifier}});
    ASSERT_TRUE(vctest::waitUntil([&] { return keys->ActiveIds() == QList<int>{0}; }));
    ASSERT_TRUE(vctest::waitUntil([&] { return Seen(&TStandInPortal::Closed) == QStringList{sessions[0]}; }));
    // The same trick: a press on the closed session goes ahead of a valid one on the new session.
    Portal->Press(sessions[0], QStringLiteral("vellacast-hotkey-3"));
    const QString second = Seen(&TStandInPortal::Sessions).value(1);
    Portal->Press(second, QStringLiteral("vellacast-hotkey-0"));
    ASSERT_TRUE(vctest::waitUntil([&] { return got.size() >= 3; }));
    EXPECT_EQ(got, (QList<int>{3, 1, 0}));

    // The ids are gone at once, while the second Close still has to cross the bus, hence the wait.
    keys->Clear();
    EXPECT_TRUE(keys->ActiveIds().isEmpty());
    EXPECT_TRUE(vctest::waitUntil([&] { return Seen(&TStandInPortal::Closed).size() == 2; }));
}

// No connection of this name was ever opened, so the test needs neither a daemon nor the fixture.
TEST(PortalAbsent, ABusWithoutThePortalSaysWhy)
{
    auto keys = vc::TGlobalHotKeys::ForPortal(QDBusConnection(QStringLiteral("not connected")));
    EXPECT_FALSE(keys->Available());
    EXPECT_EQ(keys->UnavailableReason(), "the desktop offers no global shortcuts (no session bus)");
}
