#pragma once
// The browse panels' short-lived workers (folder walks, row and tag reads). Each runs on a
// detached thread of its own, so no panel ever waits for a slow disk; the program's end
// stops them and waits for them before the track database closes.
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace vc {

// Runs AWork on a new thread named AName; AStop is set when the program ends.
void StartPanelWorker(const QString &AName, std::shared_ptr<std::atomic<bool>> AStop, std::function<void()> AWork);
// Sets every running worker's stop flag and waits up to AWaitMs for them to end; true
// when none is left.
bool WaitForPanelWorkers(int AWaitMs);
// Workers running now.
int RunningPanelWorkers();

} // namespace vc
