// The microphone, stream-archive and normalisation actions.
#include "core/datafolder.h"
#include "core/playerini.h"
#include "player/remote/tests/remote_testutil.h"
#include "player/remote/vc_remote.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <clocale>
#include <mutex>

namespace {

using namespace remotetest;

// Sends real HTTP requests to a remote-control server and checks what they did to the player's
// side. One object is the fixture, the server's host and its normalisation queue at once, so a
// test can ask a query and then look straight at the members the server changed. SetUp starts the
// server with the fixture as host, and NormalizeQueue hands back the same object. Accepted adds
// become text lines in Added, which tests compare after a request made through Ask.
class RemoteStation : public ::testing::Test, public vc::IRemoteHost, public vc::INormalizeQueue
{
protected:
    void SetUp() override
    {
        Client.Start(this);
    }
    // The server holds a pointer to this object, so it stops while the fixture is still whole.
    void TearDown() override { Client.Remote.Stop(); }
    bool GetMicButtonState() override { return Mic; }
    void SetMicButtonState(bool AOn) override { Mic = AOn; }
    vc::INormalizeQueue *NormalizeQueue() override { return this; }
    // The queue is filled from the server's threads, under the queue's own lock.
    int GetQueueSize() override
    {
        std::lock_guard<std::mutex> g(QueueLock);
        return int(Added.size());
    }
    bool AddFolder(const QString &F, double T, bool S, bool R) override
    {
        // A false here is what the test below expects to come out as status 400; nothing is
        // recorded then.
        if (!QFileInfo(F).isDir())
            return false;
        std::lock_guard<std::mutex> g(QueueLock);
        Added << QStringLiteral("D %1 %2 %3 %4").arg(F).arg(T).arg(S).arg(R);
        return true;
    }
    // Unlike a folder, a file is queued without being looked up: the a.mp3 added below is never
    // created.
    void AddFile(const QString &F, double T, bool S, bool R) override
    {
        std::lock_guard<std::mutex> g(QueueLock);
        Added << QStringLiteral("F %1 %2 %3 %4").arg(F).arg(T).arg(S).arg(R);
    }
    void ClearQueue() override
    {
        std::lock_guard<std::mutex> g(QueueLock);
        Added.clear();
    }
    // The reply comes back through curl, a hand-over no thread checker sees: the queue's
    // lock, taken after it, orders the test's reads of the queue after the server's adds.
    TReply Ask(const QString &AQuery) const
    {
        const TReply r = Client.Ask(AQuery);
        std::lock_guard<std::mutex> g(QueueLock);
        return r;
    }

    TRemoteClient Client;
    bool Mic = false;
    mutable std::mutex QueueLock;
    QStringList Added;
};

TEST_F(RemoteStation, MicAndArchive)
{
    // Without "on" the action reads the button's state, with it the action sets it.
    EXPECT_EQ(Ask(QStringLiteral("action=mic")).Body, QByteArray("0"));
    EXPECT_EQ(Ask(QStringLiteral("action=mic&on=1")).Body, QByteArray("OK"));
    EXPECT_EQ(Ask(QStringLiteral("action=mic")).Body, QByteArray("1"));
    EXPECT_EQ(Ask(QStringLiteral("action=mic&on=0")).Body, QByteArray("OK"));
    EXPECT_FALSE(Mic);
    EXPECT_EQ(Ask(QStringLiteral("action=streamarchivestatus")).Body, QByteArray("0"));
}

TEST_F(RemoteStation, NormalizeChecksPathsAndReadsTargetsTheSameEverywhere)
{
    QTemporaryDir dir;
    const QString music = dir.filePath(QStringLiteral("music"));
    ASSERT_TRUE(QDir().mkpath(music));
    vc::SetFileAccessFoldersFunction([music] { return QStringList{music}; });
    setlocale(LC_NUMERIC, "de_DE.UTF-8"); // a comma locale must not change how "." reads
    const QString enc = QString::fromLatin1(QUrl::toPercentEncoding(music));
    // The type is matched in any case: ADD here, add and Status below.
    EXPECT_EQ(Ask(QStringLiteral("action=normalize&type=ADD&target=-14.5&folder=%1&skip=1").arg(enc)).Body, QByteArray("OK"));
    EXPECT_EQ(Ask(QStringLiteral("action=normalize&type=add&target=x&fn=%1/a.mp3&remove=1").arg(enc)).Body, QByteArray("OK"));
    // Each line is kind, path, target, skip, remove. The first request gives "D ... -14.5 1 0"; in
    // the second the unreadable target "x" becomes -9 and only remove is set, so it ends in "-9 0
    // 1".
    EXPECT_EQ(Added, QStringList({QStringLiteral("D %1 -14.5 1 0").arg(music), QStringLiteral("F %1/a.mp3 -9 0 1").arg(music)}));
    // The path starts inside the allowed folder but climbs out of it with "..", so it is refused
    // and the queue keeps its two entries.
    const TReply refused = Ask(QStringLiteral("action=normalize&type=add&fn=%1/../b.mp3").arg(enc));
    EXPECT_EQ(refused.Status, 403);
    EXPECT_EQ(Added.size(), 2);
    // A folder that cannot be listed is an error, not "OK".
    const TReply missing = Ask(QStringLiteral("action=normalize&type=add&folder=%1/gone").arg(enc));
    EXPECT_EQ(missing.Status, 400);
    EXPECT_EQ(missing.Body, QByteArray("E009: Invalid value"));
    EXPECT_EQ(Added.size(), 2);
    // The answer is the queue's size: 2 now, 0 after the clear.
    EXPECT_EQ(Ask(QStringLiteral("action=normalize&type=Status")).Body, QByteArray("2"));
    EXPECT_EQ(Ask(QStringLiteral("action=normalize&type=clear")).Body, QByteArray("OK"));
    EXPECT_EQ(Ask(QStringLiteral("action=normalize&type=status")).Body, QByteArray("0"));
    EXPECT_TRUE(Ask(QStringLiteral("action=normalize&type=other")).Body.contains("200 OK"));
    // The locale and the folder function are process-wide, so both are put back for later tests.
    setlocale(LC_NUMERIC, "C");
    vc::SetFileAccessFoldersFunction({});
}

} // namespace
