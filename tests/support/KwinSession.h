// A private headless KDE Plasma session for one test: a session bus, pipewire and wireplumber,
// kwin with one 1280 x 1024 virtual output and its own Xwayland, and the desktop portal with
// KDE's backend. Its hands are kwin's fake input and its eyes kwin's screenshot service, both
// opened to the test's clients by kwin's own switches. Everything is stopped by PID when the
// session ends; its folder keeps a failed test's logs.
#pragma once

#include "Desktop.h"
#include "PointerClient.h"
#include "Process.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// kwin's fake pointer, and its screenshots (without the cursor).
class KwinHands : public PointerClient {
public:
    using PointerClient::PointerClient;
    std::vector<std::uint32_t> Capture(int x, int y, int width, int height) const
    {
        return CapturePixels(x, y, width, height);
    }
};

class KwinSession {
public:
    static constexpr int kWidth = 1280, kHeight = 1024;

    // The session, or nothing where kwin cannot start here at all, with why in `why`.
    static std::unique_ptr<KwinSession> Start(std::string& why);
    KwinSession();
    ~KwinSession();
    KwinSession(const KwinSession&) = delete;
    KwinSession& operator=(const KwinSession&) = delete;

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // The environment of a client of this desktop: its Wayland and X displays, session bus,
    // runtime folder and HOME.
    std::map<std::string, std::string> Env() const;
    std::unique_ptr<Process> Start(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {},
                                   const std::string& log = "/dev/null", int extraFd = -1) const;
    const KwinHands& Pointer() const { return *hands_; }
    std::vector<std::uint32_t> Capture(int x, int y, int width, int height) const
    {
        return hands_->Capture(x, y, width, height);
    }
    std::uint32_t PixelAt(int x, int y) const { return Capture(x, y, 1, 1)[0]; }
    // kwin's Xwayland as an X client sees it.
    XSession& X() const { return *x_; }

private:
    std::string folder_, runtimeDir_, display_;
    std::optional<::testing::ScopedTrace> logsTrace_;
    std::unique_ptr<SessionBus> bus_;
    // Started in this order, stopped the other way round.
    std::unique_ptr<Process> pipewire_, wireplumber_, kwin_, portalBackend_, portal_;
    std::unique_ptr<XSession> x_;
    std::unique_ptr<KwinHands> hands_;
};

}  // namespace testing_support
