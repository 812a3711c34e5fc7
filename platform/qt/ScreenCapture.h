// The two ways this backend can read screen pixels; the benchmark compares them.
#pragma once

#include <vcl/ScreenSource.h>

#include <xcb/xcb.h>

#include <memory>

namespace vcl::qt {

// One GetImage request on the root window for just the area asked for, on a connection of
// its own: replies on Qt's connection would wake Qt's event reader thread every tick.
class XcbScreen final : public ScreenSource {
public:
    XcbScreen();
    // False when not on X11 or the root's pixel format is not 32-bit little-endian.
    bool Usable() const;
    void Capture(const TRect& area, PixelBuffer& out) override;
    TPoint CursorPos() override;

private:
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection_;
    xcb_window_t root_ = 0;
    int width_ = 0, height_ = 0;
};

// Qt's portable grab of the screen under the area.
class QtGrabScreen final : public ScreenSource {
public:
    void Capture(const TRect& area, PixelBuffer& out) override;
    TPoint CursorPos() override;
};

}  // namespace vcl::qt
