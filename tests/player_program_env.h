/*
 * Runs a real player process in throwaway folders and observes it from outside. SetUp changes the
 * environment first, so that each process started later inherits it; the XDG_DATA_HOME value then
 * doubles as the mark by which /proc is searched for this test's processes. A test writes its ini
 * files, starts the player, waits for "All done" in startup.log, and only then talks to it through
 * window messages or through curl. TearDown kills what still runs before it puts the old
 * environment back.
 */
#pragma once
// The real player in a private data folder, for the program tests: private XDG folders, the
// no-sound device in system.ini, the player's start-up log, its window and the processes it
// and its guard run as.
#include "platform/winapi/ipc_common.h"
#include "platform/winapi/ipc_window.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <map>
#include <vector>

namespace programtest {

using TAttrs = std::map<QString, QString>;

// The TRACK elements of a remote XML answer (byte-order mark or not), each as its attributes.
inline std::vector<TAttrs> Tracks(const QByteArray &AXml)
{
    std::vector<TAttrs> out;
    QXmlStreamReader r(AXml.startsWith("\xEF\xBB\xBF") ? AXml.mid(3) : AXml);
    // atEnd() also turns true on a parse error, so broken XML yields the tracks read up to that
    // point.
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("TRACK")) {
            TAttrs a;
            for (const QXmlStreamAttribute &x : r.attributes())
                a[x.name().toString()] = x.value().toString();
            out.push_back(a);
        }
    }
    return out;
}

// Status stays 0 when curl fails, so a test can tell that from an HTTP error code.
struct TReply
{
    int Status = 0;
    QByteArray Body;
};

// One GET through curl, bounded so a stuck server cannot hang the test.
inline TReply HttpGet(const QString &AUrl)
{
    QByteArray out;
    TReply r;
    // The -w format puts a newline and the status code after the body. Curl's own limit of 20 s
    // ends before the 30 s one here.
    if (vctest::runProgram(QStringLiteral("curl"), {"-s", "-m", "20", "-w", "\n%{http_code}", AUrl}, &out, 30000) != 0)
        return r;
    // The last newline is the one curl added, so newlines in the body survive: "a\nb\n200" gives
    // the body "a\nb" and status 200.
    const qsizetype nl = out.lastIndexOf('\n');
    r.Status = out.mid(nl + 1).trimmed().toInt();
    r.Body = out.left(nl);
    if (r.Body.startsWith("\xEF\xBB\xBF"))
        r.Body.remove(0, 3);
    return r;
}

inline const QString GPlayer = QStringLiteral(VC_PLAYER_PATH);

inline QString GuardPath()
{
    return QFileInfo(GPlayer).absolutePath() + QStringLiteral("/vellacast_guard");
}

inline QString ExeOf(qint64 APid)
{
    QString t = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(APid));
    // Linux adds this suffix to the link once the program file was removed or replaced; without it
    // the path still compares equal.
    t.remove(QStringLiteral(" (deleted)"));
    return t;
}

