/*
 * Drives the log writer against real files in a temporary folder and compares what ends up on
 * disk: byte order mark, line order, rotation and recovery after a failed write. Lines are queued
 * by Log and written in the background, so the tests read a file only after the writer was
 * destroyed or closed, or after waiting for the file to appear. Trouble with the file is seen
 * through Qt's message handler, which a catcher object replaces for the length of a test.
 */
#include "core/exception.h"
#include "core/log.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// Collects the program's warnings (the writer reports file trouble there).
class TWarningCatcher
{
public:
    // While the catcher lives, messages are only collected and not passed on to the previous
    // handler.
    TWarningCatcher() { FPrevious = qInstallMessageHandler(&TWarningCatcher::Handler); }
    // The handler is put back first, so that nothing is collected by it after the list has been
    // cleared. The list is shared by all catchers, and the next one must start empty.
    ~TWarningCatcher()
    {
        qInstallMessageHandler(FPrevious);
        std::lock_guard<std::mutex> g(Lock());
        Messages().clear();
    }
    // Static, so that a lambda without captures can poll it while the log's writer may be adding
    // messages.
    static bool Seen(const QString &APart)
    {
        std::lock_guard<std::mutex> g(Lock());
        for (const QString &m : Messages())
            if (m.contains(APart))
                return true;
        return false;
    }
    // Returns a copy made under the lock, so the caller can go through it while more messages
    // arrive.
    static QStringList All()
    {
        std::lock_guard<std::mutex> g(Lock());
        return Messages();
    }

private:
    // Qt calls this on the thread that issued the message, which may be the log's writer, hence
    // the lock.
    static void Handler(QtMsgType, const QMessageLogContext &, const QString &AMsg)
    {
        std::lock_guard<std::mutex> g(Lock());
        Messages().append(AMsg);
    }
    static std::mutex &Lock()
    {
        static std::mutex m;
        return m;
    }
    static QStringList &Messages()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler FPrevious;
};

// Gives each test its own folder, removed with the fixture once the test body and the logs local
// to it are gone.
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QString Path(const QString &AName) const { return Dir.filePath(AName); }

    // The lines of a UTF-8 log without its BOM; every line must end in CR LF.
    static QStringList Lines(const QString &AFile)
    {
        QByteArray data = vctest::readFile(AFile);
        EXPECT_TRUE(data.startsWith(kUtf8Bom)) << AFile.toStdString();
        data.remove(0, kUtf8Bom.size());
        EXPECT_TRUE(data.isEmpty() || data.endsWith("\r\n"));
        QStringList lines = QString::fromUtf8(data).split(QStringLiteral("\r\n"));
        // The text after the last CR LF is an empty piece: "a\r\n" splits into "a" and "". An
        // empty log splits into one empty piece, so it gives no lines.
        lines.removeLast();
        return lines;
    }

    QTemporaryDir Dir;
};

TEST_F(LogTest, LineWithoutTimeIsWrittenExactlyAfterTheBom)
{
    const QString fn = Path("a.log");
    {
        TLog log(fn, 0, QStringConverter::Utf8);
        log.Log(QStringLiteral("x"), false);
    }
    EXPECT_EQ(vctest::readFile(fn), kUtf8Bom + "x\r\n");
}

TEST_F(LogTest, Utf16FileStartsWithItsBomAndKeepsCharacters)
{
    const QString fn = Path("u16.log");
    {
        TLog log(fn, 0, QStringConverter::Utf16LE);
        log.Log(QStringLiteral("Ö"), false);
    }
    // The length is given because the bytes contain zeros; without it the array would end after
    // D6.
    EXPECT_EQ(vctest::readFile(fn), QByteArray("\xFF\xFE\xD6\x00\r\x00\n\x00", 8));
}

