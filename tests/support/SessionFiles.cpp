/*
 * Finds programs, files and sockets, starts programs in a desktop session's environment, and
 * carries the pointer client's exchange over its socket. For a start, StartInSession merges the
 * variables, InEnvironment turns them into a command line, and Process runs it. On the pointer's
 * side each command goes through Send, which blocks until the answer line has come, so one
 * caller's commands are taken in order. Captured pixels follow that answer on the same socket.
 */
#include "SessionFiles.h"
#include "PointerClient.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // A missing colon makes end the string's size, so the last folder is looked at too. For
    // "/a:/b" start goes 0, 3, 6, and 6 is past the size of 5.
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
    // The folder's order is unspecified, so which socket is found is open when several names
    // match. A folder that cannot be opened gives nothing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && entry.is_socket(ignored))
            return entry.path().string();
    }
    return {};
}

PointerClient::~PointerClient()
{
    // The object owns the descriptor it was given. Resetting client_ then ends the process and
    // waits for it.
    close(socket_);
    client_.reset();
}

void PointerClient::Send(const std::string& command) const
{
    const std::string line = command + "\n";
    // A client that ended fails the test, rather than end it with SIGPIPE and leave its
    // compositor behind.
    if (send(socket_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("the pointer's client does not listen; see " + client_->Log());
    std::string answer;
    pollfd p{socket_, POLLIN, 0};
    char c = 0;
    // Reading byte by byte takes nothing past the newline, where a capture's pixels may already
    // follow. A timeout or a closed socket leaves the answer short, which the check below rejects.
    while (c != '\n' && poll(&p, 1, 10000) > 0 && read(socket_, &c, 1) == 1)
        answer += c;
    if (answer != "ok\n")
        throw std::runtime_error("the pointer's client did not take '" + command + "'; see " + client_->Log());
}

void PointerClient::HandClick(int x, int y) const
{
    Move(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Down();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Up();
}

std::vector<std::uint32_t> PointerClient::CapturePixels(int x, int y, int width, int height) const
{
    Send("capture " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
         std::to_string(height));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    auto* at = reinterpret_cast<char*>(pixels.data());
    // Counted in bytes, four a pixel: 150 x 150 pixels make 90000. They are stored as they come,
    // so the client must send them in this machine's byte order.
    std::size_t left = pixels.size() * sizeof pixels[0];
    pollfd p{socket_, POLLIN, 0};
    // One read may return only part of the picture, so at and left move on by what came.
    while (left > 0 && poll(&p, 1, 10000) > 0) {
        const ssize_t n = read(socket_, at, left);
        if (n <= 0)
            break;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    if (left > 0)
        throw std::runtime_error("the client's eyes sent too few pixels; see " + client_->Log());
    return pixels;
}

std::unique_ptr<Process> StartInSession(std::map<std::string, std::string> session,
                                        const std::map<std::string, std::string>& env, std::vector<std::string> argv,
                                        const std::string& log, int extraFd)
{
    // session is a copy, so the caller's map stays as it was. An empty value in env removes that
    // variable, since InEnvironment leaves it out.
    for (const auto& [name, value] : env)
        session[name] = value;
    // Process would pass on the test's environment, but the command's env -i drops it.
    return std::make_unique<Process>(InEnvironment(session, argv), std::map<std::string, std::string>{}, log, extraFd);
}

void KeepSanitizerSettings(std::map<std::string, std::string>& env)
{
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            env[name] = value;
}

std::vector<std::string> InEnvironment(const std::map<std::string, std::string>& env, const std::vector<std::string>& argv)
{
    // The assignments must stand before the program, as env runs the first word that is not one.
    // A=1 with an empty B gives: env -i A=1 program.
    std::vector<std::string> command = {"env", "-i"};
    for (const auto& [name, value] : env)
        if (!value.empty())
            command.push_back(name + "=" + value);
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

}  // namespace testing_support
