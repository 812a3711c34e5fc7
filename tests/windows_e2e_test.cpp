// The native Windows program, HUEPICK.exe, under Wine's virtual desktop on Xvfb.
#include "support/WineSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

constexpr unsigned long kCaption = 0x00C00000, kSysMenu = 0x00080000, kThickFrame = 0x00040000;
constexpr unsigned long kMinimizeBox = 0x00020000, kMaximizeBox = 0x00010000;
constexpr unsigned long kToolWindow = 0x00000080, kTopmost = 0x00000008;

struct Probe {
    int left = 0, top = 0, width = 0, height = 0;
    unsigned long style = 0, exStyle = 0, ownerExStyle = 0;
    int visible = -1;
    int iconic = -1;
};

// Wine's taskbar, shown while an icon is in it: the first icon's cell.
constexpr int kTrayX = 1270, kTrayY = 1014;

class WindowsProgram : public ::testing::Test {
protected:
    WindowsProgram() : wine(x), picker(wine.Start(HUEPICK_EXE)) {}

    XSession x{{.windowManager = false}};
    WineSession wine;
    Process picker;
};

std::optional<Probe> ProbeWindow(const WineSession& wine)
{
    std::istringstream out(wine.Output(HUEPICK_PROBE));
    Probe p;
    std::string word;
    bool found = false;
    while (out >> word) {
        if (word == "client") {
            out >> p.left >> p.top >> p.width >> p.height;
            found = true;
        } else if (word == "style") {
            out >> std::hex >> p.style >> p.exStyle >> std::dec;
        } else if (word == "owner") {
            out >> std::hex >> p.ownerExStyle >> std::dec;
        } else if (word == "visible") {
            out >> p.visible;
        } else if (word == "iconic") {
            out >> p.iconic;
        }
    }
    return found ? std::optional<Probe>(p) : std::nullopt;
}

}  // namespace

bool Visible(const WineSession& wine, int expected)
{
    return Eventually([&] {
        const auto p = ProbeWindow(wine);
        return p && p->visible == expected;
    }, 10000);
}

void ClickTray(const XSession& x, int button, bool twice = false) { x.ClickAt(kTrayX, kTrayY, button, twice); }

TEST_F(WindowsProgram, StartsSamplesAndEndsFromItsTrayIcon)
{
    std::optional<Probe> p;
    ASSERT_TRUE(Eventually([&] { return (p = ProbeWindow(wine)) && p->visible == 1; }, 30000));
    EXPECT_EQ(p->width, 169);
    EXPECT_EQ(p->height, 253);
    const auto frame = x.FindNamed("HUEPICK");
    ASSERT_TRUE(frame);
    const WindowGeometry g = x.Geometry(*frame);
    EXPECT_EQ(g.x, 293);
    EXPECT_EQ(g.y, 133);
    EXPECT_TRUE((p->style & kCaption) == kCaption && (p->style & kSysMenu));
    EXPECT_FALSE(p->style & (kThickFrame | kMinimizeBox | kMaximizeBox));
    EXPECT_TRUE((p->exStyle & kToolWindow) && (p->exStyle & kTopmost));
    EXPECT_TRUE(p->ownerExStyle & kToolWindow);  // the hidden application window

    // The icon is in the notification area: its discs' colours in the taskbar's first cell.
    const auto cell = x.Capture(kTrayX - 10, kTrayY - 10, 20, 20);
    for (const std::uint32_t colour : {0x00FFFFu, 0xFFFF00u, 0xFF0000u})
        EXPECT_NE(std::find(cell.begin(), cell.end(), colour), cell.end()) << std::hex << colour;

    // Press on the swatch bar, drag onto a window of known pixels, release there.
    Process pattern = wine.Start(HUEPICK_PATTERN, {"600", "420", "64", "64", "gradient"});
    const std::uint32_t target = 3 * 10 << 16 | 3 * 20 << 8 | 64;  // its pixel (10, 20)
    ASSERT_TRUE(Eventually([&] { return x.PixelAt(610, 440) == target; }, 10000));
    const int cx = p->left, cy = p->top;
    x.MouseMove(cx + 85, cy + 180);
    x.MouseDown(1);
    for (const auto& [mx, my] : {std::pair{400, 400}, {600, 430}, {610, 440}})
        x.MouseMove(mx, my);
    EXPECT_TRUE(Eventually([&] { return x.PixelAt(cx + 11, cy + 171) == target; }, 5000));  // the swatch
    EXPECT_EQ(x.PixelAt(cx + 10 + 79, cy + 10 + 79), target);                                // the centre block
    EXPECT_EQ(x.PixelAt(cx + 10 + 75, cy + 10 + 75), 0xFFFFFFu ^ target);                    // the marker
    EXPECT_EQ(x.Cursor(), (CursorShape{32, 32, 8, 24}));
    x.MouseUp(1);

    // Frozen: the screen changes under the pointer, the reading does not.
    Process cover = wine.Start(HUEPICK_PATTERN, {"590", "410", "84", "84", "green"});
    ASSERT_TRUE(Eventually([&] { return x.PixelAt(610, 440) == 0x00FF00u; }, 10000));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(x.PixelAt(cx + 11, cy + 171), target);
    EXPECT_EQ(x.PixelAt(cx + 10 + 79, cy + 10 + 79), target);

    // A double click on the icon in Wine's taskbar ends the program and takes the icon away.
    ClickTray(x, 1, true);
    EXPECT_EQ(picker.WaitFor(5000ms), 0);
    EXPECT_TRUE(Eventually([&] {
        const auto after = x.Capture(kTrayX - 10, kTrayY - 10, 20, 20);
        return std::find(after.begin(), after.end(), 0x00FFFFu) == after.end();
    }));
}

