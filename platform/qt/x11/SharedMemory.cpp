/*
 * Creates a System V shared memory segment, maps it here and has the X server map it too. An
 * object either owns a segment mapped on both sides or is empty, and data_ alone tells which. The
 * connection must outlive the object, since releasing sends a request over it.
 */
#include "SharedMemory.h"

#include "X11.h"

#include <utility>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace vcl::qt::x11 {

bool OffersSharedMemory(xcb_connection_t* c)
{
    // This reply belongs to xcb's cache and must not be freed, unlike the version reply.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_shm_id);
    return extension && extension->present &&
           Own(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr)) != nullptr;
}

SharedMemory::SharedMemory(xcb_connection_t* c, std::size_t bytes)
{
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return;
    void* memory = shmat(id, nullptr, 0);
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    // shmat reports failure as -1, not null. The checked request waits for the server, and no
    // error returned means it attached. Only then may the id be marked for removal below.
    const bool attached = memory != reinterpret_cast<void*>(-1) &&
                          !Own(xcb_request_check(c, xcb_shm_attach_checked(c, seg, static_cast<std::uint32_t>(id), 0)));
    // Gone once both sides have let go of it, however the program ends.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        if (memory != reinterpret_cast<void*>(-1))
            shmdt(memory);
        return;
    }
    connection_ = c;
    id_ = seg;
    data_ = static_cast<std::uint8_t*>(memory);
    size_ = bytes;
}

// Emptying other's data_ keeps its destructor from detaching the segment a second time.
SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)), id_(std::exchange(other.id_, 0)),
      data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept
{
    if (this != &other) {
        Release();
        connection_ = std::exchange(other.connection_, nullptr);
        id_ = std::exchange(other.id_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SharedMemory::~SharedMemory() { Release(); }

void SharedMemory::Release()
{
    if (!data_)
        return;
    // The detach would otherwise sit in xcb's buffer, and the server would keep the memory alive.
    xcb_shm_detach(connection_, id_);
    xcb_flush(connection_);
    shmdt(data_);
    data_ = nullptr;
}

}  // namespace vcl::qt::x11
