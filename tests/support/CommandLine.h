// The tests' own clients (a virtual pointer, mutter's remote desktop) take one command a line.
#pragma once

#include <string>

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

}  // namespace testing_support
