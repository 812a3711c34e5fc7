// Life in the notification area, on a real XEmbed tray (trayer), clicked through XTest.
#include "support/ProcFiles.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

class InTheTray : public ::testing::Test {
protected:
    explicit InTheTray(XSessionOptions options = {}) : windowManager(options.windowManagerKind), x(std::move(options)) {}

    // command: HUEPICK, or a program that runs it.
    void Start(bool trayFirst = true, std::vector<std::string> command = {HUEPICK_BINARY})
    {
        if (trayFirst)
            x.StartTray();
        picker = std::make_unique<Process>(command, x.Env(), x.Path("huepick.log"));
        const auto w = x.WaitForClient("HUEPICK", picker->Pid());
        ASSERT_TRUE(w) << WhyNoWindow(*picker);
        window = *w;
        ASSERT_TRUE(Eventually([&] { return x.IsViewable(window) && Framed(); }));
        if (trayFirst) {
            ASSERT_TRUE(WaitForIcon());
        }
    }
    bool WaitForIcon()
    {
        return Eventually([&] { return (icon = x.DockedIcon(picker->Pid())).has_value(); }, 10000);
    }
    // In the window manager's frame, where its place is final.
    bool Framed() const
    {
        if (windowManager == XSessionOptions::WindowManager::Openbox)
            return x.FrameExtents(window).size() == 4;
        return x.Parent(window) != x.Root();
    }
    // Two clicks further apart than a double click.
    void Pause() { std::this_thread::sleep_for(600ms); }
    WindowGeometry Frame() const { return x.Geometry(window); }

    XSessionOptions::WindowManager windowManager;
    XSession x;
    std::unique_ptr<Process> picker;
    xcb_window_t window = 0;
    std::optional<xcb_window_t> icon;
};

}  // namespace

class ShownAgain : public InTheTray, public ::testing::WithParamInterface<XSessionOptions::WindowManager> {
protected:
    ShownAgain() : InTheTray({.windowManagerKind = GetParam()}) {}

    // Two left clicks on the icon; the window's place once it is shown again.
    std::optional<WindowGeometry> HideAndShow()
    {
        x.ClickOn(*icon, 1);
        if (!Eventually([&] { return !x.IsViewable(window); }))
            return std::nullopt;
        Pause();
        x.ClickOn(*icon, 1);
        if (!Eventually([&] { return x.IsViewable(window) && Framed(); }))
            return std::nullopt;
        Pause();
        return Frame();
    }
};

// Shown again where it was hidden from, on a window manager that says how large its frame is
// (openbox) and on one that does not (i3), also after the window was moved.
TEST_P(ShownAgain, LeftClicksHideAndShowTheWindowInPlace)
{
    Start();
    ASSERT_FALSE(HasFailure());
    const auto expectInPlace = [&](const WindowGeometry& place) {
        for (int cycle = 1; cycle <= 3; ++cycle) {
            const auto after = HideAndShow();
            ASSERT_TRUE(after) << "cycle " << cycle << ": the window was not hidden and shown again";
            EXPECT_EQ(after->x, place.x) << "cycle " << cycle;
            EXPECT_EQ(after->y, place.y) << "cycle " << cycle;
        }
    };
    const WindowGeometry home = Frame();
    expectInPlace(home);

    testing_support::Run({"xdotool", "windowmove", std::to_string(window), "500", "300"}, x.Env());
    ASSERT_TRUE(Eventually([&] { return Frame().x != home.x; })) << "the window manager did not move it";
    std::this_thread::sleep_for(300ms);
    expectInPlace(Frame());
    EXPECT_TRUE(picker->Running());
}

namespace {
std::string WindowManagerName(XSessionOptions::WindowManager kind)
{
    return kind == XSessionOptions::WindowManager::I3 ? "I3" : "Openbox";
}
}  // namespace

namespace testing_support {
void PrintTo(XSessionOptions::WindowManager kind, std::ostream* out) { *out << WindowManagerName(kind); }
}  // namespace testing_support

