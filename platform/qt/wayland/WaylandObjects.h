// Wayland protocol objects owned like any other resource: destroyed with their owner, on every
// way out.
#pragma once

#include <wayland-client.h>
#include <relative-pointer-unstable-v1-client-protocol.h>
#include <wayland-cursor.h>
#include <wlr-screencopy-unstable-v1-client-protocol.h>
#include <xdg-output-unstable-v1-client-protocol.h>

// The layer shell's header names a parameter "namespace".
#define namespace name_space
#include <wlr-layer-shell-unstable-v1-client-protocol.h>
#undef namespace

#include <memory>

namespace vcl::qt::wayland {

// Closes the connection itself, so proxies made on it must be destroyed earlier: an owner declares
// its display before them, or resets them first.
inline void Destroy(wl_display* p) { wl_display_disconnect(p); }
inline void Destroy(wl_registry* p) { wl_registry_destroy(p); }
inline void Destroy(wl_compositor* p) { wl_compositor_destroy(p); }
inline void Destroy(wl_shm* p) { wl_shm_destroy(p); }
// Buffers already made from the pool stay valid; the compositor drops the memory when the last of
// them goes.
inline void Destroy(wl_shm_pool* p) { wl_shm_pool_destroy(p); }
inline void Destroy(wl_buffer* p) { wl_buffer_destroy(p); }
inline void Destroy(wl_surface* p) { wl_surface_destroy(p); }
inline void Destroy(wl_callback* p) { wl_callback_destroy(p); }
inline void Destroy(wl_seat* p) { wl_seat_destroy(p); }
inline void Destroy(wl_pointer* p) { wl_pointer_destroy(p); }
inline void Destroy(wl_output* p) { wl_output_destroy(p); }
// The theme also owns the buffers of its cursor images, so those must not be put in an Owned of
// their own.
inline void Destroy(wl_cursor_theme* p) { wl_cursor_theme_destroy(p); }
inline void Destroy(zwlr_layer_shell_v1* p) { zwlr_layer_shell_v1_destroy(p); }
inline void Destroy(zwlr_layer_surface_v1* p) { zwlr_layer_surface_v1_destroy(p); }
inline void Destroy(zxdg_output_manager_v1* p) { zxdg_output_manager_v1_destroy(p); }
inline void Destroy(zxdg_output_v1* p) { zxdg_output_v1_destroy(p); }
inline void Destroy(zwp_relative_pointer_manager_v1* p) { zwp_relative_pointer_manager_v1_destroy(p); }
inline void Destroy(zwp_relative_pointer_v1* p) { zwp_relative_pointer_v1_destroy(p); }
inline void Destroy(zwlr_screencopy_manager_v1* p) { zwlr_screencopy_manager_v1_destroy(p); }
inline void Destroy(zwlr_screencopy_frame_v1* p) { zwlr_screencopy_frame_v1_destroy(p); }

// Overload resolution on T picks the matching Destroy, so owning a new protocol type takes one
// more overload above; without it, the first use fails to compile.
template <class T>
struct Destroyer {
    // unique_ptr calls this only for a non-null pointer, so the overloads need no check.
    void operator()(T* object) const { Destroy(object); }
};

// The deleter has no state.
template <class T>
using Owned = std::unique_ptr<T, Destroyer<T>>;

}  // namespace vcl::qt::wayland
