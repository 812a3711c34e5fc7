// What Qt does not offer on X11: the taskbar hints, and direct access to the root window.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace vcl::qt::x11 {

// A reply from xcb, freed on every way out.
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;
template <class Reply>
ReplyPtr<Reply> Own(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

// Qt's own connection, or nullptr when the program does not run on X11.
xcb_connection_t* Connection();
xcb_window_t Root();
// An atom of a connection, interned with one round trip; XCB_ATOM_NONE where that failed.
xcb_atom_t Intern(xcb_connection_t* c, std::string_view name);
// Screen `number` of a connection's display; the last one where it has fewer.
const xcb_screen_t& NthScreen(xcb_connection_t* c, int number);

// _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER for a top-level about to be mapped ...
void SetSkipTaskbarBeforeMap(xcb_window_t window, bool skip);
// ... and for one already mapped, which the window manager changes on request.
void ChangeSkipTaskbar(xcb_window_t window, bool skip);

}  // namespace vcl::qt::x11
