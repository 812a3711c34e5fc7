// Brings the platform up and down: the toolkit, Application and Screen.
#pragma once

#include <memory>
#include <stdexcept>

namespace vcl {

namespace backend {
class Toolkit;
}

// Thrown by PlatformSession where there is no display to run on; what() names the display
// tried, in one line for standard error.
class NoDisplay : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// While one lives, Application and Screen exist. The program's own entry gets one from the
// layer; tests make their own.
class PlatformSession {
public:
    PlatformSession();
    PlatformSession(const PlatformSession&) = delete;
    PlatformSession& operator=(const PlatformSession&) = delete;
    ~PlatformSession();

private:
    std::unique_ptr<backend::Toolkit> toolkit_;
};

}  // namespace vcl
