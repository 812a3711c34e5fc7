// The reading is the real pixel on every X screen a user may have: any TrueColor depth, a
// screen resized while the program runs, several X screens, any Qt scale factor, and either
// connection the capture may use.
#include "support/PickerOnScreen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <iterator>

using namespace testing_support;

namespace {

// The swatch and the magnifier's centre show the colour under the pointer. The window's
// parts reach the screen one rectangle after another, so each is waited for.
void ExpectReading(const Picker& picker, std::uint32_t colour)
{
    EXPECT_TRUE(Eventually([&] { return picker.Swatch() == colour; })) << std::hex << picker.Swatch() << " for " << colour;
    EXPECT_TRUE(Eventually([&] { return picker.Magnifier(79, 79) == colour; }))
        << std::hex << picker.Magnifier(79, 79) << " for " << colour;
}

// And the neighbours of the pointer's pixel in the blocks beside it.
void ExpectReadingAround(const Picker& picker, const PatternFn& source, int px, int py)
{
    ExpectReading(picker, source(px, py));
    const auto around = [&] {
        return picker.Magnifier(88, 79) == source(px + 1, py) &&  // source column 10: 84..91
               picker.Magnifier(70, 79) == source(px - 1, py) &&  // source column 8: 67..74
               picker.Magnifier(79, 88) == source(px, py + 1);
    };
    Eventually(around);
    EXPECT_EQ(picker.Magnifier(88, 79), source(px + 1, py));
    EXPECT_EQ(picker.Magnifier(70, 79), source(px - 1, py));
    EXPECT_EQ(picker.Magnifier(79, 88), source(px, py + 1));
}

// A drag from the bar to two places of the gradient shown at left, top, each read exactly.
void ExpectTwoReadingsOfTheGradient(Picker& picker, int left, int top)
{
    picker.PressOnBar();
    picker.DragTo(left + 10, top + 20);
    ExpectReadingAround(picker, Gradient, 10, 20);
    picker.DragTo(left + 41, top + 33);
    ExpectReadingAround(picker, Gradient, 41, 33);
}

struct DepthCase {
    std::string screen;
    struct Colour {
        std::uint32_t pixelValue;  // as the screen holds it
        std::uint32_t reading;     // 0xRRGGBB, read back from what the program draws
    };
    std::vector<Colour> colours;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.screen; }

class EveryDepth : public ::testing::TestWithParam<DepthCase> {};

}  // namespace

TEST_P(EveryDepth, ReadsKnownColoursThroughTheSwatchAndTheMagnifier)
{
    XSession x({.screen = GetParam().screen});
    const auto& colours = GetParam().colours;
    for (std::size_t i = 0; i < colours.size(); ++i)
        x.ShowSolid(600 + 60 * static_cast<int>(i), 420, 40, 40, colours[i].pixelValue);
    Picker picker(x);
    picker.PressOnBar();
    for (std::size_t i = 0; i < colours.size(); ++i) {
        picker.DragTo(620 + 60 * static_cast<int>(i), 440);
        ExpectReading(picker, colours[i].reading);
    }
    x.MouseUp(1);
}

INSTANTIATE_TEST_SUITE_P(
    TrueColor, EveryDepth,
    ::testing::Values(
        DepthCase{"1280x1024x24", {{0xFF0000, 0xFF0000}, {0x808080, 0x808080}, {0xC86432, 0xC86432}}},
        // 10-bit channels keep their top 8 bits.
        DepthCase{"1280x1024x30",
                  {{0x3FFu << 20, 0xFF0000},
                   {0x200u << 20 | 0x200u << 10 | 0x200u, 0x808080},
                   {0x323u << 20 | 0x191u << 10 | 0x0CBu, 0xC86432}}},
        // 5- and 6-bit channels are widened: 5-bit 31 is 255.
        DepthCase{"1280x1024x16",
                  {{0xF800, 0xFF0000}, {16u << 11 | 32u << 5 | 16u, 0x848284}, {25u << 11 | 25u << 5 | 6u, 0xCE6531}}}),
    [](const auto& info) { return "Depth" + info.param.screen.substr(info.param.screen.rfind('x') + 1); });

