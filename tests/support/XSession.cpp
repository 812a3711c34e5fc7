/*
 * Runs a test against an X display, either on servers it starts itself (Xvfb, with Xephyr nested
 * inside it when asked) or on one already running, and lets the test look at windows, read pixels
 * and send input. The constructor makes a log folder, brings up the server, connects, then starts
 * the window manager and the tray; the destructor undoes this in reverse and checks the logs last.
 * Queries go over one xcb connection and end in Cardinals, Text or a tree walk, where a failed
 * reply becomes an empty or zero result instead of an exception. Input goes through xdotool or,
 * with directInput, over that same connection. What other clients do arrives late, so waits poll
 * with Eventually.
 */
#include "XSession.h"

#include <algorithm>
#include <exception>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <unistd.h>

namespace testing_support {

namespace {

// xcb hands out replies allocated with malloc, so they are released with free, not delete. A null
// reply (an error or a lost connection) is held as null and nothing is freed; callers test for it
// before reading.
template <class Reply>
std::unique_ptr<Reply, decltype(&std::free)> Own(Reply* reply)
{
    return {reply, &std::free};
}

// The data of the first MIT-MAGIC-COOKIE-1 entry of an Xauthority file: entries of a 16-bit
// family, then address, display number, name and data, each a big-endian 16-bit length first.
std::string MagicCookie(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string file(std::istreambuf_iterator<char>(in), {});
    std::size_t at = 0;
    // Reads one length-prefixed field and moves `at` past it: the bytes 00 12 mean 18 bytes of
    // data, so `at` grows by 20. With no room for a length it returns an empty string and stays
    // put; a length beyond the end of the file yields what is there and puts `at` past the end,
    // which stops the loop below.
    const auto field = [&] {
        if (at + 2 > file.size())
            return std::string();
        // The casts matter: where char is signed, a byte of 0x80 or more would be sign-extended
        // and spoil the length.
        const std::size_t length = (static_cast<unsigned char>(file[at]) << 8) | static_cast<unsigned char>(file[at + 1]);
        std::string value = file.substr(at + 2, length);
        at += 2 + length;
        return value;
    };
    while (at + 2 <= file.size()) {
        at += 2;  // family
        field();  // address
        field();  // display number
        // The two calls must stay in this order, since each one advances `at`; declarators in one
        // declaration are evaluated left to right.
        const std::string name = field(), data = field();
        if (name == "MIT-MAGIC-COOKIE-1")
            return data;
    }
    throw std::runtime_error("no cookie in " + path);
}

}  // namespace

// A new folder in the temporary folder, named after the running test (short enough for the
// sockets made in it).
std::string MakeTestFolder(const std::string& parent)
{
    std::string name = "huepick";
    // Null outside a running test, and then the plain name is used. The cut at 60 characters
    // covers the dash, suite and test name together.
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        name += (std::string("-") + test->test_suite_name() + "." + test->name()).substr(0, 60);
    // Parameterised tests have slashes in their names, which would otherwise be read as folders
    // that do not exist.
    std::replace(name.begin(), name.end(), '/', '_');
    std::string path = (parent.empty() ? ::testing::TempDir() : parent + "/") + name + "-XXXXXX";
    // mkdtemp replaces the X's in place, so from here on `path` is the real, unique name.
    if (!mkdtemp(path.data()))
        throw std::runtime_error("cannot make a folder for " + path);
    return path;
}

// Expects the programs that write into the folder to have stopped, so that their logs are
// complete.
void EndTestFolder(const std::string& folder)
{
    // Comes before the failure check: a report found here fails the test, and that in turn keeps
    // the folder.
    ExpectNoSanitizerReport(folder);
    // A test that failed, or is leaving by an exception, keeps its logs.
    if (::testing::Test::HasFailure() || std::uncaught_exceptions() > 0)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A program built with the sanitizers writes their reports to its output: a test fails on any
// report in the logs of what it started.
void ExpectNoSanitizerReport(const std::string& folder)
{
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception; this also runs from a destructor.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (entry.path().extension() != ".log")
            continue;
        std::ifstream in(entry.path());
        const std::string log(std::istreambuf_iterator<char>(in), {});
        for (const char* marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: "})
            if (const auto at = log.find(marker); at != std::string::npos) {
                // The excerpt starts at the beginning of the marker's line. For a marker on the
                // first line rfind gives npos, and npos + 1 wraps to 0, the start of the log.
                ADD_FAILURE() << "a sanitizer reported a fault in " << entry.path().string() << ":\n"
                              << log.substr(log.rfind('\n', at) + 1, 20000);
                // One failure a log is enough, as the excerpt shows what follows the marker; the
                // other logs are still searched.
                break;
            }
    }
}

// The environment is built before the server starts because `display` may be display_ itself. For
// Xvfb display_ is still empty, so no DISPLAY is passed; for Xephyr it names the Xvfb that Xephyr
// opens its window on.
std::unique_ptr<Process> XSession::StartServer(std::vector<std::string> argv, const std::string& log, std::string& display)
{
    std::map<std::string, std::string> env;
    if (!display_.empty())
        env["DISPLAY"] = display_;
    return StartXServer(std::move(argv), env, log, display);
}

// If this throws, the destructor does not run: the members already set stop their processes, and
// the folder stays with its logs.
XSession::XSession(XSessionOptions options)
{
    runtimeDir_ = MakeTestFolder();
    directInput_ = options.directInput;
    // Held in an optional because the folder's name is known only now. It lives as long as the
    // session, so failures added by the destructor's log check carry it too.
    logsTrace_.emplace(__FILE__, __LINE__, "the session's logs are in " + runtimeDir_);
    // Attaching to a running server: the options for screens, monitors, window manager and tray
    // are not looked at on this path. server_ and nested_ stay null, so Server() must not be
    // called on such a session.
    if (!options.display.empty()) {
        display_ = options.display;
        xauthority_ = options.xauthority;
        // kwin's own Xwayland, started without the session's wrapper, asks for no cookie.
        if (options.xauthority.empty()) {
            connection_ = xcb_connect(display_.c_str(), nullptr);
        } else {
            const std::string cookie = MagicCookie(options.xauthority);
            char name[] = "MIT-MAGIC-COOKIE-1";
            // The name's length leaves out the terminating zero (18, not 19). The cookie is binary
            // and may contain zero bytes, so its length comes from the string's size.
            xcb_auth_info_t auth{static_cast<int>(sizeof name - 1), name, static_cast<int>(cookie.size()),
                                 const_cast<char*>(cookie.data())};
            connection_ = xcb_connect_to_display_with_auth_info(display_.c_str(), &auth, nullptr);
        }
        // xcb_connect returns a connection object even when it fails, so the error has to be asked
        // for; a null check would not catch it.
        if (xcb_connection_has_error(connection_))
            throw std::runtime_error("cannot connect to " + display_);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        return;
    }
    std::vector<std::string> server = {"Xvfb", "-screen", "0", options.screen};
    // Screen 0 is already given, so moreScreens[0] becomes screen 1, the display's :N.1.
    for (std::size_t i = 0; i < options.moreScreens.size(); ++i)
        server.insert(server.end(), {"-screen", std::to_string(i + 1), options.moreScreens[i]});
    server.insert(server.end(), options.serverOptions.begin(), options.serverOptions.end());
    server_ = StartServer(server, Path("xvfb.log"), display_);
    // A single entry in `monitors` starts no Xephyr. When resizableScreen is set it decides the
    // mode: Xinerama is not switched on, and any monitors follow as further screens.
    if (options.monitors.size() > 1 || !options.resizableScreen.empty()) {
        std::vector<std::string> argv = {"Xephyr"};
        if (options.resizableScreen.empty())
            argv.push_back("+xinerama");
        else
            argv.insert(argv.end(), {"-resizeable", "-screen", options.resizableScreen});
        for (const std::string& m : options.monitors)
            argv.insert(argv.end(), {"-screen", m});
        // A separate string, since display_ must go on naming the Xvfb until Xephyr has started.
        // After the switch, the connection, the window manager and the programs under test all use
        // the nested server.
        std::string nested;
        nested_ = StartServer(argv, Path("xephyr.log"), nested);
        display_ = nested;
    }

    connection_ = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(connection_))
        throw std::runtime_error("cannot connect to " + display_);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;

    if (options.windowManager) {
        std::vector<std::string> argv = {"openbox"};
        if (options.windowManagerKind == XSessionOptions::WindowManager::I3) {
            // No bar: i3bar would take the tray from the test's own.
            std::ofstream(Path("i3.config")) << "# i3 config file (v4)\nfont pango:monospace 8\n";
            // The stream above is a temporary, closed at the end of its statement, so the
            // configuration is complete on disk before i3 is started.
            argv = {"i3", "-c", Path("i3.config")};
        }
        windowManager_ = std::make_unique<Process>(argv, Env(), Path("wm.log"));
        // A window manager following EWMH puts this property on the root window when it takes
        // over. That alone does not show it is ready, hence the second wait.
        if (!Eventually([&] { return !Cardinals(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty(); }, 10000))
            throw std::runtime_error("the window manager did not start");
        WaitUntilManaging();
    }
    if (options.tray)
        StartTray();
}

// Clients go before their servers, and Xephyr before the Xvfb it is itself a client of. The folder
// comes last, when nothing writes to the logs any more.
XSession::~XSession()
{
    tray_.reset();
    windowManager_.reset();
    if (connection_)
        xcb_disconnect(connection_);
    nested_.reset();
    server_.reset();
    EndTestFolder(runtimeDir_);
}

void XSession::WaitUntilManaging()
{
    // openbox announces itself before its startup is over, and a window mapped in between is
    // never managed: only once it manages a window of ours is it ready for the program.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_window_t probe = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    // Reads the list from the server afresh at each call, so it serves both to wait for the probe
    // to appear and to wait for it to go.
    const auto managed = [&] {
        const auto clients = Cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
        return std::find(clients.begin(), clients.end(), probe) != clients.end();
    };
    bool ready = false;
    // Mapping a window that is already mapped does nothing, so each attempt unmaps it first to
    // give the window manager a new map request. Twenty attempts of 500 ms make about 10 seconds
    // at most.
    for (int attempt = 0; attempt < 20 && !ready; ++attempt) {
        xcb_unmap_window(connection_, probe);
        xcb_map_window(connection_, probe);
        xcb_flush(connection_);
        ready = Eventually(managed, 500);
    }
    // Destroyed before the check, so the probe is gone on the failing path as well.
    xcb_destroy_window(connection_, probe);
    xcb_flush(connection_);
    if (!ready)
        throw std::runtime_error("the window manager manages no window");
    // Keeps the probe out of the client list a test reads next. The result is dropped on purpose:
    // a list that is slow to update does not stop the session.
    Eventually([&] { return !managed(); }, 2000);
}

std::map<std::string, std::string> XSession::Env() const
{
    // No session bus: a program under test neither reaches the developer's desktop nor waits
    // for one to be started for it.
    std::map<std::string, std::string> env = {{"DISPLAY", display_},
                                              {"XDG_RUNTIME_DIR", runtimeDir_},
                                              {"QT_QPA_PLATFORM", "xcb"},
                                              {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtimeDir_ + "/no-bus"}};
    if (!xauthority_.empty())
        env["XAUTHORITY"] = xauthority_;
    return env;
}

// With a tray already running, call StopTray first: the assignment starts the new process before
// it ends the old one. Owning the selection is what makes a program the tray of screen 0; the wait
// for it gives up silently after 10 seconds.
void XSession::StartTray()
{
    tray_ = std::make_unique<Process>(
        std::vector<std::string>{"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width",
                                 "120", "--height", "24", "--SetDockType", "true", "--transparent", "false"},
        Env(), Path("tray.log"));
    Eventually([&] { return SelectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_WINDOW_NONE; }, 10000);
}

// XCB_WINDOW_NONE means either that nobody owns the selection or that the request failed.
xcb_window_t XSession::SelectionOwner(const std::string& selection) const
{
    const auto owner = Own(xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, Atom(selection)), nullptr));
    return owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
}

