// The tray icon on Wayland: HUEPICK's StatusNotifierItem in swaybar, on a session bus of the
// test's own, clicked with the virtual pointer.
#include "support/PickerOnSway.h"
#include "support/ProcFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// The bar's strip at the top of the output.
constexpr int kBarHeight = 20;

class TrayOnSway : public ::testing::Test {
protected:
    void SetUp() override { StartPicker({}); }

    void StartPicker(const std::map<std::string, std::string>& env, bool secondSeat = false)
    {
        std::string why;
        sway = SwaySession::Start({.outputs = {{1024, 768, 0, 0}}, .bar = true, .secondSeat = secondSeat}, why);
        if (!sway)
            GTEST_SKIP() << why;
        const auto bar = sway->Capture(0, 0, 1024, kBarHeight);
        picker = std::make_unique<PickerOnSway>(*sway, env);
        // The icon: what the bar shows now and did not before, once it stays as it is (the
        // bar draws an item again as its properties come in).
        std::vector<std::uint32_t> last;
        ASSERT_TRUE(Eventually([&] {
            const auto now = sway->Capture(0, 0, 1024, kBarHeight);
            const bool settled = now == last;
            last = now;
            int left = 1024, right = -1;
            for (int y = 0; y < kBarHeight; ++y)
                for (int x = 0; x < 1024; ++x)
                    if (now[y * 1024 + x] != bar[y * 1024 + x]) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            iconX = (left + right) / 2;
            return settled && right >= left;
        }, 10000)) << "no icon in swaybar";
    }
    void Click(int button = 1) const { Click(sway->Pointer(), button); }
    void Click(const VirtualPointer& pointer, int button = 1) const
    {
        pointer.Move(iconX, kBarHeight / 2);
        pointer.Click(button);
    }
    // Two clicks further apart than a double click.
    static void Pause() { std::this_thread::sleep_for(600ms); }

    std::unique_ptr<SwaySession> sway;
    std::unique_ptr<PickerOnSway> picker;
    int iconX = 0;
};

TEST_F(TrayOnSway, LeftClicksHideAndShowTheWindow)
{
    Click();
    EXPECT_TRUE(picker->Hidden());
    Pause();
    Click();
    EXPECT_TRUE(picker->Shown());
    EXPECT_TRUE(picker->process->Running());
}

TEST_F(TrayOnSway, RightClickShowsTheAboutBoxAndTheWindowComesBackAfterIt)
{
    Click(3);
    EXPECT_TRUE(Eventually([&] { return picker->InTree("Information"); }, 10000));
    EXPECT_TRUE(picker->Hidden());
    // Closed as its title bar's close box does.
    EXPECT_EQ(sway->Command("[title=\"Information\"] kill"), 0);
    EXPECT_TRUE(Eventually([&] { return !picker->InTree("Information"); }, 10000));
    EXPECT_TRUE(picker->Shown());
}

TEST_F(TrayOnSway, ADoubleClickEndsTheProgram)
{
    Click();
    Click();
    EXPECT_EQ(picker->process->WaitFor(10s), 0);
}

// A second mouse of a seat of its own clicks the icon while the first one holds a press on the
// bar: the window hides, and the release still ends sampling there.
class TrayOnSwayWithTwoSeats : public TrayOnSway {
protected:
    void SetUp() override { StartPicker({}, true); }
};

TEST_F(TrayOnSwayWithTwoSeats, HiddenWhileHeldTheReleaseStillEndsSampling)
{
    picker->PressOnBar();
    picker->DragTo(600, 500);
    ASSERT_TRUE(Eventually([&] { return picker->Swatch() == PositionColour(600, 500); }));
    Click(sway->SecondPointer());
    ASSERT_TRUE(picker->Hidden());
    sway->Pointer().Up();
    sway->Pointer().Move(700, 400);
    Pause();
    Click(sway->SecondPointer());
    // Shown again with the bar raised, the reading the one at the release.
    ASSERT_TRUE(Eventually([&] { return picker->At(8, 168) == PickerOnSway::kLight; }));
    EXPECT_EQ(picker->Swatch(), PositionColour(600, 500));
    // No tick runs on: the capture sleeps, and nothing shown changes.
    const auto magnified = picker->Magnifier();
    std::this_thread::sleep_for(1s);
    const long wakeups = Wakeups(picker->process->Pid(), "huepick-screen");
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(Wakeups(picker->process->Pid(), "huepick-screen"), wakeups);
    EXPECT_EQ(picker->Swatch(), PositionColour(600, 500));
    EXPECT_EQ(picker->Magnifier(), magnified);
}

// With DISPLAY naming an X server whose XEmbed tray is up, the Wayland path's icon is still the
// bar's item alone: the X server is not the session's screen.
class TrayOnSwayWithAnXEmbedTray : public TrayOnSway {
protected:
    void SetUp() override { StartPicker({{"DISPLAY", x.Display()}}); }
    XSession x{{.tray = true}};
};

TEST_F(TrayOnSwayWithAnXEmbedTray, TheIconIsInTheBarAlone)
{
    Click();
    EXPECT_TRUE(picker->Hidden());
    EXPECT_FALSE(x.DockedIcon(picker->process->Pid()));
    EXPECT_FALSE(x.FindClient("HUEPICK", picker->process->Pid()));
}

}  // namespace
