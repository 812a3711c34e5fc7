// The program itself running on an XSession, with its window found and looked at through the
// X server: the swatch bar, the magnifier, and a press on the bar. Positions are the window's
// own pixels as the layout gives them, times the Qt scale factor it runs at.
#pragma once

#include "support/XSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

namespace testing_support {

constexpr std::uint32_t kLight = 0xFFFFFF, kDark = 0x808080;

inline std::uint32_t Gradient(int x, int y) { return (static_cast<std::uint32_t>(3 * x) << 16) | ((3 * y) << 8) | 0x40; }

struct PickerOptions {
    double scale = 1;                        // the QT_SCALE_FACTOR given in env, if any
    std::map<std::string, std::string> env;  // on top of the session's
    int screen = 0;                          // the X screen DISPLAY names
};

struct Picker {
    XSession& x;
    PickerOptions options;
    Process process;
    WindowGeometry g;

    explicit Picker(XSession& session, PickerOptions given = {})
        : x(session), options(std::move(given)), process({HUEPICK_BINARY}, Env(session, options), session.Path("huepick.log"))
    {
        // Managed on the first screen; on any other, where no window manager runs, found by name.
        const auto w = options.screen == 0 ? x.WaitForClient("HUEPICK", process.Pid()) : WaitForNamed();
        const auto shown = [&] { return x.IsViewable(*w) && (options.screen != 0 || x.FrameExtents(*w).size() == 4); };
        if (!w || !Eventually(shown))
            throw std::runtime_error("HUEPICK did not show its window: " + WhyNoWindow(process));
        Eventually([&] {
            g = x.Geometry(*w);
            return At(8, 168) == kLight;
        });
    }
    int Device(int logical) const { return static_cast<int>(std::floor(logical * options.scale)); }
    std::uint32_t At(int cx, int cy) const
    {
        return x.Capture(g.x + Device(cx), g.y + Device(cy), 1, 1, options.screen)[0];
    }
    std::uint32_t Swatch() const { return At(8 + 3, 168 + 3); }
    // Magnifier pixel (mx, my), inside the frame at (10, 10).
    std::uint32_t Magnifier(int mx, int my) const { return At(10 + mx, 10 + my); }
    void PressOnBar() const
    {
        x.MouseMove(g.x + Device(8 + 77), g.y + Device(168 + 12), options.screen);
        x.MouseDown(1);
    }
    // Moves in a few steps, as a hand does.
    void DragTo(int tx, int ty) const
    {
        const int sx = g.x + Device(85), sy = g.y + Device(180);
        for (int step = 1; step <= 4; ++step)
            x.MouseMove(sx + (tx - sx) * step / 4, sy + (ty - sy) * step / 4, options.screen);
    }

private:
    static std::map<std::string, std::string> Env(const XSession& session, const PickerOptions& options)
    {
        auto env = session.Env();
        if (options.screen != 0)
            env["DISPLAY"] = session.Display() + "." + std::to_string(options.screen);
        for (const auto& [name, value] : options.env)
            env[name] = value;
        return env;
    }
    std::optional<xcb_window_t> WaitForNamed() const
    {
        std::optional<xcb_window_t> found;
        Eventually([&] { return (found = x.FindNamed("HUEPICK", options.screen)).has_value(); }, 10000);
        return found;
    }
};

}  // namespace testing_support
