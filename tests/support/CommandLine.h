// The tests' own clients (a virtual pointer, mutter's remote desktop) take one command a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <linux/input-event-codes.h>
#include <unistd.h>

namespace testing_support {

// One line from the socket, without its end; false at its end.
inline bool ReadLine(int fd, std::string& line)
{
    line.clear();
    char c;
    while (read(fd, &c, 1) == 1) {
        if (c == '\n')
            return true;
        line += c;
    }
    return false;
}

// All of an answer onto the socket.
inline void WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, at, size);
        if (n <= 0)
            throw std::runtime_error("cannot answer");
        at += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The input event code of the commands' button number: 1 left, 2 middle, 3 right.
inline std::uint32_t ButtonCode(int button)
{
    switch (button) {
    case 2: return BTN_MIDDLE;
    case 3: return BTN_RIGHT;
    default: return BTN_LEFT;
    }
}

}  // namespace testing_support
