// A private headless GNOME session for one test: a session bus, pipewire and wireplumber,
// mutter with one 1280 x 1024 virtual monitor and its own Xwayland (in a mount namespace of
// its own, where /tmp is empty, so that Xwayland finds a free low display number), the desktop
// portal with GNOME's backend, and the test's position-coloured window over the whole screen.
// Its hands and eyes are mutter's own remote desktop and screen cast, which need no dialog.
// Everything is stopped by PID when the session ends; its folder keeps a failed test's logs.
#pragma once

#include "Desktop.h"
#include "Process.h"
#include "PointerClient.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// The pointer of mutter's remote-desktop session and the pixels of its screen cast (no cursor).
class MutterRemote : public PointerClient {
public:
    using PointerClient::PointerClient;
    // A key pressed and let go, by its X keysym (0xff0d Return, 0xff1b Escape).
    void Key(unsigned keysym) const { Send("key " + std::to_string(keysym)); }
    // The newest frame's pixels as 0xRRGGBB, row by row; off the monitor black.
    std::vector<std::uint32_t> Capture(int x, int y, int width, int height) const;
};

struct MutterOptions {
    bool portal = true;  // xdg-desktop-portal with GNOME's backend
};

class MutterSession {
public:
    static constexpr int kWidth = 1280, kHeight = 1024;

    // The session, or nothing where mutter cannot start here at all, with why in `why`.
    static std::unique_ptr<MutterSession> Start(MutterOptions options, std::string& why);
    explicit MutterSession(MutterOptions options);
    ~MutterSession();
    MutterSession(const MutterSession&) = delete;
    MutterSession& operator=(const MutterSession&) = delete;

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // The environment of a client of this desktop: its Wayland and X displays, session bus,
    // runtime folder and HOME.
    std::map<std::string, std::string> Env() const;
    // Starts a program in Env() and `env`, its output to `log`, extraFd passed on.
    std::unique_ptr<Process> Start(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {},
                                   const std::string& log = "/dev/null", int extraFd = -1) const;
    const SessionBus& Bus() const { return *bus_; }
    const MutterRemote& Pointer() const { return *remote_; }
    std::vector<std::uint32_t> Capture(int x, int y, int width, int height) const
    {
        return remote_->Capture(x, y, width, height);
    }
    std::uint32_t PixelAt(int x, int y) const { return Capture(x, y, 1, 1)[0]; }
    // mutter's Xwayland as an X client sees it: its windows, their names and frames.
    XSession& X() const { return *x_; }
    Process& Compositor() const { return *mutter_; }
    Process& PipeWire() const { return *pipewire_; }
    // How many nodes (streams) of PipeWire's graph belong to clients of that process, as
    // pw-dump lists them.
    int PipeWireNodesOf(int pid) const;
    // Ends the hands and eyes first, which need mutter; then kills mutter.
    void KillCompositor();

private:
    void WaitForPattern() const;

    MutterOptions options_;
    std::string folder_, runtimeDir_, display_, xauthority_;
    std::optional<::testing::ScopedTrace> logsTrace_;
    std::unique_ptr<SessionBus> bus_;
    // Started in this order, stopped the other way round.
    std::unique_ptr<Process> pipewire_, wireplumber_, mutter_, portalBackend_, portal_, pattern_;
    std::unique_ptr<XSession> x_;
    std::unique_ptr<MutterRemote> remote_;
};

}  // namespace testing_support