TEST_F(WindowsProgram, TrayClicksAndCloseRequests)
{
    ASSERT_TRUE(Visible(wine, 1));
    ClickTray(x, 1);  // left click hides
    EXPECT_TRUE(Visible(wine, 0));
    std::this_thread::sleep_for(700ms);
    ClickTray(x, 1);  // and shows
    EXPECT_TRUE(Visible(wine, 1));

    ClickTray(x, 3);  // right click: the about box, the window hidden meanwhile
    EXPECT_TRUE(Eventually([&] { return x.FindNamed("Information").has_value(); }, 10000));
    EXPECT_TRUE(Visible(wine, 0));
    wine.Output(HUEPICK_PROBE, {"close-box"});
    EXPECT_TRUE(Visible(wine, 1));

    wine.Output(HUEPICK_PROBE, {"close"});  // the close box only hides
    EXPECT_TRUE(Visible(wine, 0));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(picker.Running());
}

TEST_F(WindowsProgram, OneLeftClickBringsAMinimisedWindowBackInPlace)
{
    ASSERT_TRUE(Visible(wine, 1));
    const auto before = ProbeWindow(wine);
    ASSERT_TRUE(before);
    wine.Output(HUEPICK_PROBE, {"minimise"});
    ASSERT_TRUE(Eventually([&] {
        const auto p = ProbeWindow(wine);
        return p && p->iconic == 1;
    }, 10000));
    ClickTray(x, 1);
    std::optional<Probe> after;
    EXPECT_TRUE(Eventually([&] {
        after = ProbeWindow(wine);
        return after && after->iconic == 0 && after->visible == 1;
    }, 10000)) << "the window stayed minimised";
    ASSERT_TRUE(after);
    EXPECT_EQ(after->left, before->left);
    EXPECT_EQ(after->top, before->top);
}

TEST_F(WindowsProgram, TheEndOfTheSessionEndsItInsteadOfBeingRefused)
{
    ASSERT_TRUE(Visible(wine, 1));
    EXPECT_NE(wine.Output(HUEPICK_PROBE, {"end-session"}).find("may-end 1"), std::string::npos);
    EXPECT_EQ(picker.WaitFor(5000ms), 0);
}

// Tables the Linux tests also check, run by the Windows build.
TEST(WindowsTables, TheWindowsBuildFollowsTheSameRules)
{
    XSession x({.windowManager = false});
    WineSession wine(x);
    for (const char* tests : {HUEPICK_READOUTS_TESTS, HUEPICK_LAYER_TESTS}) {
        const std::string out = wine.Output(tests);
        EXPECT_NE(out.find("[  PASSED  ]"), std::string::npos) << tests << "\n" << out;
        EXPECT_EQ(out.find("FAILED"), std::string::npos) << tests << "\n" << out;
    }
}

TEST_F(WindowsProgram, ADoubleClickWhileTheAboutBoxIsOpenEndsBothLoops)
{
    ASSERT_TRUE(Visible(wine, 1));
    ClickTray(x, 3);
    ASSERT_TRUE(Eventually([&] { return x.FindNamed("Information").has_value(); }, 10000));
    std::this_thread::sleep_for(700ms);
    ClickTray(x, 1, true);
    EXPECT_EQ(picker.WaitFor(5000ms), 0);
}

// While the left button is held the window is hidden (its close box), or another window of the
// program's thread takes the capture: the release still ends sampling, the reading stays the
// one at the release, and the program is idle afterwards.
class HeldWhile : public WindowsProgram, public ::testing::WithParamInterface<std::string> {};

