// What stands behind the opaque handles of WinApi.h, apart from device contexts.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>
#include <vcl/WinApi.h>

#include <functional>

namespace vcl {

struct HWND__ {
    LONG ExStyle = 0;
    std::function<void()> ExStyleChanged;
};

struct HCURSOR__ {
    PixelBuffer Image;  // alpha 0 where transparent
    TPoint HotSpot;
};

}  // namespace vcl
