// What sampling costs the running program and the X server, tick by tick, next to the program
// as it was before the layer painted its own windows, to gpick at its own rate, and to a
// process that only wakes every 10 ms. Each runs on its own Xvfb 1920 x 1080 with openbox,
// over the same pattern, with the same pointer mover (one XTest move every 10 ms). The
// programs of a round run side by side, each phase in the same seconds for all of them, so
// every ratio compares one moment; only their starts are timed one after the other, in turns
// first. The figures are medians over the rounds. CPU and wake-ups are summed over every thread.
//
//   drag_cost THEN_BINARY [ROUNDS [SECONDS]]        (default 3 rounds of 5 s a phase)
#include "support/ProcFiles.h"
#include "support/XSession.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kTick = 0.010;  // seconds: the program's sampling interval

// Runs the calls at once, each on a thread of its own, and returns when all have.
void Together(const std::vector<std::function<void()>>& calls)
{
    std::vector<std::thread> threads;
    for (const auto& call : calls)
        threads.emplace_back(call);
    for (std::thread& t : threads)
        t.join();
}

std::uint32_t Pattern(int px, int py) { return static_cast<std::uint32_t>(px << 16 | py << 8 | 0x40); }

// One XTest move every 10 ms over the pattern, for the phase's length.
void MovePointer(const XSession& x, int seconds)
{
    std::vector<std::string> moves = {"xdotool"};
    for (int i = 0; i < seconds * 100; ++i)
        moves.insert(moves.end(), {"mousemove", std::to_string(520 + i % 250), std::to_string(320 + (i / 250) % 250),
                                   "sleep", "0.01"});
    Run(moves, x.Env());
}

// A program on an Xvfb of its own, over the pattern.
struct Contender {
    Contender() : x({.screen = "1920x1080x24"}) { x.ShowPattern(500, 300, 300, 300, Pattern); }
    ThreadsUsage Program() const { return UsageOf(process->Pid()); }
    ThreadsUsage Server() const { return UsageOf(x.Server().Pid()); }

    XSession x;
    std::unique_ptr<Process> process;
};

// What a contender's program and server used over a phase.
struct Used {
    ThreadsUsage program, server;
};

// A process that does nothing but wake every 10 ms, the floor under any 10 ms tick; ended by
// its PID when it goes.
class EmptyWaker {
public:
    EmptyWaker() : pid_(fork())
    {
        if (pid_ != 0)
            return;
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone also where the benchmark is killed
        for (;;)
            poll(nullptr, 0, 10);
    }
    ~EmptyWaker()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    EmptyWaker(const EmptyWaker&) = delete;
    EmptyWaker& operator=(const EmptyWaker&) = delete;
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_;
};

// One phase for every contender at once: what each used over the same seconds, and how long
// it took.
struct Phase {
    std::vector<Used> used;
    ThreadsUsage floor;
    double seconds = 0;
};

Phase Measure(const std::vector<Contender*>& all, const EmptyWaker& floor, const std::function<void()>& body)
{
    std::vector<Used> before;
    for (const Contender* c : all)
        before.push_back({c->Program(), c->Server()});
    const ThreadsUsage floorBefore = UsageOf(floor.Pid());
    const auto start = Clock::now();
    body();
    Phase phase;
    phase.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (std::size_t i = 0; i < all.size(); ++i)
        phase.used.push_back({all[i]->Program() - before[i].program, all[i]->Server() - before[i].server});
    phase.floor = UsageOf(floor.Pid()) - floorBefore;
    return phase;
}

// The time from a HUEPICK's start until its window shows, wall and CPU.
bool WaitForPicker(const Contender& c, Clock::time_point start, double& wallMs, double& cpuMs)
{
    const auto w = c.x.WaitForClient("HUEPICK", c.process->Pid());
    if (!w || !Eventually([&] { return c.x.IsViewable(*w); }))
        return false;
    wallMs = std::chrono::duration<double>(Clock::now() - start).count() * 1000;
    cpuMs = c.Program().cpuSeconds * 1000;
    return true;
}

