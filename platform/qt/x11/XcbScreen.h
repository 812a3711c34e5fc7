// The screen read straight from the X server: one GetImage of just the area asked for, on the
// root of the screen the pointer is on, decoded by that screen's own pixel format.
#pragma once

#include "RootScreen.h"
#include "SharedMemory.h"
#include "SideConnection.h"

#include <vcl/ScreenSource.h>

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace vcl::qt::x11 {

class XcbScreen final : public ScreenSource {
public:
    enum class Link {
        Side,  // the backend's side connection, where the server grants one; else Qt's
        Qts,   // always Qt's connection
    };
    // Reads nothing where Qt does not run on X11. The side connection is asked for at the
    // first reading: the replies on it do not wake Qt's event thread every tick.
    explicit XcbScreen(Link link = Link::Side);

    bool Connected() const { return qts_ != nullptr; }
    // The screen the pointer was last seen on (at first, the one DISPLAY names).
    const x11::RootScreen* Current() const;

    bool Capture(const TRect& area, PixelBuffer& out) override;
    TPoint CursorPos() override;

private:
    enum class Read { Done, Refused, Failed };
    xcb_connection_t* Channel();
    // A reply to that request was read on the connection: on the side connection, that tells
    // the windows' pictures sent before it are taken.
    void Answered(xcb_connection_t* c, unsigned sequence) const;
    Read ReadArea(xcb_connection_t* c, const x11::RootScreen& screen, const TRect& area, PixelBuffer& out);
    // Asks for the pixels of a rectangle that lies on the root; Receive decodes the reply into
    // out with the rectangle's top-left at `at`.
    static xcb_get_image_cookie_t Request(xcb_connection_t* c, xcb_window_t root, const TRect& on);
    static Read Receive(xcb_connection_t* c, xcb_get_image_cookie_t cookie, const x11::PixelFormat& format,
                        const TRect& on, PixelBuffer& out, TPoint at);
    // The pixels read together with the pointer, around where it was expected: a capture
    // that follows at once and lies within them needs no round trip of its own.
    struct Prefetch {
        bool valid = false;
        std::size_t screen = 0;
        TRect area;
        PixelBuffer pixels;  // kept from tick to tick, so its memory is reused
        std::chrono::steady_clock::time_point taken;
    };
    bool TakePrefetched(const TRect& area, PixelBuffer& out);
    // Shared memory for the pixels read with the pointer, attached at the first reading where
    // the server offers it: their reply is then one short message, sent once they are in it.
    bool SharedPixels(xcb_connection_t* c);
    bool ReceiveShared(xcb_connection_t* c, xcb_shm_get_image_cookie_t cookie, const x11::PixelFormat& format,
                       const TRect& on, PixelBuffer& out) const;

    xcb_connection_t* qts_;
    bool sideWanted_;
    x11::SideConnection* side_ = nullptr;  // the toolkit's, which outlives the screen
    std::vector<x11::RootScreen> screens_;
    std::size_t current_ = 0;
    TPoint pointer_;
    TPoint previous_;
    // How far around the expected position the pixels are read: as far as the pointer last
    // strayed from where it was expected, narrowing again step by step while it keeps to it.
    int leeway_;
    // How far from the pointer the last capture reached; nothing is read ahead before one.
    int reach_ = 0;
    Prefetch prefetch_;
    PixelBuffer reading_;  // a capture decoded here, then swapped with the caller's buffer
    bool sharedWanted_ = true;
    x11::SharedMemory shared_;  // detached before the side connection closes
};

}  // namespace vcl::qt::x11
