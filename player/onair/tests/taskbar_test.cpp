// The skip-taskbar request on a private X server: a window gets the state in its property.
#include "player/onair/vc_taskbar.h"
#include "testsupport/xvfb.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using vc::InternXAtom;

// Checks SetSkipTaskbar from a second X connection: the test makes a bare window, lets the call
// change it, then reads _NET_WM_STATE back from the server. DISPLAY links the two, since the call
// gets a window id but no connection. The steps build on one property value, so their order
// matters: set, set again beside another state, clear, then fail with no server.
TEST(Taskbar, WindowStateCarriesSkipTaskbar)
{
    vctest::TXvfb x;
    if (!x.Start())
        GTEST_SKIP() << x.Error.toStdString();
    const QByteArray kept = qgetenv("DISPLAY");
    qputenv("DISPLAY", x.Display.toLatin1());
    // A null name makes xcb read DISPLAY, so the variable must already be set here.
    xcb_connection_t *conn = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(conn));
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    const xcb_window_t w = xcb_generate_id(conn);
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    // Requests wait in this connection's buffer; unflushed, the window might not exist yet for
    // another client.
    xcb_flush(conn);

    QString err;
    EXPECT_TRUE(vc::SetSkipTaskbar(w, true, err)) << err.toStdString();
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        conn, xcb_get_property(conn, 0, w, InternXAtom(conn, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 16), nullptr);
    ASSERT_NE(r, nullptr);
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
    // The length is in bytes and an atom takes 4, so one state gives 4 / 4 = 1.
    const int n = xcb_get_property_value_length(r) / 4;
    const xcb_atom_t skip = InternXAtom(conn, "_NET_WM_STATE_SKIP_TASKBAR");
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(n >= 1 && atoms[0] == skip);
    std::free(r);

    // Asked twice it is there once; removed, the window's other states stay.
    const xcb_atom_t above = InternXAtom(conn, "_NET_WM_STATE_ABOVE");
    // Appending makes the list {skip, above}.
    xcb_change_property(conn, XCB_PROP_MODE_APPEND, w, InternXAtom(conn, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &above);
    xcb_flush(conn);
    auto states = [&] {
        std::vector<xcb_atom_t> v;
        xcb_get_property_reply_t *p = xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, w, InternXAtom(conn, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 16), nullptr);
        // No reply leaves the list empty, which fails both comparisons below.
        if (p) {
            const auto *a = static_cast<const xcb_atom_t *>(xcb_get_property_value(p));
            v.assign(a, a + xcb_get_property_value_length(p) / 4);
            std::free(p);
        }
        return v;
    };
    EXPECT_TRUE(vc::SetSkipTaskbar(w, true, err)) << err.toStdString();
    // Order counts: from {skip, above}, the repeated request must leave skip last.
    EXPECT_EQ(states(), (std::vector<xcb_atom_t>{above, skip}));
    EXPECT_TRUE(vc::SetSkipTaskbar(w, false, err)) << err.toStdString();
    EXPECT_EQ(states(), (std::vector<xcb_atom_t>{above}));
    xcb_disconnect(conn);

    // Without an X server: false with a reason.
    qputenv("DISPLAY", ":9999");
    EXPECT_FALSE(vc::SetSkipTaskbar(w, true, err));
    EXPECT_FALSE(err.isEmpty());
    if (kept.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", kept);
}

} // namespace
