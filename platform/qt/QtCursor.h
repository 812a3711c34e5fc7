// The Qt backend's cursors: decoded pictures, and the one the program shows now.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>
#include <vcl/WinApi.h>

namespace vcl {

// A cursor decoded from the program's embedded .cur.
struct HCURSOR__ {
    PixelBuffer Image;  // alpha 0 where transparent
    TPoint HotSpot;
};

}  // namespace vcl

namespace vcl::qt {

// The cursor set over every window of the program; nullptr for the default one.
HCURSOR ApplicationCursor();

}  // namespace vcl::qt
