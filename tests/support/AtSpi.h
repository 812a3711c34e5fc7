// The accessibility bus as a desktop runs it (at-spi-bus-launcher on the session bus, which
// starts the bus and its registry when first asked), and the tree a screen reader reads there.
#pragma once

#include "Desktop.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class SwaySession;

class AccessibilityLauncher {
public:
    // Beside an X session, with a folder of its own for its runtime files.
    AccessibilityLauncher(const SessionBus& session, const XSession& x, const std::string& dir);
    // On sway's session bus, as the session's user, whose programs alone reach its bus.
    explicit AccessibilityLauncher(const SwaySession& sway);
    // Sets org.a11y.Status's IsEnabled or ScreenReaderEnabled, as a screen reader or the
    // desktop's accessibility setting does.
    void SetStatus(const std::string& property, bool on) const;
    // The accessibility bus's address; asking for it starts the bus.
    std::string BusAddress() const;

private:
    AccessibilityLauncher(const SessionBus& session, std::unique_ptr<Process> launcher);

    const SessionBus& session_;
    std::unique_ptr<Process> launcher_;
};

struct AccessibleNode {
    std::string role, name;
    std::optional<std::string> text;  // where it offers text
    std::vector<AccessibleNode> children;
};

// The tree of the application of that process on the accessibility bus, read as a screen reader
// reads it; nothing where the process has registered none.
std::optional<AccessibleNode> ApplicationTree(const std::string& busAddress, pid_t pid);

// Asks the registry to pass events of this kind on (say "object:text-changed"), as a screen
// reader does; applications send them from then on.
void ListenFor(const std::string& busAddress, const std::string& event);

// Whether the process holds a connection to the bus.
bool HasConnection(const std::string& busAddress, pid_t pid);

// The first node of the tree with that role and name, depth first.
const AccessibleNode* FindNode(const AccessibleNode& tree, const std::string& role, const std::string& name);

// Whether the tree holds the label a screen reader reads with that text, as name and as text.
::testing::AssertionResult HasLabel(const AccessibleNode& tree, const std::string& text);

}  // namespace testing_support
