// The program on headless KDE Plasma (kwin with its Xwayland, pipewire and the desktop portal
// with KDE's backend): no start-up box, its window at its place above a Wayland window raised
// later, and the portal's dialog approved. kwin's headless casts send no pictures with software
// rendering: there the share is said to send none, in one box, and the readings stay as they
// were. Each test has a kwin of its own.
#include "support/KwinSession.h"
#include "support/KdePortalDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kFace = 0xD4D0C8, kLight = 0xFFFFFF;
constexpr int kW = KwinSession::kWidth, kH = KwinSession::kHeight;

class PickerOnKwinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        kwin = KwinSession::Start(why);
        if (!kwin)
            GTEST_SKIP() << why;
        process = kwin->Start({HUEPICK_BINARY}, {}, kwin->Path("huepick.log"));
        const auto w = kwin->X().WaitForClient("HUEPICK", process->Pid());
        ASSERT_TRUE(w) << "HUEPICK did not show its window; see " << process->Log();
        window = *w;
        ASSERT_TRUE(Eventually([&] {
            g = kwin->X().Geometry(window);
            return g.width == 169 && At(85, 85) == kFace && At(8, 168) == kLight;
        }, 15000)) << "HUEPICK's window does not show on the screen";
    }

    std::uint32_t At(int cx, int cy) const { return kwin->PixelAt(g.x + cx, g.y + cy); }
    std::vector<std::uint32_t> Own(const ScreenBox& b) const
    {
        return kwin->X().CaptureWindow(window, b.x, b.y, b.width, b.height);
    }
    // The program's windows other than its main one: its message boxes.
    std::vector<xcb_window_t> Boxes() const
    {
        std::vector<xcb_window_t> boxes;
        for (std::uint32_t w : kwin->X().Cardinals(kwin->X().Root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
            const auto pids = kwin->X().Cardinals(w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
            if (w != window && !pids.empty() && static_cast<int>(pids[0]) == process->Pid())
                boxes.push_back(w);
        }
        return boxes;
    }
    // A hand's press on the swatch bar: the pointer there a moment before the button goes down.
    void PressOnBar() const
    {
        kwin->Pointer().Move(g.x + 85, g.y + 180);
        std::this_thread::sleep_for(100ms);
        kwin->Pointer().Down();
    }
    void DragTo(int x, int y) const
    {
        const int sx = g.x + 85, sy = g.y + 180;
        for (int step = 1; step <= 4; ++step)
            kwin->Pointer().Move(sx + (x - sx) * step / 4, sy + (y - sy) * step / 4);
    }
    // The program's window with its frame, which the dialog finder leaves alone.
    ScreenBox Box() const { return {g.x - 40, g.y - 60, g.width + 80, g.height + 100}; }

    std::unique_ptr<KwinSession> kwin;
    std::unique_ptr<Process> process;
    xcb_window_t window = 0;
    WindowGeometry g;
};

TEST_F(PickerOnKwinTest, StartsAtItsPlaceWithoutABoxAboveAWaylandWindowRaisedLater)
{
    const auto extents = kwin->X().FrameExtents(window);
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_EQ(g.x - static_cast<int>(extents[0]), 293);
    EXPECT_EQ(g.y - static_cast<int>(extents[2]), 133);
    EXPECT_EQ(g.width, 169);
    EXPECT_EQ(g.height, 253);
    EXPECT_TRUE(Boxes().empty()) << "a start-up box on kwin with its portal";

    const auto other = kwin->Start({WAYLAND_TEST_WINDOW, "0x336699", "maximized"}, {}, kwin->Path("window.log"));
    ASSERT_TRUE(Eventually([&] { return kwin->PixelAt(20, 600) == 0x336699; }, 10000)) << "the Wayland window never showed";
    kwin->Pointer().Move(20, 600);
    kwin->Pointer().Click();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(At(85, 85), kFace);
    EXPECT_EQ(At(8, 168), kLight);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PickerOnKwinTest, TheDialogApprovedAShareWithoutPicturesIsReportedInOneBox)
{
    // The magnifier and the readouts: the window but its swatch bar, whose look follows the button.
    const ScreenBox magnifier = {0, 0, 169, 164}, readouts = {0, 196, 169, 57};
    const auto before = Own(magnifier), readBefore = Own(readouts);
    PressOnBar();
    std::this_thread::sleep_for(150ms);
    kwin->Pointer().Up();
    ASSERT_TRUE(AnswerKdePortalDialog(*kwin, Box())) << "no dialog, or it stayed";

    // The grant is kept: the next press starts the streams at once, which send no pictures.
    PressOnBar();
    const auto pressed = std::chrono::steady_clock::now();
    DragTo(700, 500);
    std::vector<xcb_window_t> boxes;
    // The program gives the streams two seconds; the time is printed, not held to (a loaded
    // machine starts the streams later).
    ASSERT_TRUE(Eventually([&] { return (boxes = Boxes()).size() == 1; }, 6000)) << boxes.size() << " boxes";
    const auto said = std::chrono::steady_clock::now() - pressed;
    std::printf("the box showed %lld ms after the press\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(said).count()));
    EXPECT_EQ(kwin->X().Text(boxes[0], "_NET_WM_NAME"), "HUEPICK");
    kwin->Pointer().Up();
    EXPECT_EQ(Own(magnifier), before) << "the magnifier shows what no picture showed";
    EXPECT_EQ(Own(readouts), readBefore) << "the readouts show what no picture showed";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(process->Running());
}

}  // namespace
