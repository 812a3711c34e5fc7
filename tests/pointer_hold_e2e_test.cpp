// A left press on the swatch bar holds the mouse until the button goes up, whatever happens to
// the window meanwhile: the release stops sampling, the reading stays the one at the release,
// and the program is idle afterwards. While held, no pointer motion is sent to the program.
#include "support/PickerOnScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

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

namespace {

// The session's X server seen through xtrace, which writes down every request, reply and event
// that passes between it and the clients of its own display.
class Traced {
public:
    explicit Traced(const XSession& x) : trace_(x.Path("trace.txt"))
    {
        // A lock file, as an X server keeps, so that no server the other tests start takes the
        // display number; a number whose socket is there already is someone else's.
        for (int n = 600 + getpid() % 300; n < 1000 && !xtrace_; ++n) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (std::filesystem::exists(socket))
                continue;
            const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (fd < 0)
                continue;
            dprintf(fd, "%10d\n", getpid());
            close(fd);
            lock_ = lock;
            display_ = ":" + std::to_string(n);
            xtrace_ = std::make_unique<Process>(
                std::vector<std::string>{"xtrace", "-n", "-k", "-d", x.Display(), "-D", display_, "-o", trace_}, x.Env(),
                x.Path("xtrace.log"));
            if (Eventually([&] { return std::filesystem::exists(socket) && xtrace_->Running(); })) {
                socket_ = socket;
            } else {
                xtrace_.reset();
                std::filesystem::remove(lock_);
            }
        }
    }
    Traced(const Traced&) = delete;
    Traced& operator=(const Traced&) = delete;
    ~Traced()
    {
        // xtrace leaves its socket behind.
        xtrace_.reset();
        std::error_code ignored;
        std::filesystem::remove(socket_, ignored);
        std::filesystem::remove(lock_, ignored);
    }

    // The display the program is traced on.
    const std::string& Display() const { return display_; }
    std::vector<std::string> Lines() const
    {
        std::ifstream in(trace_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::string trace_, lock_, socket_, display_;
    std::unique_ptr<Process> xtrace_;
};

// Pointer motion sent to a client: core events, and XInput 2 events of the master pointer
// (device 2). The toolkit also selects the slave devices' events, which reach it only over its
// own window, and drops them unread.
bool IsMotion(const std::string& line)
{
    return line.find("Event MotionNotify") != std::string::npos ||
           (line.find("XInputExtension(131) Motion(6) deviceid=0x02 ") != std::string::npos);
}

long MotionIn(const std::vector<std::string>& lines, std::size_t from, std::size_t to)
{
    return std::count_if(lines.begin() + static_cast<long>(from), lines.begin() + static_cast<long>(to), IsMotion);
}

}  // namespace

TEST(WhileHeld, NoMotionEventIsSentToTheProgram)
{
    XSession x;
    x.ShowPattern(kLeft, kTop, 64, 64, Gradient);
    const Traced traced(x);
    Picker picker(x, {.env = {{"DISPLAY", traced.Display()}}});

    picker.PressOnBar();
    ASSERT_TRUE(Eventually([&] { return picker.At(8, 168) == kDark; }));  // the bar pressed in
    // The bar is drawn pressed before the hold has the pointer; until then the press's own grab
    // sends motion, as it should. Counting starts once the hold's grab has been granted.
    ASSERT_TRUE(Eventually([&] {
        const auto lines = traced.Lines();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Reply to GrabPointer: status=Success") != std::string::npos;
        });
    }));
    const std::size_t pressed = traced.Lines().size();
    picker.DragTo(kLeft + 10, kTop + 20);
    ASSERT_TRUE(Eventually([&] { return picker.Swatch() == Gradient(10, 20); }));
    for (const auto& [mx, my] : {std::pair{kLeft + 20, kTop + 30}, {kLeft + 40, kTop + 10}, {kLeft + 10, kTop + 20}})
        x.MouseMove(mx, my);
    std::this_thread::sleep_for(300ms);
    const std::size_t beforeRelease = traced.Lines().size();
    x.MouseUp(1);
    ASSERT_TRUE(Eventually([&] { return picker.At(8, 168) == kLight; }));
    x.MouseMove(picker.g.x + 40, picker.g.y + 40);  // over the window, free again

    // The same trace shows the motion before the press and after the release.
    const auto lines = traced.Lines();
    EXPECT_GT(MotionIn(lines, 0, pressed), 0);
    EXPECT_EQ(MotionIn(lines, pressed, beforeRelease), 0);
    EXPECT_TRUE(Eventually([&] {
        const auto now = traced.Lines();
        return MotionIn(now, beforeRelease, now.size()) > 0;
    }));
}

// The press reached the program, but by the time its hold takes the pointer another program
// holds it (here from before the press, which the X server then hands on as a sent event):
// the button going up still ends the hold.
TEST(WhileHeld, TheReleaseArrivesWhileAnotherProgramHoldsThePointer)
{
    XSession x;
    x.ShowPattern(kLeft, kTop, 64, 64, Gradient);
    Picker picker(x);
    const auto window = x.FindClient("HUEPICK", picker.process.Pid());
    ASSERT_TRUE(window);
    const OtherClientsGrab grab(x);
    const int barX = 8 + 77, barY = 168 + 12;
    x.MouseMove(picker.g.x + barX, picker.g.y + barY);
    x.MouseDown(1);
    xcb_button_press_event_t press{};
    press.response_type = XCB_BUTTON_PRESS;
    press.detail = XCB_BUTTON_INDEX_1;
    press.root = x.Root();
    press.event = *window;
    press.root_x = static_cast<std::int16_t>(picker.g.x + barX);
    press.root_y = static_cast<std::int16_t>(picker.g.y + barY);
    press.event_x = barX;
    press.event_y = barY;
    press.same_screen = 1;
    xcb_send_event(x.Connection(), 0, *window, 0, reinterpret_cast<const char*>(&press));
    xcb_flush(x.Connection());
    ASSERT_TRUE(Eventually([&] { return picker.At(8, 168) == kDark; }));  // held

    picker.DragTo(kLeft + 10, kTop + 20);
    ASSERT_TRUE(Eventually([&] { return picker.Swatch() == Gradient(10, 20); }));
    x.MouseUp(1);
    EXPECT_TRUE(Eventually([&] { return picker.At(8, 168) == kLight; })) << "the bar still shows pressed";
    x.MouseMove(kLeft + 40, kTop + 50);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(picker.Swatch(), Gradient(10, 20));
}

// Other buttons keep their ways while the left one is held: a right click over the bar ends
// sampling, as a right release over it always does.
TEST(WhileHeld, OtherButtonsStillReachTheWindow)
{
    XSession x;
    x.ShowPattern(kLeft, kTop, 64, 64, Gradient);
    Picker picker(x);
    picker.PressOnBar();
    picker.DragTo(kLeft + 10, kTop + 20);
    ASSERT_TRUE(Eventually([&] { return picker.Swatch() == Gradient(10, 20); }));
    x.MouseMove(picker.g.x + 8 + 40, picker.g.y + 168 + 12);  // back over the bar
    x.MouseDown(3);
    x.MouseUp(3);
    EXPECT_TRUE(Eventually([&] { return picker.At(8, 168) == kLight; })) << "the bar still shows pressed";
    x.MouseUp(1);
}
