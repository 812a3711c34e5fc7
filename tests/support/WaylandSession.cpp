#include "WaylandSession.h"

#include "XSession.h"

#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>

namespace testing_support {

WaylandSession::WaylandSession(bool xwayland)
{
    // Wayland clients and compositors want a runtime folder only its owner may enter.
    std::string path = ::testing::TempDir() + "huepick-wayland-XXXXXX";
    if (!mkdtemp(path.data()) || chmod(path.c_str(), 0700) != 0)
        throw std::runtime_error("cannot make a runtime folder " + path);
    runtimeDir_ = path;
    const std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", runtimeDir_}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    compositor_ = std::make_unique<Process>(
        std::vector<std::string>{"weston", "--backend=headless-backend.so", "--use-pixman", "--socket=" + socket_,
                                 "--width=1024", "--height=768", "--idle-time=0"},
        env, runtimeDir_ + "/weston.log");
    if (!Eventually([&] { return std::filesystem::exists(runtimeDir_ + "/" + socket_ + ".lock") &&
                                 std::filesystem::exists(runtimeDir_ + "/" + socket_); }, 10000))
        throw std::runtime_error("weston did not start; see " + runtimeDir_ + "/weston.log");
    if (xwayland)
        xwayland_ = StartXServer({"Xwayland", "-rootless"},
                                 {{"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", socket_}, {"DISPLAY", ""}},
                                 runtimeDir_ + "/xwayland.log", xDisplay_);
}

WaylandSession::~WaylandSession()
{
    xwayland_.reset();
    compositor_.reset();
    if (::testing::Test::HasFailure())
        return;  // its logs stay
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir_, ignored);
}

}  // namespace testing_support
