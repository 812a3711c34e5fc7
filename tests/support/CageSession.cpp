#include "CageSession.h"

#include "SessionFiles.h"
#include "XSession.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

namespace {

// Who runs cage when the tests run as root.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

}  // namespace

std::unique_ptr<CageSession> CageSession::Start()
{
    return OnPath("cage") ? std::make_unique<CageSession>() : nullptr;
}

CageSession::CageSession()
{
    asNobody_ = geteuid() == 0;
    // Everything cage touches is in its runtime folder, which only its user may enter: the
    // window client is copied there, since the build tree may be closed to others.
    folder_ = MakeTestFolder("/tmp");
    chmod(folder_.c_str(), 0755);
    runtimeDir_ = folder_ + "/run";
    const std::string window = runtimeDir_ + "/window";
    std::filesystem::create_directory(runtimeDir_);
    std::filesystem::copy_file(WAYLAND_TEST_WINDOW, window);
    if (chmod(runtimeDir_.c_str(), 0700) != 0 ||
        (asNobody_ && (chown(runtimeDir_.c_str(), kNobody, kNogroup) != 0 || chown(window.c_str(), kNobody, kNogroup) != 0)))
        throw std::runtime_error("cannot make cage's runtime folder " + runtimeDir_);

    std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", runtimeDir_}, {"PATH", "/usr/bin:/bin"},
                                              {"WLR_BACKENDS", "headless"}, {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                              {"WLR_RENDERER", "pixman"}};
    KeepSanitizerSettings(env);
    // Its client notes the DISPLAY it was given, then becomes the window.
    std::vector<std::string> command;
    if (asNobody_)
        command = {"setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNogroup),
                   "--clear-groups"};
    const auto inEnvironment = InEnvironment(
        env, {"cage", "--", "sh", "-c", "echo \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/display\" && exec \"$0\" 0x336699", window});
    command.insert(command.end(), inEnvironment.begin(), inEnvironment.end());
    cage_ = std::make_unique<Process>(command, std::map<std::string, std::string>{}, folder_ + "/cage.log");

    const bool up = Eventually([&] {
        socket_ = SocketIn(runtimeDir_, "wayland-");
        xDisplay_ = ReadAll(runtimeDir_ + "/display");
        return (!socket_.empty() && xDisplay_.ends_with('\n')) || !cage_->Running();
    }, 15000);
    if (!up || !cage_->Running())
        throw std::runtime_error("cage did not start its client; see " + folder_ + "/cage.log");
    socket_ = std::filesystem::path(socket_).filename().string();
    xDisplay_.pop_back();
}

CageSession::~CageSession()
{
    cage_.reset();
    EndTestFolder(folder_);
}

bool CageSession::BecomeItsUser() const
{
    return !asNobody_ || (setgroups(0, nullptr) == 0 && setgid(kNogroup) == 0 && setuid(kNobody) == 0);
}

std::map<std::string, std::string> CageSession::Env(bool xwayland) const
{
    return {{"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", socket_}, {"DISPLAY", xwayland ? xDisplay_ : ""}};
}

}  // namespace testing_support
