// What sampling costs the running program and the X server, tick by tick, next to the program
// as it was before the layer painted its own windows, to gpick at its own rate, and to a
// process that only wakes every 10 ms. Each runs on its own Xvfb 1920 x 1080 with openbox,
// over the same pattern, with the same pointer mover (one XTest move every 10 ms); the
// figures are medians over the rounds, and the ratios are between figures of this one run.
//
//   drag_cost TODAY_BINARY [ROUNDS [SECONDS]]        (default 3 rounds of 5 s a phase)
#include "support/XSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;
using Clock = std::chrono::steady_clock;

namespace {

struct Usage {
    double cpu = 0;      // seconds, all threads
    double wakeups = 0;  // voluntary context switches of all threads: each is a wake from a wait
};

// CPU time and wake-ups summed over every thread, from the scheduler's own nanosecond counts.
Usage UsageOf(pid_t pid)
{
    Usage u;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double runNs = 0;
        if (schedstat >> runNs)
            u.cpu += runNs / 1e9;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                u.wakeups += std::stod(line.substr(24));
    }
    return u;
}

Usage operator-(const Usage& a, const Usage& b) { return {a.cpu - b.cpu, a.wakeups - b.wakeups}; }

std::string PeakMemoryKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", 6));
    return "?";
}

// One phase: what the program and the server used over it, and how long it took.
struct Phase {
    Usage program, server;
    double seconds = 0;
};

template <class Body>
Phase Measure(pid_t program, const XSession& x, Body body)
{
    const Usage p0 = UsageOf(program), s0 = UsageOf(x.Server().Pid());
    const auto start = Clock::now();
    body();
    Phase phase;
    phase.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    phase.program = UsageOf(program) - p0;
    phase.server = UsageOf(x.Server().Pid()) - s0;
    return phase;
}

// One XTest move every 10 ms over the pattern, for the phase's length.
void MovePointer(const XSession& x, int seconds)
{
    std::vector<std::string> moves = {"xdotool"};
    for (int i = 0; i < seconds * 100; ++i)
        moves.insert(moves.end(), {"mousemove", std::to_string(520 + i % 250), std::to_string(320 + (i / 250) % 250),
                                   "sleep", "0.01"});
    Run(moves, x.Env());
}

std::uint32_t Pattern(int px, int py) { return static_cast<std::uint32_t>(px << 16 | py << 8 | 0x40); }

struct PickerRun {
    Phase moving, still, idle, idleMoving;
    std::string peakMemory;
    // From the start until its window is on screen: wall time, and the CPU it used meanwhile.
    double startSeconds = 0, startCpu = 0;
};

