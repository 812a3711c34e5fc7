// What a user's environment may hold does not change where the program shows itself, what it
// says or what it leaves behind: a toolkit platform named in QT_QPA_PLATFORM, no runtime folder,
// an X server that goes away, a screen of 8-bit colours, weston.
#include "support/PickerOnScreen.h"
#include "support/ProcFiles.h"
#include "support/TemporaryDirectory.h"
#include "support/WaylandSession.h"
#include "support/XSession.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

using namespace testing_support;

namespace {

template <class Reply>
std::unique_ptr<Reply, decltype(&std::free)> Own(Reply* reply)
{
    return {reply, &std::free};
}

std::string Read(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The local addresses of the TCP sockets of a process that listen, IPv4 and IPv6.
std::vector<std::string> ListeningTcpOf(pid_t pid)
{
    const std::set<std::string> own = SocketInodes(ProcFolder(pid));
    std::vector<std::string> listening;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::istringstream lines(Read(table));
        std::string line;
        std::getline(lines, line);  // the heading
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (state == "0A" && own.contains(inode))
                listening.push_back(local);
        }
    }
    return listening;
}

// A window of the screen's own that shows, by its name.
std::optional<xcb_window_t> ShownNamed(const XSession& x, const std::string& name)
{
    xcb_connection_t* c = x.Connection();
    const auto tree = Own(xcb_query_tree_reply(c, xcb_query_tree(c, x.Root()), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (x.Text(children[i], "WM_NAME") == name && x.IsViewable(children[i]))
            return children[i];
    return std::nullopt;
}

// How many pixels of a window on an 8-bit screen are dark, as its colormap makes them, right
// of its first `from` columns.
int DarkPixels(const XSession& x, xcb_window_t w, int from)
{
    xcb_connection_t* c = x.Connection();
    const WindowGeometry g = x.Geometry(w);
    const auto image = Own(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, static_cast<std::uint16_t>(g.width),
                         static_cast<std::uint16_t>(g.height), ~0u), nullptr));
    if (!image || image->depth != 8)
        return -1;
    std::vector<std::uint32_t> pixels(256);
    for (std::uint32_t i = 0; i < 256; ++i)
        pixels[i] = i;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const auto colours = Own(xcb_query_colors_reply(c, xcb_query_colors(c, screen->default_colormap, 256, pixels.data()), nullptr));
    if (!colours)
        return -1;
    const xcb_rgb_t* rgb = xcb_query_colors_colors(colours.get());
    const std::uint8_t* data = xcb_get_image_data(image.get());
    const int stride = (g.width + 3) / 4 * 4;
    int dark = 0;
    for (int row = 0; row < g.height; ++row)
        for (int col = from; col < g.width; ++col) {
            const xcb_rgb_t& colour = rgb[data[row * stride + col]];
            dark += (colour.red >> 8) + (colour.green >> 8) + (colour.blue >> 8) < 200;
        }
    return dark;
}

// How many pixels of weston's screen below its panel are nearly black: only text is there.
int DarkPixelsOnWeston(const WaylandSession& weston)
{
    const TemporaryDirectory folder;
    const QImage screen(QString::fromStdString(weston.Screenshot(folder.Path())));
    int dark = 0;
    for (int y = 40; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb pixel = screen.pixel(x, y);
            dark += qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
        }
    return dark;
}

}  // namespace