INSTANTIATE_TEST_SUITE_P(WindowManagers, ShownAgain,
                         ::testing::Values(XSessionOptions::WindowManager::Openbox, XSessionOptions::WindowManager::I3),
                         [](const auto& info) { return WindowManagerName(info.param); });

TEST_F(InTheTray, RightClickShowsTheAboutBoxAndTheWindowComesBackAfterIt)
{
    Start();
    x.ClickOn(*icon, 3);
    const auto box = x.WaitForClient("Information", picker->Pid());
    ASSERT_TRUE(box);
    EXPECT_TRUE(Eventually([&] { return x.IsViewable(*box) && x.FrameExtents(*box).size() == 4; }));
    EXPECT_FALSE(x.IsViewable(window));
    // Centred on the screen's work area (the screen less the tray's strip), to within the
    // frame the window manager adds.
    const WindowGeometry g = x.Geometry(*box);
    const auto e = x.FrameExtents(*box);
    const auto work = x.Cardinals(x.Root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    ASSERT_GE(work.size(), 4u);
    const int frameLeft = g.x - static_cast<int>(e[0]), frameTop = g.y - static_cast<int>(e[2]);
    const int frameWidth = g.width + static_cast<int>(e[0] + e[1]), frameHeight = g.height + static_cast<int>(e[2] + e[3]);
    EXPECT_NEAR(frameLeft + frameWidth / 2, static_cast<int>(work[0] + work[2] / 2), static_cast<int>(e[0] + e[1]));
    EXPECT_NEAR(frameTop + frameHeight / 2, static_cast<int>(work[1] + work[3] / 2), static_cast<int>(e[2] + e[3]));
    testing_support::Run({"xdotool", "windowactivate", "--sync", std::to_string(*box), "key", "Return"}, x.Env());
    EXPECT_TRUE(Eventually([&] { return !x.FindClient("Information", picker->Pid()); }));
    EXPECT_TRUE(Eventually([&] { return x.IsViewable(window); }));
}

TEST_F(InTheTray, TheCloseBoxOnlyHides)
{
    Start();
    x.RequestClose(window);
    EXPECT_TRUE(Eventually([&] { return !x.IsViewable(window); }));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(picker->Running());
    EXPECT_TRUE(x.DockedIcon(picker->Pid()).has_value());
    x.ClickOn(*icon, 1);
    EXPECT_TRUE(Eventually([&] { return x.IsViewable(window); }));
}

TEST_F(InTheTray, WithNoNotificationAreaTheCloseBoxEndsTheProgram)
{
    // No XEmbed tray, and no session bus for a StatusNotifier watcher: nothing could show the
    // window again.
    Start(false);
    x.RequestClose(window);
    EXPECT_EQ(picker->WaitFor(5000ms), 0);
}

TEST_F(InTheTray, ADoubleClickRemovesTheIconAndEndsTheProgram)
{
    Start();
    const auto clicked = std::chrono::steady_clock::now();
    x.ClickOn(*icon, 1, true);
    EXPECT_EQ(picker->WaitFor(1000ms), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - clicked, 1500ms);
    EXPECT_FALSE(x.DockedIcon(picker->Pid()).has_value());
}

TEST_F(InTheTray, TheIconFollowsATrayThatStartsLaterOrRestarts)
{
    Start(false);
    std::this_thread::sleep_for(300ms);
    x.StartTray();
    ASSERT_TRUE(WaitForIcon());
    x.StopTray();
    EXPECT_TRUE(Eventually([&] { return !x.DockedIcon(picker->Pid()); }));
    x.StartTray();
    EXPECT_TRUE(WaitForIcon());
    EXPECT_TRUE(picker->Running());
}

TEST_F(InTheTray, TheEndOfTheSessionEndsTheProgramCleanly)
{
    Start();
    picker->Terminate();  // SIGTERM, as a session sends at its end
    EXPECT_EQ(picker->WaitFor(2000ms), 0);
}

TEST_F(InTheTray, TheEndOfTheSessionEndsTheProgramCleanlyWithoutSignalfd)
{
    Start(true, {WITHOUT_SIGNALFD, HUEPICK_BINARY});
    picker->Terminate();
    EXPECT_EQ(picker->WaitFor(2000ms), 0);
}

namespace {

std::set<std::string> BusSockets()
{
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp"))
        if (entry.path().filename().string().rfind("dbus-", 0) == 0)
            found.insert(entry.path());
    return found;
}

// Whether a process (its /proc folder) is in this session or has this home folder in its
// environment: a bus daemon that HUEPICK started would.
bool IsOurs(const std::filesystem::path& process, pid_t session, const std::string& home)
{
    // A process that ends while it is read is no one's any more. Field 6 of stat: its session.
    const std::vector<std::string> fields = StatFields(process);
    if (fields.size() < 4)
        return false;
    std::ifstream environ(process / "environ");
    const std::string env((std::istreambuf_iterator<char>(environ)), {});
    return fields[3] == std::to_string(session) || env.find("HOME=" + home + '\0') != std::string::npos;
}

std::vector<std::string> ProcessesOf(pid_t session, const std::string& home)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") == std::string::npos && IsOurs(entry.path(), session, home))
            found.push_back(pid);
    }
    return found;
}

