// What the kernel tells of a process and its threads in /proc, for the tests and benchmarks.
// A process that has ended reads as empty: no fields, no value, no use.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_support {

// /proc/PID, or one of its threads' folders.
std::filesystem::path ProcFolder(pid_t pid);

// The fields of a folder's stat after the command's name (which may hold spaces): the state,
// field 3 of proc(5), comes first.
std::vector<std::string> StatFields(const std::filesystem::path& folder);

// The value of a line "Name:  value" of a folder's status, without the leading blanks.
std::string StatusValue(const std::filesystem::path& folder, const std::string& name);

// The inodes of the sockets a folder's process holds open.
std::set<std::string> SocketInodes(const std::filesystem::path& folder);

struct ThreadsUsage {
    double cpuSeconds = 0;  // from the scheduler's nanosecond counts
    long wakeups = 0;       // voluntary context switches: each is a wake from a wait
};
ThreadsUsage operator-(const ThreadsUsage& a, const ThreadsUsage& b);

// CPU and wake-ups summed over every thread of a process.
ThreadsUsage UsageOf(pid_t pid);

// The wake-ups of the process's thread of that name (a count that stays the same while the
// thread sleeps); -1 where it has none.
long Wakeups(pid_t pid, const std::string& threadName);

}  // namespace testing_support
