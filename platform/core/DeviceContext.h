// What stands behind an HDC: something pixels can be read from and, for memory surfaces,
// drawn on.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>
#include <vcl/WinApi.h>

#include <functional>

namespace vcl {

struct HDC__ {
    virtual ~HDC__() = default;
    // Fills out (resized to the area) with the pixels of area; outside the context, black.
    virtual void Read(const TRect& area, PixelBuffer& out) const = 0;
    // The pixels drawing goes to, or nullptr where the context cannot be drawn on.
    virtual PixelBuffer* Surface() { return nullptr; }
    // Told after drawing changed a part of the surface.
    virtual void Changed(const TRect&) {}
};

// A memory surface that tells its owner what drawing changed.
class MemoryDC final : public HDC__ {
public:
    MemoryDC(PixelBuffer& pixels, std::function<void(const TRect&)> changed)
        : pixels_(pixels), changed_(std::move(changed)) {}
    void Read(const TRect& area, PixelBuffer& out) const override;
    PixelBuffer* Surface() override { return &pixels_; }
    void Changed(const TRect& rect) override { changed_(rect); }

private:
    PixelBuffer& pixels_;
    std::function<void(const TRect&)> changed_;
};

}  // namespace vcl
