// The Wayland screen against real compositors: on headless sway with two outputs, every
// captured pixel is the screen's own (the background tells each pixel's position), across the
// seam, off the outputs black, at an output's last pixel; on turned, scaled and mixed outputs
// the device pixels around the pointer's own, as grim reads them; nothing wakes once the asks stop; a
// capture that fails is tried again at the next ask and leaves nothing open; a compositor
// without screencopy, or one that went away, reads nothing rather than wrong pixels.
#include "qt/wayland/WaylandScreen.h"
#include "support/PositionColour.h"
#include "support/ProcFiles.h"
#include "support/SwaySession.h"
#include "support/WaylandSession.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace testing_support {
namespace {

using vcl::PixelBuffer;
using vcl::TRect;
using vcl::qt::wayland::WaylandScreen;

// Outputs of 640 x 480 at the origin and 320 x 240 to its right, 100 pixels down.
const SwayOptions kTwoOutputs = {.outputs = {{640, 480, 0, 0}, {320, 240, 640, 100}}};

bool OnOutput(int x, int y) { return (x >= 0 && x < 640 && y >= 0 && y < 480) || (x >= 640 && x < 960 && y >= 100 && y < 340); }

void UseDisplay(const std::map<std::string, std::string>& env)
{
    for (const char* name : {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY"})
        setenv(name, env.at(name).c_str(), 1);
}

// Asks as the tick does, every 10 ms, until a capture comes (or, after a while, gives up).
std::optional<PixelBuffer> CaptureAsTheTickDoes(WaylandScreen& screen, const TRect& area)
{
    PixelBuffer out;
    if (Eventually([&] { return screen.Capture(area, out); }, 10000))
        return out;
    return std::nullopt;
}

// The area of 18 x 18 pixels around a point, as a tick asks for it.
TRect AroundPointer(int x, int y) { return {x - 9, y - 9, x + 9, y + 9}; }

class WaylandScreenOnSway : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        sway = SwaySession::Start(kTwoOutputs, why);
        if (!sway)
            GTEST_SKIP() << why;
        UseDisplay(sway->Env());
        screen = std::make_unique<WaylandScreen>([] { return std::nullopt; });
        ASSERT_TRUE(screen->Connected());
    }
    void TearDown() override { screen.reset(); }

    std::unique_ptr<SwaySession> sway;
    std::unique_ptr<WaylandScreen> screen;
};

TEST_F(WaylandScreenOnSway, EveryPixelIsTheScreensOwnAndOffTheOutputsBlack)
{
    struct Case {
        const char* where;
        int x, y;
    };
    const Case cases[] = {
        {"inside the first output", 100, 200},
        {"inside the second output", 800, 200},
        {"across the seam of both", 640, 150},
        {"at the second output's corner, the gap above it beside", 640, 100},
        {"the first output's last pixel", 639, 479},
        {"the second output's last pixel", 959, 339},
        {"the layout's top-left corner", 0, 0},
        {"in the gap above the second output", 800, 40},
    };
    for (const Case& c : cases) {
        const TRect area = AroundPointer(c.x, c.y);
        const auto pixels = CaptureAsTheTickDoes(*screen, area);
        ASSERT_TRUE(pixels) << c.where;
        ASSERT_EQ(pixels->Width, 18);
        ASSERT_EQ(pixels->Height, 18);
        int wrong = 0;
        std::ostringstream first;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x) {
                const int gx = area.Left + x, gy = area.Top + y;
                const std::uint32_t expected = 0xFF000000u | (OnOutput(gx, gy) ? PositionColour(gx, gy) : 0u);
                if (pixels->At(x, y) != expected && wrong++ == 0)
                    first << " first at " << gx << "," << gy << ": " << std::hex << pixels->At(x, y) << " for " << expected;
            }
        EXPECT_EQ(wrong, 0) << c.where << first.str();
        EXPECT_EQ(pixels->At(9, 9), 0xFF000000u | (OnOutput(c.x, c.y) ? PositionColour(c.x, c.y) : 0u)) << c.where;
    }
}

// A layout of outputs and places of the pointer on it, in layout pixels (the virtual pointer
// puts it at a pixel's centre; a mouse on a scaled output at any device pixel).
struct Layout {
    const char* name;
    std::vector<SwayOutput> outputs;
    std::vector<vcl::qt::wayland::LayoutPoint> points;
};

// Modes of 600 x 480 (whole layout pixels at 1.5): the first output turned or scaled, the
// second plain to its right.
std::vector<SwayOutput> Beside(const char* transform, double scale = 1)
{
    SwayOutput first{600, 480, 0, 0, scale, transform};
    return {first, {640, 480, first.LayoutWidth(), 0}};
}