void PressOnTheBar(const Contender& c)
{
    const auto w = c.x.WaitForClient("HUEPICK", c.process->Pid());
    const WindowGeometry g = c.x.Geometry(*w);
    c.x.MouseMove(g.x + 85, g.y + 180);
    c.x.MouseDown(1);
    c.x.MouseMove(520, 320);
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
        std::fprintf(stderr, "usage: drag_cost THEN_BINARY [ROUNDS [SECONDS]]\n");
        return 2;
    }
    const std::string then = argv[1];
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
    const int seconds = argc > 3 ? std::stoi(argv[3]) : 5;
    const auto sleep = [&] { std::this_thread::sleep_for(std::chrono::seconds(seconds)); };

    // Figures by name, one value a round.
    std::map<std::string, std::vector<double>> figures;
    std::map<std::string, std::string> memory;
    const char* names[] = {"then", "now"};
    for (int round = 0; round < rounds; ++round) {
        Contender pickers[2], gpick;
        const std::vector<Contender*> all = {&pickers[0], &pickers[1], &gpick};
        EmptyWaker floor;

        // The programs start one after the other, in turns first (each start is timed alone);
        // gpick with a HOME of its own.
        bool started[2] = {false, false};
        double startMs[2] = {}, startCpuMs[2] = {};
        for (const int i : {round % 2, 1 - round % 2}) {
            const auto start = Clock::now();
            pickers[i].process = std::make_unique<Process>(std::vector<std::string>{i ? HUEPICK_BINARY : then},
                                                           pickers[i].x.Env());
            started[i] = WaitForPicker(pickers[i], start, startMs[i], startCpuMs[i]);
        }
        auto gpickEnv = gpick.x.Env();
        gpickEnv["HOME"] = gpick.x.Path("gpick-home");
        std::filesystem::create_directories(gpickEnv["HOME"]);
        gpick.process = std::make_unique<Process>(std::vector<std::string>{"gpick"}, gpickEnv);
        if (!started[0] || !started[1] || !gpick.x.WaitForClient("New palette - Gpick", gpick.process->Pid())) {
            std::fprintf(stderr, "%s did not start\n", !started[0] ? then.c_str() : !started[1] ? HUEPICK_BINARY : "gpick");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));

        // Pressed on the swatch bar, dragged (gpick follows the pointer at its own rate), held
        // still, released and left idle, then idle with the pointer moving.
        for (const Contender& c : pickers)
            PressOnTheBar(c);
        const Phase moving = Measure(all, floor, [&] {
            Together({[&] { MovePointer(pickers[0].x, seconds); }, [&] { MovePointer(pickers[1].x, seconds); },
                      [&] { MovePointer(gpick.x, seconds); }});
        });
        const Phase still = Measure(all, floor, sleep);
        for (const Contender& c : pickers)
            c.x.MouseUp(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const Phase idle = Measure(all, floor, sleep);
        // What the server spends on the mover alone, with the program idle.
        const Phase idleMoving = Measure(all, floor, [&] {
            Together({[&] { MovePointer(pickers[0].x, seconds); }, [&] { MovePointer(pickers[1].x, seconds); }});
        });

        for (int i = 0; i < 2; ++i) {
            const std::string name = names[i];
            // The timer ticks every 10 ms while held.
            const auto perTick = [](const Phase& p, double value) { return value / (p.seconds / kTick); };
            figures[name + " moving cpu"].push_back(perTick(moving, moving.used[i].program.cpuSeconds) * 1000);
            figures[name + " moving server"].push_back(perTick(moving, moving.used[i].server.cpuSeconds) * 1000);
            figures[name + " moving wakeups"].push_back(perTick(moving, static_cast<double>(moving.used[i].program.wakeups)));
            figures[name + " moving cpu-s/s"].push_back(moving.used[i].program.cpuSeconds / moving.seconds);
            figures[name + " still cpu"].push_back(perTick(still, still.used[i].program.cpuSeconds) * 1000);
            figures[name + " still server"].push_back(perTick(still, still.used[i].server.cpuSeconds) * 1000);
            figures[name + " still wakeups"].push_back(perTick(still, static_cast<double>(still.used[i].program.wakeups)));
            figures[name + " idle wakeups"].push_back(static_cast<double>(idle.used[i].program.wakeups));
            figures[name + " mover server"].push_back(perTick(idleMoving, idleMoving.used[i].server.cpuSeconds) * 1000);
            figures[name + " start ms"].push_back(startMs[i]);
            figures[name + " start cpu ms"].push_back(startCpuMs[i]);
            memory[name] = StatusValue(ProcFolder(pickers[i].process->Pid()), "VmHWM");
        }
        figures["gpick cpu-s/s"].push_back(moving.used[2].program.cpuSeconds / moving.seconds);
        figures["gpick server cpu-s/s"].push_back(moving.used[2].server.cpuSeconds / moving.seconds);
        figures["gpick wakeups/s"].push_back(static_cast<double>(moving.used[2].program.wakeups) / moving.seconds);
        if (moving.floor.wakeups > 0)
            figures["floor"].push_back(moving.floor.cpuSeconds * 1000 / static_cast<double>(moving.floor.wakeups));
    }
    const auto m = [&](const std::string& name) { return Median(figures[name]); };
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };

    std::printf("\nthen: %s; now: this build. Medians of %d rounds of %d s a phase, the programs side by side.\n\n",
                then.c_str(), rounds, seconds);
    std::printf("| | unit | then | now | now / then | goal |\n|---|---|---|---|---|---|\n");
    const auto row = [&](const char* what, const char* unit, const std::string& key, const char* goal) {
        const double before = m("then " + key), after = m("now " + key);
        std::printf("| %s | %s | %.3f | %.3f | %.2f | %s |\n", what, unit, before, after, ratio(after, before), goal);
    };
    row("program CPU per tick, pointer moving", "ms", "moving cpu", "<= 0.30");
    row("X server CPU per tick, pointer moving", "ms", "moving server", "<= 0.5");
    row("wake-ups per tick, pointer moving", "wake-ups", "moving wakeups", "");
    row("program CPU per tick, pointer still", "ms", "still cpu", "");
    row("X server CPU per tick, pointer still", "ms", "still server", "");
    row("wake-ups per tick, pointer still", "wake-ups", "still wakeups", "");
    row("wake-ups idle after the release, one phase", "wake-ups", "idle wakeups", "0");
    std::printf("| peak memory (VmHWM) | | %s | %s | | no more |\n", memory["then"].c_str(), memory["now"].c_str());
    row("start-up until the window shows, wall", "ms", "start ms", "no more");
    row("start-up until the window shows, CPU", "ms", "start cpu ms", "no more");
    // The server's share that sampling adds: moving with the program sampling, less the mover alone.
    const double moverThen = m("then mover server"), moverNow = m("now mover server");
    const double addedThen = m("then moving server") - moverThen, addedNow = m("now moving server") - moverNow;
    std::printf("| X server CPU per tick, the pointer mover alone (program idle) | ms | %.3f | %.3f | | |\n", moverThen,
                moverNow);
    std::printf("| X server CPU per tick that sampling adds, pointer moving | ms | %.3f | %.3f | %.2f | |\n", addedThen,
                addedNow, ratio(addedNow, addedThen));
    const double floor = m("floor"), gpickCpu = m("gpick cpu-s/s");
    std::printf("\n| | unit | measured | ratio | goal |\n|---|---|---|---|---|\n");
    std::printf("| empty 10 ms wake-up (the floor), CPU per wake | ms | %.3f | | |\n", floor);
    std::printf("| still tick now / floor | | | %.2f | <= 2 |\n", ratio(m("now still cpu"), floor));
    std::printf("| still tick then / floor | | | %.2f | |\n", ratio(m("then still cpu"), floor));
    std::printf("| gpick CPU, pointer moving (its own rate) | CPU-s per s | %.3f | | |\n", gpickCpu);
    std::printf("| gpick's X server CPU | CPU-s per s | %.3f | | |\n", m("gpick server cpu-s/s"));
    std::printf("| gpick wake-ups | per s | %.0f | | |\n", m("gpick wakeups/s"));
    std::printf("| HUEPICK now CPU, pointer moving | CPU-s per s | %.3f | %.2f x gpick | <= 0.45 |\n",
                m("now moving cpu-s/s"), ratio(m("now moving cpu-s/s"), gpickCpu));
    std::printf("| HUEPICK then CPU, pointer moving | CPU-s per s | %.3f | %.2f x gpick | |\n", m("then moving cpu-s/s"),
                ratio(m("then moving cpu-s/s"), gpickCpu));
    return 0;
}
