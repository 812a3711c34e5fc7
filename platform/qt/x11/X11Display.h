// Qt on an X server: windows are Qt's, their pixels put by the backend; the screen is the root
// window's, or, on the Xwayland of a GNOME or KDE session, the desktop's ScreenCast portal's;
// a left press holds the pointer with a grab of the backend's own.
// Not done: roots other than TrueColor of depth 15, 16, 24 or 30 (refused at the start); parts
// of an area off the root read black.
#pragma once

#include "../DisplayKind.h"

namespace vcl::qt::x11 {

class X11Display final : public DisplayKind {
public:
    std::unique_ptr<backend::WindowPeer> NewWindowPeer(TForm& form) override;
    std::unique_ptr<ScreenSource> NewScreen() override;
    bool HoldPointer(PointerHold::Reports reports) override;
    void CursorChanged(HCURSOR cursor) override;
    // Also settles where the pixels come from: the root, or the portal where the root refuses.
    std::optional<std::string> WhyScreenCannotBeRead() override;

private:
    bool portal_ = false;
};

}  // namespace vcl::qt::x11
