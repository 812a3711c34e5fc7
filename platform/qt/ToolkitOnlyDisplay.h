// Qt on a platform the backend has no way into: Qt's own Wayland client on a compositor that
// offers the picker neither its window nor the screen, or a platform nobody sees (the tests'
// offscreen one). Windows are Qt's; the screen reads nothing, and the start-up check says why.
#pragma once

#include "DisplayKind.h"

namespace vcl::qt {

class ToolkitOnlyDisplay final : public DisplayKind {
public:
    std::unique_ptr<backend::WindowPeer> NewWindowPeer(TForm& form) override;
    std::unique_ptr<ScreenSource> NewScreen() override;
    bool HoldPointer(PointerHold::Reports) override { return false; }
    void CursorChanged(HCURSOR) override {}
    std::optional<std::string> WhyScreenCannotBeRead() override;
};

}  // namespace vcl::qt
