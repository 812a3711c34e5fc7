// A private Wayland session for one test: weston's headless backend in a folder of its own, and
// on request a rootless Xwayland; all stopped by PID when the session ends.
#pragma once

#include "Process.h"

#include <map>
#include <memory>
#include <string>

namespace testing_support {

enum class Xwayland {
    None,
    Beside,    // a rootless Xwayland of the test's own, whose windows weston never shows
    Westons,   // weston's own, whose windows it frames and shows
};

class WaylandSession {
public:
    explicit WaylandSession(Xwayland xwayland = Xwayland::None);
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    const std::string& Socket() const { return socket_; }
    const std::string& RuntimeDir() const { return runtimeDir_; }
    // The rootless Xwayland's display (":N"), where one was asked for.
    const std::string& XDisplay() const { return xDisplay_; }
    // A picture of the whole screen, as a PNG file in an empty folder; empty where none was made.
    std::string Screenshot(const std::string& emptyFolder) const;

private:
    std::string runtimeDir_;
    std::string socket_ = "huepick-wayland";
    std::string xDisplay_;
    std::unique_ptr<Process> compositor_;
    std::unique_ptr<Process> xwayland_;
};

}  // namespace testing_support
