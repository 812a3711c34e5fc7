// The start-up check, in this process as the program runs it: where the screen cannot be read,
// one error box says why and what works instead. Each test runs in a process of its own, since
// the platform starts once a process.
#include "support/ModalBoxes.h"
#include "support/WaylandSession.h"
#include "support/XSession.h"

#include <vcl/Platform.h>

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace testing_support;

namespace {

// The environment the platform starts in: an empty value unsets the variable.
void SetEnvironment(const std::map<std::string, std::string>& env)
{
    for (const auto& [name, value] : env)
        value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
}

// The text of the one box the check shows, which must be titled "HUEPICK" with the error icon.
std::string WhyUnreadable(const std::map<std::string, std::string>& env)
{
    SetEnvironment(env);
    vcl::PlatformSession session;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ModalBoxes boxes({[&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        icon = box.icon();
        ModalBoxes::Ok(box);
    }});
    EXPECT_FALSE(vcl::ScreenReadable());
    EXPECT_EQ(boxes.Opened(), 1);
    EXPECT_EQ(title.toStdString(), "HUEPICK");
    EXPECT_EQ(icon, QMessageBox::Critical);
    return text.toStdString();
}

}  // namespace

TEST(ScreenCheck, APaletteScreenIsNamedAndTheDepthsThatWorkAreToo)
{
    XSession x({.screen = "1280x1024x8", .windowManager = false});
    EXPECT_EQ(WhyUnreadable({{"DISPLAY", x.Display()}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}),
              "This X screen (depth 8, PseudoColor) keeps its colours in a form HUEPICK cannot read. HUEPICK reads "
              "TrueColor screens of depth 15, 16, 24 or 30.");
}

TEST(ScreenCheck, AWaylandSessionWithoutX11IsToldSo)
{
    WaylandSession wayland;
    EXPECT_EQ(WhyUnreadable({{"DISPLAY", ""},
                             {"WAYLAND_DISPLAY", wayland.Socket()},
                             {"XDG_RUNTIME_DIR", wayland.RuntimeDir()},
                             {"QT_QPA_PLATFORM", ""}}),
              "This Wayland session does not let programs read the screen. HUEPICK reads the screen on X11 desktops.");
}

TEST(ScreenCheck, ARootlessXwaylandIsToldSo)
{
    WaylandSession wayland(true);
    EXPECT_EQ(WhyUnreadable({{"DISPLAY", wayland.XDisplay()},
                             {"WAYLAND_DISPLAY", wayland.Socket()},
                             {"XDG_RUNTIME_DIR", wayland.RuntimeDir()},
                             {"QT_QPA_PLATFORM", ""}}),
              "This X server is Xwayland, which does not let programs read the screen of the Wayland session. "
              "HUEPICK reads the screen on X11 desktops.");
}

TEST(ScreenCheck, WithBothDisplaysSetX11IsChosenAndItsScreenRead)
{
    XSession x({.windowManager = false});
    WaylandSession wayland;
    SetEnvironment({{"DISPLAY", x.Display()},
                    {"WAYLAND_DISPLAY", wayland.Socket()},
                    {"XDG_RUNTIME_DIR", wayland.RuntimeDir()},
                    {"QT_QPA_PLATFORM", ""}});
    vcl::PlatformSession session;
    EXPECT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
    EXPECT_TRUE(vcl::ScreenReadable());
}
