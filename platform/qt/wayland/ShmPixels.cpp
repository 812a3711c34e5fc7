#include "ShmPixels.h"

#include <wayland-client-protocol.h>

#include <algorithm>
#include <limits>

namespace vcl::qt::wayland {

namespace {

bool RedFirst(std::uint32_t format) { return format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888; }

// The 32-bit formats the capture decodes: XRGB, ARGB, XBGR, ABGR 8888.
bool Decodable(std::uint32_t format)
{
    return format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888 || RedFirst(format);
}

}  // namespace

bool Readable(const ShmLayout& layout)
{
    return Decodable(layout.format) && layout.width > 0 && layout.height > 0 &&
           layout.stride / 4 >= layout.width &&
           std::int64_t{layout.stride} * layout.height <= std::numeric_limits<std::int32_t>::max();
}

bool CopyShmPixels(const std::uint8_t* data, const ShmLayout& layout, PixelBuffer& out, TPoint at)
{
    if (!Readable(layout))
        return false;
    const bool swap = RedFirst(layout.format);
    const int left = std::max(0, -at.X), right = std::min(layout.width, out.Width - at.X);
    for (int y = std::max(0, -at.Y); y < layout.height && at.Y + y < out.Height; ++y) {
        const int row = layout.yInvert ? layout.height - 1 - y : y;
        const std::uint8_t* source = data + static_cast<std::size_t>(row) * static_cast<std::size_t>(layout.stride);
        for (int x = left; x < right; ++x) {
            // wl_shm formats are little-endian words: XRGB is B, G, R, X in memory.
            const std::uint8_t* s = source + 4 * x;
            const std::uint32_t red = swap ? s[0] : s[2], blue = swap ? s[2] : s[0];
            out.At(at.X + x, at.Y + y) = 0xFF000000u | (red << 16) | (std::uint32_t{s[1]} << 8) | blue;
        }
    }
    return true;
}

}  // namespace vcl::qt::wayland
