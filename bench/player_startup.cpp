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
#include "bench/bench_util.h"
#include "platform/winapi/ipc_common.h"
#include "platform/winapi/ipc_window.h"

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

// The reference: one window; a marker file once it is on the screen.
int RunReference(const QString &AMarker)
{
    int argc = 1;
    char name[] = "reference";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QWidget w;
    w.resize(1024, 700);
    w.show();
    QTimer::singleShot(0, [&] {
        QFile f(AMarker);
        f.open(QIODevice::WriteOnly);
        f.close();
    });
    return QApplication::exec();
}

bool WriteFile(const QString &AName, const QByteArray &AData)
{
    QDir().mkpath(QFileInfo(AName).absolutePath());
    QFile f(AName);
    return f.open(QIODevice::WriteOnly) && f.write(AData) == AData.size();
}

QByteArray Wav(int ASeconds)
{
    const int rate = 44100, frames = rate * ASeconds;
    QByteArray d;
    d.resize(frames * 4);
    auto *s = reinterpret_cast<int16_t *>(d.data());
    for (int i = 0; i < frames; ++i)
        s[2 * i] = s[2 * i + 1] = int16_t(3000 * std::sin(2 * M_PI * 440 * i / rate));
    QByteArray h("RIFF");
    auto u32 = [&](uint32_t v) { h.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](uint16_t v) { h.append(reinterpret_cast<const char *>(&v), 2); };
    u32(uint32_t(36 + d.size()));
    h += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    h += "data";
    u32(uint32_t(d.size()));
    return h + d;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void SetPrivateFolders(const QString &ARoot)
{
    const QString run = ARoot + QStringLiteral("/run");
    QDir().mkpath(run);
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    qputenv("XDG_DATA_HOME", QFile::encodeName(ARoot + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ARoot + QStringLiteral("/config")));
    qputenv("HOME", QFile::encodeName(ARoot));
    vc::ipc::ResetEndpointFolder();
}

// The processor time a process has used so far, in seconds; -1 when it cannot be read.
double CpuSeconds(qint64 APid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(APid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The resident memory of a process in MB; -1 when it cannot be read.
double ResidentMB(qint64 APid)
{
    const long kb = vcbench::ProcStatusKb("VmRSS:", APid);
    return kb < 0 ? -1 : double(kb) / 1024;
}

// Whether a thread of the process has the name AName.
bool HasThread(qint64 APid, const char *AName)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(APid));
    for (const QString &t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(t + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == AName)
            return true;
    }
    return false;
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
    const QString d = ARoot + QStringLiteral("/data/vellacast/Vellacast_build/");
    const QString track = d + QStringLiteral("Music/tone.wav");
    WriteFile(track, Wav(20));
    // Every entry a file of its own, as in a station's list (hard links to the one real
    // file: a symbolic link resolves to the same track): a list of one file 10 000 times
    // would have every row read again at each play count.
    QByteArray m3u = "#EXTM3U\n";
    QDir().mkpath(d + QStringLiteral("Music/links"));
    for (int i = 0; i < 10000; ++i) {
        const QString link = d + QStringLiteral("Music/links/tone%1.wav").arg(i);
        if (::link(QFile::encodeName(track).constData(), QFile::encodeName(link).constData()) != 0)
            return -1;
        m3u += QFile::encodeName(link) + '\n';
    }
    const QString list = d + QStringLiteral("Playlist/bench.m3u8");
    WriteFile(list, m3u);
    WriteFile(d + QStringLiteral("system.ini"),
              "object TSystemIni\r\n  OutputDevice = <\r\n    item\r\n      DevType = odMixer\r\n      Method = 0\r\n"
              "      DeviceID = ':decode'\r\n    end>\r\nend\r\n");
    WriteFile(d + QStringLiteral("player.ini"),
              "object TPlayerIni\r\n  AutostartCommandsEnabled = True\r\n  AutostartCommands.Strings = (\r\n"
              "    'play')\r\nend\r\n");

    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(APlayer, {QStringLiteral("list"), list});
    if (!p.waitForStarted(10000))
        return -1;
    const qint64 pid = p.processId();
    double ready = -1;
    while (t.elapsed() < 60000) {
        QFile log(d + QStringLiteral("startup.log"));
        if (log.open(QIODevice::ReadOnly) && log.readAll().contains("All done")) {
            for (HWND w : EnumWindows()) {
                LRESULT r = 0;
                if (GetWindowProcessId(w) == pid && GetClassName(w) == QLatin1String("TForm1") &&
                    SendMessageTimeout(w, WM_APP + 0x6A, 0, 0, SMTO_ABORTIFHUNG, 5000, &r) && r == 10000)
                    ready = double(t.nsecsElapsed()) / 1e9;
            }
            if (ready >= 0)
                break;
        }
        QThread::usleep(2000);
    }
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
    const QString marker = ARoot + QStringLiteral("/shown");
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(ASelf, {QStringLiteral("--reference"), marker});
    if (!p.waitForStarted(10000))
        return -1;
    double ready = -1;
    while (t.elapsed() < 60000) {
        if (QFile::exists(marker)) {
            ready = double(t.nsecsElapsed()) / 1e9;
            break;
        }
        QThread::usleep(2000);
    }
    p.kill();
    p.waitForFinished(10000);
    return ready;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--reference") == 0)
        return RunReference(QString::fromLocal8Bit(argv[2]));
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
