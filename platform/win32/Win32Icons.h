// Icons and cursors made from the layer's pictures.
#pragma once

#include <vcl/PixelBuffer.h>

#include "Win32.h"

namespace vcl::win32 {

// An icon, or a cursor with its hot spot, from a picture whose alpha 0 is transparent. The
// caller owns it (DestroyIcon).
::HICON MakeIcon(const PixelBuffer& picture, bool cursor, POINT hotSpot = {0, 0});

// The program's icon for its windows, once set.
::HICON ProgramIcon();

// The cursor the program shows over its windows, or nullptr for the arrow.
::HCURSOR CurrentCursor();

}  // namespace vcl::win32
