#include "player/onair/vc_taskbar.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace vc {

uint32_t InternXAtom(xcb_connection_t *AConn, const char *AName)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(AConn, xcb_intern_atom(AConn, 0, uint16_t(std::strlen(AName)), AName), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

bool SetSkipTaskbar(uint32_t AWindow, bool ASkip, QString &AError)
{
    int screenNo = 0;
    xcb_connection_t *conn = xcb_connect(nullptr, &screenNo);
    if (!conn || xcb_connection_has_error(conn)) {
        if (conn)
            xcb_disconnect(conn);
        AError = QStringLiteral("no X server");
        return false;
    }
    const xcb_setup_t *setup = xcb_get_setup(conn);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNo && it.rem; ++i)
        xcb_screen_next(&it);
    const xcb_atom_t state = InternXAtom(conn, "_NET_WM_STATE");
    const xcb_atom_t skip = InternXAtom(conn, "_NET_WM_STATE_SKIP_TASKBAR");
    bool ok = it.rem && state != XCB_ATOM_NONE && skip != XCB_ATOM_NONE;
    if (ok) {
        // A mapped window asks the window manager; the property itself covers a window that
        // is mapped later.
        xcb_client_message_event_t ev;
        std::memset(&ev, 0, sizeof ev);
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = AWindow;
        ev.type = state;
        ev.data.data32[0] = ASkip ? 1 : 0; // _NET_WM_STATE_ADD / _REMOVE
        ev.data.data32[1] = skip;
        ev.data.data32[3] = 1; // a normal application
        xcb_void_cookie_t c = xcb_send_event_checked(
            conn, 0, it.data->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char *>(&ev));
        // A window not mapped yet carries the state in its property (EWMH: the window manager
        // reads it at mapping).
        if (ASkip)
            xcb_change_property(conn, XCB_PROP_MODE_APPEND, AWindow, state, XCB_ATOM_ATOM, 32, 1, &skip);
        if (xcb_generic_error_t *e = xcb_request_check(conn, c)) {
            AError = QStringLiteral("X error %1").arg(e->error_code);
            std::free(e);
            ok = false;
        }
    } else {
        AError = QStringLiteral("the window manager states are not known");
    }
    xcb_disconnect(conn);
    return ok;
}

} // namespace vc
