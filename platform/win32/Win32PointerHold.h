// A left press holds the mouse until the left button goes up. The capture brings the release
// while the system keeps it; once the capture is taken away (WM_CAPTURECHANGED) or the window
// hides, the button's own state is watched on a timer until it goes up. Either way the held
// window gets WM_APP_RELEASE once.
#pragma once

#include "Win32.h"

namespace vcl::win32::hold {

// A left press on this window, which took the capture; a hold still running is dropped.
void Begin(::HWND wnd);
// The window held, or nullptr.
::HWND Holder();
// Ends the hold, if one runs, and returns its window (or nullptr); nothing is reported.
::HWND End();
// The capture went elsewhere, or a window was hidden: the button's state says from now on.
void Watch();

// The mouse keys down now, as a mouse message's wParam carries them.
WPARAM KeysNow();

}  // namespace vcl::win32::hold