void XSession::StopTray() { tray_.reset(); }

// Creates the atom when the server does not know the name yet, so asking for a property nobody has
// set still works. Each call is a round trip; 0 means it failed.
xcb_atom_t XSession::Atom(const std::string& name) const
{
    const auto reply = Own(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : 0;
}

// Reads any property of 32-bit items, windows and atoms included. The type must match the stored
// one, or be XCB_GET_PROPERTY_TYPE_ANY: on a mismatch the server sends no value and the result is
// empty. The limit counts 4-byte units, so up to 4 MiB are read.
std::vector<std::uint32_t> XSession::Cardinals(xcb_window_t w, const std::string& property, xcb_atom_t type) const
{
    const auto reply = Own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, w, Atom(property), type, 0, 1 << 20), nullptr));
    // A missing property comes back as a valid reply of format 0, not as an error.
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes are 3 values. They are copied out because the reply is
    // freed on return.
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

// Accepts any type of 8-bit text, so both WM_NAME and the UTF-8 _NET_WM_NAME can be read; the
// bytes are returned unconverted. Text beyond 256 KiB is cut off.
std::string XSession::Text(xcb_window_t w, const std::string& property) const
{
    const auto reply = Own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, w, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr));
    if (!reply || reply->format != 8)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

// Needs a window manager that keeps _NET_CLIENT_LIST; without one nothing is found. The first
// match in the list's order wins. When a pid is asked for, a window that states none is passed
// over.
std::optional<xcb_window_t> XSession::FindClient(const std::string& title, std::optional<int> pid) const
{
    for (std::uint32_t w : Cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
        if (Text(w, "_NET_WM_NAME") != title)
            continue;
        const auto pids = Cardinals(w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        if (!pid || (!pids.empty() && static_cast<int>(pids[0]) == *pid))
            return w;
    }
    return std::nullopt;
}

// A timeout is not a test failure by itself: the caller gets nullopt, and what was on the display
// goes to stderr to explain it.
std::optional<xcb_window_t> XSession::WaitForClient(const std::string& title, std::optional<int> pid, int timeoutMs) const
{
    std::optional<xcb_window_t> found;
    if (!Eventually([&] { return (found = FindClient(title, pid)).has_value(); }, timeoutMs)) {
        std::fprintf(stderr, "No client \"%s\" on %s; its clients:\n", title.c_str(), display_.c_str());
        for (std::uint32_t w : Cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW))
            std::fprintf(stderr, "  0x%x \"%s\"\n", w, Text(w, "_NET_WM_NAME").c_str());
        std::fprintf(stderr, "Top-level windows:\n");
        const auto tree = Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
        for (int i = 0; tree && i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t w = xcb_query_tree_children(tree.get())[i];
            std::fprintf(stderr, "  0x%x \"%s\" %s\n", w, Text(w, "WM_NAME").c_str(), IsViewable(w) ? "viewable" : "");
        }
        if (windowManager_)
            std::fprintf(stderr, "The window manager is %s. It said:\n", windowManager_->Running() ? "running" : "gone");
        // Without a window manager of the session's own there is no such file, and an empty line
        // is printed.
        std::ifstream log(Path("wm.log"));
        std::fprintf(stderr, "%s\n", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    }
    return found;
}

// Viewable means that the window and all its ancestors are mapped. It may still be covered by
// others or lie off the screen.
bool XSession::IsViewable(xcb_window_t w) const
{
    const auto reply = Own(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, w), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

xcb_window_t XSession::Parent(xcb_window_t w) const
{
    const auto tree = Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, w), nullptr));
    return tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
}

