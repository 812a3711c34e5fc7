/*
 * Runs weston headless in a fresh runtime folder and, on request, an X server with it. The
 * constructor returns only after weston's socket has appeared, and throws if it does not in time.
 * Clients then find the compositor through the same pair of values, the runtime folder and the
 * socket name.
 */
#include "WaylandSession.h"

#include "XSession.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <sys/stat.h>

namespace testing_support {

WaylandSession::WaylandSession(Xwayland xwayland)
{
    // Wayland clients and compositors want a runtime folder only its owner may enter.
    std::string path = ::testing::TempDir() + "huepick-wayland-XXXXXX";
    if (!mkdtemp(path.data()) || chmod(path.c_str(), 0700) != 0)
        throw std::runtime_error("cannot make a runtime folder " + path);
    runtimeDir_ = path;
    const std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", runtimeDir_}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    // --debug offers the screenshooter.
    std::vector<std::string> argv = {"weston", "--backend=headless-backend.so", "--use-pixman", "--socket=" + socket_,
                                     "--width=1024", "--height=768", "--idle-time=0", "--debug"};
    if (xwayland == Xwayland::Westons)
        argv.push_back("--xwayland");
    const std::string log = runtimeDir_ + "/weston.log";
    compositor_ = std::make_unique<Process>(argv, env, log);
    if (!Eventually([&] { return std::filesystem::exists(runtimeDir_ + "/" + socket_ + ".lock") &&
                                 std::filesystem::exists(runtimeDir_ + "/" + socket_); }, 10000))
        throw std::runtime_error("weston did not start; see " + runtimeDir_ + "/weston.log");
    if (xwayland == Xwayland::Westons) {
        const std::string listening = "xserver listening on display ";
        std::string text;
        // The whole log is read again at each try. The line's end must be there too: a
        // half-written line could give ":1" for ":12".
        if (!Eventually([&] {
                std::ifstream in(log);
                text.assign(std::istreambuf_iterator<char>(in), {});
                return text.find(listening) != std::string::npos && text.find('\n', text.find(listening)) != std::string::npos;
            }, 10000))
            throw std::runtime_error("weston started no Xwayland; see " + log);
        // From "xserver listening on display :1" and its newline this takes ":1".
        const std::size_t at = text.find(listening) + listening.size();
        xDisplay_ = text.substr(at, text.find('\n', at) - at);
    }
    // This Xwayland is itself a client of weston, so it can start only once the socket exists.
    if (xwayland == Xwayland::Beside)
        xwayland_ = StartXServer({"Xwayland", "-rootless"},
                                 {{"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", socket_}, {"DISPLAY", ""}},
                                 runtimeDir_ + "/xwayland.log", xDisplay_);
}

WaylandSession::~WaylandSession()
{
    // The client goes before the compositor it is connected to.
    xwayland_.reset();
    compositor_.reset();
    // A constructor that throws never gets here, so the log its message names stays as well.
    if (::testing::Test::HasFailure())
        return;  // its logs stay
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir_, ignored);
}

std::string WaylandSession::Screenshot(const std::string& folder) const
{
    // weston-screenshooter writes its picture into the folder it runs in.
    if (Run({"sh", "-c", "cd '" + folder + "' && weston-screenshooter"},
            {{"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", socket_}}) != 0)
        return {};
    // The first match is taken, in no set order, so an older picture in the folder could be
    // returned instead.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("wayland-screenshot-"))
            return entry.path().string();
    return {};
}

}  // namespace testing_support
