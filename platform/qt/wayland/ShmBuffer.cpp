#include "ShmBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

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
    const std::size_t size = static_cast<std::size_t>(width) * height * 4;
    const int fd = memfd_create("huepick-window", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    void* memory = ftruncate(fd, static_cast<off_t>(size)) == 0
                       ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    std::unique_ptr<ShmBuffer> made(new ShmBuffer(width, height, fd, static_cast<std::uint32_t*>(memory)));
    const Owned<wl_shm_pool> pool(wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size)));
    made->buffer_.reset(wl_shm_pool_create_buffer(pool.get(), 0, width, height, width * 4, alpha ? WL_SHM_FORMAT_ARGB8888 : WL_SHM_FORMAT_XRGB8888));
    wl_buffer_add_listener(made->buffer_.get(), &bufferListener, made.get());
    return made;
}

ShmBuffer::ShmBuffer(int width, int height, int fd, std::uint32_t* pixels)
    : width_(width), height_(height), fd_(fd), pixels_(pixels)
{
}

ShmBuffer::~ShmBuffer()
{
    buffer_.reset();
    munmap(pixels_, static_cast<std::size_t>(width_) * height_ * 4);
    close(fd_);
}

}  // namespace vcl::qt::wayland