inline QByteArray EnvironOf(qint64 APid)
{
    QFile f(QStringLiteral("/proc/%1/environ").arg(APid));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList ArgsOf(qint64 APid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(APid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QByteArray &a : f.readAll().split('\0'))
        out << QString::fromLocal8Bit(a);
    // Each argument in cmdline ends with a zero byte, so "player\0-x\0" splits into "player", "-x"
    // and an empty piece. Only that one piece goes; a real empty last argument stays.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

inline bool IsZombieOrGone(qint64 APid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(APid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray s = stat.readAll();
    // The program name stands in parentheses and may itself hold spaces or ")", so the search runs
    // from the end. In "12 (a) b) Z 1" the state letter is two characters after the last ")".
    const qsizetype close = s.lastIndexOf(')');
    return close < 0 || s.mid(close + 2, 1) == "Z";
}

class PlayerProgram : public ::testing::Test
{
protected:
    QTemporaryDir Runtime;
    QTemporaryDir Home;
    QString D; // the data folder
    QList<QProcess *> Processes;
    QHash<QByteArray, QByteArray> OldEnv;

    // Use it once per name in a test: a second call would save the first call's value over the
    // original one.
    void SetEnv(const char *AName, const QByteArray &AValue)
    {
        OldEnv.insert(AName, qgetenv(AName));
        qputenv(AName, AValue);
    }

    void SetUp() override
    {
        ASSERT_TRUE(Runtime.isValid() && Home.isValid());
        // XDG_RUNTIME_DIR has to be accessible to its owner alone.
        QFile::setPermissions(Runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        SetEnv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path()));
        SetEnv("XDG_DATA_HOME", QFile::encodeName(Home.filePath(QStringLiteral("data"))));
        SetEnv("XDG_CONFIG_HOME", QFile::encodeName(Home.filePath(QStringLiteral("config"))));
        SetEnv("HOME", QFile::encodeName(Home.path()));
        SetEnv("QT_QPA_PLATFORM", "offscreen");
        // This has to follow the change of the variables, just as TearDown repeats it after
        // restoring them.
        vc::ipc::ResetEndpointFolder();
        for (UINT m : {WM_APP + 0x6A, WM_APP + 0x6D, WM_APP + 0x259})
            AllowMessageBetweenPrograms(m);
        // The first part must match XDG_DATA_HOME above. The closing slash lets file names be
        // appended directly.
        D = Home.filePath(QStringLiteral("data/vellacast/Vellacast_build/"));
        ASSERT_TRUE(QDir().mkpath(D));
        WriteSystemIni(false);
    }

    void TearDown() override
    {
        for (QProcess *p : Processes) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
        // The loop above reaches only what Start() launched; this scan also finds a guard and
        // whatever was started by other processes.
        for (qint64 pid : OwnProcesses())
            kill(pid_t(pid), SIGKILL);
        for (auto it = OldEnv.begin(); it != OldEnv.end(); ++it)
            qputenv(it.key().constData(), it.value());
        vc::ipc::ResetEndpointFolder();
    }

    // Every player or guard started for this test (found by its private data folder), or
    // every process of ANames: what they start inherits that folder too.
    QList<qint64> OwnProcesses(const QString &AExe = {},
                               const QStringList &ANames = {QStringLiteral("player"), QStringLiteral("vellacast_guard")}) const
    {
        QList<qint64> out;
        const QByteArray mark = "XDG_DATA_HOME=" + QFile::encodeName(Home.filePath(QStringLiteral("data")));
        for (const QString &d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool ok = false;
            const qint64 pid = d.toLongLong(&ok);
            // Names such as "self" are not numbers and drop out here.
            if (!ok || IsZombieOrGone(pid))
                continue;
            const QString exe = ExeOf(pid);
            const QString name = QFileInfo(exe).fileName();
            if (!ANames.contains(name))
                continue;
            // The exe link holds a resolved path, so AExe is resolved too. Its file name must also
            // be in ANames, or the check above has already dropped it.
            if (!AExe.isEmpty() && exe != QFileInfo(AExe).canonicalFilePath())
                continue;
            // Whole entries are compared, so a longer path that merely begins with this folder
            // does not match.
            if (EnvironOf(pid).split('\0').contains(mark))
                out << pid;
        }
        return out;
    }

    // AMoreLines goes in as it is, so it needs its own indentation and "\r\n". Call this before
    // Start(), and note that a failed ASSERT leaves only this function, not the calling test.
    void WriteSystemIni(bool AWatchdog, const QByteArray &AMoreLines = {})
    {
        QByteArray b = "object TSystemIni\r\n";
        if (AWatchdog)
            b += "  IsWatchdog = True\r\n";
        b += AMoreLines;
        b += "  OutputDevice = <\r\n    item\r\n      DevType = odMixer\r\n      Method = 0\r\n"
             "      DeviceID = ':decode'\r\n    end>\r\nend\r\n";
        ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("system.ini"), b));
    }

    QProcess *Start(const QStringList &AArgs = {})
    {
        auto *p = new QProcess;
        Processes << p;
        p->setProcessChannelMode(QProcess::MergedChannels);
        // Append keeps the output of an earlier start in the same test. The QProcess belongs to
        // Processes and is deleted in TearDown, so callers must not delete it.
        p->setStandardOutputFile(Home.filePath(QStringLiteral("output.txt")), QIODevice::Append);
        p->start(GPlayer, AArgs);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // The player with its guard on, started to "All done"; AGuard gets its one guard.
    QProcess *StartWatched(qint64 *AGuard)
    {
        WriteSystemIni(true);
        QProcess *p = Start();
        EXPECT_TRUE(WaitAllDone(1)) << StartupLog().join(u'\n').toStdString();
        QList<qint64> guards;
        // The lambda keeps its last scan in guards, which the lines below use; value(0) yields 0
        // when none was found.
        EXPECT_TRUE(vctest::waitUntil([&] { return !(guards = OwnProcesses(GuardPath())).isEmpty(); }, 10000));
        EXPECT_EQ(guards.size(), 1);
        *AGuard = guards.value(0);
        return p;
    }

    QStringList StartupLog() const
    {
        QStringList out;
        // Strips the time stamp, so "[ 1.25] All done" becomes "All done" and can be compared as a
        // whole line.
        static const QRegularExpression stamp(QStringLiteral("^\\[\\s*[0-9.]+\\] "));
        for (QString l : QString::fromUtf8(vctest::readFile(D + QStringLiteral("startup.log"))).split(QStringLiteral("\r\n"))) {
            l.remove(QChar(0xFEFF));
            if (!l.isEmpty())
                out << l.remove(stamp);
        }
        return out;
    }

    // The main log's lines as the day's play reports in the report folder hold them
    // (UTF-16LE), every file of the folder in name order.
    QString PlayReport() const
    {
        QString all;
        const QDir dir(D + QStringLiteral("Report"));
        for (const QString &f : dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
            const QByteArray raw = vctest::readFile(dir.filePath(f));
            // The length counts 16-bit units, not bytes. Each file may bring its own byte-order
            // mark, hence the removal per file.
            all += QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2)
                       .remove(QChar(0xFEFF));
        }
        return all;
    }

    // ACount is the total in the log, not the number of new lines: if the log still holds one from
    // an earlier start, wait for 2.
    bool WaitAllDone(int ACount, int ATimeoutMs = 60000) const
    {
        return vctest::waitUntil([&] { return StartupLog().count(QStringLiteral("All done")) >= ACount; }, ATimeoutMs);
    }

    // The player with its remote API on a free loopback port and the password APassword,
    // started to "All done"; its port and main window. Needs curl (the caller skips without).
    void StartRemotePlayer(const QByteArray &APassword, int &APort, HWND &AWnd)
    {
        APort = vctest::freePort();
        // The password is placed between quotes without escaping, so it must not contain a quote.
        ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("player.ini"),
                                      "object TPlayerIni\r\n  RemoteEnable = True\r\n  RemotePort = " +
                                          QByteArray::number(APort) + "\r\n  RemotePassword = '" + APassword +
                                          "'\r\n  RemoteLocalhostOnly = True\r\nend\r\n"));
        QProcess *player = Start();
        ASSERT_TRUE(WaitAllDone(1)) << StartupLog().join(u'\n').toStdString();
        // AWnd is set inside the polled condition and is 0 if no window appears in time.
        ASSERT_TRUE(vctest::waitUntil([&] { return (AWnd = WindowOf(player->processId())) != 0; }, 30000));
    }
    // The answer of the remote API to AQuery (after "pass=").
    static QByteArray AskRemote(int APort, const QString &APassword, const QString &AQuery)
    {
        QByteArray out;
        // The password and query must already be percent-encoded. Passing both to one arg() call
        // keeps their own "%2B" from being taken for a placeholder.
        vctest::runProgram(QStringLiteral("curl"),
                           {"-s", "-m", "20", QStringLiteral("http://127.0.0.1:%1/?pass=%2&%3").arg(APort).arg(APassword, AQuery)},
                           &out, 30000);
        return out;
    }

    static HWND WindowOf(qint64 APid)
    {
        for (HWND w : EnumWindows())
            if (GetWindowProcessId(w) == APid && GetClassName(w) == QLatin1String("TForm1"))
                return w;
        return 0;
    }

    static LRESULT Send(HWND AWnd, UINT AMsg, bool *AHandled = nullptr, LPARAM ALParam = 0)
    {
        // A send that fails without setting r returns -1; AHandled tells this from a real answer
        // of -1.
        LRESULT r = -1;
        const LRESULT ok = SendMessageTimeout(AWnd, AMsg, 0, ALParam, SMTO_ABORTIFHUNG, 5000, &r);
        if (AHandled)
            *AHandled = ok != 0;
        return r;
    }

    static LRESULT SendRecord(HWND AWnd, ULONG_PTR AKind, const QByteArray &AData)
    {
        // The record and AData need to live only until Send returns, because the send waits for
        // the receiver.
        COPYDATASTRUCT cds;
        cds.dwData = AKind;
        cds.cbData = DWORD(AData.size());
        cds.lpData = AData.constData();
        return Send(AWnd, WM_COPYDATA, nullptr, LPARAM(&cds));
    }

    // Layout: seven characters, a zero byte, a double at offset 8, then the UTF-16 command from
    // offset 16. ASize must be at least 16 plus twice the command's length, so "ab" needs 20, or
    // 22 with a closing zero.
    static QByteArray LibraryUpdateRecord(const QString &ACommand, int ASize)
    {
        QByteArray b(ASize, '\0');
        std::memcpy(b.data(), "1111100", 7);
        const double t = 0.25;
        std::memcpy(b.data() + 8, &t, sizeof t);
        std::memcpy(b.data() + 16, ACommand.utf16(), size_t(ACommand.size()) * 2);
        return b;
    }

    // AProcess must still be running: processId() is 0 after it ends, and kill() with 0 signals
    // the test's own process group. False means it outlived the timeout, and TearDown then kills
    // it.
    bool StopWithTerm(QProcess *AProcess, int ATimeoutMs = 25000)
    {
        kill(pid_t(AProcess->processId()), SIGTERM);
        return AProcess->waitForFinished(ATimeoutMs);
    }
};

} // namespace programtest
