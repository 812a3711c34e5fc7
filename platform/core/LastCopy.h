// The last stretched copy into a memory surface. Its source is kept: a copy whose source
// cannot be read shows it again, so the picture and the pixels read from it stay as they were
// (the marker drawn over it last time included), and a copy of the same source again only
// redraws what was drawn over its rectangle since. The buffers a copy goes through are kept
// here too, so that a copy of a settled size allocates nothing.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vcl {

class LastCopy {
public:
    struct Kept {
        const PixelBuffer& source;
        TRect drawnOver;
    };
    // The last copy's source, where that copy went into dest.
    std::optional<Kept> Into(const TRect& dest) const;
    // dest now shows source stretched, with nothing drawn over it.
    void Copied(const TRect& dest, const PixelBuffer& source);
    // The last copy was drawn again where it had been drawn over.
    void ShownAgain() { drawnOver_ = {}; }
    // Something was drawn over this part of the surface.
    void DrawnOver(const TRect& part);
    // The surface's pixels were replaced (resized): nothing on it is a copy's any more.
    void Replaced() { drawnOver_ = dest_; }

    // Where a copy's source is read into, and the row it is stretched through.
    PixelBuffer& SourceBuffer() { return read_; }
    std::vector<std::uint32_t>& RowBuffer() { return row_; }

private:
    TRect dest_;
    PixelBuffer source_;
    TRect drawnOver_;  // where dest_ was drawn on since its copy
    PixelBuffer read_;
    std::vector<std::uint32_t> row_;
};

}  // namespace vcl
