// The native Windows program, HUEPICK.exe, under Wine's virtual desktop on Xvfb.
#include "support/WineSession.h"

#include <gtest/gtest.h>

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
        }
    }
    return found ? std::optional<Probe>(p) : std::nullopt;
}

}  // namespace

TEST(WindowsProgram, StartsSamplesAndEndsFromItsTrayIcon)
{
    XSession x({.windowManager = false});
    WineSession wine(x);
    Process picker = wine.Start(HUEPICK_EXE);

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

    // Press on the swatch bar, drag onto the desktop, release there.
    const int cx = p->left, cy = p->top;
    const std::uint32_t target = x.PixelAt(700, 600);
    x.MouseMove(cx + 85, cy + 180);
    x.MouseDown(1);
    for (const auto& [mx, my] : {std::pair{400, 400}, {600, 550}, {700, 600}})
        x.MouseMove(mx, my);
    EXPECT_TRUE(Eventually([&] { return x.PixelAt(cx + 11, cy + 171) == target; }, 5000));
    EXPECT_EQ(x.PixelAt(cx + 10 + 79, cy + 10 + 79), target);                 // the magnifier's centre block
    EXPECT_EQ(x.PixelAt(cx + 10 + 75, cy + 10 + 75), 0xFFFFFFu ^ target);     // the marker
    EXPECT_EQ(x.Cursor(), (CursorShape{32, 32, 8, 24}));
    x.MouseUp(1);

    // A double click on the icon in Wine's taskbar (its first cell) ends the program.
    x.MouseMove(1270, 1014);
    testing_support::Run({"xdotool", "click", "--repeat", "2", "--delay", "60", "1"}, x.Env());
    EXPECT_EQ(picker.WaitFor(5000ms), 0);
}
