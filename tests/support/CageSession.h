// A private headless cage for one test: a kiosk compositor with screencopy but no layer shell,
// and the Xwayland it gives its client. Cage refuses root: where the tests run as root it runs
// as nobody. Its one client is the tests' ordinary window, which ends with it; cage is stopped by
// PID when the session ends.
#pragma once

#include "Process.h"

#include <map>
#include <memory>
#include <string>

namespace testing_support {

class CageSession {
public:
    // The session, or nothing where cage is not installed.
    static std::unique_ptr<CageSession> Start();
    CageSession();
    ~CageSession();
    CageSession(const CageSession&) = delete;
    CageSession& operator=(const CageSession&) = delete;

    // The environment of a client of this session: its runtime folder, its Wayland display
    // and, with `xwayland`, DISPLAY as cage gives it to its own client.
    std::map<std::string, std::string> Env(bool xwayland) const;
    // Makes the calling process (a child of the test's) one of cage's user, as a client must be
    // to reach its Xwayland; false where that failed.
    bool BecomeItsUser() const;

private:
    bool asNobody_ = false;
    std::string folder_, runtimeDir_, socket_, xDisplay_;
    std::unique_ptr<Process> cage_;
};

}  // namespace testing_support
