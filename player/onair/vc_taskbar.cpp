#include "player/onair/vc_taskbar.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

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
        // reads it at mapping): the other states kept, ours once or not at all.
        std::vector<xcb_atom_t> states;
        if (xcb_get_property_reply_t *r = xcb_get_property_reply(
                conn, xcb_get_property(conn, 0, AWindow, state, XCB_ATOM_ATOM, 0, 64), nullptr)) {
            const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
            for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
                if (atoms[i] != skip)
                    states.push_back(atoms[i]);
            std::free(r);
        }
        if (ASkip)
            states.push_back(skip);
        // Checked: the round trip makes the change done before the connection closes.
        const xcb_void_cookie_t p = xcb_change_property_checked(conn, XCB_PROP_MODE_REPLACE, AWindow, state, XCB_ATOM_ATOM,
                                                                32, uint32_t(states.size()), states.data());
        for (const xcb_void_cookie_t k : {c, p})
            if (xcb_generic_error_t *e = xcb_request_check(conn, k)) {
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
