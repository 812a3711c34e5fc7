/*
 * Follows the seat's pointer and passes its events to the client of the surface it is over. The C
 * listeners cast their data back to the Pointer and call its methods. Enter sets focus_, which
 * motion and buttons then depend on; Leave, Detach and loss of the pointer clear it. MovedTo
 * stores the last position, since a button event brings none.
 */
#include "WaylandPointer.h"

#include "../PremultipliedAlpha.h"
#include "../QtCursor.h"

#include <linux/input-event-codes.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace vcl::qt::wayland {

namespace {

// Rounds down rather than towards zero, since positions left of or above the surface are negative
// while a press holds the pointer: 12.75 gives 12 and -0.25 gives -1, not 0.
TPoint Local(wl_fixed_t x, wl_fixed_t y)
{
    return {static_cast<int>(std::floor(wl_fixed_to_double(x))), static_cast<int>(std::floor(wl_fixed_to_double(y)))};
}

// The picture as the compositor takes it (premultiplied alpha), with the hot spot's own pixel
// left out: a compositor that draws the cursor into the screen's pixels (a software cursor)
// then still shows the screen's pixel under the hot spot. The pixels left of and above it go
// too: wlroots puts a picture that reaches off an output's left or top edge one pixel right or
// down of its place (it truncates the picture's origin towards zero).
std::unique_ptr<ShmBuffer> CursorPicture(wl_shm* shm, const HCURSOR__& cursor)
{
    const PixelBuffer& image = cursor.Image;
    auto picture = ShmBuffer::Make(shm, image.Width, image.Height, true);
    if (!picture)
        return nullptr;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            // A hot spot at (8, 8) clears the four pixels whose x and y are 7 or 8; at (0, 0) only
            // one pixel goes, as no coordinate is -1.
            const bool hotSpot = (x == cursor.HotSpot.X || x == cursor.HotSpot.X - 1) &&
                                 (y == cursor.HotSpot.Y || y == cursor.HotSpot.Y - 1);
            picture->Pixels()[y * image.Width + x] =
                hotSpot ? 0 : Premultiplied(image.At(x, y));
        }
    return picture;
}

}  // namespace

const wl_seat_listener Pointer::seatListener = {
    .capabilities = [](void* data, wl_seat*, std::uint32_t capabilities) {
        static_cast<Pointer*>(data)->Capabilities(capabilities);
    },
    .name = [](void*, wl_seat*, const char*) {},
};

const wl_pointer_listener Pointer::pointerListener = {
    .enter = [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                wl_fixed_t y) { static_cast<Pointer*>(data)->Enter(serial, surface, x, y); },
    .leave = [](void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
        static_cast<Pointer*>(data)->Leave(surface);
    },
    .motion = [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        static_cast<Pointer*>(data)->Motion(x, y);
    },
    .button = [](void* data, wl_pointer*, std::uint32_t, std::uint32_t time, std::uint32_t button,
                 std::uint32_t state) { static_cast<Pointer*>(data)->Button(time, button, state); },
    .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    .axis_value120 = nullptr,  // not sent below version 8
};

// The two unnamed fixed-point values are the movement without pointer acceleration; the client
// gets the accelerated dx and dy, fractions included.
const zwp_relative_pointer_v1_listener Pointer::relativeListener = {
    .relative_motion = [](void* data, zwp_relative_pointer_v1*, std::uint32_t, std::uint32_t, wl_fixed_t dx,
                          wl_fixed_t dy, wl_fixed_t, wl_fixed_t) {
        auto& self = *static_cast<Pointer*>(data);
        if (const auto it = self.clients_.find(self.focus_); self.focus_ && it != self.clients_.end())
            it->second->PointerMovedBy(wl_fixed_to_double(dx), wl_fixed_to_double(dy));
    },
};

Pointer::Pointer(wl_compositor* compositor, wl_shm* shm, zwp_relative_pointer_manager_v1* relativePointers)
    : shm_(shm), relativePointers_(relativePointers), cursorSurface_(wl_compositor_create_surface(compositor))
{
    // The desktop's arrow for the default cursor, from the theme and size it names.
    const char* size = std::getenv("XCURSOR_SIZE");
    // atoi gives 0 for text that is no number, so a missing, unreadable or negative size becomes
    // 24.
    const int pixels = size ? std::atoi(size) : 0;
    theme_.reset(wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), pixels > 0 ? pixels : 24, shm));
}

Pointer::~Pointer() = default;

void Pointer::BindSeat(wl_registry* registry, std::uint32_t name, std::uint32_t version)
{
    if (seat_)
        return;
    // Capped at 5, which stays below version 8, where axis_value120 may come and libwayland would
    // abort on its null handler.
    seat_.reset(static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u))));
    wl_seat_add_listener(seat_.get(), &seatListener, this);
}

