/*
 * Opens one XCB connection to the default display, interns the four atoms the class uses, and
 * keeps the first screen's root; every other method goes through that connection. mainWindow scans
 * the root's direct children for the process's window. isViewable, requestClose, iconify and
 * markNormal then act on the window it returns. Each method that changes something flushes, so the
 * server has the request before the method returns. Copying is deleted because the destructor
 * disconnects the one connection it owns.
 */
#pragma once

// The X side of the bundle tests: finds a process's main window on the display, tells whether it
// is mapped, and plays the window manager's part (the close button's WM_DELETE_WINDOW, iconifying).

#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <memory>

class XWindows {
public:
    // On a failed connection the constructor returns early, so m_root and all four atoms stay
    // XCB_NONE.
    XWindows() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_pid = atom("_NET_WM_PID");
        m_protocols = atom("WM_PROTOCOLS");
        m_delete = atom("WM_DELETE_WINDOW");
        m_wmState = atom("WM_STATE");
    }
    ~XWindows() { xcb_disconnect(m_connection); }
    XWindows(const XWindows &) = delete;
    XWindows &operator=(const XWindows &) = delete;

    // m_root is only set after a successful connection, so it doubles as the connection check.
    bool isConnected() const { return m_root != XCB_NONE; }

    // The largest managed (not override-redirect) top-level window of the process, or none.
    xcb_window_t mainWindow(qint64 pid) const
    {
        // Only the root's direct children are examined.
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), &free);
        if (!tree)
            return XCB_NONE;
        xcb_window_t best = XCB_NONE;
        // Starting below zero lets the first matching window win even if its area is zero.
        int bestArea = -1;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t w = children[i];
            // cardinal gives -1 when _NET_WM_PID is absent, so windows without it never match a
            // real pid.
            if (cardinal(w, m_pid) != pid)
                continue;
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, w), nullptr),
                &free);
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, w), nullptr), &free);
            // A window that vanished between requests gives no reply and is skipped.
            if (!attributes || !geometry || attributes->override_redirect)
                continue;
            const int area = int(geometry->width) * int(geometry->height);
            // Strictly greater keeps the earlier child on a tie; for example, an 800x600 window
            // (480000) beats a 200x100 one (20000).
            if (area > bestArea) {
                best = w;
                bestArea = area;
            }
        }
        return best;
    }

    bool isViewable(xcb_window_t w) const
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, w), nullptr), &free);
        // A failed reply counts as not viewable, as do unmapped windows and windows with an
        // unmapped ancestor.
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // What the close button of a window manager sends.
    void requestClose(xcb_window_t w) const
    {
        xcb_client_message_event_t event;
        // The whole 32-byte event is sent, so the unused data words and padding are zeroed.
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = m_protocols;
        event.data.data32[0] = m_delete;
        event.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask, the X server delivers the event to the client that created the
        // window.
        xcb_send_event(m_connection, false, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

    // What a window manager does to iconify: WM_STATE Iconic, then the window unmapped.
    void iconify(xcb_window_t w) const
    {
        // WM_STATE holds two 32-bit values, the state and an icon window, and its property type is
        // the WM_STATE atom itself.
        const quint32 state[2] = {3u /* IconicState */, XCB_NONE};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, w, m_wmState, m_wmState, 32, 2, state);
        // The state is replaced before the unmap, so it already reads Iconic when the unmap
        // arrives.
        xcb_unmap_window(m_connection, w);
        xcb_flush(m_connection);
    }

    // Takes the WM_STATE back to Normal once the window is mapped again, as a window manager would.
    void markNormal(xcb_window_t w) const
    {
        // Only the property changes; the caller must map the window itself.
        const quint32 state[2] = {1u /* NormalState */, XCB_NONE};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, w, m_wmState, m_wmState, 32, 2, state);
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char *name) const
    {
        // Because only_if_exists is false, the server creates the atom if it is missing.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, false, uint16_t(std::strlen(name)), name),
                                  nullptr),
            &free);
        return reply ? reply->atom : XCB_NONE;
    }

    qint64 cardinal(xcb_window_t w, xcb_atom_t property) const
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, false, w, property, XCB_ATOM_CARDINAL, 0, 1), nullptr),
            &free);
        // Reads at most one 32-bit item and gives -1 for a missing property, the wrong format or
        // fewer than 4 bytes.
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return -1;
        // Widening to qint64 keeps every 32-bit value apart from the -1 failure value.
        return *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pid = XCB_NONE, m_protocols = XCB_NONE, m_delete = XCB_NONE, m_wmState = XCB_NONE;
};
