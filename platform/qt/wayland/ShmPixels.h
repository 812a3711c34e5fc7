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

// Whether the format is one of the 32-bit ones the capture decodes (XRGB, ARGB, XBGR, ABGR 8888).
bool Decodable(std::uint32_t format);

// Writes the buffer's pixels into out with its top-left at `at`, as opaque 0xFFRRGGBB; the part
// beyond out is left out. False, with out unchanged, for a format that cannot be decoded.
bool CopyShmPixels(const std::uint8_t* data, const ShmLayout& layout, PixelBuffer& out, TPoint at);

}  // namespace vcl::qt::wayland
