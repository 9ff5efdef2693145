// Window and system utilities: the message box from any thread, form fonts, folder
// trees, the trash, special folders, the version, stream copies and logind power calls.
#include "core/sysutils.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QBuffer>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// ---- message boxes --------------------------------------------------------------------------

struct Shown
{
    QString Text, Caption;
    int Flags = 0;
    // Compares the presenter's thread with the application's, since a worker's box has to be shown
    // there too.
    bool OnMainThread = false;
};

class MessageBoxes : public ::testing::Test
{
protected:
    QList<Shown> Boxes;
    vc::TMessageBoxPresenter Old;
    void SetUp() override
    {
        // The lambda writes to this fixture, so TearDown must put the old presenter back before
        // the fixture goes. Its answer IDYES is what the tests expect to come back from a direct
        // call.
        Old = vc::SetMessageBoxPresenter([this](const QString &t, const QString &c, int f) {
            Boxes.append({t, c, f, QThread::currentThread() == qApp->thread()});
            return IDYES;
        });
    }
    void TearDown() override { vc::SetMessageBoxPresenter(Old); }
};

TEST_F(MessageBoxes, MainThreadWaitsForTheAnswer)
{
    EXPECT_EQ(MyMessageBox(QStringLiteral("Delete?"), QStringLiteral("Question"), MB_YESNO | MB_ICONQUESTION), IDYES);
    ASSERT_EQ(Boxes.size(), 1);
    // MB_YESNO is 4 and MB_ICONQUESTION is 32; the presenter gets their sum unchanged.
    EXPECT_EQ(Boxes[0].Flags, 36);
    EXPECT_TRUE(Boxes[0].OnMainThread);
}

TEST_F(MessageBoxes, WorkerQueuesTheBoxAndReturnsAtOnce)
{
    std::atomic<int> answer{0};
    std::thread worker([&answer] { answer = MyMessageBox(QStringLiteral("from a worker"), QStringLiteral("W"), MB_OK); });
    // The main thread handles no events while it waits here. A worker that waited for an answer
    // would therefore hang the test, and for the same reason the box is not shown yet.
    worker.join();
    // -1 stands for "no answer": it is none of the button ids.
    EXPECT_EQ(answer.load(), -1);
    EXPECT_TRUE(Boxes.isEmpty()); // not shown yet: it waits for the main thread's loop
    ASSERT_TRUE(vctest::waitUntil([this] { return !Boxes.isEmpty(); }));
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("from a worker"));
    EXPECT_TRUE(Boxes[0].OnMainThread);
}

TEST_F(MessageBoxes, ErrorMessageHasCaptionAndIcon)
{
    ShowErrorMessage(QStringLiteral("Broken"));
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0].Caption, QStringLiteral("Error"));
    EXPECT_EQ(Boxes[0].Flags, MB_ICONERROR);
}

TEST(MessageBoxDefault, WithoutAWindowPresenterTheDefaultButtonAnswers)
{
    // This layer opens no window, even inside a widget application: the box is logged.
    const vc::TMessageBoxPresenter old = vc::SetMessageBoxPresenter({});
    // In each row the answer is the first button of the set. MB_DEFBUTTON2 does not change that:
    // the last row still gives IDABORT.
    const struct
    {
        int Flags, Answer;
    } cases[] = {
        {MB_OK, IDOK},         {MB_OKCANCEL, IDOK},        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNOCANCEL, IDYES}, {MB_RETRYCANCEL, IDRETRY}, {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDABORT},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MyMessageBox(QStringLiteral("Logged"), QStringLiteral("Test"), c.Flags), c.Answer) << c.Flags;
    vc::SetMessageBoxPresenter(old);
}

// ---- folder trees --------------------------------------------------------------------------------