TEST(ChangingScreen, AScreenThatShrinksOrGrowsReadsRightAtOnce)
{
    XSession x({.screen = "1600x1200x24", .resizableScreen = "1280x1024"});
    const int left = 980, top = 280;
    x.ShowPattern(left, top, 120, 60, Gradient);
    Picker picker(x);
    picker.PressOnBar();
    picker.DragTo(640, 480);

    // Smaller than the program knew it: the edge is where the screen ends now.
    x.ResizeScreen(1024, 768);
    picker.DragTo(1020, 300);
    ExpectReading(picker, Gradient(40, 20));
    EXPECT_TRUE(Eventually([&] { return picker.Magnifier(104, 79) == Gradient(43, 20); }));  // x 1023
    EXPECT_EQ(picker.Magnifier(112, 79), 0x000000u);                                           // x 1024, off the screen

    // Larger again: what lies past the old edge reads at once.
    x.ResizeScreen(1280, 1024);
    picker.DragTo(1060, 300);
    ExpectReadingAround(picker, Gradient, 80, 20);
    x.MouseUp(1);
}

TEST(WithoutSharedMemory, TheReadingAndTheWindowAreThoseOfAServerWithIt)
{
    // The pixels go through the socket both ways: those the capture reads and those the window shows.
    XSession x({.serverOptions = {"-extension", "MIT-SHM"}});
    const int left = 900, top = 600;
    x.ShowPattern(left, top, 64, 64, Gradient);
    Picker picker(x);
    ExpectTwoReadingsOfTheGradient(picker, left, top);
    x.MouseUp(1);
}

TEST(SeveralXScreens, ThePointersScreenIsRead)
{
    XSession x({.moreScreens = {"1024x768x24"}});
    x.ShowSolid(700, 500, 40, 40, 0x336699);
    x.ShowSolid(700, 500, 40, 40, 0xCC9933, 1);
    Picker picker(x);
    picker.PressOnBar();
    picker.DragTo(720, 520);
    ExpectReading(picker, 0x336699);
    x.MouseMove(720, 520, 1);  // over to the second screen, still held
    ExpectReading(picker, 0xCC9933);
    x.MouseMove(720, 520, 0);
    ExpectReading(picker, 0x336699);
    x.MouseUp(1);
}

TEST(SeveralXScreens, StartedOnTheSecondScreenItReadsThatScreen)
{
    XSession x({.moreScreens = {"1024x768x24"}});
    x.ShowSolid(700, 500, 40, 40, 0x336699);
    x.ShowSolid(700, 500, 40, 40, 0xCC9933, 1);
    Picker picker(x, {.screen = 1});
    picker.PressOnBar();
    picker.DragTo(720, 520);
    ExpectReading(picker, 0xCC9933);
    x.MouseUp(1);
}

namespace {

struct ScaleCase {
    std::string name;
    double scale;                            // device pixels per window pixel
    std::map<std::string, std::string> env;  // how Qt is told
    bool ownConnection = true;               // else the server refuses the backend its own
    std::string resources;                   // X resources set before the start
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class AtAnyScale : public ::testing::TestWithParam<ScaleCase> {};

// Every connection the X server still accepts but `left`, held until the end of the scope.
class ServerFull {
public:
    ServerFull(const std::string& display, int left)
    {
        for (;;) {
            Connection c(xcb_connect(display.c_str(), nullptr), &xcb_disconnect);
            if (xcb_connection_has_error(c.get()))
                break;
            held_.push_back(std::move(c));
        }
        if (left == 0)
            return;
        // Each connection let go of has a window; its destruction, seen on the first one, says
        // the server has freed that place.
        if (held_.size() <= static_cast<std::size_t>(left))
            throw std::runtime_error("the X server takes too few clients");
        xcb_connection_t* watcher = held_.front().get();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(watcher)).data->root;
        const std::uint32_t substructure = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        std::free(xcb_request_check(watcher, xcb_change_window_attributes_checked(watcher, root, XCB_CW_EVENT_MASK,
                                                                                  &substructure)));
        std::set<xcb_window_t> going;
        for (int i = 0; i < left; ++i) {
            xcb_connection_t* c = held_.back().get();
            const xcb_window_t window = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                              XCB_COPY_FROM_PARENT, 0, nullptr);
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            going.insert(window);
            held_.pop_back();
        }
        while (!going.empty()) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_wait_for_event(watcher), &std::free);
            if (!event)
                throw std::runtime_error("the X server went away");
            if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY)
                going.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event.get())->window);
        }
        const std::uint32_t none = 0;
        std::free(xcb_request_check(watcher, xcb_change_window_attributes_checked(watcher, root, XCB_CW_EVENT_MASK, &none)));
    }

