/*
 * Talks to the X server over Qt's own connection to set the taskbar hints, and offers small
 * helpers for atoms, roots and screens. The hints take two routes: before mapping, the window's
 * state property is rewritten directly; after mapping, a message asks the window manager to change
 * it. Both use the cached atoms.
 */
#include "X11.h"

#include "../QtToolkit.h"

#include <QGuiApplication>

#include <string>
#include <string_view>
#include <vector>

namespace vcl::qt::x11 {

namespace {

// An atom of Qt's connection, interned the first time the session asks for it.
xcb_atom_t Atom(const std::string& name)
{
    auto& atoms = State().atoms;
    if (const auto known = atoms.find(name); known != atoms.end())
        return known->second;
    const xcb_atom_t atom = Intern(Connection(), name);
    // A failed lookup is not remembered, so the next call tries again.
    if (atom != XCB_ATOM_NONE)
        atoms.emplace(name, atom);
    return atom;
}

}  // namespace

xcb_atom_t Intern(xcb_connection_t* c, std::string_view name)
{
    const auto reply = Own(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    // The 0 passed above as only_if_exists makes the server create an unknown name.
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_connection_t* Connection()
{
    const auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return native ? native->connection() : nullptr;
}

xcb_window_t Root()
{
    xcb_connection_t* c = Connection();
    // The root of the display's first screen, whichever screen a window is on.
    return c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data->root : xcb_window_t{XCB_WINDOW_NONE};
}

const xcb_screen_t& NthScreen(xcb_connection_t* c, int number)
{
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Stopping while one screen remains keeps the iterator on valid data when number is too high.
    for (int i = 0; i < number && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    return *screens.data;
}

void SetSkipTaskbarBeforeMap(xcb_window_t wid, bool skip)
{
    xcb_connection_t* c = Connection();
    if (!c)
        return;
    const xcb_atom_t state = Atom("_NET_WM_STATE");
    const xcb_atom_t hints[] = {Atom("_NET_WM_STATE_SKIP_TASKBAR"), Atom("_NET_WM_STATE_SKIP_PAGER")};

    std::vector<xcb_atom_t> atoms;
    // Other states already on the window must survive the replacement below, so they are read
    // first. A missing property has format 0 and leaves the list empty.
    if (const auto reply = Own(xcb_get_property_reply(
            c, xcb_get_property(c, 0, wid, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
        reply && reply->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes, and each atom takes four on the wire.
        atoms.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    // Removing both hints first serves skip == false and avoids duplicates when they were already
    // set.
    for (xcb_atom_t hint : hints)
        std::erase(atoms, hint);
    if (skip)
        atoms.insert(atoms.end(), std::begin(hints), std::end(hints));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, wid, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
    xcb_flush(c);
}

void ChangeSkipTaskbar(xcb_window_t window, bool skip)
{
    xcb_connection_t* c = Connection();
    if (!c)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("_NET_WM_STATE");
    message.data.data32[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    message.data.data32[1] = Atom("_NET_WM_STATE_SKIP_TASKBAR");
    message.data.data32[2] = Atom("_NET_WM_STATE_SKIP_PAGER");
    message.data.data32[3] = 1;  // from a normal application
    // Sent to the root with these masks, the message reaches the window manager, which owns the
    // state of mapped windows. One message can carry two state atoms, so both hints change
    // together.
    xcb_send_event(c, 0, Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

}  // namespace vcl::qt::x11
