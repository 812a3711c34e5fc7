/*
 * Makes tightly packed shared-memory pictures and passes the compositor's release event on to the
 * picture it concerns.
 */
#include "ShmBuffer.h"

#include <utility>

namespace vcl::qt::wayland {

namespace {

const wl_buffer_listener bufferListener = {
    .release = [](void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->Released(); },
};

}  // namespace

std::unique_ptr<ShmBuffer> ShmBuffer::Make(wl_shm* shm, int width, int height, bool alpha)
{
    if (!shm || width <= 0 || height <= 0)
        return nullptr;
    // Widening width first makes the whole product std::size_t; 100 x 50 pixels take 20000 bytes.
    auto memory = SharedMemory::Make("huepick-window", static_cast<std::size_t>(width) * height * 4);
    if (!memory)
        return nullptr;
    std::unique_ptr<ShmBuffer> made(new ShmBuffer(width, height, std::move(memory)));
    made->buffer_ = made->memory_->Buffer(shm, width, height, width * 4,
                                          alpha ? WL_SHM_FORMAT_ARGB8888 : WL_SHM_FORMAT_XRGB8888);
    // The listener keeps this raw address, which stays good when the unique_ptr moves because the
    // object itself does not.
    wl_buffer_add_listener(made->buffer_.get(), &bufferListener, made.get());
    return made;
}

ShmBuffer::ShmBuffer(int width, int height, std::unique_ptr<SharedMemory> memory)
    : width_(width), height_(height), memory_(std::move(memory))
{
}

}  // namespace vcl::qt::wayland
