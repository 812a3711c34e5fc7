// The program itself running on an XSession, with its window found and looked at through the
// X server: the swatch bar, the magnifier, and a press on the bar.
#pragma once

#include "support/XSession.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace testing_support {

constexpr std::uint32_t kLight = 0xFFFFFF, kDark = 0x808080;

inline std::uint32_t Gradient(int x, int y) { return (static_cast<std::uint32_t>(3 * x) << 16) | ((3 * y) << 8) | 0x40; }

struct Picker {
    XSession& x;
    Process process;
    WindowGeometry g;

    explicit Picker(XSession& session)
        : x(session), process({HUEPICK_BINARY}, session.Env(), session.Path("huepick.log"))
    {
        const auto w = x.WaitForClient("HUEPICK", process.Pid());
        if (!w || !Eventually([&] { return x.IsViewable(*w) && x.FrameExtents(*w).size() == 4; }))
            throw std::runtime_error("HUEPICK did not show its window: " + WhyNoWindow(process));
        Eventually([&] {
            g = x.Geometry(*w);
            return At(8, 168) == kLight;
        });
    }
    std::uint32_t At(int cx, int cy) const { return x.PixelAt(g.x + cx, g.y + cy); }
    std::uint32_t Swatch() const { return At(8 + 3, 168 + 3); }
    // Magnifier pixel (mx, my), inside the frame at (10, 10).
    std::uint32_t Magnifier(int mx, int my) const { return At(10 + mx, 10 + my); }
    void PressOnBar() const
    {
        x.MouseMove(g.x + 8 + 77, g.y + 168 + 12);
        x.MouseDown(1);
    }
    // Moves in a few steps, as a hand does.
    void DragTo(int tx, int ty) const
    {
        const int sx = g.x + 85, sy = g.y + 180;
        for (int step = 1; step <= 4; ++step)
            x.MouseMove(sx + (tx - sx) * step / 4, sy + (ty - sy) * step / 4);
    }
};

}  // namespace testing_support
