// The screen of a wlroots compositor (sway, ...), read with screencopy on a Wayland connection
// and a thread of its own, so a tick never waits for the compositor. While the tick asks, one
// to three captures of the area around where it last asked are in flight, and the tick takes
// the newest one finished that holds its area; some time after the last ask none are.
// Coordinates are the layout's; pixels are the device pixels of the output the pointer is on:
// an area is read at that output's density, around the device pixel under the pointer.
#pragma once

#include "LayoutPoint.h"

#include <vcl/ScreenSource.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vcl::qt::wayland {

class WaylandScreen final : public ScreenSource {
public:
    // Where the pointer is in the output layout, as the window side knows it (nothing where it
    // does not know).
    using PointerSource = std::function<std::optional<wayland::LayoutPoint>()>;
    // Connects to the display WAYLAND_DISPLAY names. Reads nothing where that fails or the
    // compositor lacks screencopy, xdg-output or shared memory.
    explicit WaylandScreen(PointerSource pointer);
    ~WaylandScreen() override;
    WaylandScreen(const WaylandScreen&) = delete;
    WaylandScreen& operator=(const WaylandScreen&) = delete;

    bool Connected() const;
    // The newest finished capture that holds the area, cut to it; false where there is none
    // yet (the first asks after a pause, a pointer that jumped away) or the screen cannot be
    // read. Never waits. The area is taken as placed against the last CursorPos: at a scale of
    // 2 an area of 18 x 18 around it is the 18 x 18 device pixels around the pointer's own.
    bool Capture(const TRect& area, PixelBuffer& out) override;
    // The window side's pointer position, in layout pixels; where it knows none, the last one
    // it knew.
    TPoint CursorPos() override;

    // How long after the last ask the captures stop, and what was captured is let go.
    static constexpr std::chrono::milliseconds kIdleAfter{250};
    // How far around the asked area a capture reaches, for a pointer that moves on, in layout
    // pixels.
    static constexpr int kLeeway = 24;

private:
    struct Worker;
    PointerSource pointer_;
    TPoint last_;
    wayland::LayoutPoint exact_;  // last_ to a fraction of a pixel
    std::unique_ptr<Worker> worker_;
};

}  // namespace vcl::qt::wayland
