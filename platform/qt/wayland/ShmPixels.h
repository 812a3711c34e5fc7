// Screen pixels out of a wl_shm buffer that a screencopy frame filled.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <cstdint>

namespace vcl::qt::wayland {

struct ShmLayout {
    int width = 0, height = 0, stride = 0;
    std::uint32_t format = 0;  // a wl_shm format code
    bool yInvert = false;      // rows from bottom to top
};

// Whether a buffer of this layout can be read: XRGB, ARGB, XBGR or ABGR 8888, rows that hold
// the width, and a size one wl_shm pool can have. The compositor chooses the layout.
bool Readable(const ShmLayout& layout);

// Writes the buffer's pixels into out with its top-left at `at`, as opaque 0xFFRRGGBB; the part
// beyond out is left out. False, with out unchanged, for a layout that is not Readable.
bool CopyShmPixels(const std::uint8_t* data, const ShmLayout& layout, PixelBuffer& out, TPoint at);

}  // namespace vcl::qt::wayland
