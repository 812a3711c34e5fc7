// Real desktop parts beside a private X session: a session bus of the test's own and the
// panels that host tray icons, each with its configuration in a private folder and stopped
// by PID, pass or fail.
#pragma once

#include "XSession.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// A dbus-daemon that activates no services: every process on it was started by the test. It
// runs through `launcher` (another user, say) where one is given, and lets every user in.
class SessionBus {
public:
    explicit SessionBus(const std::string& dir, const std::vector<std::string>& launcher = {});
    const std::string& Address() const { return address_; }
    // Whether a name has an owner on the bus.
    bool HasOwner(const std::string& name) const;

private:
    std::string address_;
    std::unique_ptr<Process> daemon_;
};

// LxqtDefault: lxqt-panel as Debian ships it, with an XEmbed tray beside its status
// notifier area; Lxqt: a panel with the status notifier area alone.
enum class PanelKind { Lxqt, LxqtDefault, Xfce, Trayer };
std::string Name(PanelKind kind);

class Panel {
public:
    Panel(PanelKind kind, XSession& x, const SessionBus& bus, const std::string& dir);
    ~Panel();
    // Starts the panel and waits until it hosts tray icons; Stop ends it.
    void Start();
    void Stop();
    // The environment of a program on this desktop: its display and session bus.
    std::map<std::string, std::string> Env() const;

private:
    PanelKind kind_;
    XSession& x_;
    const SessionBus& bus_;
    std::string dir_;
    std::unique_ptr<Process> settings_;
    std::unique_ptr<Process> panel_;
};

}  // namespace testing_support