TEST_F(LogTest, ExistingFileIsAppendedWithoutASecondBom)
{
    const QString fn = Path("b.log");
    ASSERT_TRUE(vctest::writeFile(fn, kUtf8Bom + "old\r\n"));
    {
        TLog log(fn, 0, QStringConverter::Utf8);
        log.Log(QStringLiteral("new"), false);
    }
    EXPECT_EQ(vctest::readFile(fn), kUtf8Bom + "old\r\nnew\r\n");
}

// The byte order mark depends on the file having no content, not on the file being new.
TEST_F(LogTest, EmptyExistingFileGetsTheBom)
{
    const QString fn = Path("empty.log");
    ASSERT_TRUE(vctest::writeFile(fn, QByteArray()));
    {
        TLog log(fn, 0, QStringConverter::Utf8);
        log.Log(QStringLiteral("a"), false);
    }
    EXPECT_EQ(vctest::readFile(fn), kUtf8Bom + "a\r\n");
}

TEST_F(LogTest, MissingFoldersAreCreated)
{
    const QString fn = Path("Log/deeper/database.log");
    {
        TLog log(fn, 3, QStringConverter::Utf8);
        EXPECT_EQ(log.FFN(), fn);
        log.Log(QStringLiteral("hello"), false);
    }
    EXPECT_EQ(Lines(fn), QStringList{"hello"});
}

TEST_F(LogTest, TimePrefixUsesTheRegionalTimeSeparator)
{
    const QDateTime t(QDate(2024, 1, 31), QTime(13, 5, 9));
    EXPECT_EQ(vc::FormatLogLine(QStringLiteral("abc"), t), "[2024-01-31 13:05:09] abc");
    const QLocale saved;
    // Finnish separates the parts of a time with dots. The default locale belongs to the whole
    // process, so it is put back before the result is checked.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    const QString finnish = vc::FormatLogLine(QStringLiteral("abc"), t);
    QLocale::setDefault(saved);
    EXPECT_EQ(finnish, "[2024-01-31 13.05.09] abc");
}

TEST_F(LogTest, LineWithTimeCarriesTheCurrentTime)
{
    const QString fn = Path("t.log");
    // The stamp has whole seconds only: a line logged at 12.9 s is stamped 12, before the real
    // moment. The window is therefore a second wider at both ends.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    {
        TLog log(fn, 0, QStringConverter::Utf8);
        log.Log(QStringLiteral("abc"), true);
    }
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const QStringList lines = Lines(fn);
    ASSERT_EQ(lines.size(), 1);
    const auto m = QRegularExpression(R"(^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\] abc$)").match(lines[0]);
    ASSERT_TRUE(m.hasMatch()) << lines[0].toStdString();
    const QDateTime stamp = QDateTime::fromString(m.captured(1), "yyyy-MM-dd HH:mm:ss");
    EXPECT_GE(stamp.secsTo(after), 0);
    EXPECT_GE(before.secsTo(stamp), -1);
}

// Lines of different threads may mix, but those of one thread must keep their order. For each
// thread, next holds the number its next line must carry, and the total must be 8 * 2000 = 16000.
TEST_F(LogTest, NoLineIsLostAcrossShutdownFromManyThreads)
{
    const QString fn = Path("many.log");
    constexpr int kThreads = 8;
    constexpr int kLines = 2000;
    {
        TLog log(fn, 0, QStringConverter::Utf8);
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&log, t] {
                for (int i = 0; i < kLines; ++i)
                    log.Log(QStringLiteral("%1 %2").arg(t).arg(i), false);
            });
        // All threads must have ended before the log goes out of scope, since they call it by
        // reference.
        for (auto &w : workers)
            w.join();
    } // the destructor drains the queue
    const QStringList lines = Lines(fn);
    ASSERT_EQ(lines.size(), kThreads * kLines);
    std::vector<int> next(kThreads, 0);
    for (const QString &l : lines) {
        const QStringList parts = l.split(u' ');
        ASSERT_EQ(parts.size(), 2);
        const int t = parts[0].toInt();
        ASSERT_EQ(parts[1].toInt(), next[t]) << "thread " << t << " out of order";
        ++next[t];
    }
}

