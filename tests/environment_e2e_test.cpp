// What a user's environment may hold does not change where the program shows itself or what it
// leaves behind: a toolkit platform named in QT_QPA_PLATFORM, no runtime folder, an X server
// that goes away.
#include "support/PickerOnScreen.h"
#include "support/TemporaryDirectory.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

using namespace testing_support;

namespace {

std::string Read(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The inodes of the sockets a process holds open.
std::set<std::string> SocketsOf(pid_t pid)
{
    std::set<std::string> inodes;
    std::error_code ignored;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), ignored).string();
        if (target.starts_with("socket:["))
            inodes.insert(target.substr(8, target.size() - 9));
    }
    return inodes;
}

// The local addresses of the TCP sockets of a process that listen, IPv4 and IPv6.
std::vector<std::string> ListeningTcpOf(pid_t pid)
{
    const std::set<std::string> own = SocketsOf(pid);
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