// Whether only others listen on the socket: other programs on this machine start bus daemons
// of their own in /tmp.
bool HeldByOthersOnly(const std::string& socket, pid_t session, const std::string& home)
{
    std::set<std::string> inodes;
    std::ifstream unixSockets("/proc/net/unix");
    for (std::string line; std::getline(unixSockets, line);) {
        std::istringstream fields(line);
        std::string field, inode, path;
        for (int i = 0; i < 6 && fields >> field; ++i) {
        }
        fields >> inode >> path;
        if (path == socket)
            inodes.insert(inode);
    }
    bool held = false;
    for (const auto& process : std::filesystem::directory_iterator("/proc"))
        for (const std::string& inode : SocketInodes(process.path())) {
            if (!inodes.contains(inode))
                continue;
            if (IsOurs(process.path(), session, home))
                return false;
            held = true;
        }
    return held;
}

}  // namespace

TEST_F(InTheTray, WithoutASessionBusNothingIsStartedAndNothingWritten)
{
    // Where dbus-launch is installed, libdbus would start a bus daemon for a program that asks
    // for the session bus without an address.
    const std::string home = x.Path("home");
    std::filesystem::create_directories(home);
    const auto socketsBefore = BusSockets();
    Start(true, {"setsid", "env", "-u", "DBUS_SESSION_BUS_ADDRESS", "HOME=" + home, HUEPICK_BINARY});
    ASSERT_FALSE(HasFailure());

    // A short reading from the swatch bar.
    const WindowGeometry g = Frame();
    x.MouseMove(g.x + 85, g.y + 180);
    x.MouseDown(1);
    x.MouseMove(g.x + 300, g.y + 300);
    x.MouseUp(1);
    Pause();
    x.ClickOn(*icon, 1);
    EXPECT_TRUE(Eventually([&] { return !x.IsViewable(window); }));
    Pause();
    x.ClickOn(*icon, 1);
    EXPECT_TRUE(Eventually([&] { return x.IsViewable(window); }));
    Pause();
    x.ClickOn(*icon, 1, true);
    EXPECT_EQ(picker->WaitFor(5000ms), 0);

    EXPECT_TRUE(std::filesystem::is_empty(home)) << "HUEPICK wrote into its home folder";
    std::vector<std::string> newSockets;
    for (const std::string& s : BusSockets())
        if (!socketsBefore.count(s) && !HeldByOthersOnly(s, picker->Pid(), home))
            newSockets.push_back(s);
    EXPECT_TRUE(newSockets.empty()) << newSockets.front();
    const auto left = ProcessesOf(picker->Pid(), home);
    EXPECT_TRUE(left.empty()) << left.front();
}
