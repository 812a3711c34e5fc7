// A left press holds the pointer until the left button goes up, wherever that happens and
// whatever becomes of the pressed window meanwhile: hidden, closed, minimised or covered.
// The toolkit's own grab ends when its window unmaps, so on X11 the hold is an active grab
// on the root window, on a connection of its own, that reports the release and no motion.
#pragma once

#include "../core/Dispatch.h"

#include <vcl/Types.h>

#include <functional>

namespace vcl::qt {

class PointerHold {
public:
    struct Reports {
        // The left button's release, once: screen position, keys and buttons down after it.
        std::function<void(TPoint screen, dispatch::MouseKeys after)> released;
        // Another button pressed or released while held, as the toolkit would report it.
        std::function<void(TMouseButton button, bool pressed, TPoint screen, dispatch::MouseKeys after)> otherButton;
    };

    // Starts holding after a left press was delivered; a hold still running is dropped.
    // False where the hold cannot be had (not on X11): the toolkit's own events then stand.
    static bool Begin(Reports reports);
    // True when the last left press was held here: a left release the toolkit reports
    // afterwards (queued before the hold took the pointer) is not the release.
    static bool LastPressHeld();
    // Shows the application cursor anew over the whole screen while held.
    static void CursorChanged();
};

}  // namespace vcl::qt
