// A layer-shell surface on the top layer, anchored to the top left of the output that holds
// its place, in no task list and taking no keyboard. It shows a picture its owner keeps, in two
// shared-memory buffers, one commit a frame callback, and only what changed.
#pragma once

#include "ShmBuffer.h"
#include "WaylandDisplay.h"
#include "WaylandObjects.h"
#include "WaylandPointer.h"

#include <vcl/PixelBuffer.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace vcl::qt::wayland {

class LayerSurface {
public:
    // `closed` runs when the compositor takes the surface away (its output went).
    LayerSurface(Display& display, const PixelBuffer& picture, PointerClient& pointer, std::function<void()> closed);
    ~LayerSurface();
    LayerSurface(const LayerSurface&) = delete;
    LayerSurface& operator=(const LayerSurface&) = delete;

    bool Exists() const { return static_cast<bool>(surface_); }
    bool Mapped() const { return mapped_; }
    // The output the surface is on (its global name; 0 for the compositor's choice).
    std::uint32_t Output() const { return output_; }
    // Makes the surface on the output holding `at`; a place on no output becomes the same place
    // on the first output, which is returned.
    TPoint Create(TPoint at);
    // Asks to show the picture with its top-left at `at`; its pixels follow the configure.
    void Map(TPoint at);
    // No pixels, the surface kept: a press on it that holds the pointer keeps the grab.
    void Hide();
    void Destroy();
    void MoveTo(TPoint at);
    // That part of the picture changed.
    void Damage(const TRect& area);
    // Sends what changed, where the compositor is ready for it and a buffer is free.
    void CommitIfDue();

private:
    void Configured(std::uint32_t serial);
    void PlaceOnOutput(TPoint at);

    Display& display_;
    const PixelBuffer& picture_;
    PointerClient& pointer_;
    std::function<void()> closed_;
    Owned<wl_surface> surface_;
    Owned<zwlr_layer_surface_v1> layer_;
    std::uint32_t output_ = 0;
    bool mapped_ = false;  // asked to show (its pixels follow the compositor's configure)
    bool configured_ = false;
    Owned<wl_callback> frameCallback_;
    std::array<std::unique_ptr<ShmBuffer>, 2> buffers_;
    std::array<TRect, 2> stale_;  // what each buffer lacks of the picture
    TRect damage_;                // what changed since the last commit
};

}  // namespace vcl::qt::wayland
