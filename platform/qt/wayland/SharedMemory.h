// Memory shared with the compositor: a memfd of its own, mapped; unmapped and closed when it
// goes, on every way out.
#pragma once

#include "WaylandObjects.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vcl::qt::wayland {

class SharedMemory {
public:
    // nullptr where the memory cannot be had.
    static std::unique_ptr<SharedMemory> Make(const char* name, std::size_t size);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    std::uint8_t* Data() const { return data_; }
    // A buffer over the memory, its rows `stride` bytes apart from the start.
    Owned<wl_buffer> Buffer(wl_shm* shm, int width, int height, int stride, std::uint32_t format) const;

private:
    SharedMemory(int fd, std::uint8_t* data, std::size_t size) : fd_(fd), data_(data), size_(size) {}

    int fd_;
    std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace vcl::qt::wayland
