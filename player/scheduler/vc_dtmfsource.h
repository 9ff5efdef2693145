#pragma once
// The DTMF detector on the station's line inputs: what UpdateDTMFChecker starts and stops
// (DTMFCheckerHooks) and the keys the scheduler tick reads (SchedulerHost().DetectedDTMFKeys).
//
//   vc::InstallDTMFSources();   // with the scheduler wiring
//   vc::RemoveDTMFSources();    // stops a running detector
#include <QString>

namespace vc {

void InstallDTMFSources();
void RemoveDTMFSources();
// Keys of the last 1500 ms.
QString GetDetectedDTMFKeys(bool AClear);
// "undefined" for a line source.
QString GetDTMFSourceStatus();
bool DTMFCheckerRunning();

} // namespace vc
