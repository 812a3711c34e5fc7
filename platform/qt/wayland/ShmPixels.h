// Screen pixels out of a wl_shm buffer that a screencopy frame filled.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <cstdint>
#include <vector>

namespace vcl::qt::wayland {

struct ShmLayout {
    int width = 0, height = 0, stride = 0;
    std::uint32_t format = 0;  // a wl_shm format code
    bool yInvert = false;      // rows from bottom to top
    // The output's wl_output transform: how the buffer lies against the screen's orientation.
    std::uint32_t transform = 0;
};

// Whether a buffer of this layout can be read: XRGB, ARGB, XBGR, ABGR, BGRX or BGRA 8888, rows that hold
// the width, and a size one wl_shm pool can have. The compositor chooses the layout.
bool Readable(const ShmLayout& layout);

// The buffer's size as the screen shows it: width and height swapped by a quarter turn.
TPoint ScreenSize(const ShmLayout& layout);

// Writes out(x, y), as opaque 0xFFRRGGBB, from the pixel the screen shows at (columns[x],
// rows[y]) of the buffer turned upright; where either is negative, out's pixel stays. The maps
// are out's width and height long and stay inside ScreenSize. False, with out unchanged, for
// a layout that is not Readable.
bool CopyShmPixels(const std::uint8_t* data, const ShmLayout& layout, const std::vector<int>& columns,
                   const std::vector<int>& rows, PixelBuffer& out);

}  // namespace vcl::qt::wayland