TEST_F(LogTest, BurstIsWrittenInOrder)
{
    const QString fn = Path("burst.log");
    QStringList expected;
    {
        TLog log(fn, 0, QStringConverter::Utf8);
        for (int i = 0; i < 200; ++i) {
            expected << QString::number(i);
            log.Log(expected.last(), false);
        }
    }
    EXPECT_EQ(Lines(fn), expected);
}

TEST_F(LogTest, LogAfterCloseRaises)
{
    TLog log(Path("c.log"), 0, QStringConverter::Utf8);
    log.Log(QStringLiteral("before"), false);
    log.Close();
    try {
        log.Log(QStringLiteral("after"), false);
        FAIL() << "Log after Close must raise";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Log writer not initialized.");
    }
    log.Close(); // twice is harmless
    // The log object still exists here; the file is complete because Close has already written out
    // the queue.
    EXPECT_EQ(Lines(Path("c.log")), QStringList{"before"});
}

// ------------------------------------------------------------------ rotation

struct RotationCase
{
    // Limit in MiB; 0 turns rotation off.
    int MaxSize;
    qint64 SizeBefore; // bytes in the file before one 3-byte line ("x\r\n") is logged
    bool Rotates;
};

class LogRotation : public LogTest, public ::testing::WithParamInterface<RotationCase>
{
};

