// How often a thread of a process has gone to sleep and been woken, from /proc: a count that
// stays the same while the thread sleeps.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/types.h>

namespace testing_support {

// The voluntary context switches of one thread, from its folder in /proc.
inline long VoluntarySwitches(const std::filesystem::path& task)
{
    std::ifstream status(task / "status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return 0;
}

// The voluntary context switches of the process's thread of that name; -1 where it has none.
inline long Wakeups(pid_t pid, const std::string& threadName)
{
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == threadName)
            return VoluntarySwitches(task.path());
    }
    return -1;
}

// The voluntary context switches of all the process's threads together.
inline long AllWakeups(pid_t pid)
{
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    long sum = 0;
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ignored))
        sum += VoluntarySwitches(task.path());
    return sum;
}

}  // namespace testing_support
