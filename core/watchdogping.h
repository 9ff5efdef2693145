#pragma once
// The guard's ping to the player's window: the player answers with its alive flag (1 while
// it runs normally, 0 once it asked to be restarted). Both programs use these names.
#include "platform/winapi/ipc_window.h"

namespace vc {

constexpr UINT kWatchdogPing = WM_APP + 0x259;
constexpr LRESULT kWatchdogAlive = 1;

} // namespace vc
