#pragma once
// SIGTERM, SIGINT and SIGHUP turned into a call on the main thread's event loop, so that a
// program stopped by its service manager or terminal ends as its own exit does.
#include <QObject>
#include <functional>

namespace vc {

// AOnStop runs on the event loop of AOwner's thread for each stop signal received, after
// vc::BeginStopping has closed any open box.
void InstallStopSignals(QObject *AOwner, std::function<void()> AOnStop);

} // namespace vc
