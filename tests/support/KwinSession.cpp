#include "KwinSession.h"

#include "SessionFiles.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>

#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

namespace {

constexpr const char* kWaylandSocket = "huepick-kwin";
constexpr const char* kPortalService = "/usr/share/dbus-1/services/org.freedesktop.impl.portal.desktop.kde.service";

// kwin ended before it took clients: it cannot run here.
struct KwinCannotStart : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// KDE's portal backend lives in a folder of the machine's architecture; its bus service names it.
std::string PortalBackend()
{
    const std::regex exec("^Exec=(.*)$");
    std::smatch match;
    std::ifstream in(kPortalService);
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, match, exec))
            return match[1];
    return {};
}

void MakeFolder(const std::string& path)
{
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

}  // namespace

std::unique_ptr<KwinSession> KwinSession::Start(std::string& why)
{
    for (const char* program : {"kwin_wayland", "pipewire", "wireplumber"})
        if (!OnPath(program)) {
            why = std::string(program) + " is not installed";
            return nullptr;
        }
    if (PortalBackend().empty()) {
        why = "KDE's portal backend is not installed";
        return nullptr;
    }
    try {
        return std::make_unique<KwinSession>();
    } catch (const KwinCannotStart& e) {
        why = e.what();
        return nullptr;
    }
}

KwinSession::KwinSession()
{
    folder_ = MakeTestFolder();
    logsTrace_.emplace(__FILE__, __LINE__, "the kwin session's logs are in " + folder_);
    runtimeDir_ = Path("run");
    MakeFolder(runtimeDir_);
    MakeFolder(Path("home"));
    MakeFolder(Path("bus"));
    bus_ = std::make_unique<SessionBus>(Path("bus"));

    pipewire_ = Start({"pipewire"}, {}, Path("pipewire.log"));
    if (!Eventually([&] { return !SocketIn(runtimeDir_, "pipewire-0").empty(); }, 10000))
        throw std::runtime_error("pipewire made no socket");
    wireplumber_ = Start({"wireplumber"}, {}, Path("wireplumber.log"));

    // The installed binary carries a file capability that a container's bounding set may lack,
    // which stops it at exec; a copy carries none.
    const std::string kwin = Path("kwin_wayland");
    std::string installed = Output({"sh", "-c", "command -v kwin_wayland"});
    installed.erase(installed.find_last_not_of('\n') + 1);
    std::filesystem::copy_file(installed, kwin);
    // kwin starts this once its Xwayland takes clients, with DISPLAY set to it.
    const std::string tellDisplay = Path("tell-display"), displayFile = Path("display");
    std::ofstream(tellDisplay) << "#!/bin/sh\necho \"$DISPLAY\" > '" << displayFile << "'\n";
    std::filesystem::permissions(tellDisplay, std::filesystem::perms::owner_all);
    kwin_ = Start({kwin, "--virtual", "--xwayland", "--width", std::to_string(kWidth), "--height",
                   std::to_string(kHeight), "--socket", kWaylandSocket, tellDisplay},
                  {{"WAYLAND_DISPLAY", ""},
                   {"KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1"},
                   {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1"}},
                  Path("kwin.log"));
    const bool up = Eventually([&] {
        display_ = ReadAll(displayFile);
        while (!display_.empty() && display_.back() == '\n')
            display_.pop_back();
        return !display_.empty() || !kwin_->Running();
    }, 30000);
    if (!kwin_->Running())
        throw KwinCannotStart("kwin ended at its start: " + ReadAll(kwin_->Log()).substr(0, 4000));
    if (!up || !bus_->HasOwner("org.kde.KWin.ScreenShot2"))
        throw std::runtime_error("kwin did not start its Xwayland and its screenshot service");
    x_ = std::make_unique<XSession>(XSessionOptions{.display = display_});

    // The portal hands the session's displays on to what it starts, as a desktop's login does.
    Run({"dbus-update-activation-environment", "WAYLAND_DISPLAY", "DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE",
         "XDG_RUNTIME_DIR"},
        Env());
    portalBackend_ = Start({PortalBackend()}, {}, Path("portal-kde.log"));
    if (!Eventually([&] { return bus_->HasOwner("org.freedesktop.impl.portal.desktop.kde"); }, 15000))
        throw std::runtime_error("KDE's portal backend did not start");
    portal_ = Start({"/usr/libexec/xdg-desktop-portal"}, {}, Path("portal.log"));
    if (!Eventually([&] { return bus_->HasOwner("org.freedesktop.portal.Desktop"); }, 15000))
        throw std::runtime_error("the desktop portal did not start");

    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        throw std::runtime_error("socketpair failed");
    auto command = Start({KWIN_TEST_HANDS, std::to_string(sockets[1])}, {}, Path("hands.log"), sockets[1]);
    close(sockets[1]);
    hands_ = std::make_unique<KwinHands>(std::move(command), sockets[0]);
}

KwinSession::~KwinSession()
{
    hands_.reset();
    x_.reset();
    portal_.reset();
    portalBackend_.reset();
    kwin_.reset();
    wireplumber_.reset();
    pipewire_.reset();
    bus_.reset();
    EndTestFolder(folder_);
}

std::map<std::string, std::string> KwinSession::Env() const
{
    std::map<std::string, std::string> env = {
        {"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", kWaylandSocket}, {"DISPLAY", display_},
        {"DBUS_SESSION_BUS_ADDRESS", bus_->Address()}, {"XDG_CURRENT_DESKTOP", "KDE"},
        {"XDG_SESSION_TYPE", "wayland"}, {"HOME", Path("home")}, {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"LANG", "C.UTF-8"}};
    KeepSanitizerSettings(env);
    return env;
}

std::unique_ptr<Process> KwinSession::Start(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                                            const std::string& log, int extraFd) const
{
    return StartInSession(Env(), env, std::move(argv), log, extraFd);
}

}  // namespace testing_support