// Walks the window tree depth first with a stack of its own. The server lists children from bottom
// to top and the last one pushed is taken first, so among siblings the topmost and its descendants
// are searched first.
std::optional<xcb_window_t> XSession::FindNamed(const std::string& title, int screen) const
{
    const xcb_window_t root = Root(screen);
    std::vector<xcb_window_t> pending = {root};
    while (!pending.empty()) {
        const xcb_window_t w = pending.back();
        pending.pop_back();
        if (w != root && Text(w, "WM_NAME") == title)
            return w;
        const auto tree = Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, w), nullptr));
        // The window was destroyed since its parent was queried; the rest of the tree is still
        // searched.
        if (!tree)
            continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        pending.insert(pending.end(), children, children + xcb_query_tree_children_length(tree.get()));
    }
    return std::nullopt;
}

std::optional<xcb_window_t> XSession::DockedIcon(int pid) const
{
    // Not one of the window manager's clients: a window the tray has taken in.
    const auto clients = Cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    // The whole tree is walked because an icon can sit at any depth inside the tray's windows.
    std::vector<xcb_window_t> pending = {root_};
    while (!pending.empty()) {
        const xcb_window_t w = pending.back();
        pending.pop_back();
        const auto tree = Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, w), nullptr));
        if (!tree)
            continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        pending.insert(pending.end(), children, children + xcb_query_tree_children_length(tree.get()));
        const auto pids = Cardinals(w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        // Being below another window is not enough: a managed client usually sits in its window
        // manager's frame, so clients are ruled out by the list. The root itself has no parent and
        // drops out here too.
        const bool embedded = tree->parent != root_ && tree->parent != XCB_WINDOW_NONE &&
                              std::find(clients.begin(), clients.end(), w) == clients.end();
        // The pid must be on the icon window itself, and _XEMBED_INFO tells it from other child
        // windows of the process. Asking for viewable leaves out an icon the tray holds but has
        // not shown yet.
        if (embedded && !pids.empty() && static_cast<int>(pids[0]) == pid &&
            !Cardinals(w, "_XEMBED_INFO", XCB_GET_PROPERTY_TYPE_ANY).empty() && IsViewable(w))
            return w;
    }
    return std::nullopt;
}

