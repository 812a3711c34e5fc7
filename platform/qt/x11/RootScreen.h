// The screens of an X connection and their root windows as they are now. A root's size
// changes while the program runs (RandR), so it is read again whenever it may be stale.
#pragma once

#include "PixelFormat.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vcl::qt::x11 {

struct RootScreen {
    xcb_window_t root = XCB_WINDOW_NONE;
    int width = 0, height = 0;
    int depth = 0;
    std::uint8_t visualClass = 0;  // XCB_VISUAL_CLASS_...
    // Missing where the root's colour model cannot be decoded (PseudoColor, ...).
    std::optional<PixelFormat> format;
};

// The visual of a screen's root window; nullptr where the server lists none of that id.
const xcb_visualtype_t* RootVisual(const xcb_screen_t& screen);

// Every screen of the connection, sized as the server announced at connection time.
std::vector<RootScreen> ScreensOf(xcb_connection_t* c);

// Reads the root's size as it is now; false when the server gave no answer.
bool ReadSize(xcb_connection_t* c, RootScreen& screen);

}  // namespace vcl::qt::x11
