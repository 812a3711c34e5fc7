// What stands behind an HDC: something pixels can be read from and, for memory surfaces,
// drawn on.
#pragma once

#include "AfterEvent.h"

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>
#include <vcl/WinApi.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vcl {

struct HDC__ {
    virtual ~HDC__() = default;
    // Fills out (resized to the area) with the pixels of area; outside the context, black.
    // False, with out unchanged, where the pixels could not be read.
    virtual bool Read(const TRect& area, PixelBuffer& out) const = 0;
    // The pixels for reading, or nullptr where the context has no memory surface.
    virtual const PixelBuffer* Pixels() const { return nullptr; }
    // Writes a run of pixels on row y from column x, clipped to the surface; false where the
    // context cannot be drawn on.
    virtual bool Write(int, int, const std::uint32_t*, int) { return false; }
    // The source of the last copy into a destination rectangle, kept by memory surfaces: a
    // copy whose source cannot be read shows it again, so the picture and the pixels read
    // from it stay as they were (the marker drawn over it last time included). A copy of the
    // same source again only needs to redraw what was drawn over the rectangle since.
    struct Kept {
        const PixelBuffer& source;
        TRect drawnOver;
    };
    virtual void KeepSource(const TRect&, const PixelBuffer&) {}
    virtual std::optional<Kept> KeptSource(const TRect&) const { return std::nullopt; }
};

// How a stretched copy went: copied, refused (bad arguments, a target that cannot be drawn
// on), or failed as a whole because its source could not be read, where the target shows
// again what its last copy into the rectangle drew, or holds no such copy.
enum class StretchOutcome { Copied, Refused, ShownAgain, NothingToShowAgain };
StretchOutcome StretchCopy(HDC Dest, const TRect& dest, HDC Src, const TRect& source);

// A memory surface that asks for a repaint of what drawing really changed: once the current
// event is done, parts drawn over and then drawn back as they were cost nothing.
class MemoryDC final : public HDC__ {
public:
    MemoryDC(PixelBuffer& pixels, std::function<void(const TRect&)> invalidate);
    bool Read(const TRect& area, PixelBuffer& out) const override;
    const PixelBuffer* Pixels() const override { return &pixels_; }
    bool Write(int x, int y, const std::uint32_t* run, int count) override;
    void KeepSource(const TRect& dest, const PixelBuffer& source) override;
    std::optional<Kept> KeptSource(const TRect& dest) const override;
    // The surface's pixels were replaced (resized): nothing on it is a copy's any more.
    void Replaced();

private:
    // What a run of pixels held before this event's drawing first changed it: `count` pixels
    // of the journal's store from `first`.
    struct Before {
        int x, y;
        std::size_t first, count;
    };
    void Commit();

    PixelBuffer& pixels_;
    std::function<void(const TRect&)> invalidate_;
    std::vector<Before> journal_;
    std::vector<std::uint32_t> journaled_;
    TRect unjournaled_;  // changes past the journal's limit, repainted without comparing
    PixelBuffer original_;  // the journal's area as it was, rebuilt at each commit
    AfterEventJob commit_{[this] { Commit(); }};
    TRect keptFor_;
    PixelBuffer kept_;
    TRect drawnOver_;  // where the kept rectangle was drawn on since its copy
};

}  // namespace vcl
