/*
 * Reads figures of a process or thread out of the text files under /proc. Each call opens the
 * files afresh and keeps nothing, so two calls may see different moments. StatFields and
 * StatusValue parse one folder's file, and the per-thread functions walk a process's task folder
 * and use StatusValue for the wake-ups.
 */
#include "ProcFiles.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace testing_support {

namespace {

long WakeupsIn(const std::filesystem::path& task)
{
    const std::string value = StatusValue(task, "voluntary_ctxt_switches");
    return value.empty() ? 0 : std::stol(value);
}

}  // namespace

std::filesystem::path ProcFolder(pid_t pid) { return "/proc/" + std::to_string(pid); }

std::vector<std::string> StatFields(const std::filesystem::path& folder)
{
    std::ifstream stat(folder / "stat");
    const std::string line{std::istreambuf_iterator<char>(stat), {}};
    // The command's name may itself hold spaces and brackets, so the last ") " ends it: "42 (a) b)
    // S 1" leaves "S 1".
    const auto end = line.rfind(") ");
    if (end == std::string::npos)
        return {};
    std::istringstream rest(line.substr(end + 2));
    return {std::istream_iterator<std::string>(rest), {}};
}

std::string StatusValue(const std::filesystem::path& folder, const std::string& name)
{
    std::ifstream status(folder / "status");
    // The name must start the line and meet the colon, so voluntary_ctxt_switches does not match
    // the nonvoluntary line.
    for (std::string line; std::getline(status, line);)
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':') {
            const auto value = line.find_first_not_of(" \t", name.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    return {};
}

std::set<std::string> SocketInodes(const std::filesystem::path& folder)
{
    std::set<std::string> inodes;
    std::error_code gone;
    for (const auto& fd : std::filesystem::directory_iterator(folder / "fd", gone)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), gone).string();
        if (target.starts_with("socket:[") && target.ends_with(']'))
            inodes.insert(target.substr(8, target.size() - 9));
    }
    return inodes;
}

ThreadsUsage operator-(const ThreadsUsage& a, const ThreadsUsage& b)
{
    return {a.cpuSeconds - b.cpuSeconds, a.wakeups - b.wakeups};
}

// Only threads alive now are listed, so the sums can fall when a thread ends between two calls.
ThreadsUsage UsageOf(pid_t pid)
{
    ThreadsUsage usage;
    std::error_code gone;
    for (const auto& task : std::filesystem::directory_iterator(ProcFolder(pid) / "task", gone)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double runNs = 0;
        if (schedstat >> runNs)
            usage.cpuSeconds += runNs / 1e9;
        usage.wakeups += WakeupsIn(task.path());
    }
    return usage;
}

// The kernel keeps 15 characters of a thread's name; a longer threadName finds nothing.
long Wakeups(pid_t pid, const std::string& threadName)
{
    std::error_code gone;
    for (const auto& task : std::filesystem::directory_iterator(ProcFolder(pid) / "task", gone)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == threadName)
            return WakeupsIn(task.path());
    }
    return -1;
}

}  // namespace testing_support
