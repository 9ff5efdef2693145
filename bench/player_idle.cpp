// What the real player costs while it waits: its main window shown on a private X server
// (Xvfb), stopped with a two-item list, and playing a list of 20 s tracks on the no-sound
// device with its meters and spectrum drawn, against a one-window Qt program that shows a
// clock changing once a second on the same server, measured in the same run.
//
//   bench_player_idle [seconds (30)]        VC_BENCH_PLAYER: another player program to measure
//
// Each figure is the processor time of the seconds measured (from /proc/PID/task/*/stat)
// as a share of one core, per thread with its wakes a second (voluntary context switches),
// taken 3 s after the player is ready (and, playing, after the list's track information
// was read in the background). Targets: stopped under 0.5 %, playing under 2 %. The
// resident memory at ready and at the end is printed too (target: under 100 MB), that of
// the same player playing offscreen, and that of the player playing a 10 000-item list.
#include "bench/bench_player.h"
#include "testsupport/xvfb.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

using namespace vcbench;

struct TUse
{
    double CorePercent = -1;
    double ReadyMB = -1;
    double EndMB = -1;
    std::vector<std::pair<QString, std::pair<double, double>>> Threads; // name, % of a core, wakes/s
};

// Measures the process APid for ASeconds.
void Measure(qint64 APid, int ASeconds, TUse &AUse)
{
    const QMap<QString, TThreadUse> before = ThreadUse(APid);
    const double cpu0 = CpuSeconds(APid);
    QElapsedTimer t;
    t.start();
    QThread::sleep(unsigned(ASeconds));
    const QMap<QString, TThreadUse> after = ThreadUse(APid);
    const double cpu1 = CpuSeconds(APid);
    const double secs = double(t.nsecsElapsed()) / 1e9;
    if (cpu0 < 0 || cpu1 < 0)
        return;
    AUse.CorePercent = 100 * (cpu1 - cpu0) / secs;
    AUse.EndMB = ResidentMB(APid);
    for (auto it = after.begin(); it != after.end(); ++it) {
        const TThreadUse b = before.value(it.key());
        AUse.Threads.push_back({it->Name + QStringLiteral(" (") + it.key() + QLatin1Char(')'),
                                {100 * (it->CpuSeconds - b.CpuSeconds) / secs, double(it->Wakes - b.Wakes) / secs}});
    }
    std::sort(AUse.Threads.begin(), AUse.Threads.end(),
              [](const auto &a, const auto &b) { return a.second.first + a.second.second / 1000 >
                                                        b.second.first + b.second.second / 1000; });
}

QProcessEnvironment Environment(const QString &ADisplay)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (ADisplay.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), ADisplay);
    }
    return env;
}

// The reference on ADisplay: started, left a second to settle, measured.
bool RunReferenceMeasured(const QString &ASelf, const QString &ADisplay, int ASeconds, TUse &AUse)
{
    QProcess p;
    p.setProcessEnvironment(Environment(ADisplay));
    p.start(ASelf, {QStringLiteral("--reference")});
    if (!p.waitForStarted(10000))
        return false;
    QThread::sleep(2);
    AUse.ReadyMB = ResidentMB(p.processId());
    Measure(p.processId(), ASeconds, AUse);
    p.kill();
    p.waitForFinished(10000);
    return AUse.CorePercent >= 0;
}

// The player in a fresh data folder under ARoot on ADisplay (offscreen when empty),
// playing from the start when APlay, its list AItems long (0: as many as the seconds need).
bool RunPlayer(const QString &APlayer, const QString &ARoot, const QString &ADisplay, bool APlay, int ASeconds,
               TUse &AUse, int AItems = 0)
{
    SetPrivateFolders(ARoot);
    const QString d = PlayerDataFolder(ARoot);
    const QString list = WriteBenchList(d, AItems > 0 ? AItems : APlay ? ASeconds / 20 + 6 : 2);
    if (list.isEmpty())
        return false;
    WritePlayerSettings(d, APlay);

    QProcess p;
    p.setProcessEnvironment(Environment(ADisplay));
    QElapsedTimer t;
    t.start();
    if (!StartBenchPlayer(p, APlayer, list))
        return false;
    const qint64 pid = p.processId();
    const bool ready = WaitPlayerReady(pid, d, t) >= 0;
    if (ready) {
        AUse.ReadyMB = ResidentMB(pid);
        QElapsedTimer loading;
        loading.start();
        while (HasThread(pid, "TrackInfoLoad") && loading.elapsed() < (AItems > 0 ? 300000 : 60000))
            QThread::msleep(100);
        QThread::sleep(3); // the start's own work settles
        Measure(pid, ASeconds, AUse);
    }
    kill(pid_t(pid), SIGTERM);
    if (!p.waitForFinished(30000))
        p.kill();
    return ready && AUse.CorePercent >= 0;
}

void Print(const char *AWhat, const TUse &AUse, const char *ATarget)
{
    std::printf("%s: %.2f %% of a core%s, resident %.0f MB at ready, %.0f MB at the end\n", AWhat, AUse.CorePercent,
                ATarget, AUse.ReadyMB, AUse.EndMB);
    int shown = 0;
    for (const auto &[name, use] : AUse.Threads)
        if (shown++ < 8 && (use.first > 0 || use.second > 0))
            std::printf("    %-28s %6.2f %%  %7.1f wakes/s\n", qPrintable(name), use.first, use.second);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--reference") == 0)
        return RunReferenceWindow(QString(), true);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    AllowMessageBetweenPrograms(WM_APP + 0x6A);
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 30;
    vctest::TXvfb x;
    if (!x.Start(QStringLiteral("1280x1024x24"))) {
        std::fprintf(stderr, "%s\n", qPrintable(x.Error));
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    // Another build of the player to compare (VC_BENCH_PLAYER), or this one's.
    const QString player = qEnvironmentVariableIsEmpty("VC_BENCH_PLAYER") ? QStringLiteral(VC_PLAYER_PATH)
                                                                          : qEnvironmentVariable("VC_BENCH_PLAYER");
    TUse ref, stopped, playing, offscreen, longList;
    QTemporaryDir a, b, c, e;
    const auto fail = [](const char *AWhat) {
        std::fprintf(stderr, "%s failed\n", AWhat);
        return 1;
    };
    if (!RunReferenceMeasured(self, x.Display, seconds, ref))
        return fail("the reference");
    if (!RunPlayer(player, a.path(), x.Display, false, seconds, stopped))
        return fail("the stopped player");
    if (!RunPlayer(player, b.path(), x.Display, true, seconds, playing))
        return fail("the playing player");
    if (!RunPlayer(player, c.path(), QString(), true, std::min(seconds, 10), offscreen))
        return fail("the player offscreen");
    if (!RunPlayer(player, e.path(), x.Display, true, std::min(seconds, 10), longList, 10000))
        return fail("the player with 10 000 items");
    std::printf("%d s measured on Xvfb %s\n", seconds, qPrintable(x.Display));
    Print("reference (one Qt window, a clock)", ref, "");
    Print("player stopped (window shown)", stopped, " (target: under 0.5 %)");
    Print("player playing (window shown)", playing, " (target: under 2 %)");
    Print("player playing offscreen", offscreen, "");
    std::printf("player playing a 10 000-item list (window shown): resident %.0f MB at ready, %.0f MB at the end "
                "(target: under 100 MB)\n",
                longList.ReadyMB, longList.EndMB);
    std::printf("ratios to the reference: stopped %.1f, playing %.1f\n", stopped.CorePercent / ref.CorePercent,
                playing.CorePercent / ref.CorePercent);
    return 0;
}