TEST_P(LogRotation, MovesTheFileAsideOnlyBeyondTheLimit)
{
    const RotationCase &c = GetParam();
    const QString fn = Path("r.log");
    const QString prv = Path("r_prv.log");
    ASSERT_TRUE(vctest::writeFile(prv, "older copy"));
    QByteArray content = kUtf8Bom;
    // The mark counts towards the size: for 100 bytes, 3 are the mark and 97 are filling.
    content.append(QByteArray(c.SizeBefore - content.size(), 'a'));
    ASSERT_TRUE(vctest::writeFile(fn, content));
    {
        TLog log(fn, c.MaxSize, QStringConverter::Utf8);
        log.Log(QStringLiteral("x"), false);
    }
    if (c.Rotates) {
        // The size is checked after writing, so the line that crosses the limit goes along with
        // the moved file. A new file is made only when another line comes.
        EXPECT_FALSE(QFileInfo::exists(fn));
        EXPECT_EQ(QFileInfo(prv).size(), c.SizeBefore + 3);
        EXPECT_TRUE(vctest::readFile(prv).endsWith("aax\r\n"));
    } else {
        EXPECT_EQ(QFileInfo(fn).size(), c.SizeBefore + 3);
        // Without a move the earlier copy must stay; with one it is replaced.
        EXPECT_EQ(vctest::readFile(prv), "older copy");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LogRotation,
                         ::testing::Values(RotationCase{1, 1048573, false},  // exactly 1 MiB stays
                                           RotationCase{1, 1048574, true},   // 1048577 bytes moves
                                           RotationCase{0, 1048574 * 2, false}, // no limit
                                           // the limit is computed in 64 bits: 2048 MiB and
                                           // 4096 MiB do not wrap to a negative or zero limit
                                           RotationCase{2048, 100, false},
                                           RotationCase{4096, 100, false}));

TEST_F(LogTest, NoLineIsLostWhenTheFileIsMovedAside)
{
    const QString fn = Path("rot.log");
    const QString prv = Path("rot_prv.log");
    ASSERT_TRUE(vctest::writeFile(prv, "older copy"));
    // A line is 5 digits, a space, 100 letters and CR LF, 108 bytes. With the mark, the first run
    // ends at 972003 bytes and the second would reach 1188003, beyond 1048576.
    const QString pad(100, u'p');
    // 9000 lines of 110 bytes stay below 1 MiB; the next 2000 cross it, so the file is
    // moved aside once, somewhere in that run; the last 100 land in the new file.
    int n = 0;
    // Each run has its own writer, which appends to the file left by the one before; n goes on
    // counting across them.
    for (int run : {9000, 2000, 100}) {
        TLog log(fn, 1, QStringConverter::Utf8);
        for (int i = 0; i < run; ++i, ++n)
            log.Log(QStringLiteral("%1 %2").arg(n, 5, 10, QLatin1Char('0')).arg(pad), false);
    }
    ASSERT_TRUE(QFileInfo::exists(fn));
    // The moved file holds the earlier lines, so it comes first. Lines also checks its mark, which
    // "older copy" lacks, so that text must have been replaced.
    const QStringList all = Lines(prv) + Lines(fn);
    ASSERT_EQ(all.size(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(all[i].startsWith(QStringLiteral("%1 ").arg(i, 5, 10, QLatin1Char('0')))) << i;
    EXPECT_GT(QFileInfo(prv).size(), 1048576);
    EXPECT_LE(QFileInfo(fn).size(), 1048576);
}

// Only a dot after the last slash starts an extension, and of several dots the last one counts.
TEST(LogNames, PrevLogNameInsertsBeforeTheExtension)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"/data/Log/a.log", "/data/Log/a_prv.log"},
        {"/data/Log/a", "/data/Log/a_prv"},
        {"/data/Log.d/a", "/data/Log.d/a_prv"},
        {"/data/a.tar.gz", "/data/a.tar_prv.gz"},
        {"startup.log", "startup_prv.log"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(vc::GetPrevLogName(in), out) << in.toStdString();
}

// ------------------------------------------------------------------ write errors

TEST_F(LogTest, FailedWriteKeepsTheBatchForTheNextAttempt)
{
    const QString fn = Path("Log/blocked.log");
    ASSERT_TRUE(QDir().mkpath(fn)); // a folder where the file should be: every open fails
    TWarningCatcher warnings;
    {
        TLog log(fn, 1, QStringConverter::Utf8);
        log.Log(QStringLiteral("first"), false);
        log.Log(QStringLiteral("second"), false);
        ASSERT_TRUE(vctest::waitUntil([] { return TWarningCatcher::Seen("could not be written"); }, 10000));
        // The writer may have taken "first" alone before "second" was queued, so the count
        // in the warning is 1 or 2; what matters is that nothing is dropped.
        EXPECT_TRUE(TWarningCatcher::Seen("lines are kept for the next attempt"))
            << TWarningCatcher::All().join('\n').toStdString();
        // With the folder gone the path is free, and the next attempt can create the file.
        ASSERT_TRUE(QDir(fn).removeRecursively());
        log.Log(QStringLiteral("third"), false);
    }
    EXPECT_EQ(Lines(fn), (QStringList{"first", "second", "third"}));
    EXPECT_TRUE(TWarningCatcher::Seen("is being written again"));
    // The limit is on in this test, yet the folder that blocked the path must not have been moved
    // aside as if it were a full log.
    EXPECT_FALSE(QFileInfo::exists(Path("Log/blocked_prv.log")));
}

// After the failure nothing more is logged and the log is not closed until the file appears, so
// only a retry by the writer itself can create it.
TEST_F(LogTest, HeldLinesAreRetriedWithoutNewLines)
{
    const QString fn = Path("retry.log");
    ASSERT_TRUE(QDir().mkpath(fn));
    // Declared before the log, so it is destroyed after it and catches its last warnings too.
    TWarningCatcher warnings;
    TLog log(fn, 0, QStringConverter::Utf8);
    log.Log(QStringLiteral("only"), false);
    ASSERT_TRUE(vctest::waitUntil([] { return TWarningCatcher::Seen("could not be written"); }, 10000));
    ASSERT_TRUE(QDir(fn).removeRecursively());
    ASSERT_TRUE(vctest::waitUntil([&] { return QFileInfo(fn).isFile() && QFileInfo(fn).size() > 0; }, 10000));
    log.Close();
    EXPECT_EQ(Lines(fn), QStringList{"only"});
}

} // namespace
