// A child process started by a test and ended by its PID when the test is done, pass or fail.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_support {

class Process {
public:
    // Starts argv[0] (looked up on PATH) with the test's environment plus `env`; output goes
    // to `log` (or nowhere). extraFd, if not -1, is passed on as the same descriptor number.
    Process(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {},
            const std::string& log = "/dev/null", int extraFd = -1);
    Process(Process&& other) noexcept;
    Process& operator=(Process&&) = delete;
    Process(const Process&) = delete;
    ~Process();

    pid_t Pid() const { return pid_; }
    const std::string& Log() const { return log_; }
    // The exit code once it has exited within the time, or nothing; a signal reads as 128 + n.
    std::optional<int> WaitFor(std::chrono::milliseconds timeout);
    bool Running();
    void Terminate();
    // User and system CPU time used so far, all threads, in clock ticks (from /proc).
    long CpuTicks() const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string log_;
};

// Why a program showed no window: its exit code, or where its threads wait (from gdb); and
// where its output is.
std::string WhyNoWindow(Process& program);

// Starts an X server (Xvfb, Xephyr, Xwayland) that picks its own display number and reports it
// on a pipe; display is then ":N".
std::unique_ptr<Process> StartXServer(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                                      const std::string& log, std::string& display);

// Runs a command to its end and returns its exit code.
int Run(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {});
// Runs a command to its end and returns what it wrote.
std::string Output(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {});

struct CommandOutput {
    std::optional<int> code;  // nothing when it ran out of time
    std::string text;         // standard output and error, as they came
};
// Runs a command to its end and returns its exit code and what it printed.
CommandOutput RunAndRead(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {},
                         std::chrono::seconds timeout = std::chrono::seconds(60));

}  // namespace testing_support