class FolderTrees : public ::testing::Test
{
protected:
    // Holds source and destination, and is deleted with all its content after each test. SetUp
    // makes only the source, so each test decides what stands at the destination.
    QTemporaryDir Dir;
    QString Src, Dst;
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Src = Dir.filePath(QStringLiteral("src"));
        Dst = Dir.filePath(QStringLiteral("dst"));
        ASSERT_TRUE(QDir().mkpath(Src + QStringLiteral("/sub/deeper")));
        ASSERT_TRUE(vctest::writeFile(Src + QStringLiteral("/a.txt"), "new a"));
        // Hidden by its leading dot; a directory listing without QDir::Hidden would miss it, both
        // in a copy and in a delete.
        ASSERT_TRUE(vctest::writeFile(Src + QStringLiteral("/.hidden"), "h"));
        ASSERT_TRUE(vctest::writeFile(Src + QStringLiteral("/sub/b.txt"), "new b"));
        ASSERT_TRUE(vctest::writeFile(Src + QStringLiteral("/sub/deeper/c.txt"), "c"));
        ASSERT_TRUE(vctest::writeFile(Src + QStringLiteral("/z.txt"), "z"));
    }
};

TEST_F(FolderTrees, CopyKeepsExistingFilesUnlessOverwriting)
{
    ASSERT_TRUE(QDir().mkpath(Dst + QStringLiteral("/sub")));
    ASSERT_TRUE(vctest::writeFile(Dst + QStringLiteral("/sub/b.txt"), "mine"));
    // The third argument allows existing files to be replaced. The fourth turns a failure into an
    // EDirCopyException; without it the result is false.
    EXPECT_TRUE(CopyFolderTree(Src, Dst, false, true));
    EXPECT_EQ(vctest::readFile(Dst + QStringLiteral("/sub/b.txt")), QByteArray("mine"));
    EXPECT_EQ(vctest::readFile(Dst + QStringLiteral("/a.txt")), QByteArray("new a"));
    EXPECT_EQ(vctest::readFile(Dst + QStringLiteral("/.hidden")), QByteArray("h"));
    EXPECT_EQ(vctest::readFile(Dst + QStringLiteral("/sub/deeper/c.txt")), QByteArray("c"));

    EXPECT_TRUE(CopyFolderTree(Src, Dst, true, false));
    EXPECT_EQ(vctest::readFile(Dst + QStringLiteral("/sub/b.txt")), QByteArray("new b"));
    // A copied file takes over the modification time of its source.
    EXPECT_EQ(QFileInfo(Dst + QStringLiteral("/a.txt")).lastModified(),
              QFileInfo(Src + QStringLiteral("/a.txt")).lastModified());
}

TEST_F(FolderTrees, AnyFailedEntryFailsTheCopy)
{
    // "a.txt" cannot be replaced (a folder holds its place); "z.txt", handled last, can.
    ASSERT_TRUE(QDir().mkpath(Dst + QStringLiteral("/a.txt/inside")));
    // The result is false, but the walk goes on after the failed entry: z.txt is still copied.
    EXPECT_FALSE(CopyFolderTree(Src, Dst, true, false));
    EXPECT_EQ(vctest::readFile(Dst + QStringLiteral("/z.txt")), QByteArray("z"));

    try {
        CopyFolderTree(Src, Dst, true, true);
        // Leaves the test if nothing was thrown. An exception of another type is not caught here,
        // and the test framework reports it as a failure.
        FAIL() << "no exception";
    } catch (const EDirCopyException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Code 21. Cannot copy \"%1/a.txt\" to \"%2/a.txt\"").arg(Src, Dst));
    }
}

TEST_F(FolderTrees, DestinationThatCannotBeMadeIsAFailure)
{
    // A plain file at the destination path keeps the folder from being created.
    ASSERT_TRUE(vctest::writeFile(Dst, "a file, not a folder"));
    EXPECT_FALSE(CopyFolderTree(Src, Dst, false, false));
    EXPECT_THROW(CopyFolderTree(Src, Dst, false, true), EDirCopyException);
    // The destination is still unusable here, but a missing source counts as success before that
    // matters.
    EXPECT_TRUE(CopyFolderTree(Dir.filePath(QStringLiteral("missing")), Dst, false, true)); // nothing to copy
}

