/*
 * Starts child processes with fork and exec, watches them by polling waitpid, and ends them with
 * signals. The helpers below build on the one class: each makes a Process, waits for it a limited
 * time, and leaves its destructor to end a child that is still running. Output is collected
 * through files rather than pipes, so a child that prints much cannot block on a reader. The X
 * server start is the exception in using a pipe, for the display number alone.
 */
#include "Process.h"

#include "ProcFiles.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

Process::Process(std::vector<std::string> argv, const std::map<std::string, std::string>& env, const std::string& log,
                 int extraFd)
    : log_(log)
{
    // The environment is put together before the fork, because in the child of a program with
    // several threads an allocation can hang on a lock another thread held. Entries of env replace
    // the test's own of the same name.
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : env)
        merged[k] = v;
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : merged)
        envStrings.push_back(k + "=" + v);
    // These arrays point into argv and envStrings, which must stay unchanged until exec; each ends
    // with the null pointer exec requires.
    std::vector<char*> cargv, cenv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : envStrings)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);

    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Dies with the test process, even when that one crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before prctl took effect, and then no signal would come. A
        // changed parent PID shows that.
        if (getppid() != parent)
            _exit(127);
        // Appending keeps what an earlier process wrote to the same log.
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        // Clears close-on-exec, so the descriptor stays open in the new program.
        if (extraFd >= 0)
            fcntl(extraFd, F_SETFD, 0);
        // The search uses the test's own PATH, not the one in cenv. A failed exec shows only
        // later, as exit code 127 from WaitFor.
        execvpe(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
}

Process::Process(Process&& other) noexcept : pid_(other.pid_), status_(other.status_), log_(std::move(other.log_))
{
    // Without a PID the moved-from object's destructor signals nothing.
    other.pid_ = -1;
}

Process::~Process() { Terminate(); }

long Process::CpuTicks() const
{
    // Fields 14 and 15 of stat: user and system time.
    const std::vector<std::string> fields = StatFields(ProcFolder(pid_));
    // The list starts at field 3, so field 14 is at index 11 and field 15 at index 12, which takes
    // 13 entries.
    if (fields.size() < 13)
        return -1;
    return std::stol(fields[11]) + std::stol(fields[12]);
}

std::optional<int> Process::WaitFor(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A child can be reaped only once, so its status is kept for later calls. waitpid comes before
    // the deadline check, so a zero timeout still looks once. Exit code 3 reads as 3, an end by
    // signal 9 as 137.
    while (!status_ && pid_ > 0) {
        int raw = 0;
        const pid_t r = waitpid(pid_, &raw, WNOHANG);
        if (r == pid_)
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        else if (std::chrono::steady_clock::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

bool Process::Running() { return pid_ > 0 && !WaitFor(std::chrono::milliseconds(0)); }

void Process::Terminate()
{
    // The optional is true for any exit code, 0 included. Once the child is reaped its PID may
    // belong to another process, so no signal may be sent.
    if (pid_ <= 0 || WaitFor(std::chrono::milliseconds(0)))
        return;
    kill(pid_, SIGTERM);
    // A child that ignores SIGTERM for three seconds is killed; the second wait reaps it.
    if (!WaitFor(std::chrono::seconds(3))) {
        kill(pid_, SIGKILL);
        WaitFor(std::chrono::seconds(3));
    }
}

std::string WhyNoWindow(Process& program)
{
    const std::string output = "\nits output is in " + program.Log();
    if (const auto code = program.WaitFor(std::chrono::milliseconds(0)))
        return "it exited with " + std::to_string(*code) + output;
    const std::string log = "/tmp/huepick-why-" + std::to_string(program.Pid()) + ".txt";
    // Attaches gdb to the running program, which may take up to a minute, and reads the log
    // afterwards.
    Process gdb({"gdb", "-p", std::to_string(program.Pid()), "-batch", "-ex", "thread apply all bt"}, {}, log);
    gdb.WaitFor(std::chrono::seconds(60));
    std::ifstream in(log);
    const std::string threads((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(log.c_str());
    return "it is still running, its threads:\n" + threads + output;
}

namespace {

// Reads the display number a server writes to the descriptor once it accepts connections.
std::string ReadDisplayNumber(int fd)
{
    // The 15 seconds apply to each byte, not to the whole number. A newline, the pipe's end or a
    // timeout stops the reading.
    std::string number;
    pollfd p{fd, POLLIN, 0};
    char c;
    while (poll(&p, 1, 15000) > 0 && read(fd, &c, 1) == 1 && c != '\n')
        number += c;
    if (number.empty())
        throw std::runtime_error("the X server did not report its display");
    return ":" + number;
}

}  // namespace

std::unique_ptr<Process> StartXServer(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                                      const std::string& log, std::string& display)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    // The options go in right after the program's name. The server is told the write end's number,
    // which works because Process passes extraFd on unchanged. With -noreset it keeps its state
    // when the last client leaves.
    argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset"});
    auto server = std::make_unique<Process>(argv, env, log, fds[1]);
    // With this copy closed, a server that dies early ends the pipe, and the read below returns at
    // once rather than waiting out its time.
    close(fds[1]);
    display = ReadDisplayNumber(fds[0]);
    close(fds[0]);
    return server;
}

int Run(std::vector<std::string> argv, const std::map<std::string, std::string>& env)
{
    Process p(std::move(argv), env);
    // On a timeout this gives -1, and p's destructor then ends the command.
    return p.WaitFor(std::chrono::seconds(30)).value_or(-1);
}

CommandOutput RunAndRead(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                         std::chrono::seconds timeout)
{
    char path[] = "/tmp/huepick-output-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("cannot make a file for a command's output");
    close(fd);
    CommandOutput result;
    {
        // The inner block ends the process before its file is read, so after a timeout the text
        // holds what was written until then.
        Process p(std::move(argv), env, path);
        result.code = p.WaitFor(timeout);
    }
    std::ifstream in(path);
    result.text.assign(std::istreambuf_iterator<char>(in), {});
    std::remove(path);
    return result;
}

}  // namespace testing_support

namespace testing_support {

// Unlike RunAndRead, this gives an empty string when no temporary file can be made, and does not
// tell a failure or a timeout of the command.
std::string Output(std::vector<std::string> argv, const std::map<std::string, std::string>& env)
{
    char name[] = "/tmp/huepick-output-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return {};
    close(fd);
    {
        Process p(std::move(argv), env, name);
        p.WaitFor(std::chrono::seconds(30));
    }
    std::ifstream in(name);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(name);
    return text;
}

}  // namespace testing_support
