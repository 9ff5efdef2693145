// The remote-control server's status answer under load against a bare cpp-httplib server
// that answers a fixed text and also closes each connection, both measured by wrk in the
// same run. Figures: requests/s and p99 latency as ratios to the reference (target: at
// least half the reference's rate).
#include "core/playerini.h"
#include "player/remote/tests/remote_testutil.h"
#include "player/remote/vc_remote.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <httplib.h>
#include <thread>
#include <unistd.h>

namespace {

struct TWrk
{
    double Rate = 0;
    double P99Ms = 0;
};

double ToMs(const QString &AValue, const QString &AUnit)
{
    const double v = AValue.toDouble();
    if (AUnit == QLatin1String("us"))
        return v / 1000;
    if (AUnit == QLatin1String("s"))
        return v * 1000;
    return v;
}

// wrk runs while this thread serves the server's hand-overs to the main thread.
TWrk RunWrk(const QString &AUrl)
{
    QProcess p;
    p.start(QStringLiteral("wrk"), {QStringLiteral("-t2"), QStringLiteral("-c16"), QStringLiteral("-d5s"),
                                    QStringLiteral("--latency"), AUrl});
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    TWrk r;
    const auto rate = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(out);
    r.Rate = rate.captured(1).toDouble();
    const auto p99 = QRegularExpression(QStringLiteral("99%\\s+([0-9.]+)(us|ms|s)")).match(out);
    r.P99Ms = ToMs(p99.captured(1), p99.captured(2));
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    httplib::Server reference;
    reference.set_keep_alive_max_count(1);
    reference.Get("/", [](const httplib::Request &, httplib::Response &res) { res.set_content("hello", "text/plain"); });
    const int base = reference.bind_to_any_port("127.0.0.1");
    std::thread refThread([&] { reference.listen_after_bind(); });

    TPlayerIni ini;
    ini.RemotePassword = QStringLiteral("bench");
    ini.RemotePort = remotetest::FreePort();
    ini.RemoteLocalhostOnly = true;
    vc::TRemoteControl remote;
    remote.Start(ini);

    const TWrk ref = RunWrk(QStringLiteral("http://127.0.0.1:%1/").arg(base));
    const TWrk ours = RunWrk(QStringLiteral("http://127.0.0.1:%1/?pass=bench&action=status").arg(ini.RemotePort));
    remote.Stop();
    reference.stop();
    refThread.join();

    std::printf("reference: %.0f req/s, p99 %.2f ms\n", ref.Rate, ref.P99Ms);
    std::printf("status:    %.0f req/s, p99 %.2f ms\n", ours.Rate, ours.P99Ms);
    if (ref.Rate <= 0 || ref.P99Ms <= 0)
        return 1;
    std::printf("rate ratio %.2f (target >= 0.50), p99 ratio %.2f\n", ours.Rate / ref.Rate, ours.P99Ms / ref.P99Ms);
    return 0;
}
