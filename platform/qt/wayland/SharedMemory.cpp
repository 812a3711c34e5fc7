/*
 * Backs a memory file with a shared mapping and cuts compositor buffers from it; the descriptor
 * stays open because each Buffer call passes it on.
 */
#include "SharedMemory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace vcl::qt::wayland {

std::unique_ptr<SharedMemory> SharedMemory::Make(const char* name, std::size_t size)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // A new memfd is empty, so it gets its length before mapping; a failed resize joins the failed
    // map's path.
    void* memory = ftruncate(fd, static_cast<off_t>(size)) == 0
                       ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<SharedMemory>(new SharedMemory(fd, static_cast<std::uint8_t*>(memory), size));
}

SharedMemory::~SharedMemory()
{
    munmap(data_, size_);
    close(fd_);
}

Owned<wl_buffer> SharedMemory::Buffer(wl_shm* shm, int width, int height, int stride, std::uint32_t format) const
{
    // The pool may go on return: the protocol keeps its memory for buffers made from it.
    const Owned<wl_shm_pool> pool(wl_shm_create_pool(shm, fd_, static_cast<std::int32_t>(size_)));
    return Owned<wl_buffer>(wl_shm_pool_create_buffer(pool.get(), 0, width, height, stride, format));
}

}  // namespace vcl::qt::wayland