// The window must still exist: Geometry gives zeros for a lost one, and the click would go to the
// root's origin. Halves are rounded down, so x 100 and width 25 give 112.
void XSession::ClickOn(xcb_window_t w, int button, bool twice) const
{
    const WindowGeometry g = Geometry(w);
    ClickAt(g.x + g.width / 2, g.y + g.height / 2, button, twice);
}

// The coordinates are those of screen 0. The click itself runs through xdotool even with
// directInput, so the server must have room for one more client.
void XSession::ClickAt(int x, int y, int button, bool twice) const
{
    MouseMove(x, y);
    std::vector<std::string> argv = {"xdotool", "click"};
    if (twice)
        argv.insert(argv.end(), {"--repeat", "2", "--delay", "60"});
    argv.push_back(std::to_string(button));
    Run(argv, Env());
}

// The position xcb reports is relative to the parent, often a frame. Translating the window's own
// 0,0 to the root gives the place on the screen: a client at 1,20 inside a borderless frame at
// 100,100 gives 101,120. All zeros if the window is gone.
WindowGeometry XSession::Geometry(xcb_window_t w) const
{
    const auto geometry = Own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, w), nullptr));
    if (!geometry)
        return {};
    const auto origin = Own(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, w, geometry->root, 0, 0), nullptr));
    if (!origin)
        return {};
    return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

