/*
 * Shows the owner's picture on a layer-shell surface. Create comes first, then Map, which commits
 * without pixels; the compositor's configure then brings the first picture through CommitIfDue.
 * From there the owner reports changes with Damage and calls CommitIfDue, which also runs again
 * after a frame callback or a buffer's release. Hide drops the buffers but keeps the surface, and
 * Destroy drops both.
 */
#include "LayerSurface.h"

#include "../../core/Rects.h"

#include <algorithm>
#include <cstring>

namespace vcl::qt::wayland {

LayerSurface::LayerSurface(Display& display, const PixelBuffer& picture, PointerClient& pointer,
                           std::function<void()> closed)
    : display_(display), picture_(picture), pointer_(pointer), closed_(std::move(closed))
{
}

LayerSurface::~LayerSurface() { Destroy(); }

TPoint LayerSurface::Create(TPoint at)
{
    surface_.reset(wl_compositor_create_surface(display_.Compositor()));
    display_.ThePointer().Attach(surface_.get(), pointer_);
    // If the output found begins at (1920, 0) and does not contain (100, 50), the place becomes
    // (2020, 50). The caller gets the corrected place back.
    const wayland::Output* output = display_.OutputAt(at);
    // A place on no output (the layout begins elsewhere): the same place on the first output.
    if (output && !output->logical.Contains(at))
        at = {output->logical.Left + at.X, output->logical.Top + at.Y};
    // The name is kept, not the pointer: PlaceOnOutput looks the output up again and copes with
    // finding none.
    output_ = output ? output->name : 0;
    layer_.reset(zwlr_layer_shell_v1_get_layer_surface(display_.LayerShell(), surface_.get(),
                                                       output ? output->output.get() : nullptr,
                                                       ZWLR_LAYER_SHELL_V1_LAYER_TOP, "huepick"));
    // Static because libwayland keeps the pointer to the listener instead of copying it.
    static const zwlr_layer_surface_v1_listener listener = {
        .configure = [](void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t,
                        std::uint32_t) { static_cast<LayerSurface*>(data)->Configured(serial); },
        .closed = [](void* data, zwlr_layer_surface_v1*) { static_cast<LayerSurface*>(data)->closed_(); },
    };
    zwlr_layer_surface_v1_add_listener(layer_.get(), &listener, this);
    return at;
}

void LayerSurface::Map(TPoint at)
{
    // Mapped anew: the state is sent again, and the compositor's configure brings the pixels.
    zwlr_layer_surface_v1_set_size(layer_.get(), static_cast<std::uint32_t>(picture_.Width),
                                   static_cast<std::uint32_t>(picture_.Height));
    // Anchored to these two edges, the surface is placed by its top and left margins.
    zwlr_layer_surface_v1_set_anchor(layer_.get(),
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // Over ordinary windows and bars, pushing nothing aside, never taking the keyboard.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_.get(), -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_.get(),
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    PlaceOnOutput(at);
    // Layer-shell wants this first commit without a buffer; attaching one before the configure is
    // acknowledged is a protocol error.
    wl_surface_commit(surface_.get());
    mapped_ = true;
    configured_ = false;
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        buffers_[i] = ShmBuffer::Make(display_.Shm(), picture_.Width, picture_.Height);
        if (buffers_[i])
            buffers_[i]->onRelease = [this] { CommitIfDue(); };
        // A new buffer holds nothing of the picture, so all of it is owed.
        stale_[i] = {0, 0, picture_.Width, picture_.Height};
    }
}

void LayerSurface::Hide()
{
    if (!mapped_)
        return;
    // Committing a null buffer is what unmaps a surface.
    wl_surface_attach(surface_.get(), nullptr, 0, 0);
    wl_surface_commit(surface_.get());
    mapped_ = configured_ = false;
    // A callback left pending here would hold up CommitIfDue after the next Map.
    frameCallback_.reset();
    // The compositor need not give back the buffers of an unmapped surface: new ones next time.
    for (auto& buffer : buffers_)
        buffer.reset();
}

void LayerSurface::Destroy()
{
    Hide();
    if (surface_)
        display_.ThePointer().Detach(surface_.get());
    // The layer object is the surface's role and has to go before the surface.
    layer_.reset();
    surface_.reset();
}

void LayerSurface::MoveTo(TPoint at)
{
    if (!mapped_)
        return;  // placed when it maps
    PlaceOnOutput(at);
    wl_surface_commit(surface_.get());
}

void LayerSurface::PlaceOnOutput(TPoint at)
{
    const wayland::Output* output = display_.OutputNamed(output_);
    const TPoint from = output ? TPoint{output->logical.Left, output->logical.Top} : TPoint{};
    // The margins run top, right, bottom, left, counted from the output's corner: on an output at
    // (1920, 0), the place (2000, 30) gives top 30 and left 80.
    zwlr_layer_surface_v1_set_margin(layer_.get(), at.Y - from.Y, 0, 0, at.X - from.X);
}

void LayerSurface::Configured(std::uint32_t serial)
{
    // Acknowledged before any commit that answers it, and even when the surface has been hidden
    // meanwhile.
    zwlr_layer_surface_v1_ack_configure(layer_.get(), serial);
    if (!mapped_)
        return;
    // Nothing is on screen at the first configure after Map, so the whole picture counts as
    // changed.
    if (!configured_)
        damage_ = {0, 0, picture_.Width, picture_.Height};
    configured_ = true;
    CommitIfDue();
}

void LayerSurface::Damage(const TRect& area)
{
    damage_ = Union(damage_, area);
    // Both buffers miss the change. One catches up at the next commit, the other only when its own
    // turn comes, so a stale area can exceed damage_.
    for (TRect& stale : stale_)
        stale = Union(stale, area);
}

void LayerSurface::CommitIfDue()
{
    if (!configured_ || frameCallback_ || damage_.IsEmpty())
        return;
    const auto free = std::find_if(buffers_.begin(), buffers_.end(), [](const auto& b) { return b && !b->Busy(); });
    if (free == buffers_.end())
        return;  // a buffer's release comes back here
    ShmBuffer& buffer = **free;
    TRect& stale = stale_[static_cast<std::size_t>(free - buffers_.begin())];
    // Clipped so that the copy stays inside the picture. The buffers were made at Map with the
    // picture's size, which must not change while it is mapped.
    stale = Intersection(stale, {0, 0, picture_.Width, picture_.Height});
    // Offsets count pixels, lengths bytes at 4 a pixel: in a picture 200 wide, columns 10 to 30 of
    // row 5 start at pixel 1010 and take 80 bytes.
    for (int y = stale.Top; y < stale.Bottom; ++y)
        std::memcpy(buffer.Pixels() + static_cast<std::size_t>(y) * picture_.Width + stale.Left,
                    picture_.Pixels.data() + static_cast<std::size_t>(y) * picture_.Width + stale.Left,
                    static_cast<std::size_t>(stale.Width()) * 4);
    stale = {};
    wl_surface_attach(surface_.get(), buffer.Buffer(), 0, 0);
    buffer.Attached();
    // The compositor is told what differs from the last commit, not what this buffer lacked.
    wl_surface_damage(surface_.get(), damage_.Left, damage_.Top, damage_.Width(), damage_.Height());
    damage_ = {};
    static const wl_callback_listener frameDone = {
        .done = [](void* data, wl_callback*, std::uint32_t) {
            auto& self = *static_cast<LayerSurface*>(data);
            // Cleared first, since CommitIfDue returns while a callback is pending.
            self.frameCallback_.reset();
            self.CommitIfDue();
        },
    };
    // Requested before the commit, because the callback belongs to the commit that follows it.
    frameCallback_.reset(wl_surface_frame(surface_.get()));
    wl_callback_add_listener(frameCallback_.get(), &frameDone, this);
    wl_surface_commit(surface_.get());
}

}  // namespace vcl::qt::wayland
