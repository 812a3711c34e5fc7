/*
 * Cuts a rectangle of the screen out of the monitors' frames. CutArea first checks every stream
 * the area touches, and only then clears the output and copies, so a refusal leaves the caller's
 * last picture whole. For each stream Origin finds where the area begins in the frame, and the
 * column and row maps turn that into the pixels to copy.
 */
#include "CastFrames.h"

#include "../../core/Rects.h"

#include <spa/param/video/raw.h>
#include <wayland-client-protocol.h>

#include <algorithm>

namespace vcl::qt::portal {

namespace {

// Needs a frame to be there; CutArea calls it only for streams that passed Readable.
bool Scaled(const PlacedStream& s)
{
    return s.frame->layout.width != s.place.Width() || s.frame->layout.height != s.place.Height();
}

// Where the area's top-left falls in the frame's own pixels.
TPoint Origin(const PlacedStream& s, const TRect& area)
{
    if (!Scaled(s))
        return {area.Left - s.place.Left, area.Top - s.place.Top};
    // One output pixel stays one device pixel, so the cut magnifies nothing; it is lined up at the
    // centre. With a place 1920 wide at 0, frames 3840 wide and an area from 100 of width 11, the
    // centre 105 maps to 210 and the origin is 210 - 5 = 205.
    const wayland::ShmLayout& l = s.frame->layout;
    const TPoint centre{area.Left + area.Width() / 2, area.Top + area.Height() / 2};
    const auto device = [](int at, int from, int frameSize, int placeSize) {
        // Multiplied in 64 bits, and before dividing, so that neither overflow nor early rounding
        // shifts the result.
        return static_cast<int>(std::int64_t{at - from} * frameSize / placeSize);
    };
    return {device(centre.X, s.place.Left, l.width, s.place.Width()) - (centre.X - area.Left),
            device(centre.Y, s.place.Top, l.height, s.place.Height()) - (centre.Y - area.Top)};
}

}  // namespace

// The names run in opposite directions: PipeWire lists the bytes in memory order, wl_shm the
// channels from the top of a little-endian word. Hence BGRx is XRGB8888.
std::optional<std::uint32_t> ShmFormatOf(std::uint32_t videoFormat)
{
    switch (videoFormat) {
    case SPA_VIDEO_FORMAT_BGRx: return WL_SHM_FORMAT_XRGB8888;
    case SPA_VIDEO_FORMAT_BGRA: return WL_SHM_FORMAT_ARGB8888;
    case SPA_VIDEO_FORMAT_RGBx: return WL_SHM_FORMAT_XBGR8888;
    case SPA_VIDEO_FORMAT_RGBA: return WL_SHM_FORMAT_ABGR8888;
    case SPA_VIDEO_FORMAT_xRGB: return WL_SHM_FORMAT_BGRX8888;
    default: return std::nullopt;
    }
}

bool Readable(const Frame& frame)
{
    const wayland::ShmLayout& l = frame.layout;
    if (!frame.data || !wayland::Readable(l) || frame.offset > frame.size)
        return false;
    // The last row needs only its pixels, not the padding up to the stride: 100 by 10 at stride
    // 512 needs 512 * 9 + 400 = 5008 bytes.
    const std::size_t needs = static_cast<std::size_t>(l.stride) * static_cast<std::size_t>(l.height - 1) +
                              4 * static_cast<std::size_t>(l.width);
    // The offset was checked against the size above, so this unsigned subtraction cannot wrap.
    return needs <= frame.size - frame.offset;
}

bool CutArea(std::span<const PlacedStream> streams, const TRect& area, PixelBuffer& out, CutMaps& maps)
{
    std::size_t touching = 0;
    bool scaled = false;
    for (const PlacedStream& s : streams) {
        if (Intersection(s.place, area).IsEmpty())
            continue;
        if (!s.frame || !Readable(*s.frame))
            return false;
        ++touching;
        scaled = scaled || Scaled(s);
    }
    // Around a scaled monitor the area covers device pixels, not screen positions, so a
    // neighbour's pixels would not join on at the edge.
    if (scaled && touching > 1)
        return false;
    out.Resize(area.Width(), area.Height());
    std::fill(out.Pixels.begin(), out.Pixels.end(), 0xFF000000u);
    // Each of out's columns and rows names the frame's own, or none where the frame ends.
    const auto map = [](std::vector<int>& to, int size, int origin, int limit) {
        to.resize(static_cast<std::size_t>(size));
        // With origin -3, entries 0 to 2 become -1 and entry 3 names the frame's column 0.
        for (int i = 0; i < size; ++i)
            to[static_cast<std::size_t>(i)] = origin + i >= 0 && origin + i < limit ? origin + i : -1;
    };
    for (const PlacedStream& s : streams) {
        if (Intersection(s.place, area).IsEmpty())
            continue;
        const TPoint origin = Origin(s, area);
        const wayland::ShmLayout& l = s.frame->layout;
        map(maps.columns, area.Width(), origin.X, Scaled(s) ? l.width : s.place.Width());
        map(maps.rows, area.Height(), origin.Y, Scaled(s) ? l.height : s.place.Height());
        wayland::CopyShmPixels(s.frame->data + s.frame->offset, l, maps.columns, maps.rows, out);
    }
    return true;
}

}  // namespace vcl::qt::portal
