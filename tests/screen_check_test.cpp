// The start-up check as the program runs it: where the screen cannot be read, one error box says
// why and what works instead. Each check runs in a child process of its own, since the platform
// starts once a process.
#include "support/CageSession.h"
#include "support/ModalBoxes.h"
#include "support/WaylandSession.h"
#include "support/XSession.h"

#include <vcl/Platform.h>

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <map>

using namespace testing_support;

namespace {

// The environment the platform starts in: an empty value unsets the variable.
void SetEnvironment(const std::map<std::string, std::string>& env)
{
    for (const auto& [name, value] : env)
        value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
}

// Run in a child process: starts the platform the way the program does, runs the check, and
// ends with 0 where the check found what was expected (a box titled "HUEPICK" with the error
// icon and this text, or no box on the X11 platform), else says what it saw and ends with 1.
// It leaves without taking the platform down, as the program does after the box: Qt 6.4's
// Wayland client can hang doing so.
[[noreturn]] void CheckInChild(const std::map<std::string, std::string>& env, const std::optional<std::string>& expected)
{
    SetEnvironment(env);
    new vcl::PlatformSession;
    std::string seen;
    ModalBoxes boxes({[&](QMessageBox& box) {
        seen = (box.windowTitle() + "|" + QString::number(box.icon()) + "|" + box.text()).toStdString();
        ModalBoxes::Ok(box);
    }});
    const bool readable = vcl::ScreenReadable();
    const std::string platform = QGuiApplication::platformName().toStdString();
    const std::string wanted = expected ? "HUEPICK|" + std::to_string(QMessageBox::Critical) + "|" + *expected : "";
    const bool right = expected ? !readable && boxes.Opened() == 1 && seen == wanted
                                : readable && boxes.Opened() == 0 && platform == "xcb";
    if (!right)
        std::fprintf(stderr, "platform %s, %d boxes, saw \"%s\", wanted \"%s\"\n", platform.c_str(), boxes.Opened(),
                     seen.c_str(), wanted.c_str());
    std::fflush(nullptr);
    std::_Exit(right ? 0 : 1);
}

}  // namespace

TEST(ScreenCheck, APaletteScreenIsNamedAndTheDepthsThatWorkAreToo)
{
    XSession x({.screen = "1280x1024x8", .windowManager = false});
    EXPECT_EXIT(CheckInChild({{"DISPLAY", x.Display()}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
                             "This X screen (depth 8, PseudoColor) keeps its colours in a form HUEPICK cannot read. "
                             "HUEPICK reads TrueColor screens of depth 15, 16, 24 or 30."),
                ::testing::ExitedWithCode(0), "");
}

TEST(ScreenCheck, AWaylandSessionWithoutX11IsToldSo)
{
    WaylandSession wayland;
    EXPECT_EXIT(CheckInChild({{"DISPLAY", ""},
                              {"WAYLAND_DISPLAY", wayland.Socket()},
                              {"XDG_RUNTIME_DIR", wayland.RuntimeDir()},
                              {"QT_QPA_PLATFORM", ""}},
                             "This Wayland compositor does not let programs read the screen or keep a window above "
                             "the others at a place of its own: it offers no zwlr_screencopy_manager_v1 and no "
                             "zwlr_layer_shell_v1. HUEPICK reads the screen on X11 desktops, on GNOME and KDE Plasma "
                             "with Xwayland and the desktop's ScreenCast portal, and on sway, Hyprland, river, labwc or "
                             "another wlroots compositor."),
                ::testing::ExitedWithCode(0), "");
}

TEST(ScreenCheck, ARootlessXwaylandIsToldSo)
{
    WaylandSession wayland(Xwayland::Beside);
    EXPECT_EXIT(CheckInChild({{"DISPLAY", wayland.XDisplay()},
                              {"WAYLAND_DISPLAY", wayland.Socket()},
                              {"DBUS_SESSION_BUS_ADDRESS", ""},
                              {"XDG_RUNTIME_DIR", wayland.RuntimeDir()},
                              {"QT_QPA_PLATFORM", ""}},
                             "This X server is Xwayland, which does not let programs read the screen of the Wayland "
                             "session, and the session offers no ScreenCast portal (org.freedesktop.portal.ScreenCast) "
                             "to read it through. HUEPICK reads the screen on X11 desktops, on GNOME and KDE Plasma "
                             "with Xwayland and the desktop's ScreenCast portal, and on sway, Hyprland, river, labwc or "
                             "another wlroots compositor."),
                ::testing::ExitedWithCode(0), "");
}

TEST(ScreenCheck, CageIsToldWhatItLacksOnItsWaylandAndOnItsXwayland)
{
    const auto cage = CageSession::Start();
    if (!cage)
        GTEST_SKIP() << "cage is not installed";
    // Cage starts its client with DISPLAY set to its Xwayland, whose screen cannot be read: the
    // reason is cage's all the same.
    const std::string reason =
        "This Wayland compositor does not let programs keep a window above the others at a place of its own: it "
        "offers no zwlr_layer_shell_v1. HUEPICK reads the screen on X11 desktops, on GNOME and KDE Plasma with "
        "Xwayland and the desktop's ScreenCast portal, and on sway, Hyprland, river, labwc or another wlroots "
        "compositor.";
    for (const bool xwayland : {false, true}) {
        auto env = cage->Env(xwayland);
        env["QT_QPA_PLATFORM"] = "";
        EXPECT_EXIT((cage->BecomeItsUser() ? CheckInChild(env, reason) : std::_Exit(2)), ::testing::ExitedWithCode(0),
                    "")
            << (xwayland ? "on its Xwayland" : "on its Wayland display");
    }
}

TEST(ScreenCheck, WithBothDisplaysSetX11IsChosenAndItsScreenRead)
{
    XSession x({.windowManager = false});
    WaylandSession wayland;
    EXPECT_EXIT(CheckInChild({{"DISPLAY", x.Display()},
                              {"WAYLAND_DISPLAY", wayland.Socket()},
                              {"XDG_RUNTIME_DIR", wayland.RuntimeDir()},
                              {"QT_QPA_PLATFORM", ""}},
                             std::nullopt),
                ::testing::ExitedWithCode(0), "");
}
