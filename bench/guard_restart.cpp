// Back on air after a crash: the real player, playing a list of 20 s WAVs on the no-sound
// device offscreen, is killed (SIGKILL) under its watchdog again and again; each time the
// seconds from the kill to the new player's start-up log saying "All done" (its start-up
// commands and the resumed playout ran before) are taken. The reference, in the same run, is
// a one-window Qt program's start to its window shown.
//
//   bench_guard_restart [kills (20)]        VC_BENCH_GUARD: another watchdog program to measure
//
// Target: back on air within 1.0 s of every kill.
#include "bench/bench_player.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace vcbench;

// The child of AParent, 0 when there is none.
qint64 ChildOf(qint64 AParent)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &e : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok)
            continue;
        const QList<QByteArray> f = StatFields(QStringLiteral("/proc/%1/stat").arg(pid));
        if (f.size() > 1 && f[1].toLongLong() == AParent && f[0] != "Z")
            return pid;
    }
    return 0;
}

// "All done" written to ALog after the mark (the log's size and inode when the kill came).
bool DoneSince(const QString &ALog, qint64 ASize, quint64 AInode)
{
    struct stat st{};
    if (::stat(QFile::encodeName(ALog).constData(), &st) != 0)
        return false;
    QFile f(ALog);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (quint64(st.st_ino) == AInode && qint64(st.st_size) >= ASize)
        f.seek(ASize);
    return f.readAll().contains("] All done");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--reference") == 0)
        return RunReferenceWindow(QString::fromLocal8Bit(argv[2]), false);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    AllowMessageBetweenPrograms(WM_APP + 0x6A);
    const int kills = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir root, refRoot;
    const double reference = TimeReferenceWindow(QCoreApplication::applicationFilePath(), refRoot.path());
    SetPrivateFolders(root.path());
    const QString d = PlayerDataFolder(root.path());
    const QString list = WriteBenchList(d, 200);
    if (list.isEmpty())
        return 1;
    WritePlayerSettings(d, true);

    QProcess player;
    QElapsedTimer t;
    t.start();
    if (!StartBenchPlayer(player, QStringLiteral(VC_PLAYER_PATH), list) || WaitPlayerReady(player.processId(), d, t) < 0) {
        std::fprintf(stderr, "the player did not start\n");
        return 1;
    }
    QProcess guard;
    // As the player starts its guard: the data folder says where the start-up log is.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELLACAST_DATA_FOLDER"), d);
    guard.setProcessEnvironment(env);
    guard.setProcessChannelMode(QProcess::MergedChannels);
    guard.setStandardOutputFile(QProcess::nullDevice());
    // Another build of the watchdog to compare (VC_BENCH_GUARD), or this one's.
    const QString guardPath = qEnvironmentVariableIsEmpty("VC_BENCH_GUARD") ? QStringLiteral(VC_GUARD_PATH)
                                                                            : qEnvironmentVariable("VC_BENCH_GUARD");
    guard.start(guardPath, {QString::number(player.processId()), QStringLiteral(VC_PLAYER_PATH)});
    if (!guard.waitForStarted(10000))
        return 1;
    QThread::sleep(3); // the guard finds the window
    const QString log = d + QStringLiteral("startup.log");
    std::vector<double> back;
    qint64 pid = player.processId();
    for (int i = 0; i < kills; ++i) {
        struct stat st{};
        ::stat(QFile::encodeName(log).constData(), &st);
        QElapsedTimer k;
        k.start();
        ::kill(pid_t(pid), SIGKILL);
        double s = -1;
        while (k.elapsed() < 30000) {
            if (DoneSince(log, qint64(st.st_size), quint64(st.st_ino))) {
                s = double(k.nsecsElapsed()) / 1e9;
                break;
            }
            QThread::usleep(2000);
        }
        if (s < 0) {
            std::fprintf(stderr, "kill %d: not back on air within 30 s\n", i + 1);
            break;
        }
        back.push_back(s);
        pid = ChildOf(guard.processId());
        QThread::sleep(3); // it plays; the guard settles and pings again
        if (!pid) {
            std::fprintf(stderr, "kill %d: the guard's new player is not found\n", i + 1);
            break;
        }
    }
    player.waitForFinished(1000);
    if (pid)
        ::kill(pid_t(pid), SIGTERM);
    guard.kill();
    guard.waitForFinished(5000);
    QThread::sleep(2);
    std::vector<double> sorted = back;
    std::sort(sorted.begin(), sorted.end());
    const int within = int(std::count_if(back.begin(), back.end(), [](double s) { return s <= 1.0; }));
    std::printf("reference (one Qt window shown): %.3f s\n", reference);
    if (!sorted.empty())
        std::printf("back on air after a kill: min %.3f / median %.3f / max %.3f s over %zu kills (%.1f / %.1f / "
                    "%.1f x the reference); within 1.0 s: %d of %zu (target: all)\n",
                    sorted.front(), sorted[sorted.size() / 2], sorted.back(), sorted.size(),
                    sorted.front() / reference, sorted[sorted.size() / 2] / reference, sorted.back() / reference,
                    within, sorted.size());
    return int(back.size()) == kills ? 0 : 1;
}
