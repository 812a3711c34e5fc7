// What stands behind an HDC: something pixels can be read from and, for memory surfaces,
// drawn on.
#pragma once

#include "ChangeJournal.h"
#include "LastCopy.h"

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>
#include <vcl/WinApi.h>

#include <cstdint>
#include <functional>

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
    // What a memory surface keeps of the stretched copies into it; nullptr for contexts that
    // cannot be drawn on.
    virtual LastCopy* Copies() { return nullptr; }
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
    LastCopy* Copies() override { return &lastCopy_; }
    // The surface's pixels were replaced (resized): nothing on it is a copy's any more.
    void Replaced() { lastCopy_.Replaced(); }

private:
    PixelBuffer& pixels_;
    ChangeJournal journal_;
    LastCopy lastCopy_;
};

}  // namespace vcl
