// A segment of shared memory attached to an X connection: pixels go to or come from the
// server through it rather than through the socket.
#pragma once

#include <xcb/xcb.h>
#include <xcb/shm.h>

#include <cstddef>
#include <cstdint>

namespace vcl::qt::x11 {

// Whether the server offers MIT-SHM on the connection.
bool OffersSharedMemory(xcb_connection_t* c);

class SharedMemory {
public:
    SharedMemory() = default;
    // Empty where the system or the server refuses a segment of that size.
    SharedMemory(xcb_connection_t* c, std::size_t bytes);
    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    // Detached from the server and unmapped.
    ~SharedMemory();

    explicit operator bool() const { return data_ != nullptr; }
    xcb_shm_seg_t Id() const { return id_; }
    std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    void Release();

    xcb_connection_t* connection_ = nullptr;
    xcb_shm_seg_t id_ = 0;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace vcl::qt::x11