TEST_P(HeldWhile, TheReleaseStopsSampling)
{
    std::optional<Probe> p;
    ASSERT_TRUE(Eventually([&] { return (p = ProbeWindow(wine)) && p->visible == 1; }, 30000));
    Process pattern = wine.Start(HUEPICK_PATTERN, {"600", "420", "64", "64", "gradient"});
    const std::uint32_t target = 3 * 10 << 16 | 3 * 20 << 8 | 64;  // its pixel (10, 20)
    ASSERT_TRUE(Eventually([&] { return x.PixelAt(610, 440) == target; }, 10000));
    const int cx = p->left, cy = p->top;
    const auto swatch = [&] { return x.PixelAt(cx + 11, cy + 171); };
    x.MouseMove(cx + 85, cy + 180);
    x.MouseDown(1);
    for (const auto& [mx, my] : {std::pair{400, 400}, {600, 430}, {610, 440}})
        x.MouseMove(mx, my);
    ASSERT_TRUE(Eventually([&] { return swatch() == target; }, 5000));

    const bool hide = GetParam() == "WindowHidden";
    if (hide) {
        wine.Output(HUEPICK_PROBE, {"close"});
        ASSERT_TRUE(Visible(wine, 0));
    } else {
        ASSERT_NE(wine.Output(HUEPICK_PROBE, {"capture"}).find("captured 1"), std::string::npos);
    }
    x.MouseUp(1);
    x.MouseMove(640, 470);  // over another colour
    if (hide) {
        ClickTray(x, 1);
        ASSERT_TRUE(Visible(wine, 1));
    }

    // Released: the bar raised, the reading the one under the pointer at the release.
    ASSERT_TRUE(Eventually([&] { return x.PixelAt(cx + 8, cy + 168) == 0xFFFFFFu; }, 5000)) << "the bar still shows pressed";
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(swatch(), target);
    EXPECT_EQ(x.PixelAt(cx + 10 + 79, cy + 10 + 79), target);

    // And idle: no sampling tick runs on (200 of them cost several clock ticks), one tick of noise.
    const long before = picker.CpuTicks();
    std::this_thread::sleep_for(2s);
    EXPECT_LE(picker.CpuTicks() - before, 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, HeldWhile, ::testing::Values("WindowHidden", "CaptureTaken"),
                         [](const auto& info) { return info.param; });

// Held over each edge and corner of the screen, where the area reaches off it: every magnifier
// block whose source pixel lies on the screen shows that pixel (pattern windows, the taskbar),
// every other block is black.
TEST_F(WindowsProgram, AtTheScreensEdgesTheOnScreenPartReadsExactly)
{
    constexpr int kWidth = 1280, kHeight = 1024;
    std::optional<Probe> p;
    ASSERT_TRUE(Eventually([&] { return (p = ProbeWindow(wine)) && p->visible == 1; }, 30000));
    const std::pair<int, int> spots[] = {{0, 0},      {630, 0},         {kWidth - 1, 0},          {0, 500},
                                         {kWidth - 1, 500}, {0, kHeight - 1}, {630, kHeight - 1}, {kWidth - 1, kHeight - 1}};
    std::vector<Process> patterns;
    for (const auto& [sx, sy] : spots)
        patterns.push_back(wine.Start(HUEPICK_PATTERN, {std::to_string(std::clamp(sx - 32, 0, kWidth - 64)),
                                                        std::to_string(std::clamp(sy - 32, 0, kHeight - 64)), "64",
                                                        "64", "gradient"}));
    for (const auto& [sx, sy] : spots)
        ASSERT_TRUE(Eventually([&] { return (x.PixelAt(sx, sy) & 0xFF) == 64; }, 15000)) << sx << "," << sy;

    const int cx = p->left, cy = p->top;
    x.MouseMove(cx + 85, cy + 180);
    x.MouseDown(1);
    for (const auto& [px, py] : spots) {
        x.MouseMove(px, py);
        ASSERT_TRUE(Eventually([&] { return x.PixelAt(cx + 11, cy + 171) == x.PixelAt(px, py); }, 5000))
            << "the swatch at " << px << "," << py;
        const auto magnifier = x.Capture(cx + 10, cy + 10, 150, 150);
        int wrong = 0;
        for (int sy = 0; sy < 18; ++sy)
            for (int sx = 0; sx < 18; ++sx) {
                // A point inside the block of source pixel (sx, sy), clear of the marker's outline.
                const int mx = (sx * 150 + 17) / 18 + 2, my = (sy * 150 + 17) / 18 + 2;
                const int onX = px - 9 + sx, onY = py - 9 + sy;
                const bool onScreen = onX >= 0 && onY >= 0 && onX < kWidth && onY < kHeight;
                const std::uint32_t expected = onScreen ? x.PixelAt(onX, onY) : 0;
                if (magnifier[static_cast<std::size_t>(my * 150 + mx)] != expected && ++wrong <= 3)
                    ADD_FAILURE() << "at " << px << "," << py << " source pixel " << sx << "," << sy << " reads "
                                  << std::hex << magnifier[static_cast<std::size_t>(my * 150 + mx)] << " for "
                                  << expected;
            }
        EXPECT_EQ(wrong, 0) << "at " << px << "," << py;
    }
    x.MouseUp(1);
}
