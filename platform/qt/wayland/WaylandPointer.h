// The seat's pointer over HUEPICK's own surfaces: it hands enter, motion and buttons to the
// window under it, knows the pointer's place in the output layout while it is over one of
// them or held by a press there, and shows the program's cursor.
#pragma once

#include "LayoutPoint.h"
#include "ShmBuffer.h"
#include "WaylandObjects.h"

#include <vcl/Types.h>
#include <vcl/Classes.h>
#include <vcl/WinApi.h>

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace vcl::qt::wayland {

// A surface of the program's that takes pointer input, in its own (surface-local) pixels.
class PointerClient {
public:
    virtual ~PointerClient() = default;
    // The surface's top-left corner in the layout, as the compositor places it now.
    virtual TPoint SurfaceOrigin() const = 0;
    virtual void PointerMoved(TPoint local) = 0;
    // How far the pointer moved, in the layout's pixels, where the compositor says so.
    virtual void PointerMovedBy(double dx, double dy) = 0;
    virtual void PointerButton(TMouseButton button, bool pressed, std::uint32_t timeMs, TPoint local) = 0;
    virtual void PointerLeft() = 0;
};

class Pointer {
public:
    // Relative motion comes where the compositor offers relative pointers (nullptr: none).
    Pointer(wl_compositor* compositor, wl_shm* shm, zwp_relative_pointer_manager_v1* relativePointers);
    ~Pointer();
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;

    void BindSeat(wl_registry* registry, std::uint32_t name, std::uint32_t version);
    void Attach(wl_surface* surface, PointerClient& client);
    void Detach(wl_surface* surface);
    // Whether PointerMovedBy reports each motion.
    bool ReportsMotionBy() const { return relative_ != nullptr; }

    // Where the pointer is in the layout, as last seen over one of the program's surfaces or
    // held by a press there (nothing tells where it went from there); nothing before that.
    std::optional<LayoutPoint> Position() const { return seen_; }
    // The cursor over the program's surfaces, and while held over the whole screen; nullptr for
    // the desktop's default.
    void SetCursor(HCURSOR cursor);
    // Sets the cursor again where the compositor may have put its own in its place (sway does
    // when an output comes or changes).
    void SetCursorAgain() { ShowCursor(); }

private:
    static const wl_seat_listener seatListener;
    static const wl_pointer_listener pointerListener;
    static const zwp_relative_pointer_v1_listener relativeListener;
    void Capabilities(std::uint32_t capabilities);
    void Enter(std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
    void Leave(wl_surface* surface);
    void Motion(wl_fixed_t x, wl_fixed_t y);
    void Button(std::uint32_t time, std::uint32_t button, std::uint32_t state);
    // The pointer moved to this local position on the focused surface.
    void MovedTo(wl_fixed_t x, wl_fixed_t y);
    void ShowCursor();

    wl_shm* shm_;
    zwp_relative_pointer_manager_v1* relativePointers_;
    Owned<wl_seat> seat_;
    Owned<wl_pointer> pointer_;
    Owned<zwp_relative_pointer_v1> relative_;
    std::map<wl_surface*, PointerClient*> clients_;
    // The surface the pointer is over (or held by), its client and the local position there.
    wl_surface* focus_ = nullptr;
    std::uint32_t enterSerial_ = 0;
    TPoint local_;
    std::optional<LayoutPoint> seen_;
    // The cursor: the program's own picture, or the theme's arrow.
    Owned<wl_surface> cursorSurface_;
    Owned<wl_cursor_theme> theme_;
    HCURSOR cursor_ = nullptr;
    std::map<HCURSOR, std::unique_ptr<ShmBuffer>> pictures_;  // made once for each cursor
};

}  // namespace vcl::qt::wayland
