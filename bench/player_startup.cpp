// Start-up time of the real player: from starting the process to its main window shown
// with a 10 000-item playlist loaded and its first item playing on the no-sound device,
// against a minimal Qt Widgets program that shows one window, measured in the same run.
//
//   bench_player_startup [runs (5)]
//
// Both programs run offscreen with private runtime and data folders. The player is started
// with the "list" verb on a generated playlist of 10 000 short WAV entries (hard links to one file)
// and the start-up command "play"; it counts as ready once "All done" is in its start-up
// log and its window answers the readiness message (the start-up commands ran before).
// The reference counts as ready once its window has been shown (a marker file).
// After the last run's start, once the playlist's track information has been read in the
// background, the player keeps playing for VC_BENCH_IDLE_SECONDS (10): the share of a core
// it used meanwhile and its resident memory are printed (targets: under 0.5 % of a core,
// under 100 MB), and how many shared libraries it had mapped when ready, the web engine's
// among them or not.
#include "bench/bench_player.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

using namespace vcbench;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The shared libraries mapped into a process, and whether the web engine is among them.
struct TMapped
{
    int Libraries = -1;
    bool WebEngine = false;
};

TMapped MappedLibraries(qint64 APid)
{
    TMapped m;
    QFile f(QStringLiteral("/proc/%1/maps").arg(APid));
    if (!f.open(QIODevice::ReadOnly))
        return m;
    QSet<QByteArray> libs;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0 || !line.contains(".so"))
            continue;
        const QByteArray path = line.mid(slash);
        libs.insert(path);
        m.WebEngine = m.WebEngine || path.contains("libQt6WebEngineCore");
    }
    m.Libraries = int(libs.size());
    return m;
}

struct TIdle
{
    double LoadSeconds = -1;
    double CorePercent = -1;
    double MB = -1;
    TMapped AtReady;
};

// One start of the player in a fresh data folder; the seconds to ready, -1 on failure.
// AIdle: also how much it uses while it plays on for the idle time.
double TimePlayer(const QString &APlayer, const QString &ARoot, TIdle *AIdle = nullptr)
{
    SetPrivateFolders(ARoot);
    const QString d = PlayerDataFolder(ARoot);
    const QString list = WriteBenchList(d, 10000);
    if (list.isEmpty())
        return -1;
    WritePlayerSettings(d, true);

    QProcess p;
    QElapsedTimer t;
    t.start();
    if (!StartBenchPlayer(p, APlayer, list))
        return -1;
    const qint64 pid = p.processId();
    const double ready = WaitPlayerReady(pid, d, t);
    if (AIdle && ready >= 0) {
        AIdle->AtReady = MappedLibraries(pid);
        const int seconds = std::max(1, qEnvironmentVariableIntValue("VC_BENCH_IDLE_SECONDS") > 0
                                            ? qEnvironmentVariableIntValue("VC_BENCH_IDLE_SECONDS")
                                            : 10);
        // The playlist's track information is read in the background first (a thread of
        // its own, which ends when it is done): what is measured is the player after it.
        QElapsedTimer loading;
        loading.start();
        while (!HasThread(pid, "TrackInfoLoad") && loading.elapsed() < 10000) // it starts a little later
            QThread::msleep(50);
        while (HasThread(pid, "TrackInfoLoad") && loading.elapsed() < 180000)
            QThread::msleep(200);
        AIdle->LoadSeconds = double(loading.nsecsElapsed()) / 1e9;
        QThread::sleep(2); // the start's own work settles
        const double before = CpuSeconds(pid);
        QElapsedTimer idle;
        idle.start();
        QThread::sleep(unsigned(seconds));
        const double after = CpuSeconds(pid);
        if (before >= 0 && after >= 0)
            AIdle->CorePercent = 100 * (after - before) / (double(idle.nsecsElapsed()) / 1e9);
        AIdle->MB = ResidentMB(pid);
    }
    kill(pid_t(pid), SIGTERM);
    if (!p.waitForFinished(30000))
        p.kill();
    return ready;
}

double TimeReference(const QString &ASelf, const QString &ARoot)
{
    SetPrivateFolders(ARoot);
    return TimeReferenceWindow(ASelf, ARoot);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--reference") == 0)
        return RunReferenceWindow(QString::fromLocal8Bit(argv[2]), false);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    AllowMessageBetweenPrograms(WM_APP + 0x6A);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString self = QCoreApplication::applicationFilePath();
    const QString player = QStringLiteral(VC_PLAYER_PATH);
    std::vector<double> tp, tr;
    TIdle idle;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir a, b;
        const double r = TimeReference(self, b.path());
        const double pl = TimePlayer(player, a.path(), i + 1 == runs ? &idle : nullptr);
        if (r < 0 || pl < 0) {
            std::fprintf(stderr, "run %d failed (reference %.3f s, player %.3f s)\n", i, r, pl);
            return 1;
        }
        tr.push_back(r);
        tp.push_back(pl);
    }
    const double mp = Median(tp), mr = Median(tr);
    std::printf("reference (one Qt window): median %.3f s over %d runs\n", mr, runs);
    std::printf("player (10 000 items, first playing): median %.3f s over %d runs\n", mp, runs);
    std::printf("ratio player/reference: %.2f (target: player under 1 s)\n", mp / mr);
    std::printf("player playing on, %.1f s after ready once the track information was read: %.2f %% of a core "
                "(target: under 0.5 %%), %.0f MB resident (target: under 100 MB)\n",
                idle.LoadSeconds, idle.CorePercent, idle.MB);
    std::printf("player at ready: %d shared libraries mapped, the web engine %s\n", idle.AtReady.Libraries,
                idle.AtReady.WebEngine ? "among them" : "not among them (it loads with the first page)");
    return 0;
}