const Layout kLayouts[] = {
    // Each transform at a point inside and at the corner by the seam, whose area reaches over it.
    {"90", Beside("90"), {{100.5, 500.5}, {479.5, 0.5}}},
    {"180", Beside("180"), {{100.5, 300.5}, {599.5, 479.5}}},
    {"270", Beside("270"), {{100.5, 500.5}, {479.5, 599.5}}},
    {"flipped", Beside("flipped"), {{200.5, 100.5}}},
    {"flipped-90", Beside("flipped-90"), {{200.5, 100.5}}},
    {"flipped-180", Beside("flipped-180"), {{200.5, 100.5}}},
    {"flipped-270", Beside("flipped-270"), {{100.5, 500.5}, {479.5, 599.5}}},
    // A scale of 2: at a point, between device pixels, at the output's corners.
    {"scale 2", Beside("normal", 2), {{150.5, 100.5}, {150.75, 100.25}, {0.5, 0.5}, {299.5, 239.75}}},
    {"scale 1.5", Beside("normal", 1.5), {{150.5, 100.5}, {0.5, 0.5}, {399.5, 319.5}}},
    {"scale 3", Beside("normal", 3), {{100.5, 80.5}, {100.875, 80.125}, {199.5, 159.5}}},
    {"scale 2, turned 90", Beside("90", 2), {{100.5, 200.5}}},
    {"scale 1.5, turned 270", Beside("270", 1.5), {{100.5, 200.5}, {0.5, 399.5}}},
    // Scales of 1 and 2 side by side: on both sides of the seam, each area reaching over it.
    {"scales 1 and 2", {{640, 480, 0, 0}, {640, 480, 640, 100, 2}}, {{635.5, 200.5}, {640.5, 200.5}, {644.25, 100.25}}},
    // A scaled output left of and above the origin: on it, and on both sides of the seam.
    {"scale 2 at a negative place", {{640, 480, 0, 0}, {600, 480, -300, -100, 2}}, {{-150.25, 20.5}, {-0.5, 10.5}, {0.5, 10.5}}},
};

TEST(WaylandScreenOnOutputs, TheAreaIsTheDevicePixelsAroundThePointersOwnOnEveryOutput)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        std::string why;
        const auto sway = SwaySession::Start({.outputs = layout.outputs}, why);
        if (!sway)
            GTEST_SKIP() << why;
        UseDisplay(sway->Env());
        std::vector<GrimPicture> shown;
        for (std::size_t i = 0; i < layout.outputs.size(); ++i)
            shown.push_back(sway->CaptureOutput(i));
        vcl::qt::wayland::LayoutPoint at;
        WaylandScreen screen([&] { return at; });
        // What the screen shows at a layout point: grim's reading of that output at its own
        // density, black off every output.
        const auto screenAt = [&](double x, double y) -> std::uint32_t {
            for (std::size_t i = 0; i < layout.outputs.size(); ++i) {
                const SwayOutput& o = layout.outputs[i];
                const double perPixel = static_cast<double>(shown[i].width) / o.LayoutWidth();
                if (x >= o.x && x < o.x + o.LayoutWidth() && y >= o.y && y < o.y + o.LayoutHeight())
                    return shown[i].At(static_cast<int>((x - o.x) * perPixel), static_cast<int>((y - o.y) * perPixel));
            }
            return 0;
        };
        for (const auto& point : layout.points) {
            at = point;
            const vcl::TPoint p = screen.CursorPos();
            const auto pixels = CaptureAsTheTickDoes(screen, AroundPointer(p.X, p.Y));
            ASSERT_TRUE(pixels) << "at " << point.x << "," << point.y;
            // The output the pointer is on gives the density and the pointer's own pixel.
            std::size_t on = 0;
            while (!vcl::Bounds(layout.outputs[on].x, layout.outputs[on].y, layout.outputs[on].LayoutWidth(),
                                layout.outputs[on].LayoutHeight())
                        .Contains(p))
                ++on;
            const SwayOutput& o = layout.outputs[on];
            const double perPixel = static_cast<double>(shown[on].width) / o.LayoutWidth();
            const int dx = static_cast<int>((point.x - o.x) * perPixel), dy = static_cast<int>((point.y - o.y) * perPixel);
            EXPECT_EQ(pixels->At(9, 9), 0xFF000000u | o.DeviceColour(dx, dy))
                << "at " << point.x << "," << point.y << ": the pixel of " << PositionOf(pixels->At(9, 9)).x << ","
                << PositionOf(pixels->At(9, 9)).y;
            int wrong = 0;
            std::ostringstream first;
            for (int r = 0; r < 18; ++r)
                for (int c = 0; c < 18; ++c) {
                    const double x = o.x + (dx - 9 + c + 0.5) / perPixel, y = o.y + (dy - 9 + r + 0.5) / perPixel;
                    const std::uint32_t expected = 0xFF000000u | screenAt(x, y);
                    if (pixels->At(c, r) != expected && wrong++ == 0)
                        first << " first at " << c << "," << r << ": " << std::hex << pixels->At(c, r) << " for " << expected;
                }
            EXPECT_EQ(wrong, 0) << "at " << point.x << "," << point.y << first.str();
        }
    }
}

