#pragma once
// The DTMF detector on the station's line inputs or the network stream at DTMFUrl: what UpdateDTMFChecker starts and stops
// (DTMFCheckerHooks) and the keys the scheduler tick reads (SchedulerHost().DetectedDTMFKeys).
//
//   vc::InstallDTMFSources();   // with the scheduler wiring
//   vc::RemoveDTMFSources();    // stops a running detector
#include <QString>

namespace vc {

void InstallDTMFSources();
void RemoveDTMFSources();
// Stops a running detector and waits for its worker; the source's channel goes back.
void StopDTMFChecker();
// Keys of the last 1500 ms.
QString GetDetectedDTMFKeys(bool AClear);
// "[OK]" and the stream's caption while the network source plays; else "undefined" (always
// for a line source).
QString GetDTMFSourceStatus();
bool DTMFCheckerRunning();
// Resizes the running detector's delay line to AMs milliseconds (a changed start-up delay
// takes effect without starting the detector again); nothing when none runs.
void SetDTMFBufferLength(int AMs);
// Connections the network source has made since it started (0 without one).
int DTMFNetworkConnects();

} // namespace vc