TEST(Environment, QtPlatformsThatShowNoWindowAreSetAsideForTheSessionsDisplay)
{
    XSession x;
    // On an X11 session without Wayland: a typo, framebuffer and off-screen platforms, a VNC
    // server, and Wayland.
    for (const char* platform : {"bogus", "linuxfb", "eglfs", "offscreen", "minimal", "vnc", "wayland", "wayland;xcb"}) {
        SCOPED_TRACE(platform);
        auto env = x.Env();
        env["QT_QPA_PLATFORM"] = platform;
        env["WAYLAND_DISPLAY"] = "";
        Process picker({HUEPICK_BINARY}, env, x.Path(std::string("huepick-") + platform + ".log"));
        const auto w = x.WaitForClient("HUEPICK", picker.Pid());
        ASSERT_TRUE(w) << WhyNoWindow(picker);
        EXPECT_TRUE(Eventually([&] { return x.IsViewable(*w); }));
        EXPECT_EQ(ListeningTcpOf(picker.Pid()), std::vector<std::string>{});
        picker.Terminate();
        EXPECT_EQ(picker.WaitFor(std::chrono::seconds(10)), 0);
    }

    // Without a display any of them ends the start with one line.
    for (const char* platform : {"bogus", "offscreen", "vnc", "wayland", "xcb"}) {
        SCOPED_TRACE(platform);
        const std::string log = x.Path(std::string("huepick-no-display-") + platform + ".log");
        Process picker({HUEPICK_BINARY},
                       {{"QT_QPA_PLATFORM", platform}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, log);
        EXPECT_EQ(picker.WaitFor(std::chrono::seconds(20)), 1);
        EXPECT_EQ(Read(log), "HUEPICK: no display to open (DISPLAY is not set). HUEPICK needs an X11 display, or a "
                             "Wayland session of sway, Hyprland, river, labwc or another wlroots compositor.\n");
    }
}

TEST(Environment, WithoutARuntimeFolderNothingIsWritten)
{
    XSession x;
    const TemporaryDirectory tmp;
    const std::string missing = tmp.Path() + "/runtime";
    struct Case {
        const char* what;
        std::vector<std::string> argv;
        std::string runtimeDir;
    };
    const Case cases[] = {
        {"XDG_RUNTIME_DIR unset", {"env", "-u", "XDG_RUNTIME_DIR", HUEPICK_BINARY}, ""},
        {"XDG_RUNTIME_DIR naming a missing folder", {HUEPICK_BINARY}, missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto env = x.Env();
        env["TMPDIR"] = tmp.Path();
        env["XDG_RUNTIME_DIR"] = c.runtimeDir;
        const std::string log = x.Path("huepick-runtime.log");
        std::filesystem::remove(log);
        Process picker(c.argv, env, log);
        const auto w = x.WaitForClient("HUEPICK", picker.Pid());
        ASSERT_TRUE(w) << WhyNoWindow(picker);
        picker.Terminate();
        EXPECT_EQ(picker.WaitFor(std::chrono::seconds(10)), 0);
        EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
        EXPECT_EQ(Read(log), "");
    }
}

TEST(Environment, AnXServerThatGoesAwayMidDragEndsTheProgramWithOneLine)
{
    XSession x;
    Picker picker(x);
    x.ShowPattern(400, 300, 64, 64, Gradient);
    picker.PressOnBar();
    picker.DragTo(410, 320);
    EXPECT_TRUE(Eventually([&] { return picker.Swatch() == Gradient(10, 20); }));
    kill(x.Server().Pid(), SIGKILL);
    EXPECT_EQ(picker.process.WaitFor(std::chrono::seconds(20)), 1);
    EXPECT_EQ(Read(picker.process.Log()), "The X11 connection broke (error 1). Did the X11 server die?\n");
    // The session fails the test on a sanitizer's report in the program's log as it ends.
}

TEST(Environment, TheRefusalBoxOnAScreenOf8BitColoursShowsItsWords)
{
    XSession x({.screen = "1280x1024x8", .windowManager = false});
    auto env = x.Env();
    env["WAYLAND_DISPLAY"] = "";
    Process picker({HUEPICK_BINARY}, env, x.Path("huepick.log"));
    std::optional<xcb_window_t> box;
    ASSERT_TRUE(Eventually([&] { return (box = ShownNamed(x, "HUEPICK")).has_value(); }, 10000)) << WhyNoWindow(picker);
    // Its three lines of text, right of the icon: a blank box has none.
    EXPECT_TRUE(Eventually([&] { return DarkPixels(x, *box, 60) > 800; })) << DarkPixels(x, *box, 60);
    const WindowGeometry g = x.Geometry(*box);
    // Enter answers it, over the box, which has the keyboard where no window manager runs.
    x.MouseMove(g.x + g.width / 2, g.y + g.height / 2);
    EXPECT_EQ(testing_support::Run({"xdotool", "key", "Return"}, x.Env()), 0);
    EXPECT_EQ(picker.WaitFor(std::chrono::seconds(10)), 1);
    EXPECT_EQ(Read(picker.Log()), "");  // no word of Qt's painting failing
}

TEST(Environment, TheRefusalBoxOnWestonAndOnItsXwaylandShowsItsWords)
{
    struct Case {
        const char* where;
        Xwayland xwayland;
    };
    for (const Case& c : {Case{"on weston", Xwayland::None}, Case{"on weston's Xwayland", Xwayland::Westons}}) {
        SCOPED_TRACE(c.where);
        WaylandSession weston(c.xwayland);
        Process picker({HUEPICK_BINARY},
                       {{"XDG_RUNTIME_DIR", weston.RuntimeDir()},
                        {"WAYLAND_DISPLAY", weston.Socket()},
                        {"DISPLAY", weston.XDisplay()},
                        {"QT_QPA_PLATFORM", ""},
                        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + weston.RuntimeDir() + "/no-bus"}},
                       weston.RuntimeDir() + "/huepick.log");
        // Its lines of text, over 2000 pixels; a blank box has none, and the frame weston draws
        // around an X window about 1200.
        int dark = 0;
        EXPECT_TRUE(Eventually([&] { return (dark = DarkPixelsOnWeston(weston)) > 1600; }, 10000)) << dark;
        EXPECT_TRUE(picker.Running());
    }
}
