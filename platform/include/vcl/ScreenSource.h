// Where screen pixels and the pointer position come from. The platform supplies the real
// screen; tests put a fake one in its place for a scope.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

namespace vcl {

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // Fills out (resized to the area) with the screen pixels of area, in screen pixels;
    // whatever lies off every monitor comes out black. Never fails.
    virtual void Capture(const TRect& area, PixelBuffer& out) = 0;
    // The pointer position in screen pixels.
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
