// A picture in memory shared with the compositor: one wl_buffer of 32-bit pixels over a memfd
// of its own, busy from its attach until the compositor releases it.
#pragma once

#include "SharedMemory.h"
#include "WaylandObjects.h"

#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace vcl::qt::wayland {

class ShmBuffer {
public:
    // nullptr where the memory cannot be had. XRGB8888, or with alpha (premultiplied) ARGB8888.
    static std::unique_ptr<ShmBuffer> Make(wl_shm* shm, int width, int height, bool alpha = false);
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* Buffer() const { return buffer_.get(); }
    std::uint32_t* Pixels() const { return reinterpret_cast<std::uint32_t*>(memory_->Data()); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Between an attach and the compositor's release the pixels must not change.
    bool Busy() const { return busy_; }
    void Attached() { busy_ = true; }
    // The compositor gave the buffer back.
    void Released()
    {
        busy_ = false;
        if (onRelease)
            onRelease();
    }
    std::function<void()> onRelease;

private:
    ShmBuffer(int width, int height, std::unique_ptr<SharedMemory> memory);

    int width_, height_;
    std::unique_ptr<SharedMemory> memory_;
    Owned<wl_buffer> buffer_;  // goes before the memory under it
    bool busy_ = false;
};

}  // namespace vcl::qt::wayland
