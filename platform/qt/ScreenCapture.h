// The two ways this backend can read screen pixels; the benchmark compares them.
#pragma once

#include <vcl/ScreenSource.h>

namespace vcl::qt {

// One GetImage request on the root window for just the area asked for.
class XcbScreen final : public ScreenSource {
public:
    // False when not on X11 or the root's pixel format is not 32-bit little-endian.
    static bool Usable();
    void Capture(const TRect& area, PixelBuffer& out) override;
    TPoint CursorPos() override;
};

// Qt's portable grab of the screen under the area.
class QtGrabScreen final : public ScreenSource {
public:
    void Capture(const TRect& area, PixelBuffer& out) override;
    TPoint CursorPos() override;
};

}  // namespace vcl::qt
