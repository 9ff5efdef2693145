/*
 * Carries stop signals out of the handler through a pipe to a socket notifier, whose slot runs
 * AOnStop from the event loop.
 */
#include "core/stopsignals.h"

#include "core/sysutils.h"
#include "core/unattended.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int GSignalPipe[2] = {-1, -1};

void OnStopSignal(int ASignal)
{
    vc::NoteStopSignal();
    const char c = char(ASignal);
    // The pipe is non-blocking, so a full one cannot hang the handler; the bytes waiting in it
    // still wake the notifier.
    [[maybe_unused]] const ssize_t n = ::write(GSignalPipe[1], &c, 1);
}

} // namespace

namespace vc {

void InstallStopSignals(QObject *AOwner, std::function<void()> AOnStop)
{
    if (GSignalPipe[0] < 0 && ::pipe2(GSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *n = new QSocketNotifier(GSignalPipe[0], QSocketNotifier::Read, AOwner);
    QObject::connect(n, &QSocketNotifier::activated, AOwner, [AOnStop] {
        char buf[16];
        // Empties the pipe, so signals that arrived together lead to one AOnStop call.
        while (::read(GSignalPipe[0], buf, sizeof buf) > 0) {
        }
        // No box holds the stop up: open ones close, later ones are log lines.
        vc::BeginStopping();
        AOnStop();
    });
    struct sigaction sa{};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

} // namespace vc