TEST_F(WaylandScreenOnSway, NothingWakesOnceTheAsksStop)
{
    ASSERT_TRUE(CaptureAsTheTickDoes(*screen, AroundPointer(300, 300)));
    // Long past the last ask: the captures in flight have come and the worker sleeps.
    std::this_thread::sleep_for(WaylandScreen::kIdleAfter * 4);
    const long before = Wakeups(getpid(), "huepick-screen");
    ASSERT_GE(before, 0) << "no capture thread";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(Wakeups(getpid(), "huepick-screen"), before);
    // What was captured before the pause is not given out after it, and asking again works.
    PixelBuffer out;
    EXPECT_FALSE(screen->Capture(AroundPointer(300, 300), out));
    const auto again = CaptureAsTheTickDoes(*screen, AroundPointer(301, 300));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->At(9, 9), 0xFF000000u | PositionColour(301, 300));
}

TEST_F(WaylandScreenOnSway, ACompositorThatWentAwayReadsNothing)
{
    ASSERT_TRUE(CaptureAsTheTickDoes(*screen, AroundPointer(300, 300)));
    sway.reset();
    // The capture held from before may be served until the thread sees the connection go;
    // from then on nothing is read, there or anywhere else.
    PixelBuffer out(1, 1, 0x12345678);
    ASSERT_TRUE(Eventually([&] {
        out = PixelBuffer(1, 1, 0x12345678);
        return !screen->Capture(AroundPointer(300, 300), out);
    }));
    EXPECT_FALSE(screen->Capture(AroundPointer(300, 300), out));
    EXPECT_FALSE(screen->Capture(AroundPointer(400, 300), out));
    EXPECT_EQ(out.Pixels, std::vector<std::uint32_t>{0x12345678});
}

TEST_F(WaylandScreenOnSway, AScreenMadeWhileTheCompositorAnswersNothingGoesWithoutItsAnswers)
{
    screen.reset();
    const auto stopped = sway->StopCompositor();
    screen = std::make_unique<WaylandScreen>([] { return std::nullopt; });
    PixelBuffer out;
    for (int tick = 0; tick < 20; ++tick) {
        EXPECT_FALSE(screen->Capture(AroundPointer(300, 300), out));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Its thread still waits for the globals: it ends all the same.
    screen.reset();
}

TEST_F(WaylandScreenOnSway, CapturesThatFailAtTheirBufferAreTriedAgainAtTheNextAskAndLeaveNoDescriptorOpen)
{
    const auto openDescriptors = [] {
        const std::filesystem::directory_iterator fds("/proc/self/fd");
        return std::distance(begin(fds), end(fds));
    };
    const long before = openDescriptors();
    // No file, shared memory too, may grow past a byte: every capture fails at its buffer.
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit none{1, limit.rlim_max};
    const auto xfsz = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &none);
    PixelBuffer out;
    const long woken = Wakeups(getpid(), "huepick-screen");
    constexpr int kTicks = 30;
    for (int tick = 0; tick < kTicks; ++tick) {
        EXPECT_FALSE(screen->Capture(AroundPointer(300, 300), out));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const long wokenWhileFailing = Wakeups(getpid(), "huepick-screen") - woken;
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, xfsz);
    // A failed capture is tried again at the next ask, not over and over in between.
    EXPECT_LE(wokenWhileFailing, kTicks * 8);
    ASSERT_TRUE(CaptureAsTheTickDoes(*screen, AroundPointer(300, 300)));
    std::this_thread::sleep_for(WaylandScreen::kIdleAfter * 2);
    // What is open now: the buffers kept for the next captures, one per capture in flight at most.
    EXPECT_LE(openDescriptors(), before + 3);
}

TEST(WaylandScreen, ACompositorWithoutScreencopyReadsNothing)
{
    WaylandSession weston;
    UseDisplay({{"XDG_RUNTIME_DIR", weston.RuntimeDir()}, {"WAYLAND_DISPLAY", weston.Socket()}});
    WaylandScreen screen([] { return std::nullopt; });
    ASSERT_TRUE(screen.Connected());
    PixelBuffer out(1, 1, 0x12345678);
    for (int tick = 0; tick < 20; ++tick) {
        EXPECT_FALSE(screen.Capture(AroundPointer(100, 100), out));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(out.Pixels, std::vector<std::uint32_t>{0x12345678});
}

}  // namespace
}  // namespace testing_support
