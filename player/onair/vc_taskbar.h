#pragma once
// The main window's taskbar button on X11: the window manager is asked to keep the window
// off the taskbar (_NET_WM_STATE_SKIP_TASKBAR). Desktops without such a state (Wayland)
// have no equivalent; the caller logs that.
#include <QString>
#include <cstdint>

struct xcb_connection_t;

namespace vc {

// The X atom named AName on AConn; XCB_ATOM_NONE (0) when the server does not answer.
uint32_t InternXAtom(xcb_connection_t *AConn, const char *AName);

// Adds or removes the skip-taskbar state of the X11 window AWindow, on the display the
// program runs on (asked of the window manager, and kept in the window's state property
// for a window it maps later); false with AError when there is no X server or the request
// failed.
bool SetSkipTaskbar(uint32_t AWindow, bool ASkip, QString &AError);

} // namespace vc
