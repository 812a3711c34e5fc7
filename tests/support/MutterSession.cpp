/*
 * Brings the session up step by step in the constructor, waiting at most steps for a socket, bus
 * name, log line or file that shows the next one can go on. What is learnt on the way, the X
 * display and its cookie file, is kept in members from which Env() builds the environment of each
 * program started later, so the order of the steps matters. A step that fails throws, and the
 * static Start turns just one kind of failure into a null session. The destructor takes everything
 * down in reverse.
 */
#include "MutterSession.h"

#include "PositionColour.h"
#include "SessionFiles.h"
#include "XSession.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <regex>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

namespace {

// A fixed name will do, since the socket is made in this session's own runtime folder.
constexpr const char* kWaylandSocket = "huepick-mutter";

// mutter ended before it took clients: it cannot run here.
struct MutterCannotStart : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs argv in a mount namespace of its own whose /tmp is a new empty one, with only `folder`
// (which may lie in /tmp) still there: an X server started inside finds no other's lock files
// and sockets. The namespace's first process becomes argv's by exec, so it keeps the PID.
std::vector<std::string> InOwnTmp(const std::string& folder, const std::vector<std::string>& argv)
{
    // --no-canonicalize: the descriptor's path names the folder, which the new /tmp hides.
    std::vector<std::string> command = {"unshare", "--mount", "--propagation", "private"};
    // Mounting needs root's rights; an ordinary user gets them inside a user namespace, which this
    // option adds.
    if (geteuid() != 0)
        command.push_back("--map-root-user");
    // Descriptor 3 is opened before the tmpfs covers /tmp, as it is then the one way left to reach
    // the folder, and closed again so that argv does not inherit it. The last "sh" becomes $0 and
    // the folder $1; after the shift, "$@" is argv alone. The && chain ends the shell at the first
    // step that fails, so the constructor sees a process that is no longer running.
    command.insert(command.end(), {"sh", "-c",
                                   "exec 3<\"$1\" && mount -t tmpfs tmpfs /tmp && mkdir -p \"$1\" && "
                                   "mount --no-canonicalize --bind /proc/self/fd/3 \"$1\" && exec 3<&- && "
                                   "mkdir -m 1777 /tmp/.X11-unix && shift && exec \"$@\"",
                                   "sh", folder});
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

void MakeFolder(const std::string& path, mode_t mode)
{
    // The chmod is needed because mkdir's mode is cut by the umask. A folder that already exists
    // counts as a failure.
    if (mkdir(path.c_str(), mode) != 0 || chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("cannot make the folder " + path);
}

}  // namespace

std::vector<std::uint32_t> MutterRemote::Capture(int x, int y, int width, int height) const
{
    return CapturePixels(x, y, width, height);
}

std::unique_ptr<MutterSession> MutterSession::Start(MutterOptions options, std::string& why)
{
    for (const char* program : {"mutter", "pipewire", "wireplumber", "unshare"})
        if (!OnPath(program)) {
            why = std::string(program) + " is not installed";
            return nullptr;
        }
    try {
        return std::make_unique<MutterSession>(options);
    } catch (const MutterCannotStart& e) {
        // Other exceptions pass through to the test: a session that breaks later is a failure, not
        // a machine without mutter.
        why = e.what();
        return nullptr;
    }
}

MutterSession::MutterSession(MutterOptions options) : options_(options)
{
    folder_ = MakeTestFolder();
    logsTrace_.emplace(__FILE__, __LINE__, "the mutter session's logs are in " + folder_);
    runtimeDir_ = Path("run");
    MakeFolder(runtimeDir_, 0700);
    MakeFolder(Path("home"), 0700);
    MakeFolder(Path("bus"), 0755);
    bus_ = std::make_unique<SessionBus>(Path("bus"));

    pipewire_ = Start({"pipewire"}, {}, Path("pipewire.log"));
    // Wireplumber and mutter are PipeWire clients, so its socket must be there before they start.
    if (!Eventually([&] { return !SocketIn(runtimeDir_, "pipewire-0").empty(); }, 10000))
        throw std::runtime_error("pipewire made no socket");
    wireplumber_ = Start({"wireplumber"}, {}, Path("wireplumber.log"));

    mutter_ = Start(InOwnTmp(folder_, {"mutter", "--headless", "--wayland", "--virtual-monitor",
                                       std::to_string(kWidth) + "x" + std::to_string(kHeight), "--wayland-display",
                                       kWaylandSocket}),
                    {}, Path("mutter.log"));
    const std::regex displayLine("Using public X11 display (:[0-9]+)");
    std::smatch match;
    // Also true once mutter has ended, which cuts the 20 seconds short. So `up` alone does not
    // mean ready, and Running() has to be asked first below.
    const bool up = Eventually([&] {
        const std::string log = ReadAll(mutter_->Log());
        if (!std::regex_search(log, match, displayLine) || SocketIn(runtimeDir_, kWaylandSocket).empty() ||
            !bus_->HasOwner("org.gnome.Mutter.ScreenCast"))
            return !mutter_->Running();
        // The match points into `log`, which is gone when this call returns, so the display's
        // name, such as ":0", is copied out here.
        display_ = match[1];
        return true;
    }, 20000);
    if (!mutter_->Running())
        throw MutterCannotStart("mutter ended at its start: " + ReadAll(mutter_->Log()).substr(0, 4000));
    if (!up)
        throw std::runtime_error("mutter did not start its Wayland and X displays");
    // The cookie file is known by the start of its name only. It must be found before the first X
    // client starts, since Env() hands its path on.
    const bool cookie = Eventually([&] {
        for (const auto& entry : std::filesystem::directory_iterator(runtimeDir_))
            if (entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0)
                xauthority_ = entry.path().string();
        return !xauthority_.empty();
    });
    if (!cookie)
        throw std::runtime_error("mutter wrote no cookie for its Xwayland");
    x_ = std::make_unique<XSession>(XSessionOptions{.display = display_, .xauthority = xauthority_});

    if (options_.portal) {
        // The portal hands the session's displays on to what it starts, as a desktop's login does.
        Run({"dbus-update-activation-environment", "WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY", "XDG_CURRENT_DESKTOP",
             "XDG_SESSION_TYPE", "XDG_RUNTIME_DIR"},
            Env());
        portalBackend_ = Start({"/usr/libexec/xdg-desktop-portal-gnome"}, {}, Path("portal-gnome.log"));
        if (!Eventually([&] { return bus_->HasOwner("org.freedesktop.impl.portal.desktop.gnome"); }, 15000))
            throw std::runtime_error("GNOME's portal backend did not start");
        portal_ = Start({"/usr/libexec/xdg-desktop-portal"}, {}, Path("portal.log"));
        if (!Eventually([&] { return bus_->HasOwner("org.freedesktop.portal.Desktop"); }, 15000))
            throw std::runtime_error("the desktop portal did not start");
    }

    pattern_ = Start({WAYLAND_TEST_WINDOW, "pattern", "maximized"}, {}, Path("pattern.log"));
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        throw std::runtime_error("socketpair failed");
    auto command = Start({MUTTER_TEST_REMOTE_DESKTOP, std::to_string(sockets[1])}, {}, Path("remote-desktop.log"), sockets[1]);
    // With this copy left open, reading sockets[0] would never meet an end of file after the
    // helper had ended.
    close(sockets[1]);
    remote_ = std::make_unique<MutterRemote>(std::move(command), sockets[0]);
    // Needs remote_, through which the pixels are read.
    WaitForPattern();
}

MutterSession::~MutterSession()
{
    // Left to themselves the members would go only after this body, and so after EndTestFolder.
    // Resetting one that is already null, as without the portal or after KillCompositor, does
    // nothing.
    remote_.reset();
    pattern_.reset();
    x_.reset();
    portal_.reset();
    portalBackend_.reset();
    mutter_.reset();
    wireplumber_.reset();
    pipewire_.reset();
    bus_.reset();
    EndTestFolder(folder_);
}

void MutterSession::KillCompositor()
{
    remote_.reset();
    pattern_.reset();
    x_.reset();
    // mutter_ itself stays, so Compositor() remains usable, but Pointer(), Capture() and X() must
    // not be called from here on.
    kill(mutter_->Pid(), SIGKILL);
    mutter_->WaitFor(std::chrono::seconds(5));
}

int MutterSession::PipeWireNodesOf(int pid) const
{
    // pw-dump lists one object a block, each opening a line of its own at the array's level;
    // a client names the process it says it is, a node its client.
    const std::string dump = Output({"pw-dump"}, Env());
    std::vector<std::string> objects;
    // Each block runs up to the start of the next, the last to the end of the dump; an empty dump
    // gives no objects and a count of 0.
    for (std::size_t at = dump.find("\n  {"); at != std::string::npos;) {
        const std::size_t next = dump.find("\n  {", at + 1);
        objects.push_back(dump.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    const std::regex id("\"id\": ([0-9]+)"), client("\"client.id\": ([0-9]+)");
    // The number may stand in quotes or not, and \b keeps process 12 from matching 123.
    const std::regex ofProcess("\"application.process.id\": \"?" + std::to_string(pid) + "\\b");
    std::vector<std::string> clients;
    std::smatch m;
    for (const std::string& o : objects)
        if (o.find("PipeWire:Interface:Client") != std::string::npos && std::regex_search(o, ofProcess) &&
            std::regex_search(o, m, id))
            clients.push_back(m[1]);
    int nodes = 0;
    // If the process has client 41, each node whose client.id is 41 counts; a node that names no
    // client is passed over.
    for (const std::string& o : objects)
        if (o.find("PipeWire:Interface:Node") != std::string::npos && std::regex_search(o, m, client) &&
            std::find(clients.begin(), clients.end(), m[1]) != clients.end())
            ++nodes;
    return nodes;
}

void MutterSession::WaitForPattern() const
{
    // Opposite corners are enough: a window not yet maximized would leave (0, 0) or (1279, 1023)
    // uncovered.
    const int lastX = kWidth - 1, lastY = kHeight - 1;
    const auto shown = [&] {
        return PixelAt(0, 0) == PositionColour(0, 0) && PixelAt(lastX, lastY) == PositionColour(lastX, lastY);
    };
    if (!Eventually(shown, 15000))
        throw std::runtime_error("the pattern window does not cover the screen; see " + Path("pattern.log"));
}

std::map<std::string, std::string> MutterSession::Env() const
{
    // Built afresh at each call: DISPLAY and XAUTHORITY are still empty for pipewire, wireplumber
    // and mutter, which start before the constructor has found them.
    std::map<std::string, std::string> env = {
        {"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", kWaylandSocket}, {"DISPLAY", display_},
        {"XAUTHORITY", xauthority_}, {"DBUS_SESSION_BUS_ADDRESS", bus_->Address()}, {"XDG_CURRENT_DESKTOP", "GNOME"},
        {"XDG_SESSION_TYPE", "wayland"}, {"HOME", Path("home")}, {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"LANG", "C.UTF-8"}};
    KeepSanitizerSettings(env);
    return env;
}

std::unique_ptr<Process> MutterSession::Start(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                                              const std::string& log, int extraFd) const
{
    return StartInSession(Env(), env, std::move(argv), log, extraFd);
}

}  // namespace testing_support
