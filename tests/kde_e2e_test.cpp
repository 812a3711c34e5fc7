// The program on headless KDE Plasma (kwin with its Xwayland, pipewire and the desktop portal
// with KDE's backend): no start-up box, its window at its place above a Wayland window raised
// later. Each test has a kwin of its own.
#include "support/KwinSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kFace = 0xD4D0C8, kLight = 0xFFFFFF;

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

}  // namespace
