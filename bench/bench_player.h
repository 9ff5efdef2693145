#pragma once
// Helpers of the benchmarks that run the real player: its private folders, a generated
// data folder, and what /proc says of its process and threads.
#include "bench/bench_util.h"
#include "platform/winapi/ipc_common.h"
#include "platform/winapi/ipc_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <QTime>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <unistd.h>

namespace vcbench {

inline bool WriteFile(const QString &AName, const QByteArray &AData)
{
    QDir().mkpath(QFileInfo(AName).absolutePath());
    QFile f(AName);
    return f.open(QIODevice::WriteOnly) && f.write(AData) == AData.size();
}

// A 44.1 kHz stereo 16-bit WAV of a 440 Hz tone.
inline QByteArray Wav(int ASeconds)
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

// Runtime, data and settings folders of the programs started from now on under ARoot.
inline void SetPrivateFolders(const QString &ARoot)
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

// The player's data folder under the private folders of ARoot.
inline QString PlayerDataFolder(const QString &ARoot)
{
    return ARoot + QStringLiteral("/data/vellacast/Vellacast_build/");
}

// system.ini on the no-sound device, and player.ini with the start-up command "play" when
// APlay.
inline void WritePlayerSettings(const QString &AData, bool APlay)
{
    WriteFile(AData + QStringLiteral("system.ini"),
              "object TSystemIni\r\n  OutputDevice = <\r\n    item\r\n      DevType = odMixer\r\n      Method = 0\r\n"
              "      DeviceID = ':decode'\r\n    end>\r\nend\r\n");
    if (APlay)
        WriteFile(AData + QStringLiteral("player.ini"),
                  "object TPlayerIni\r\n  AutostartCommandsEnabled = True\r\n  AutostartCommands.Strings = (\r\n"
                  "    'play')\r\nend\r\n");
}

// A generated 20 s WAV in the data folder AData listed AItems times in "Playlist/bench.m3u8",
// each entry a file of its own (hard links to the one real file, as a station's list has
// files of their own: each is opened and scanned as it comes). The list's path, empty on
// failure.
inline QString WriteBenchList(const QString &AData, int AItems)
{
    const QString track = AData + QStringLiteral("Music/tone.wav");
    if (!WriteFile(track, Wav(20)))
        return {};
    QByteArray m3u = "#EXTM3U\n";
    QDir().mkpath(AData + QStringLiteral("Music/links"));
    for (int i = 0; i < AItems; ++i) {
        const QString link = AData + QStringLiteral("Music/links/tone%1.wav").arg(i);
        if (::link(QFile::encodeName(track).constData(), QFile::encodeName(link).constData()) != 0)
            return {};
        m3u += QFile::encodeName(link) + '\n';
    }
    const QString list = AData + QStringLiteral("Playlist/bench.m3u8");
    return WriteFile(list, m3u) ? list : QString();
}

// Fields after the command name of a /proc stat file (the name is in parentheses and may
// hold blanks); empty when it cannot be read.
inline QList<QByteArray> StatFields(const QString &APath)
{
    QFile f(APath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>{} : stat.mid(close + 2).split(' ');
}

// The processor seconds of a stat file's fields (user and system); -1 when there are none.
inline double StatCpuSeconds(const QList<QByteArray> &AFields)
{
    if (AFields.size() < 13)
        return -1;
    return double(AFields[11].toLongLong() + AFields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The processor time a process has used so far, in seconds; -1 when it cannot be read.
inline double CpuSeconds(qint64 APid)
{
    return StatCpuSeconds(StatFields(QStringLiteral("/proc/%1/stat").arg(APid)));
}

// The resident memory of a process in MB; -1 when it cannot be read.
inline double ResidentMB(qint64 APid)
{
    const long kb = ProcStatusKb("VmRSS:", APid);
    return kb < 0 ? -1 : double(kb) / 1024;
}

// One thread of a process as /proc shows it.
struct TThreadUse
{
    QString Name;
    double CpuSeconds = 0;
    long Wakes = 0; // voluntary context switches: each a sleep the thread woke from
};

// The threads of a process by thread id.
inline QMap<QString, TThreadUse> ThreadUse(qint64 APid)
{
    QMap<QString, TThreadUse> out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(APid));
    for (const QString &t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        TThreadUse u;
        QFile comm(tasks.filePath(t + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            u.Name = QString::fromUtf8(comm.readAll().trimmed());
        u.CpuSeconds = std::max(0.0, StatCpuSeconds(StatFields(tasks.filePath(t + QStringLiteral("/stat")))));
        QFile status(tasks.filePath(t + QStringLiteral("/status")));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &l : status.readAll().split('\n'))
                if (l.startsWith("voluntary_ctxt_switches:"))
                    u.Wakes = l.mid(24).trimmed().toLong();
        out.insert(t, u);
    }
    return out;
}

// Whether a thread of the process has the name AName.
inline bool HasThread(qint64 APid, const char *AName)
{
    for (const TThreadUse &u : ThreadUse(APid))
        if (u.Name == QLatin1String(AName))
            return true;
    return false;
}

// Waits up to ATimeoutMs for the player APid to be ready: "All done" in the start-up log
// of its data folder AData and its window answering the readiness message (the message
// must be allowed first: AllowMessageBetweenPrograms(WM_APP + 0x6A)). The seconds AClock
// had run then; -1 when it was not ready in time.
inline double WaitPlayerReady(qint64 APid, const QString &AData, const QElapsedTimer &AClock, int ATimeoutMs = 60000)
{
    while (AClock.elapsed() < ATimeoutMs) {
        QFile log(AData + QStringLiteral("startup.log"));
        if (log.open(QIODevice::ReadOnly) && log.readAll().contains("All done")) {
            for (HWND w : EnumWindows()) {
                LRESULT r = 0;
                if (GetWindowProcessId(w) == APid && GetClassName(w) == QLatin1String("TForm1") &&
                    SendMessageTimeout(w, WM_APP + 0x6A, 0, 0, SMTO_ABORTIFHUNG, 5000, &r) && r == 10000)
                    return double(AClock.nsecsElapsed()) / 1e9;
            }
        }
        QThread::usleep(2000);
    }
    return -1;
}

// Starts the player on the bench list AList, its output discarded; false when it did not start.
inline bool StartBenchPlayer(QProcess &AProcess, const QString &APlayer, const QString &AList)
{
    AProcess.setProcessChannelMode(QProcess::MergedChannels);
    AProcess.setStandardOutputFile(QProcess::nullDevice());
    AProcess.start(APlayer, {QStringLiteral("list"), AList});
    return AProcess.waitForStarted(10000);
}

// The reference of the player benches, run as "<bench> --reference [marker]": one window,
// whose label shows the time set again once a second when AClock; a marker file (when
// named) once it is on the screen.
inline int RunReferenceWindow(const QString &AMarker, bool AClock)
{
    int argc = 1;
    char name[] = "reference";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QLabel w;
    w.resize(1024, 700);
    w.setAlignment(Qt::AlignCenter);
    QTimer clock;
    clock.setInterval(1000);
    QObject::connect(&clock, &QTimer::timeout, &w,
                     [&w] { w.setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); });
    if (AClock)
        clock.start();
    w.show();
    if (!AMarker.isEmpty())
        QTimer::singleShot(0, [&] {
            QFile f(AMarker);
            f.open(QIODevice::WriteOnly);
        });
    return QApplication::exec();
}

// Starts the reference (ASelf --reference <marker under ARoot>): the seconds until its window
// was shown, -1 on failure.
inline double TimeReferenceWindow(const QString &ASelf, const QString &ARoot)
{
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
        QThread::usleep(1000);
    }
    p.kill();
    p.waitForFinished(10000);
    return ready;
}

} // namespace vcbench
