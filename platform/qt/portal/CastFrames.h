// The screen cut out of the newest frame of each monitor's stream: only the area asked for is
// copied, each stream placed where its monitor lies, black where no monitor is.
#pragma once

#include "../wayland/ShmPixels.h"

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vcl::qt::portal {

// One frame's pixels as the stream's buffer holds them.
struct Frame {
    const std::uint8_t* data = nullptr;  // the buffer's memory as mapped
    std::size_t size = 0;                // bytes mapped
    std::size_t offset = 0;              // where the picture begins in them
    wayland::ShmLayout layout;           // width, height, stride and byte order
};

struct PlacedStream {
    TRect place;                 // where its monitor lies on the screen
    std::optional<Frame> frame;  // the newest frame; none before the first
};

// The wl_shm code of a PipeWire video format with the same bytes in memory, for BGRx, RGBx,
// BGRA, RGBA and xRGB; nothing for any other.
std::optional<std::uint32_t> ShmFormatOf(std::uint32_t videoFormat);

// Whether the frame's picture lies within its memory and its layout can be decoded.
bool Readable(const Frame& frame);

// Fills out with the area's pixels, black where no stream's monitor is. False, with out
// unchanged, where a stream the area touches has no readable frame yet. A monitor whose frames
// are larger than its place (a scaled one) is read around the device pixel under the area's
// centre, and only where no other monitor shares the area.
// `maps` is memory the cut reuses from one call to the next.
struct CutMaps {
    std::vector<int> columns, rows;
};
bool CutArea(std::span<const PlacedStream> streams, const TRect& area, PixelBuffer& out, CutMaps& maps);

}  // namespace vcl::qt::portal
