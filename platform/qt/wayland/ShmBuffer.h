// A picture in memory shared with the compositor: one wl_buffer of 32-bit pixels over a memfd
// of its own, busy from its attach until the compositor releases it.
#pragma once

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
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* Buffer() const { return buffer_.get(); }
    std::uint32_t* Pixels() const { return pixels_; }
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
    ShmBuffer(int width, int height, int fd, std::uint32_t* pixels);

    int width_, height_;
    int fd_;
    std::uint32_t* pixels_;
    Owned<wl_buffer> buffer_;
    bool busy_ = false;
};

}  // namespace vcl::qt::wayland