// Empty when the window manager sets no extents, so check the size before indexing.
std::vector<std::uint32_t> XSession::FrameExtents(xcb_window_t w) const
{
    return Cardinals(w, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
}

namespace {

// The result points into the connection's own setup data and is valid until the connection is
// closed. The iterator's `rem` reaches 0 once the screens run out.
const xcb_screen_t* ScreenAt(xcb_connection_t* c, int screen)
{
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        throw std::runtime_error("no X screen " + std::to_string(screen));
    return it.data;
}

// A channel of a pixel value in 0..255: a wide one's top 8 bits, a narrow one scaled up.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask)
{
    // Finds the mask's lowest set bit: for 0x07E0 the shift is 5 and the largest value 63. The
    // test for a zero mask keeps the loop from running on for ever.
    int shift = 0;
    while (mask && !(mask >> shift & 1))
        ++shift;
    const std::uint32_t max = mask >> shift, value = (pixel & mask) >> shift;
    // Ten bits have a maximum of 1023, so the divisor is 4 and 1023 becomes 255.
    if (max > 0xFF)
        return value / ((max + 1) / 256);  // a wide channel: its top 8 bits
    // Adding half the maximum rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. An 8-bit
    // channel comes out unchanged, and an empty mask gives 0.
    return max ? (value * 255 + max / 2) / max : 0;
}

}  // namespace

xcb_window_t XSession::Root(int screen) const { return ScreenAt(connection_, screen)->root; }

std::vector<std::uint32_t> XSession::Capture(int x, int y, int width, int height, int screen) const
{
    return CaptureWindow(Root(screen), x, y, width, height);
}

// The server refuses an area that reaches outside the window, or a window that is not viewable.
// Every pixel is then 0xFFFFFFFF, which cannot be mistaken for a real one, as those have a zero
// top byte.
std::vector<std::uint32_t> XSession::CaptureWindow(xcb_window_t w, int x, int y, int width, int height) const
{
    const auto reply = Own(xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0u),
        nullptr));
    // The reply names its visual only by id; the channel masks have to be looked up among all
    // visuals of all screens.
    const xcb_visualtype_t* visual = nullptr;
    for (auto s = xcb_setup_roots_iterator(xcb_get_setup(connection_)); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (reply && v.data->visual_id == reply->visual)
                    visual = v.data;
    if (!reply || !visual)
        return std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0xFFFFFFFFu);
    // Xvfb sends 2 bytes a pixel at depth 15 and 16, else 4, in this machine's byte order.
    const int bytes = reply->depth <= 16 ? 2 : 4;
    const std::uint8_t* data = xcb_get_image_data(reply.get());
    // Rows are padded to 4 bytes: 3 pixels of 2 bytes take 6 bytes, and the next row starts at 8.
    const std::size_t stride = (static_cast<std::size_t>(width) * bytes + 3) / 4 * 4;
    std::vector<std::uint32_t> pixels;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            std::uint32_t p = 0;
            std::memcpy(&p, data + stride * row + static_cast<std::size_t>(col * bytes), bytes);
            pixels.push_back(Channel(p, visual->red_mask) << 16 | Channel(p, visual->green_mask) << 8 |
                             Channel(p, visual->blue_mask));
        }
    return pixels;
}

