// Sampling for real: press on the swatch bar, drag over a window of known pixels, release
// there; on one monitor and across the boundary of two.
#include "support/PickerOnScreen.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr CursorShape kPipette{32, 32, 8, 24};

// The magnifier around its centre block shows the source pixel p and its neighbours. The
// window's parts reach the screen one rectangle after another: the last of them is waited for.
void ExpectMagnifiedAround(const Picker& picker, const PatternFn& source, int px, int py)
{
    Eventually([&] {
        return picker.Swatch() == source(px, py) && picker.Magnifier(79, 79) == source(px, py) &&
               picker.Magnifier(83, 83) == (0xFFFFFF ^ source(px, py));
    });
    EXPECT_EQ(picker.Swatch(), source(px, py));
    EXPECT_EQ(picker.Magnifier(79, 79), source(px, py));
    EXPECT_EQ(picker.Magnifier(88, 79), source(px + 1, py));  // source column 10: 84..91
    EXPECT_EQ(picker.Magnifier(70, 79), source(px - 1, py));  // source column 8: 67..74
    EXPECT_EQ(picker.Magnifier(79, 88), source(px, py + 1));
    for (int i = 75; i <= 83; ++i) {
        EXPECT_EQ(picker.Magnifier(i, 75), 0xFFFFFF ^ source(px, py)) << "marker top " << i;
        EXPECT_EQ(picker.Magnifier(83, i), 0xFFFFFF ^ source(px, py)) << "marker right " << i;
    }
}

}  // namespace

TEST(SamplingOnScreen, DragReadsThePixelUnderThePointerAndReleaseFreezesIt)
{
    XSession x({.tray = true});
    const int left = 600, top = 420;
    const xcb_window_t pattern = x.ShowPattern(left, top, 64, 64, Gradient);
    Picker picker(x);
    x.MouseMove(left + 30, top + 30);
    const CursorShape normal = x.Cursor();
    ASSERT_NE(normal, kPipette);

    picker.PressOnBar();
    EXPECT_TRUE(Eventually([&] { return x.Cursor() == kPipette; }));
    EXPECT_TRUE(Eventually([&] { return picker.At(8, 168) == kDark; }));  // the bar pressed in
    picker.DragTo(left + 10, top + 20);
    EXPECT_TRUE(Eventually([&] { return picker.Swatch() == Gradient(10, 20); }));
    EXPECT_EQ(x.Cursor(), kPipette);  // over the other window too
    ExpectMagnifiedAround(picker, Gradient, 10, 20);

    x.MouseUp(1);  // released over the other window
    EXPECT_TRUE(Eventually([&] { return picker.At(8, 168) == kLight; }));
    EXPECT_TRUE(Eventually([&] { return x.Cursor() == normal; }));
    x.SavePng(x.Path("sampling.png"), picker.g.x, picker.g.y, picker.g.width, picker.g.height);

    // Frozen: the screen changes under the pointer, the reading does not.
    x.Repaint(pattern, 64, 64, [](int, int) { return 0x00FF00u; });
    ASSERT_TRUE(Eventually([&] { return x.PixelAt(left + 10, top + 20) == 0x00FF00u; }));
    x.MouseMove(left + 5, top + 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ExpectMagnifiedAround(picker, Gradient, 10, 20);

    // Hidden and shown again, the magnifier still shows the reading.
    const auto window = x.FindClient("HUEPICK", picker.process.Pid());
    std::optional<xcb_window_t> icon;
    ASSERT_TRUE(Eventually([&] { return (icon = x.DockedIcon(picker.process.Pid())).has_value(); }));
    ASSERT_TRUE(window);
    x.RequestClose(*window);
    ASSERT_TRUE(Eventually([&] { return !x.IsViewable(*window); }));
    x.ClickOn(*icon, 1);
    ASSERT_TRUE(Eventually([&] { return x.IsViewable(*window) && picker.Swatch() == Gradient(10, 20); }));
    EXPECT_TRUE(Eventually([&] { return picker.Magnifier(79, 79) == Gradient(10, 20); }));
    ExpectMagnifiedAround(picker, Gradient, 10, 20);
}

TEST(SamplingOnScreen, AReadingAcrossTwoMonitorsIsExact)
{
    XSession x({.screen = "1700x700x24", .monitors = {"800x600+0+0", "800x600+800+0"}});
    // A pattern straddling the boundary at x = 800.
    const int left = 760, top = 280;
    x.ShowPattern(left, top, 80, 40, Gradient);
    Picker picker(x);
    picker.PressOnBar();
    picker.DragTo(800, 300);
    EXPECT_TRUE(Eventually([&] { return picker.Swatch() == Gradient(40, 20); }));
    ExpectMagnifiedAround(picker, Gradient, 40, 20);  // column 39 lies on the first monitor
    x.MouseUp(1);
}
