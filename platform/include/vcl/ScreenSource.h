// Where screen pixels and the pointer position come from. The platform supplies the real
// screen; tests put a fake one in its place for a scope.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

namespace vcl {

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // Fills out (resized to the area) with the screen pixels of area, in device pixels;
    // whatever lies off the screen comes out black. False, with out unchanged, where the
    // screen could not be read: a failed capture is never shown as pixels.
    virtual bool Capture(const TRect& area, PixelBuffer& out) = 0;
    // The pointer position in device pixels, on the screen the pointer is on. A source may
    // read the pixels around the pointer with it, as far as its last capture reached: a
    // capture of such an area that follows at once is then served from them.
    virtual TPoint CursorPos() = 0;
};

// The screen in use: the platform's, or a fake put in place by ScopedScreen.
ScreenSource& CurrentScreen();

// Puts a screen in place of the current one until the end of its scope.
class ScopedScreen {
public:
    explicit ScopedScreen(ScreenSource& screen);
    ScopedScreen(const ScopedScreen&) = delete;
    ScopedScreen& operator=(const ScopedScreen&) = delete;
    ~ScopedScreen();

private:
    ScreenSource* previous_;
};

}  // namespace vcl
