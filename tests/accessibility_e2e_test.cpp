// A screen reader's view of the window, on a desktop whose accessibility bus runs as desktops
// run it (at-spi-bus-launcher on a private session bus): the tree it reads, and the readouts
// following a drag; with the accessibility status off, the program stays off that bus.
#include "support/AtSpi.h"
#include "support/PickerOnScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace testing_support;

namespace {

struct OnAnAccessibleDesktop : ::testing::Test {
    XSession x{{.tray = true}};
    SessionBus bus{x.Path("session")};
    AccessibilityLauncher launcher{bus, x, Folder(x.Path("a11y"))};

    Picker Start() { return Picker(x, {.env = {{"DBUS_SESSION_BUS_ADDRESS", bus.Address()}}}); }

    static std::string Folder(const std::string& path)
    {
        std::filesystem::create_directories(path);
        return path;
    }
};

// What turns accessibility on: IsEnabled or ScreenReaderEnabled.
struct TurnedOn : OnAnAccessibleDesktop, ::testing::WithParamInterface<std::string> {};

std::string Contents(const std::string& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

}  // namespace

TEST_P(TurnedOn, AScreenReaderReadsTheWindowAndEachReading)
{
    launcher.SetStatus(GetParam(), true);
    const std::string a11yBus = launcher.BusAddress();
    const int left = 600, top = 420;
    x.ShowPattern(left, top, 64, 64, Gradient);
    Picker picker = Start();

    std::optional<AccessibleNode> tree;
    const auto read = [&] { return (tree = ApplicationTree(a11yBus, picker.process.Pid())).has_value(); };
    ASSERT_TRUE(Eventually([&] { return read() && FindNode(*tree, "frame", "HUEPICK"); }, 10000))
        << "HUEPICK's window is not in the tree";
    const AccessibleNode& frame = *FindNode(*tree, "frame", "HUEPICK");
    EXPECT_TRUE(FindNode(frame, "push button", "Pick a colour"));
    EXPECT_TRUE(FindNode(frame, "graphic", ""));  // the magnifier
    for (const char* text : {"R:", "G:", "B:", "HEX:", "#000000", "X: 0      Y: 0"})
        EXPECT_TRUE(HasLabel(frame, text));

    picker.PressOnBar();
    picker.DragTo(left + 10, top + 20);
    ASSERT_TRUE(Eventually([&] { return picker.Swatch() == Gradient(10, 20); }));
    x.MouseUp(1);
    // After the release, the reading: 30, 60, 64 at (610, 440), counted from 1.
    EXPECT_TRUE(Eventually([&] { return read() && HasLabel(*tree, "#1E3C40"); })) << "the reading is not told";
    for (const char* text : {"30", "60", "64", "X: 611     Y: 441"})
        EXPECT_TRUE(HasLabel(*tree, text));
    EXPECT_FALSE(FindNode(*tree, "label", "#000000"));
}

INSTANTIATE_TEST_SUITE_P(ByStatus, TurnedOn,
                         ::testing::Values("IsEnabled", "ScreenReaderEnabled"),
                         [](const auto& info) { return info.param; });

TEST_F(OnAnAccessibleDesktop, EachReadingIsToldUntilAccessibilityGoesOff)
{
    launcher.SetStatus("ScreenReaderEnabled", true);
    const std::string a11yBus = launcher.BusAddress();
    ListenFor(a11yBus, "object:text-changed");
    ListenFor(a11yBus, "object:property-change:accessible-name");
    const std::string told = x.Path("told.log");
    Process monitor({"dbus-monitor", "--address", a11yBus, "type='signal',interface='org.a11y.atspi.Event.Object'"}, {},
                    told);
    const int left = 600, top = 420;
    x.ShowPattern(left, top, 64, 64, Gradient);
    Picker picker = Start();
    ASSERT_TRUE(Eventually([&] { return ApplicationTree(a11yBus, picker.process.Pid()).has_value(); }, 10000));

    const auto readAt = [&](int px, int py) {
        picker.PressOnBar();
        picker.DragTo(left + px, top + py);
        ASSERT_TRUE(Eventually([&] { return picker.Swatch() == Gradient(px, py); }));
        x.MouseUp(1);
    };
    readAt(10, 20);
    EXPECT_TRUE(Eventually([&] { return Contents(told).find("\"#1E3C40\"") != std::string::npos; }))
        << "no text-changed event told the reading; the events: " << told;
    EXPECT_NE(Contents(told).find("accessible-name"), std::string::npos);

    // The screen reader ends: the launcher kept IsEnabled on with it, the desktop turns it off.
    launcher.SetStatus("ScreenReaderEnabled", false);
    launcher.SetStatus("IsEnabled", false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    readAt(30, 40);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Contents(told).find("#5A7840"), std::string::npos) << "told while accessibility is off";
}

TEST_F(OnAnAccessibleDesktop, WithAccessibilityOffTheProgramStaysOffItsBus)
{
    const std::string a11yBus = launcher.BusAddress();
    Picker picker = Start();
    // A reading too: the readouts change, and nothing is told.
    picker.PressOnBar();
    picker.DragTo(picker.g.x + 300, picker.g.y + 300);
    x.MouseUp(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(HasConnection(a11yBus, picker.process.Pid()));
}