void XSession::SavePng(const std::string& path, int x, int y, int width, int height) const
{
    SavePixels(path, Capture(x, y, width, height), width, height);
}

// Needs width * height pixels. If the file cannot be opened, nothing is saved and nothing is
// reported, so a missing picture does not fail a test.
void SavePixels(const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height)
{
    // A binary PPM, turned into PNG by ImageMagick when it is there.
    const std::string ppm = path + ".ppm";
    FILE* f = std::fopen(ppm.c_str(), "wb");
    if (!f)
        return;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (std::uint32_t p : pixels) {
        // The top byte is dropped, so the 0xFFFFFFFF of a failed capture shows as white.
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
    // The PPM is removed only after a successful conversion; otherwise it remains as the saved
    // picture.
    if (Run({"convert", ppm, path}) == 0)
        std::remove(ppm.c_str());
}

// The window belongs to the session's connection and lasts until it is destroyed or the connection
// closes.
xcb_window_t XSession::ShowPattern(int x, int y, int width, int height, const PatternFn& pattern)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_window_t w = xcb_generate_id(connection_);
    // The values must stand in the order of their mask bits, background before override-redirect.
    // The 1 is override-redirect, which keeps the window manager from placing or framing the
    // window.
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, w, root_, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    // Painted before it is mapped, so the window never appears without its pattern.
    Repaint(w, width, height, pattern);
    xcb_map_window(connection_, w);
    xcb_flush(connection_);
    return w;
}

// The pixels are sent as they are, 4 bytes each, so this needs a first screen of depth 24 with
// 0xRRGGBB pixels, and a window of that same depth.
void XSession::Repaint(xcb_window_t w, int width, int height, const PatternFn& pattern)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = pattern(x, y);
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, screen->root_depth, pixmap, w, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height));
    const xcb_gcontext_t gc = xcb_generate_id(connection_);
    xcb_create_gc(connection_, gc, pixmap, 0, nullptr);
    // Row bands keep each request well under the server's request size limit.
    for (int top = 0; top < height; top += 32) {
        // A height of 100 goes out as bands of 32, 32, 32 and 4 rows; at a width of 1280 a full
        // band is 163,840 bytes.
        const int rows = std::min(32, height - top);
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0, screen->root_depth,
                      static_cast<std::uint32_t>(rows * width * 4),
                      reinterpret_cast<const std::uint8_t*>(pixels.data() + static_cast<std::size_t>(top) * width));
    }
    // As the window's background, the picture is redrawn by the server after every exposure, with
    // no event loop in the test. Setting it draws nothing yet; the clear does, and its zero width
    // and height mean the whole window.
    xcb_change_window_attributes(connection_, w, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(connection_, 0, w, 0, 0, 0, 0);
    xcb_free_gc(connection_, gc);
    // Only the id is given up: the server keeps the picture for as long as the window uses it as
    // background.
    xcb_free_pixmap(connection_, pixmap);
    xcb_flush(connection_);
}

