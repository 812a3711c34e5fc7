// A left press on the swatch bar holds the mouse until the button goes up, whatever happens to
// the window meanwhile: the release stops sampling, the reading stays the one at the release,
// and the program is idle afterwards.
#include "support/PickerOnScreen.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

constexpr int kLeft = 600, kTop = 420;  // the pattern window

struct Scene {
    XSession& x;
    Picker& picker;
    xcb_window_t window;  // the program's, as the window manager knows it
    xcb_window_t icon;    // its tray icon
};

// Done while the button is held; returns what brings the window back into view afterwards.
using ShowAgain = std::function<void()>;
struct HoldCase {
    std::string name;
    std::function<ShowAgain(Scene&)> whileHeld;
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

ShowAgain FromTheTray(Scene& s)
{
    return [&s] { s.x.ClickOn(s.icon, 1); };
}

void Unmapped(Scene& s) { ASSERT_TRUE(Eventually([&] { return !s.x.IsViewable(s.window); })); }

// Another program's grab of the pointer, from a connection of its own, kept until it goes.
class OtherClientsGrab {
public:
    explicit OtherClientsGrab(const XSession& x) : c_(xcb_connect(x.Display().c_str(), nullptr))
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        free(xcb_grab_pointer_reply(
            c_,
            xcb_grab_pointer(c_, 0, root, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE,
                             XCB_CURRENT_TIME),
            nullptr));
    }
    OtherClientsGrab(const OtherClientsGrab&) = delete;
    OtherClientsGrab& operator=(const OtherClientsGrab&) = delete;
    ~OtherClientsGrab() { xcb_disconnect(c_); }

private:
    xcb_connection_t* c_;
};

const HoldCase kCases[] = {
    {"ClosedByTheWindowManager",
     [](Scene& s) {
         s.x.RequestClose(s.window);
         Unmapped(s);
         return FromTheTray(s);
     }},
    {"ClosedWithAltF4",
     [](Scene& s) {
         s.x.RequestActivate(s.window);
         EXPECT_TRUE(Eventually([&] {
             const auto active = s.x.Cardinals(s.x.Root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
             return !active.empty() && active[0] == s.window;
         }));
         Run({"xdotool", "key", "alt+F4"}, s.x.Env());
         Unmapped(s);
         return FromTheTray(s);
     }},
    {"Minimised",
     [](Scene& s) {
         s.x.RequestMinimise(s.window);
         Unmapped(s);
         return ShowAgain([&s] { s.x.RequestActivate(s.window); });
     }},
    {"Covered",
     [](Scene& s) {
         const WindowGeometry g = s.picker.g;
         const xcb_window_t cover = s.x.ShowPattern(g.x - 20, g.y - 40, g.width + 40, g.height + 80,
                                                    [](int, int) { return 0x336699u; });
         EXPECT_TRUE(Eventually([&] { return s.picker.Swatch() == 0x336699u; }));
         return ShowAgain([&s, cover] {
             xcb_destroy_window(s.x.Connection(), cover);
             xcb_flush(s.x.Connection());
         });
     }},
    {"ClosedAndAnotherProgramGrabsThePointer",
     [](Scene& s) {
         s.x.RequestClose(s.window);
         Unmapped(s);
         auto grab = std::make_shared<OtherClientsGrab>(s.x);
         return ShowAgain([&s, grab]() mutable {
             grab.reset();
             s.x.ClickOn(s.icon, 1);
         });
     }},
};

class TheRelease : public ::testing::TestWithParam<HoldCase> {};

}  // namespace

TEST_P(TheRelease, StopsSamplingHoweverTheHoldEnds)
{
    XSession x({.tray = true});
    x.ShowPattern(kLeft, kTop, 64, 64, Gradient);
    Picker picker(x);
    const auto window = x.FindClient("HUEPICK", picker.process.Pid());
    std::optional<xcb_window_t> icon;
    ASSERT_TRUE(window);
    ASSERT_TRUE(Eventually([&] { return (icon = x.DockedIcon(picker.process.Pid())).has_value(); }));
    Scene scene{x, picker, *window, *icon};

    picker.PressOnBar();
    picker.DragTo(kLeft + 10, kTop + 20);
    ASSERT_TRUE(Eventually([&] { return picker.Swatch() == Gradient(10, 20); }));
    const ShowAgain showAgain = GetParam().whileHeld(scene);
    x.MouseUp(1);
    x.MouseMove(kLeft + 40, kTop + 50);  // over another colour
    showAgain();

    // Released: the bar raised, the reading the one under the pointer at the release.
    ASSERT_TRUE(Eventually([&] {
        picker.g = x.Geometry(*window);
        return x.IsViewable(*window) && picker.At(8, 168) == kLight;
    })) << "the bar still shows pressed";
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(picker.Swatch(), Gradient(10, 20));
    EXPECT_EQ(picker.Magnifier(79, 79), Gradient(10, 20));

    // And idle: no sampling tick runs on (200 of them cost several clock ticks), one tick of noise.
    const long before = picker.process.CpuTicks();
    std::this_thread::sleep_for(2s);
    EXPECT_LE(picker.process.CpuTicks() - before, 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, TheRelease, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });
