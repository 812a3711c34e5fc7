// Whether a screen reader may read the program: asked of the desktop's session bus at the start.
#pragma once

#include <QDBusConnection>
#include <QTimer>

#include <memory>
#include <string>

namespace vcl::qt {

// Where the desktop's accessibility status (org.a11y.Status on the session bus) says it is on,
// Qt's accessibility bridge is pointed at the accessibility bus before it starts with the loop,
// and follows the status going off and on again; elsewhere the bridge finds no bus, as it
// finds no session bus. Never starts the accessibility bus or its launcher.
class AccessibilityBus final {
public:
    // Made after the application object and before the loop; an empty address: no bus at all.
    explicit AccessibilityBus(const std::string& sessionBus);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Whether the bridge has an accessibility bus to talk on.
    bool Reachable() const { return reachable_; }

private:
    void AskStatus();

    bool reachable_ = false;
    std::unique_ptr<QDBusConnection> bus_;
    // Rings when the status changed: D-Bus signals reach a slot, and the timer has one.
    QTimer statusChanged_;
};

}  // namespace vcl::qt