private:
    using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;
    std::vector<Connection> held_;
};

}  // namespace

TEST_P(AtAnyScale, TheReadingIsTheDevicePixelUnderThePointer)
{
    // A small client limit, so that the test can take every free place but those of Qt's
    // connection and the tray watch's before the start: the capture then has only Qt's
    // connection (and the window Qt's backing store), the backend's own being refused.
    XSession x({.serverOptions = {"-maxclients", "64"}, .directInput = true});
    const int left = 900, top = 600;
    x.ShowPattern(left, top, 64, 64, Gradient);
    if (!GetParam().resources.empty()) {
        ASSERT_EQ(testing_support::Run({"sh", "-c", "echo '" + GetParam().resources + "' | xrdb -merge"}, x.Env()), 0);
    }
    std::optional<ServerFull> full;
    if (!GetParam().ownConnection)
        full.emplace(x.Display(), 2);
    Picker picker(x, {.scale = GetParam().scale, .env = GetParam().env});
    ExpectTwoReadingsOfTheGradient(picker, left, top);
    x.MouseUp(1);
}

INSTANTIATE_TEST_SUITE_P(
    QtScaleFactor, AtAnyScale,
    ::testing::Values(ScaleCase{"OneAndAHalfOwnConnection", 1.5, {{"QT_SCALE_FACTOR", "1.5"}}},
                      ScaleCase{"OneAndAHalfQtsConnection", 1.5, {{"QT_SCALE_FACTOR", "1.5"}}, false},
                      ScaleCase{"TwoOwnConnection", 2, {{"QT_SCALE_FACTOR", "2"}}},
                      ScaleCase{"TwoQtsConnection", 2, {{"QT_SCALE_FACTOR", "2"}}, false},
                      ScaleCase{"OneAndAQuarter", 1.25, {{"QT_SCALE_FACTOR", "1.25"}}},
                      ScaleCase{"ScreenScaleFactorTwo", 2, {{"QT_SCREEN_SCALE_FACTORS", "2"}}},
                      ScaleCase{"XftDpi192", 2, {}, true, "Xft.dpi: 192"}),
    [](const auto& info) { return info.param.name; });

namespace {

// The program run where it has no display: its exit code and what it wrote.
std::pair<std::optional<int>, std::string> RunWithout(const std::string& display, const std::string& log)
{
    std::remove(log.c_str());  // the log is appended to
    Process program({HUEPICK_BINARY}, {{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, log);
    const auto code = program.WaitFor(std::chrono::seconds(20));
    std::ifstream in(log);
    return {code, std::string(std::istreambuf_iterator<char>(in), {})};
}

}  // namespace

TEST(WithoutADisplay, OneLineSaysWhichDisplayAndTheExitCodeIsOne)
{
    const std::string folder = ::testing::TempDir();
    const auto [unsetCode, unsetText] = RunWithout("", folder + "/huepick-no-display.log");
    EXPECT_EQ(unsetCode, 1);
    const std::string needs = ". HUEPICK needs an X11 display, or a Wayland session of sway, Hyprland, river, labwc or "
                              "another wlroots compositor.\n";
    EXPECT_EQ(unsetText, "HUEPICK: no display to open (DISPLAY is not set)" + needs);

    const auto [deadCode, deadText] = RunWithout(":65001", folder + "/huepick-dead-display.log");
    EXPECT_EQ(deadCode, 1);
    EXPECT_EQ(deadText, "HUEPICK: cannot open the X display \":65001\"" + needs);
}

TEST(UnreadableScreen, TheProgramEndsWithCodeOneOnceItsBoxIsClosed)
{
    XSession x({.screen = "1280x1024x8"});
    Process program({HUEPICK_BINARY}, x.Env(), x.Path("huepick.log"));
    const auto box = x.WaitForClient("HUEPICK", program.Pid());
    ASSERT_TRUE(box) << WhyNoWindow(program);
    ASSERT_TRUE(Eventually([&] { return x.IsViewable(*box); }));
    x.RequestClose(*box);
    EXPECT_EQ(program.WaitFor(std::chrono::seconds(10)), 1);
}