// The value is not converted from RGB: on a 5-6-5 screen pure red is 0xF800, not 0xFF0000. Root,
// visual and depth all come from the chosen screen, as a window cannot borrow them from another.
xcb_window_t XSession::ShowSolid(int x, int y, int width, int height, std::uint32_t pixelValue, int screen)
{
    const xcb_screen_t* s = ScreenAt(connection_, screen);
    const xcb_window_t w = xcb_generate_id(connection_);
    const std::uint32_t values[] = {pixelValue, 1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, w, s->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(connection_, w);
    xcb_flush(connection_);
    return w;
}

void XSession::ResizeScreen(int width, int height) const
{
    if (Run({"xrandr", "-s", std::to_string(width) + "x" + std::to_string(height)}, Env()) != 0)
        throw std::runtime_error("xrandr could not resize the screen");
}

CursorShape XSession::Cursor() const
{
    // XFixes wants a client to state its version before any other request. The answer itself is
    // not needed, but taking it frees it.
    static_cast<void>(Own(xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 4, 0), nullptr)));
    const auto image = Own(xcb_xfixes_get_cursor_image_reply(connection_, xcb_xfixes_get_cursor_image(connection_), nullptr));
    // The all-zero shape returned here equals a default CursorShape.
    if (!image)
        return {};
    return {image->width, image->height, image->xhot, image->yhot};
}

namespace {

// Once the server has acted on every request so far.
void Sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

// One XTest button event.
void FakeButton(xcb_connection_t* c, std::uint8_t type, int button)
{
    // The time 0 means without delay, and the coordinates play no part in a button event. The Sync
    // after it makes sure the server has handled the event before the caller goes on.
    xcb_test_fake_input(c, type, static_cast<std::uint8_t>(button), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    Sync(c);
}

}  // namespace

// With directInput no other program is started, so this also works when the server has no client
// slot left. Root(screen) as the destination makes the coordinates absolute, and throws if there
// is no such screen.
void XSession::MouseMove(int x, int y, int screen) const
{
    if (!directInput_) {
        Run({"xdotool", "mousemove", "--screen", std::to_string(screen), std::to_string(x), std::to_string(y)}, Env());
        return;
    }
    // Warped as xdotool does: Xinerama moves an XTest motion onto a monitor's edge by a pixel.
    xcb_warp_pointer(connection_, XCB_NONE, Root(screen), 0, 0, 0, 0, static_cast<std::int16_t>(x),
                     static_cast<std::int16_t>(y));
    Sync(connection_);
}
// Presses wherever the pointer is, so move it first; the button stays down until MouseUp, which
// lets a test drag in between.
void XSession::MouseDown(int button) const
{
    if (directInput_)
        FakeButton(connection_, XCB_BUTTON_PRESS, button);
    else
        Run({"xdotool", "mousedown", std::to_string(button)}, Env());
}
void XSession::MouseUp(int button) const
{
    if (directInput_)
        FakeButton(connection_, XCB_BUTTON_RELEASE, button);
    else
        Run({"xdotool", "mouseup", std::to_string(button)}, Env());
}

// Sent to the root window with both substructure masks, which is how a window manager receives
// requests about other clients' windows; the message's own window field says which one is meant.
// There is no answer, so a caller has to wait for the effect.
void XSession::MessageToWindowManager(xcb_window_t w, const std::string& type, std::uint32_t first,
                                      std::uint32_t second) const
{
    // Zeroed first, so the three data words not set below go out as 0.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = w;
    message.type = Atom(type);
    message.data.data32[0] = first;
    message.data.data32[1] = second;
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

// The second word 2: from a pager or taskbar, the user's own request.
void XSession::RequestClose(xcb_window_t w) const { MessageToWindowManager(w, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, 2); }
void XSession::RequestMinimise(xcb_window_t w) const { MessageToWindowManager(w, "WM_CHANGE_STATE", 3, 0); }  // IconicState
// The words are the other way round from _NET_CLOSE_WINDOW: here the source (2) comes first and
// the time second.
void XSession::RequestActivate(xcb_window_t w) const { MessageToWindowManager(w, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME); }

}  // namespace testing_support
