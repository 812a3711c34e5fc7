// A screen reader's view on headless sway, where the window is a layer surface the program
// draws itself and no Qt window: the application still lists its frame and its controls, and
// each reading is in the tree and told, on the accessibility bus of the session's own bus.
#include "support/AtSpi.h"
#include "support/PickerOnSway.h"
#include "support/SessionFiles.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace testing_support;

TEST(AccessibleOnSway, AScreenReaderReadsTheLayerSurfaceAndEachReading)
{
    std::string why;
    const auto sway = SwaySession::Start({.sessionBus = true}, why);
    if (!sway)
        GTEST_SKIP() << why;
    const AccessibilityLauncher launcher(*sway);
    launcher.SetStatus("ScreenReaderEnabled", true);
    const std::string a11yBus = launcher.BusAddress();
    ListenFor(a11yBus, "object:text-changed");
    const std::string told = sway->Path("told.log");
    Process monitor({"dbus-monitor", "--address", a11yBus, "type='signal',interface='org.a11y.atspi.Event.Object'"}, {},
                    told);
    PickerOnSway picker(*sway);

    std::optional<AccessibleNode> tree;
    const auto read = [&] { return (tree = ApplicationTree(a11yBus, picker.process->Pid())).has_value(); };
    ASSERT_TRUE(Eventually([&] { return read() && FindNode(*tree, "frame", "HUEPICK"); }, 10000))
        << "HUEPICK's window is not in the tree";
    const AccessibleNode& frame = *FindNode(*tree, "frame", "HUEPICK");
    EXPECT_TRUE(FindNode(frame, "push button", "Pick a colour"));
    EXPECT_TRUE(FindNode(frame, "graphic", ""));  // the magnifier
    EXPECT_TRUE(HasLabel(frame, "#000000"));

    const int x = 700, y = 500;
    picker.PressOnBar();
    picker.DragTo(x, y);
    ASSERT_TRUE(Eventually([&] { return picker.Swatch() == PositionColour(x, y); }));
    sway->Pointer().Up();
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06X", PositionColour(x, y));
    EXPECT_TRUE(Eventually([&] { return read() && HasLabel(*tree, hex); })) << "the reading is not in the tree";
    EXPECT_FALSE(FindNode(*tree, "label", "#000000"));
    EXPECT_TRUE(Eventually([&] { return ReadAll(told).find('"' + std::string(hex) + '"') != std::string::npos; }))
        << "no text-changed event told the reading; the events: " << told;
}