void Pointer::Capabilities(std::uint32_t capabilities)
{
    const bool has = capabilities & WL_SEAT_CAPABILITY_POINTER;
    // Capabilities may be announced again while the pointer is still there; the check keeps the
    // existing object and its listener.
    if (has && !pointer_) {
        pointer_.reset(wl_seat_get_pointer(seat_.get()));
        wl_pointer_add_listener(pointer_.get(), &pointerListener, this);
        if (relativePointers_) {
            relative_.reset(zwp_relative_pointer_manager_v1_get_relative_pointer(relativePointers_, pointer_.get()));
            zwp_relative_pointer_v1_add_listener(relative_.get(), &relativeListener, this);
        }
    } else if (!has && pointer_) {
        // The client is told while focus_ still names its surface; then the relative pointer goes
        // before the wl_pointer it was made from.
        Leave(focus_);
        relative_.reset();
        pointer_.reset();
    }
}

void Pointer::Attach(wl_surface* surface, PointerClient& client) { clients_[surface] = &client; }

// Drops the client without calling PointerLeft. The map holds plain pointers, so this must run
// before the client is destroyed.
void Pointer::Detach(wl_surface* surface)
{
    clients_.erase(surface);
    if (focus_ == surface)
        focus_ = nullptr;
}

void Pointer::Enter(std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
{
    // The compositor ignores a wl_pointer_set_cursor without the latest enter's serial, so it is
    // stored before ShowCursor sends it.
    enterSerial_ = serial;
    const auto it = clients_.find(surface);
    if (it == clients_.end())
        return;
    focus_ = surface;
    ShowCursor();
    MovedTo(x, y);
}

void Pointer::Leave(wl_surface* surface)
{
    // libwayland hands over null for a surface the program has already destroyed, and Capabilities
    // passes a null focus_ when the pointer is over nothing.
    if (!surface || surface != focus_)
        return;
    focus_ = nullptr;
    if (const auto it = clients_.find(surface); it != clients_.end())
        it->second->PointerLeft();
}

void Pointer::Motion(wl_fixed_t x, wl_fixed_t y)
{
    if (focus_)
        MovedTo(x, y);
}

void Pointer::MovedTo(wl_fixed_t x, wl_fixed_t y)
{
    const auto it = clients_.find(focus_);
    if (it == clients_.end())
        return;
    local_ = Local(x, y);
    // The origin is asked for at each move, as the surface may have moved too. With an origin of
    // (100, 50), a local x of 12.75 makes the layout x 112.75, while the client gets 12. seen_ is
    // set first, so Position is current inside PointerMoved.
    const TPoint origin = it->second->SurfaceOrigin();
    seen_ = LayoutPoint{origin.X + wl_fixed_to_double(x), origin.Y + wl_fixed_to_double(y)};
    it->second->PointerMoved(local_);
}

void Pointer::Button(std::uint32_t time, std::uint32_t button, std::uint32_t state)
{
    TMouseButton which;
    switch (button) {
    case BTN_LEFT: which = mbLeft; break;
    case BTN_RIGHT: which = mbRight; break;
    case BTN_MIDDLE: which = mbMiddle; break;
    default: return;
    }
    if (const auto it = clients_.find(focus_); focus_ && it != clients_.end())
        it->second->PointerButton(which, state == WL_POINTER_BUTTON_STATE_PRESSED, time, local_);
}

void Pointer::SetCursor(HCURSOR cursor)
{
    // A picture that could not be made is stored as null, so it is not tried again and ShowCursor
    // falls back on the theme's arrow.
    if (cursor && !pictures_.contains(cursor))
        pictures_[cursor] = CursorPicture(shm_, *cursor);
    cursor_ = cursor;
    ShowCursor();
}

void Pointer::ShowCursor()
{
    // Until the pointer is over one of the surfaces the choice only waits in cursor_; Enter calls
    // here again.
    if (!pointer_ || !focus_)
        return;
    wl_buffer* buffer = nullptr;
    TPoint hotSpot;
    if (const auto it = pictures_.find(cursor_); cursor_ && it != pictures_.end() && it->second) {
        buffer = it->second->Buffer();
        hotSpot = cursor_->HotSpot;
    } else if (wl_cursor* arrow = theme_ ? wl_cursor_theme_get_cursor(theme_.get(), "left_ptr") : nullptr) {
        // Only the first frame of an animated arrow is used. Its buffer belongs to the theme and
        // must not be destroyed here.
        wl_cursor_image* image = arrow->images[0];
        buffer = wl_cursor_image_get_buffer(image);
        hotSpot = {static_cast<int>(image->hotspot_x), static_cast<int>(image->hotspot_y)};
    }
    if (!buffer)
        return;  // no picture to show: the compositor's cursor stays
    wl_surface_attach(cursorSurface_.get(), buffer, 0, 0);
    wl_surface_damage(cursorSurface_.get(), 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(cursorSurface_.get());
    wl_pointer_set_cursor(pointer_.get(), enterSerial_, cursorSurface_.get(), hotSpot.X, hotSpot.Y);
}

}  // namespace vcl::qt::wayland
