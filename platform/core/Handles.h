// What stands behind the window handle of WinApi.h. Device contexts have a header of their
// own; a cursor is each backend's own.
#pragma once

#include <vcl/WinApi.h>

#include <functional>

namespace vcl {

struct HWND__ {
    LONG ExStyle = 0;
    std::function<void()> ExStyleChanged;
};

}  // namespace vcl