// A HUEPICK binary: pressed on its swatch bar, dragged, held still, released and left idle,
// then idle with the pointer moving.
std::optional<PickerRun> RunPicker(const std::string& binary, int seconds)
{
    XSession x({.screen = "1920x1080x24"});
    x.ShowPattern(500, 300, 300, 300, Pattern);
    const auto start = Clock::now();
    Process picker({binary}, x.Env());
    const auto w = x.WaitForClient("HUEPICK", picker.Pid());
    if (!w || !Eventually([&] { return x.IsViewable(*w); }))
        return std::nullopt;
    PickerRun run;
    run.startSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.startCpu = UsageOf(picker.Pid()).cpu;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const WindowGeometry g = x.Geometry(*w);
    x.MouseMove(g.x + 85, g.y + 180);
    x.MouseDown(1);
    x.MouseMove(520, 320);
    run.moving = Measure(picker.Pid(), x, [&] { MovePointer(x, seconds); });
    run.still = Measure(picker.Pid(), x, [&] { std::this_thread::sleep_for(std::chrono::seconds(seconds)); });
    x.MouseUp(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    run.idle = Measure(picker.Pid(), x, [&] { std::this_thread::sleep_for(std::chrono::seconds(seconds)); });
    // What the server spends on the mover alone, with the program idle.
    run.idleMoving = Measure(picker.Pid(), x, [&] { MovePointer(x, seconds); });
    run.peakMemory = PeakMemoryKb(picker.Pid());
    return run;
}

// gpick at its default rate, with a HOME of its own: the pointer moving over the pattern.
std::optional<Phase> RunGpick(int seconds)
{
    XSession x({.screen = "1920x1080x24"});
    x.ShowPattern(500, 300, 300, 300, Pattern);
    Process gpick({"gpick"}, [&] {
        auto env = x.Env();
        env["HOME"] = x.Path("gpick-home");
        std::filesystem::create_directories(env["HOME"]);
        return env;
    }());
    if (!x.WaitForClient("New palette - Gpick", gpick.Pid()))
        return std::nullopt;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return Measure(gpick.Pid(), x, [&] { MovePointer(x, seconds); });
}

// A process that does nothing but wake every 10 ms: the floor under any 10 ms tick.
double EmptyWakeupCpu(int seconds)
{
    const pid_t child = fork();
    if (child == 0) {
        const auto end = Clock::now() + std::chrono::seconds(seconds) + std::chrono::milliseconds(300);
        while (Clock::now() < end)
            poll(nullptr, 0, 10);
        _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const Usage before = UsageOf(child);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const Usage used = UsageOf(child) - before;
    waitpid(child, nullptr, 0);
    return used.wakeups > 0 ? used.cpu / used.wakeups : 0;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: drag_cost TODAY_BINARY [ROUNDS [SECONDS]]\n");
        return 2;
    }
    const std::string today = argv[1];
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
    const int seconds = argc > 3 ? std::stoi(argv[3]) : 5;

    // Figures by name, one value a round.
    std::map<std::string, std::vector<double>> figures;
    std::map<std::string, std::string> memory;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [name, binary] : {std::pair<std::string, std::string>{"today", today}, {"now", HUEPICK_BINARY}}) {
            const auto run = RunPicker(binary, seconds);
            if (!run) {
                std::fprintf(stderr, "%s did not start\n", binary.c_str());
                return 1;
            }
            // The timer ticks every 10 ms while held.
            const auto perTick = [](const Phase& p, double value) { return value * 1000 / (p.seconds / 0.010); };
            figures[name + " moving cpu"].push_back(perTick(run->moving, run->moving.program.cpu));
            figures[name + " moving server"].push_back(perTick(run->moving, run->moving.server.cpu));
            figures[name + " moving wakeups"].push_back(run->moving.program.wakeups / (run->moving.seconds / 0.010));
            figures[name + " moving cpu-s/s"].push_back(run->moving.program.cpu / run->moving.seconds);
            figures[name + " still cpu"].push_back(perTick(run->still, run->still.program.cpu));
            figures[name + " still server"].push_back(perTick(run->still, run->still.server.cpu));
            figures[name + " still wakeups"].push_back(run->still.program.wakeups / (run->still.seconds / 0.010));
            figures[name + " idle wakeups"].push_back(run->idle.program.wakeups);
            figures[name + " mover server"].push_back(perTick(run->idleMoving, run->idleMoving.server.cpu));
            figures[name + " start ms"].push_back(run->startSeconds * 1000);
            figures[name + " start cpu ms"].push_back(run->startCpu * 1000);
            memory[name] = run->peakMemory;
        }
        const auto gpick = RunGpick(seconds);
        if (!gpick) {
            std::fprintf(stderr, "gpick did not start\n");
            return 1;
        }
        figures["gpick cpu-s/s"].push_back(gpick->program.cpu / gpick->seconds);
        figures["gpick server cpu-s/s"].push_back(gpick->server.cpu / gpick->seconds);
        figures["gpick wakeups/s"].push_back(gpick->program.wakeups / gpick->seconds);
        figures["floor"].push_back(EmptyWakeupCpu(seconds) * 1000);
    }
    const auto m = [&](const std::string& name) { return Median(figures[name]); };

    std::printf("\nMedians of %d rounds of %d s a phase; CPU in ms per 10 ms tick unless said otherwise.\n\n", rounds,
                seconds);
    std::printf("| | today | now | now / today | goal |\n|---|---|---|---|---|\n");
    const auto row = [&](const char* what, const std::string& key, const char* goal) {
        const double before = m("today " + key), after = m("now " + key);
        std::printf("| %s | %.3f | %.3f | %.2f | %s |\n", what, before, after, before > 0 ? after / before : 0.0, goal);
    };
    row("program CPU per tick, pointer moving", "moving cpu", "<= 0.30");
    row("X server CPU per tick, pointer moving", "moving server", "<= 0.5");
    row("wake-ups per tick, pointer moving", "moving wakeups", "");
    row("program CPU per tick, pointer still", "still cpu", "");
    row("X server CPU per tick, pointer still", "still server", "");
    row("wake-ups per tick, pointer still", "still wakeups", "");
    row("wake-ups idle after the release, per phase", "idle wakeups", "0");
    std::printf("| peak memory (VmHWM) | %s | %s | | no more |\n", memory["today"].c_str(), memory["now"].c_str());
    row("start-up until the window shows, wall ms", "start ms", "no more");
    row("start-up until the window shows, CPU ms", "start cpu ms", "no more");
    // The server's share that sampling adds: moving with the program sampling, less the mover alone.
    const double moverToday = m("today mover server"), moverNow = m("now mover server");
    const double addedToday = m("today moving server") - moverToday, addedNow = m("now moving server") - moverNow;
    std::printf("| X server CPU per tick, the pointer mover alone (program idle) | %.3f | %.3f | | |\n", moverToday,
                moverNow);
    std::printf("| X server CPU per tick that sampling adds, pointer moving | %.3f | %.3f | %.2f | |\n", addedToday,
                addedNow, addedToday > 0 ? addedNow / addedToday : 0.0);
    const double floor = m("floor");
    std::printf("\n| | measured | ratio | goal |\n|---|---|---|---|\n");
    std::printf("| empty 10 ms wake-up (floor), CPU per wake | %.3f ms | | |\n", floor);
    std::printf("| still tick now / floor | | %.2f | <= 2 |\n", floor > 0 ? m("now still cpu") / floor : 0.0);
    std::printf("| still tick today / floor | | %.2f | |\n", floor > 0 ? m("today still cpu") / floor : 0.0);
    std::printf("| gpick CPU-s per s, pointer moving (its own rate) | %.3f | | |\n", m("gpick cpu-s/s"));
    std::printf("| gpick X server CPU-s per s | %.3f | | |\n", m("gpick server cpu-s/s"));
    std::printf("| gpick wake-ups per s | %.0f | | |\n", m("gpick wakeups/s"));
    std::printf("| HUEPICK now CPU-s per s, pointer moving | %.3f | %.2f x gpick | <= 0.45 |\n", m("now moving cpu-s/s"),
                m("gpick cpu-s/s") > 0 ? m("now moving cpu-s/s") / m("gpick cpu-s/s") : 0.0);
    std::printf("| HUEPICK today CPU-s per s, pointer moving | %.3f | %.2f x gpick | |\n", m("today moving cpu-s/s"),
                m("gpick cpu-s/s") > 0 ? m("today moving cpu-s/s") / m("gpick cpu-s/s") : 0.0);
    return 0;
}
