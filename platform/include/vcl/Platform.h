// Brings the platform up and down: the toolkit, Application and Screen.
#pragma once

#include <memory>
#include <stdexcept>

namespace vcl {

namespace backend {
class Toolkit;
}
class SessionState;
class TApplication;
class TScreen;

// Thrown by PlatformSession where there is no display to run on; what() names the display
// tried, in one line for standard error.
class NoDisplay : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True where the screen can be read. Where not, says why and what works instead in one error
// box titled "HUEPICK", and returns false once the box is closed. Needs a PlatformSession.
bool ScreenReadable();

// Where a session's windows go.
enum class Displays {
    // Where the environment says, also onto a toolkit platform no one sees (tests, offscreen).
    AsTheEnvironmentSays,
    // Onto the desktop session's own display, whatever the environment names besides: the
    // program's own entry starts so.
    TheDesktops,
};

// While one lives, Application and Screen exist. The program's own entry gets one from the
// layer; tests make their own.
class PlatformSession {
public:
    explicit PlatformSession(Displays displays = Displays::AsTheEnvironmentSays);
    PlatformSession(const PlatformSession&) = delete;
    PlatformSession& operator=(const PlatformSession&) = delete;
    ~PlatformSession();

private:
    // Made in this order and destroyed in the reverse one: the application with its forms
    // first, then the screen, while the toolkit that shows them is still up, and last what
    // the layer kept for the session.
    std::unique_ptr<SessionState> state_;
    std::unique_ptr<backend::Toolkit> toolkit_;
    std::unique_ptr<TScreen> screen_;
    std::unique_ptr<TApplication> application_;
};

}  // namespace vcl
