// vcinst WINDOW OPERATION: counts (0), adds (1) or removes (2) the station's virtual sound
// cards. With a sound server (PipeWire or PulseAudio, reached through pactl) a card is a null
// sink of ours ("vellacast_vac_N"), whose monitor other programs record from; without one, the
// ALSA loopback card (the snd-aloop module, loaded as root or through pkexec). The exit code of
// a count is the number of cards; every refusal says why on standard error.
#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

namespace {

// Shared by the add operation and the pattern in Sinks: the two must agree, or added cards are no
// longer recognised as ours.
constexpr const char *SinkPrefix = "vellacast_vac_";

// Outcome of one child process. Ok means a normal exit with code 0; otherwise Err holds the
// program's error output or the reason Run gave up.
struct TRun
{
    bool Ok = false;
    QString Out, Err;
};

// Blocks until the program ends or the time is up. A program that is not installed or does not
// finish in time gives Ok false, an empty Out and a reason in Err.
TRun Run(const QString &AProgram, const QStringList &AArgs, int ATimeoutMs = 15000)
{
    TRun r;
    const QString exe = QStandardPaths::findExecutable(AProgram);
    if (exe.isEmpty()) {
        r.Err = QStringLiteral("%1 is not installed").arg(AProgram);
        return r;
    }
    QProcess p;
    p.start(exe, AArgs);
    if (!p.waitForFinished(ATimeoutMs)) {
        // kill() does not wait, so a second, short wait lets the process end before the QProcess
        // object is destroyed.
        p.kill();
        p.waitForFinished(2000);
        r.Err = QStringLiteral("%1 did not answer").arg(AProgram);
        return r;
    }
    r.Out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.Err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    r.Ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

void Tell(const QString &AText)
{
    std::fprintf(stderr, "%s\n", AText.toLocal8Bit().constData());
}

// Judged by whether "pactl info" succeeds, so a machine without pactl counts as having no sound
// server.
bool SoundServer()
{
    return Run(QStringLiteral("pactl"), {QStringLiteral("info")}, 5000).Ok;
}

// Our null sinks: module id by card number.
QMap<int, QString> Sinks()
{
    QMap<int, QString> out;
    // Captures the module id and the card number: a line with id 27, module-null-sink and
    // sink_name=vellacast_vac_2 gives the entry 2 -> "27". Null sinks made by others do not match.
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\s+module-null-sink\\s+.*sink_name=%1(\\d+)").arg(QLatin1String(SinkPrefix)));
    // A failed listing leaves Out empty, and the result is then an empty map.
    for (const QString &l : Run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}).Out.split(u'\n')) {
        const QRegularExpressionMatch m = re.match(l);
        if (m.hasMatch())
            out.insert(m.captured(2).toInt(), m.captured(1));
    }
    return out;
}

// Counts the lines of the kernel's card list that read like " 1 [Loopback       ]: Loopback -
// Loopback". The second line of each card has no leading number and is passed over. A list that
// cannot be opened counts as 0.
int LoopbackCards()
{
    QFile f(QStringLiteral("/proc/asound/cards"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    static const QRegularExpression re(QStringLiteral("^\\s*\\d+\\s+\\[.*\\]:\\s+Loopback"));
    for (const QString &l : QString::fromLocal8Bit(f.readAll()).split(u'\n'))
        n += re.match(l).hasMatch() ? 1 : 0;
    return n;
}

// modprobe as root, else through pkexec; false with the reason told.
bool Modprobe(const QStringList &AArgs)
{
    TRun r;
    // pkexec may wait for the user to type a password, so it gets 120 s where a direct run as root
    // gets 30 s.
    if (geteuid() == 0)
        r = Run(QStringLiteral("modprobe"), AArgs, 30000);
    else if (!QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty())
        r = Run(QStringLiteral("pkexec"), QStringList{QStringLiteral("modprobe")} + AArgs, 120000);
    else {
        Tell(QStringLiteral("The ALSA loopback card needs administrator rights: run \"modprobe %1\" as root, or install pkexec.")
                 .arg(AArgs.join(u' ')));
        return false;
    }
    if (!r.Ok)
        Tell(QStringLiteral("The ALSA loopback card could not be changed: %1").arg(r.Err.isEmpty() ? QStringLiteral("modprobe failed") : r.Err));
    return r.Ok;
}

// The loopback card is counted on top of the sinks, with or without a sound server.
int Count(bool AServer)
{
    return (AServer ? int(Sinks().size()) : 0) + LoopbackCards();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 2) {
        Tell(QStringLiteral("usage: vcinst WINDOW OPERATION (0 count, 1 add, 2 remove)"));
        return 0;
    }
    const int op = args[1].toInt();
    const bool server = SoundServer();
    switch (op) {
    case 0: {
        const int n = Count(server);
        if (n == 0 && !server)
            Tell(QStringLiteral("No sound server (PipeWire or PulseAudio) runs and the ALSA loopback card is not loaded."));
        return n;
    }
    case 1:
        if (server) {
            // Takes the lowest free number: with cards 1 and 3 present the loop stops at 2, so a
            // gap left by a removed card is filled again.
            const QMap<int, QString> sinks = Sinks();
            int n = 1;
            while (sinks.contains(n))
                ++n;
            const TRun r = Run(QStringLiteral("pactl"),
                               {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                QStringLiteral("sink_name=%1%2").arg(QLatin1String(SinkPrefix)).arg(n),
                                QStringLiteral("sink_properties=device.description=Vellacast_virtual_card_%1").arg(n)});
            if (!r.Ok)
                Tell(QStringLiteral("The sound server refused the virtual card: %1").arg(r.Err));
            return r.Ok ? 0 : 1;
        }
        // Without a server the only card is the loopback module, so a second add is refused before
        // administrator rights are asked for.
        if (LoopbackCards() > 0) {
            Tell(QStringLiteral("The ALSA loopback card is loaded already; without a sound server there is one."));
            return 1;
        }
        return Modprobe({QStringLiteral("snd-aloop")}) ? 0 : 1;
    case 2:
        if (server) {
            // The map is sorted by card number, so last() is the highest number, not the card
            // added last: after 2 fills a gap beside 1 and 3, card 3 still goes first.
            const QMap<int, QString> sinks = Sinks();
            if (!sinks.isEmpty()) {
                const TRun r = Run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), sinks.last()});
                if (!r.Ok)
                    Tell(QStringLiteral("The sound server kept the virtual card: %1").arg(r.Err));
                return r.Ok ? 0 : 1;
            }
        }
        // Reached without a server, and also with one that holds none of our sinks, so a loaded
        // loopback card can be removed in both cases.
        if (LoopbackCards() > 0)
            return Modprobe({QStringLiteral("-r"), QStringLiteral("snd-aloop")}) ? 0 : 1;
        Tell(QStringLiteral("There is no virtual sound card to remove."));
        return 1;
    default:
        Tell(QStringLiteral("vcinst: unknown operation %1").arg(args[1]));
        return 0;
    }
}
