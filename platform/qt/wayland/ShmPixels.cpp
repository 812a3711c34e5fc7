#include "ShmPixels.h"

#include <wayland-client-protocol.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace vcl::qt::wayland {

namespace {

// Where red, green and blue lie in a pixel's four bytes; nothing for a format not decoded.
struct ByteOrder {
    int red, green, blue;
};

std::optional<ByteOrder> OrderOf(std::uint32_t format)
{
    // wl_shm formats are little-endian words: XRGB is B, G, R, X in memory.
    switch (format) {
    case WL_SHM_FORMAT_XRGB8888:
    case WL_SHM_FORMAT_ARGB8888: return ByteOrder{2, 1, 0};
    case WL_SHM_FORMAT_XBGR8888:
    case WL_SHM_FORMAT_ABGR8888: return ByteOrder{0, 1, 2};
    case WL_SHM_FORMAT_BGRX8888:
    case WL_SHM_FORMAT_BGRA8888: return ByteOrder{1, 2, 3};
    default: return std::nullopt;
    }
}

bool QuarterTurn(std::uint32_t transform) { return transform & 1; }

// The buffer pixel the screen shows at (u, v), as a byte offset: each screen column and row
// adds its own part, so a map of both is two lists of offsets.
struct Orientation {
    std::int64_t base = 0, perColumn = 0, perRow = 0;
};

Orientation Orient(const ShmLayout& l)
{
    // Where the screen's (u, v) lies in the buffer, as (x, y) = (a u + b v + c, d u + e v + f),
    // for a screen of w x h: a flip about the vertical axis first, then the turn.
    const TPoint size = ScreenSize(l);
    const int w = size.X, h = size.Y;
    int a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
    switch (l.transform) {
    case WL_OUTPUT_TRANSFORM_90: a = 0, b = 1, d = -1, e = 0, f = w - 1; break;
    case WL_OUTPUT_TRANSFORM_180: a = -1, c = w - 1, e = -1, f = h - 1; break;
    case WL_OUTPUT_TRANSFORM_270: a = 0, b = -1, c = h - 1, d = 1, e = 0; break;
    case WL_OUTPUT_TRANSFORM_FLIPPED: a = -1, c = w - 1; break;
    case WL_OUTPUT_TRANSFORM_FLIPPED_90: a = 0, b = 1, d = 1, e = 0; break;
    case WL_OUTPUT_TRANSFORM_FLIPPED_180: e = -1, f = h - 1; break;
    case WL_OUTPUT_TRANSFORM_FLIPPED_270: a = 0, b = -1, c = h - 1, d = -1, e = 0, f = w - 1; break;
    default: break;
    }
    if (l.yInvert)  // rows stored bottom up: y counts from the last one
        d = -d, e = -e, f = l.height - 1 - f;
    return {std::int64_t{4} * c + std::int64_t{l.stride} * f, std::int64_t{4} * a + std::int64_t{l.stride} * d,
            std::int64_t{4} * b + std::int64_t{l.stride} * e};
}

}  // namespace

bool Readable(const ShmLayout& layout)
{
    return OrderOf(layout.format) && layout.width > 0 && layout.height > 0 &&
           layout.stride / 4 >= layout.width &&
           std::int64_t{layout.stride} * layout.height <= std::numeric_limits<std::int32_t>::max();
}

TPoint ScreenSize(const ShmLayout& layout)
{
    return QuarterTurn(layout.transform) ? TPoint{layout.height, layout.width} : TPoint{layout.width, layout.height};
}

bool CopyShmPixels(const std::uint8_t* data, const ShmLayout& layout, const std::vector<int>& columns,
                   const std::vector<int>& rows, PixelBuffer& out)
{
    if (!Readable(layout))
        return false;
    const ByteOrder order = *OrderOf(layout.format);
    const Orientation o = Orient(layout);
    for (int y = 0; y < out.Height; ++y) {
        if (rows[static_cast<std::size_t>(y)] < 0)
            continue;
        const std::uint8_t* row = data + o.base + o.perRow * rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < out.Width; ++x) {
            const int column = columns[static_cast<std::size_t>(x)];
            if (column < 0)
                continue;
            const std::uint8_t* s = row + o.perColumn * column;
            out.At(x, y) = 0xFF000000u | (std::uint32_t{s[order.red]} << 16) | (std::uint32_t{s[order.green]} << 8) |
                           s[order.blue];
        }
    }
    return true;
}

}  // namespace vcl::qt::wayland
