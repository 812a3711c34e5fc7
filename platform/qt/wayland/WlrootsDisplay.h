// A wlroots compositor, on a connection of the backend's own beside Qt's: a form is a layer
// surface the backend draws and frames itself, the screen is read with screencopy, and the
// compositor's pointer shows the program's cursor. Nothing to hold: a layer surface keeps the
// pointer while a button is down.
// Not done: no keyboard; the pointer's place is known only over the window or while it holds
// the pointer (elsewhere it stays where last seen); a capture fails for buffer formats other
// than the 8888 ones and where no finished one holds the area yet (the magnifier keeps what it
// showed).
#pragma once

#include "../DisplayKind.h"
#include "WaylandDisplay.h"

namespace vcl::qt::wayland {

class WlrootsDisplay final : public DisplayKind {
public:
    explicit WlrootsDisplay(std::unique_ptr<Display> connection);

    std::unique_ptr<backend::WindowPeer> NewWindowPeer(TForm& form) override;
    std::unique_ptr<ScreenSource> NewScreen() override;
    bool HoldPointer(PointerHold::Reports) override { return false; }
    void CursorChanged(HCURSOR cursor) override;
    std::optional<std::string> WhyScreenCannotBeRead() override { return std::nullopt; }

private:
    std::unique_ptr<Display> connection_;
};

}  // namespace vcl::qt::wayland
