// Brings the platform up and down: the toolkit, Application and Screen.
#pragma once

#include <memory>

namespace vcl {

namespace backend {
class Toolkit;
}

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
