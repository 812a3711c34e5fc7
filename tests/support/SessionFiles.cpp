#include "SessionFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string SocketIn(const std::string& folder, const std::string& prefix)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && entry.is_socket(ignored))
            return entry.path().string();
    }
    return {};
}

void SendCommand(int socket, const std::string& command, const std::string& log)
{
    const std::string line = command + "\n";
    if (send(socket, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("the test client does not listen; see " + log);
    std::string answer;
    pollfd p{socket, POLLIN, 0};
    char c = 0;
    while (c != '\n' && poll(&p, 1, 10000) > 0 && read(socket, &c, 1) == 1)
        answer += c;
    if (answer != "ok\n")
        throw std::runtime_error("the test client did not take '" + command + "'; see " + log);
}

}  // namespace testing_support
