// The kind of display the program runs on, chosen once as the toolkit starts (QtDisplay.cpp):
// an X server, a wlroots compositor reached on a connection of the backend's own, or a Qt
// platform the backend has no way into. Each makes the windows, the screen, the pointer hold
// and the cursor of its kind, and knows why its screen cannot be read.
#pragma once

#include "../core/Backend.h"
#include "PointerHold.h"

#include <vcl/ScreenSource.h>
#include <vcl/WinApi.h>

#include <memory>
#include <optional>
#include <string>

namespace vcl {
class TForm;
}

namespace vcl::qt {

class DisplayKind {
public:
    virtual ~DisplayKind() = default;
    // The window that shows a form.
    virtual std::unique_ptr<backend::WindowPeer> NewWindowPeer(TForm& form) = 0;
    // Where the screen's pixels and the pointer come from; asked once, when first needed.
    virtual std::unique_ptr<ScreenSource> NewScreen() = 0;
    // Holds the pointer after a left press on a form's Qt window, wherever the release happens;
    // false where nothing beyond the toolkit's own grab can.
    virtual bool HoldPointer(PointerHold::Reports reports) = 0;
    // The program's cursor changed: shown wherever this display shows it beyond Qt's windows.
    virtual void CursorChanged(HCURSOR cursor) = 0;
    // In the user's words, why the screen cannot be read here and what works instead; nothing
    // where it can be. Asked once, before the program's window shows.
    virtual std::optional<std::string> WhyScreenCannotBeRead() = 0;
};

// The sentence each refusal ends with: where HUEPICK does read the screen.
std::string WhereTheScreenIsRead();

}  // namespace vcl::qt
