// A private Wayland session for one test: weston's headless backend in a folder of its own, and
// on request a rootless Xwayland beside it; all stopped by PID when the session ends.
#pragma once

#include "Process.h"

#include <map>
#include <memory>
#include <string>

namespace testing_support {

class WaylandSession {
public:
    explicit WaylandSession(bool xwayland = false);
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    const std::string& Socket() const { return socket_; }
    const std::string& RuntimeDir() const { return runtimeDir_; }
    // The rootless Xwayland's display (":N"), where one was asked for.
    const std::string& XDisplay() const { return xDisplay_; }

private:
    std::string runtimeDir_;
    std::string socket_ = "huepick-wayland";
    std::string xDisplay_;
    std::unique_ptr<Process> compositor_;
    std::unique_ptr<Process> xwayland_;
};

}  // namespace testing_support
