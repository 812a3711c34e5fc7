// A wl_shm buffer of 32-bit pixels in memory shared with the compositor, unmapped and closed
// when it goes.
#pragma once

#include "WaylandClient.h"

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace test_clients {
// Each client is one file: the buffer's proxy destroyers are static functions of its own.
namespace {

class ShmBuffer {
public:
    ShmBuffer(wl_shm* shm, int width, int height, std::uint32_t format = WL_SHM_FORMAT_XRGB8888)
        : width_(width), height_(height), size_(static_cast<std::size_t>(width) * height * 4)
    {
        fd_ = memfd_create("huepick-test-buffer", MFD_CLOEXEC);
        Check(fd_ >= 0 && ftruncate(fd_, static_cast<off_t>(size_)) == 0, "cannot make shared memory");
        void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        Check(memory != MAP_FAILED, "cannot map shared memory");
        pixels_ = static_cast<std::uint32_t*>(memory);
        Owned<wl_shm_pool, wl_shm_pool_destroy> pool(wl_shm_create_pool(shm, fd_, static_cast<std::int32_t>(size_)));
        buffer_.reset(wl_shm_pool_create_buffer(pool.get(), 0, width, height, width * 4, format));
    }
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;
    ~ShmBuffer()
    {
        buffer_.reset();
        munmap(pixels_, size_);
        close(fd_);
    }

    wl_buffer* Buffer() const { return buffer_.get(); }
    std::uint32_t* Row(int y) const { return pixels_ + static_cast<std::size_t>(y) * width_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_, height_;
    std::size_t size_;
    int fd_ = -1;
    std::uint32_t* pixels_ = nullptr;
    Owned<wl_buffer, wl_buffer_destroy> buffer_;
};

}  // namespace
}  // namespace test_clients
