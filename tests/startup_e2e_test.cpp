// HUEPICK started for real on its own X server with a window manager.
#include "support/XSession.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

using namespace testing_support;

namespace {

constexpr std::uint32_t kFace = 0xD4D0C8, kLight = 0xFFFFFF, kDark = 0x808080;

bool Holds(const std::vector<std::uint32_t>& atoms, xcb_atom_t atom)
{
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

class Startup : public ::testing::Test {
protected:
    XSession x;
    Process StartPicker() { return Process({HUEPICK_BINARY}, x.Env(), x.Path("huepick.log")); }

};

}  // namespace

TEST_F(Startup, WindowAtItsPlaceWithoutTaskbarEntry)
{
    Process picker = StartPicker();
    const auto w = x.WaitForClient("HUEPICK", picker.Pid());
    ASSERT_TRUE(w) << WhyNoWindow(picker);
    ASSERT_TRUE(Eventually([&] { return x.IsViewable(*w) && x.FrameExtents(*w).size() == 4; }));

    const WindowGeometry client = x.Geometry(*w);
    const auto extents = x.FrameExtents(*w);
    EXPECT_EQ(client.x - static_cast<int>(extents[0]), 293);
    EXPECT_EQ(client.y - static_cast<int>(extents[2]), 133);
    EXPECT_EQ(client.width, 169);
    EXPECT_EQ(client.height, 253);

    const auto state = x.Cardinals(*w, "_NET_WM_STATE", XCB_ATOM_ATOM);
    EXPECT_TRUE(Holds(state, x.Atom("_NET_WM_STATE_SKIP_TASKBAR")));
    EXPECT_TRUE(Holds(state, x.Atom("_NET_WM_STATE_SKIP_PAGER")));
    EXPECT_TRUE(Holds(state, x.Atom("_NET_WM_STATE_ABOVE")));

    // WM_NORMAL_HINTS: flags, then min width/height at 5,6 and max at 7,8.
    const auto hints = x.Cardinals(*w, "WM_NORMAL_HINTS", x.Atom("WM_SIZE_HINTS"));
    ASSERT_GE(hints.size(), 9u);
    EXPECT_TRUE(hints[0] & 16 && hints[0] & 32);
    EXPECT_EQ(hints[5], 169u);
    EXPECT_EQ(hints[6], 253u);
    EXPECT_EQ(hints[7], 169u);
    EXPECT_EQ(hints[8], 253u);

    const auto icon = x.Cardinals(*w, "_NET_WM_ICON", XCB_ATOM_CARDINAL);
    ASSERT_GE(icon.size(), 2u + 32 * 32);
    EXPECT_EQ(icon[0], 32u);
    EXPECT_EQ(icon[1], 32u);
}

TEST_F(Startup, PaintsItsInitialLook)
{
    Process picker = StartPicker();
    const auto w = x.WaitForClient("HUEPICK", picker.Pid());
    ASSERT_TRUE(w) << WhyNoWindow(picker);
    WindowGeometry g;
    // The magnifier's face appears once the window has painted.
    ASSERT_TRUE(Eventually([&] {
        g = x.Geometry(*w);
        return x.IsViewable(*w) && x.PixelAt(g.x + 8 + 77, g.y + 8 + 77) == kFace;
    }));
    x.SavePng(x.Path("startup.png"), g.x, g.y, g.width, g.height);
    const auto at = [&](int cx, int cy) { return x.PixelAt(g.x + cx, g.y + cy); };

    // Magnifier frame at (8, 8): outer ring sunken, inner ring raised.
    EXPECT_EQ(at(8, 8), kDark);
    EXPECT_EQ(at(8 + 153, 8 + 153), kLight);
    EXPECT_EQ(at(9, 9), kLight);
    EXPECT_EQ(at(8 + 152, 8 + 152), kDark);
    // Swatch bar at (8, 168): raised, in the window colour, with black eyedropper pixels on it.
    EXPECT_EQ(at(8, 168), kLight);
    EXPECT_EQ(at(8 + 153, 168 + 24), kDark);
    EXPECT_EQ(at(10, 170), kFace);
    const auto bar = x.Capture(g.x + 9, g.y + 169, 152, 23);
    const auto count = [&](std::uint32_t c) { return std::count(bar.begin(), bar.end(), c); };
    EXPECT_GT(count(0x000000), 40);
    EXPECT_EQ(count(0xC0C0C0), 0);  // the picture's silver is transparent
    // Label text in its colours: some pixels of "R:" are reddish, of "G:" greenish, of "B:" bluish.
    const auto tinted = [&](int left, int top, auto test) {
        const auto px = x.Capture(g.x + left, g.y + top, 11, 13);
        return std::any_of(px.begin(), px.end(), test);
    };
    EXPECT_TRUE(tinted(8, 204, [](std::uint32_t p) { return (p >> 16) > 100 && (p & 0xFFFF) < 0x4040; }));
    EXPECT_TRUE(tinted(8, 218, [](std::uint32_t p) { return ((p >> 8) & 0xFF) > 90 && (p >> 16) < 60 && (p & 0xFF) < 60; }));
    EXPECT_TRUE(tinted(8, 232, [](std::uint32_t p) { return (p & 0xFF) > 90 && (p >> 8) < 0x4040; }));

    // Pixel for pixel what Qt's widget painting showed before the layer painted the window.
    const QImage golden = QImage(GOLDEN_DIR "/start.png").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(golden.size(), QSize(g.width, g.height));
    const auto shown = x.Capture(g.x, g.y, g.width, g.height);
    int mismatches = 0;
    for (int y = 0; y < g.height; ++y)
        for (int cx = 0; cx < g.width; ++cx)
            mismatches += shown[static_cast<std::size_t>(y * g.width + cx)] != (golden.pixel(cx, y) & 0xFFFFFFu);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(Startup, CopiesAreIndependent)
{
    Process first = StartPicker();
    Process second = StartPicker();
    const auto w1 = x.WaitForClient("HUEPICK", first.Pid());
    const auto w2 = x.WaitForClient("HUEPICK", second.Pid());
    ASSERT_TRUE(w1) << WhyNoWindow(first);
    ASSERT_TRUE(w2) << WhyNoWindow(second);
    EXPECT_NE(*w1, *w2);
    ASSERT_TRUE(Eventually([&] { return x.IsViewable(*w1) && x.IsViewable(*w2); }));

    first.Terminate();
    EXPECT_EQ(first.WaitFor(std::chrono::seconds(5)), 0);  // the end of a session ends it cleanly
    EXPECT_TRUE(second.Running());
    EXPECT_TRUE(x.IsViewable(*w2));
}