TEST_F(FolderTrees, DeleteNeverFollowsLinks)
{
    const QString outside = Dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(vctest::writeFile(outside + QStringLiteral("/keep.txt"), "keep"));
    // A link to a folder, inside the tree to be deleted. The link itself must go, while the file
    // behind it has to survive.
    ASSERT_TRUE(QFile::link(outside, Src + QStringLiteral("/sub/link")));

    // With true the folder is emptied but stays; with false, further down, it goes as well.
    EXPECT_TRUE(DeleteFolderTree(Src, true));
    EXPECT_TRUE(QFileInfo(Src).isDir());
    EXPECT_TRUE(QDir(Src).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(vctest::readFile(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));

    EXPECT_TRUE(DeleteFolderTree(Src, false));
    EXPECT_FALSE(QFileInfo::exists(Src));
    // Deleting a folder that does not exist is a success, so the call can be repeated.
    EXPECT_TRUE(DeleteFolderTree(Src, false)); // already gone
}

TEST(Files, ModifiedTimeAndTrash)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("f.txt"));
    // A missing file and an empty name both give an invalid time, so callers have to test
    // isValid().
    EXPECT_FALSE(GetFileModifiedTime(f).isValid());
    EXPECT_FALSE(GetFileModifiedTime(QString()).isValid());
    ASSERT_TRUE(vctest::writeFile(f, "x"));
    EXPECT_EQ(GetFileModifiedTime(f), QFileInfo(f).lastModified());

    // The trash of a private data folder on the same disk.
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    // 0 means success; any other value is a failure, as the second call below shows.
    EXPECT_EQ(DeleteFileToRecycleBin(f), 0);
    EXPECT_FALSE(QFileInfo::exists(f));
    // The trash lies in the data folder that the variable names, and the file keeps its own name
    // there.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("data/Trash/files/f.txt"))));
    EXPECT_NE(DeleteFileToRecycleBin(f), 0); // gone already
    qputenv("XDG_DATA_HOME", oldXdg);
}

TEST(SpecialFolders, WhatThisSystemHas)
{
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/srv/xdgdata");
    // The answer is the variable's value with a slash added. Callers can append a name directly.
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), QStringLiteral("/srv/xdgdata/"));
    qputenv("XDG_DATA_HOME", oldXdg);
    EXPECT_EQ(GetSpecialFolder(CSIDL_COMMON_APPDATA), QStringLiteral("/var/lib/"));
    EXPECT_EQ(GetSpecialFolder(CSIDL_PROFILE), QDir::homePath() + QLatin1Char('/'));
    // A folder this system does not have and an unknown number both give an empty string, so
    // callers must check before they build a path from it.
    EXPECT_EQ(GetSpecialFolder(CSIDL_PROGRAM_FILES), QString());
    EXPECT_EQ(GetSpecialFolder(0x7777), QString());
}

TEST(Version, FirstAnswerIsKept)
{
    const QString old = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(GetExeVersion(QStringLiteral("player")), QString());
    QCoreApplication::setApplicationVersion(QStringLiteral("3.1.0.12"));
    EXPECT_EQ(GetExeVersion(QStringLiteral("player")), QStringLiteral("3.1.0.12"));
    QCoreApplication::setApplicationVersion(QStringLiteral("4.0"));
    EXPECT_EQ(GetExeVersion(QStringLiteral("other")), QStringLiteral("3.1.0.12"));
    // Restores only the application's version; the answer kept by GetExeVersion stays.
    QCoreApplication::setApplicationVersion(old);
}

// The build's version is the project's, as the top-level CMakeLists.txt states it.
TEST(Version, BuildIsTheProjectVersion)
{
    QFile f(QStringLiteral(VC_SOURCE_DIR "/CMakeLists.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Takes the digits and dots after VERSION in the project() call. The words may be spread over
    // several lines, since \s also matches a line break.
    const auto m = QRegularExpression(QStringLiteral("project\\(\\w+\\s+VERSION\\s+([0-9.]+)"))
                       .match(QString::fromUtf8(f.readAll()));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(BuildVersion(), m.captured(1));
}

TEST(Streams, CopyToMemoryStreamTakesAllFromTheStart)
{
    EXPECT_EQ(CopyToMemoryStream(nullptr), nullptr);
    QByteArray data;
    // 3 MiB and 17 bytes, 3145745 in all: a copy made in blocks has to handle a short last block.
    // The values change from byte to byte, so a shifted block would show.
    for (int i = 0; i < 3 * 1048576 + 17; ++i)
        data.append(char(i * 7));
    QBuffer src(&data);
    src.open(QIODevice::ReadOnly);
    // The copy must hold the bytes before this position too: it starts at 0, wherever the source
    // stands.
    src.seek(1000);
    auto copy = CopyToMemoryStream(&src);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->data(), data);
    // The copy is left at its end, so a reader has to seek to 0 first.
    EXPECT_EQ(copy->pos(), data.size());
}

// ---- power: a stand-in logind on a private message bus --------------------------------------------

class FakeLogind : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QStringList Calls;
    // Changed by the test only between requests, when no call is being handled.
    bool Refuse = false;
public slots:
    void PowerOff(bool interactive) { Record(QStringLiteral("PowerOff"), interactive); }
    void Reboot(bool interactive) { Record(QStringLiteral("Reboot"), interactive); }

private:
    // Records first and refuses afterwards, so a refused call is in the list as well. The error
    // reply belongs to the bus call being handled, so this may run only from within one.
    void Record(const QString &what, bool interactive)
    {
        Calls << QStringLiteral("%1(%2)").arg(what, interactive ? QStringLiteral("true") : QStringLiteral("false"));
        if (Refuse)
            sendErrorReply(QStringLiteral("org.freedesktop.login1.Refused"), QStringLiteral("Not now"));
    }
};

TEST(Power, AsksLogindWithoutPrompting)
{
    if (!vctest::haveProgram(QStringLiteral("dbus-daemon")))
        GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess daemon;
    // With --nofork the daemon stays a direct child, so that kill() at the end reaches it.
    // --print-address makes it write its address as a line, which is read below as soon as it
    // appears.
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address")});
    ASSERT_TRUE(daemon.waitForStarted());
    ASSERT_TRUE(daemon.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();

    // The stand-in answers on its own thread, as the real one answers from its process.
    QThread serviceThread;
    serviceThread.start();
    FakeLogind fake;
    // Done before the object is registered, so that its slots run on the service thread. On the
    // main thread they could not run while the client blocks it waiting for the reply.
    fake.moveToThread(&serviceThread);
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("vc-fake-logind"));
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/login1"), &fake,
                                       QDBusConnection::ExportAllSlots));
    // A second name makes a connection of its own; with the same name Qt would return the existing
    // one.
    QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("vc-power-client"));

    QString error;
    // The second argument chooses between PowerOff (false) and Reboot (true). The calls recorded
    // at the end confirm this.
    EXPECT_TRUE(vc::RequestLogindPowerAction(client, false, &error)) << error.toStdString();
    EXPECT_TRUE(vc::RequestLogindPowerAction(client, true, &error)) << error.toStdString();
    fake.Refuse = true;
    EXPECT_FALSE(vc::RequestLogindPowerAction(client, false, &error));
    // The error is the message text of the reply, not its error name.
    EXPECT_EQ(error, QStringLiteral("Not now"));
    EXPECT_FALSE(vc::RequestLogindPowerAction(QDBusConnection(QStringLiteral("not connected")), false, &error));

    QDBusConnection::disconnectFromBus(QStringLiteral("vc-power-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("vc-fake-logind"));
    QThread *mainThread = QThread::currentThread();
    // An object can be moved only from the thread it lives in, so the move is sent there. The
    // blocking call returns when it is done, before the thread's loop is told to quit. Called from
    // the service thread itself, it would wait for ever.
    QMetaObject::invokeMethod(&fake, [&fake, mainThread] { fake.moveToThread(mainThread); },
                              Qt::BlockingQueuedConnection);
    serviceThread.quit();
    // Once the thread has ended nothing can add to the list, so reading Calls below needs no lock.
    serviceThread.wait();
    EXPECT_EQ(fake.Calls, (QStringList{QStringLiteral("PowerOff(false)"), QStringLiteral("Reboot(false)"),
                                       QStringLiteral("PowerOff(false)")}));
    daemon.kill();
    // Waits for the killed process to end, so that the QProcess is not destroyed while it still
    // runs.
    daemon.waitForFinished();
}

} // namespace

#include "sysutils_test.moc"
