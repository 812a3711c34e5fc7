// What sampling costs on GNOME next to X11, in the same run: the program's CPU per 10 ms tick
// while dragging (one pointer move every 10 ms) and while holding still, on a private Xvfb with
// openbox and on headless mutter through the desktop portal; and mutter's own CPU per tick while
// the program samples, next to mutter with the pointer moving the same way and the program idle
// (the rig's own screen cast runs in both).
//
//   gnome_cost [SECONDS]      (default 5 a phase)
#include "support/MutterSession.h"
#include "support/PickerOnGnome.h"
#include "support/PortalDialog.h"
#include "support/ProcFiles.h"
#include "support/XSession.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

using namespace testing_support;
using Clock = std::chrono::steady_clock;

namespace {

struct Phase {
    double programMs = 0, compositorMs = 0;  // CPU per 10 ms tick
};

// Runs `step` every 10 ms for the time (a move, or nothing) and measures both processes.
Phase Measure(int seconds, pid_t program, pid_t compositor, const std::function<void(int)>& step)
{
    const ThreadsUsage p0 = UsageOf(program), c0 = UsageOf(compositor);
    const auto start = Clock::now();
    for (int i = 0; Clock::now() - start < std::chrono::seconds(seconds); ++i) {
        step(i);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (i + 1)));
    }
    const double ticks = std::chrono::duration<double>(Clock::now() - start).count() / 0.010;
    return {(UsageOf(program) - p0).cpuSeconds * 1000 / ticks, (UsageOf(compositor) - c0).cpuSeconds * 1000 / ticks};
}

// A point of a small square walk, one a tick.
int WalkX(int i) { return 520 + i % 250; }
int WalkY(int i) { return 520 + (i / 250) % 250; }

}  // namespace

int main(int argc, char** argv)
try {
    const int seconds = argc > 1 ? std::stoi(argv[1]) : 5;

    // X11: the moves come from one xdotool run, as the other benchmarks do; its own time is spent
    // outside both measured processes.
    Phase x11Moving, x11Still;
    {
        XSession x;
        x.ShowPattern(500, 500, 300, 300, [](int px, int py) { return static_cast<std::uint32_t>(px << 16 | py << 8 | 0x40); });
        Process picker({HUEPICK_BINARY}, x.Env());
        const auto w = x.WaitForClient("HUEPICK", picker.Pid());
        if (!w || !Eventually([&] { return x.IsViewable(*w); }))
            throw std::runtime_error("HUEPICK did not start on X11");
        const WindowGeometry g = x.Geometry(*w);
        x.MouseMove(g.x + 85, g.y + 180);
        x.MouseDown(1);
        std::vector<std::string> moves = {"xdotool"};
        for (int i = 0; i < seconds * 100; ++i)
            moves.insert(moves.end(), {"mousemove", std::to_string(WalkX(i)), std::to_string(WalkY(i)), "sleep", "0.01"});
        const ThreadsUsage p0 = UsageOf(picker.Pid());
        const auto start = Clock::now();
        Run(moves, x.Env());
        const double ticks = std::chrono::duration<double>(Clock::now() - start).count() / 0.010;
        x11Moving.programMs = (UsageOf(picker.Pid()) - p0).cpuSeconds * 1000 / ticks;
        x11Still = Measure(seconds, picker.Pid(), x.Server().Pid(), [](int) {});
        x.MouseUp(1);
    }

    std::string why;
    auto mutter = MutterSession::Start({}, why);
    if (!mutter)
        throw std::runtime_error("mutter cannot start here: " + why);
    PickerOnGnome picker(*mutter);
    const pid_t program = picker.process->Pid(), compositor = mutter->Compositor().Pid();
    const auto move = [&](int i) { mutter->Pointer().Move(WalkX(i), WalkY(i)); };
    // mutter with the pointer moving over the pattern and the program idle.
    const Phase baseline = Measure(seconds, program, compositor, move);
    picker.Focus();
    picker.PressOnBar();
    Eventually([&] { return FindPortalDialog(*mutter, picker.Box()).has_value(); }, 30000);
    mutter->Pointer().Up();
    if (!AnswerPortalDialog(*mutter, true, picker.Box()))
        throw std::runtime_error("the portal's dialog did not show");
    picker.PressOnBar();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Phase moving = Measure(seconds, program, compositor, move);
    const Phase still = Measure(seconds, program, compositor, [](int) {});
    mutter->Pointer().Up();

    std::printf("Program CPU per 10 ms tick, pointer moving: X11 %.3f ms, GNOME %.3f ms (GNOME / X11 %.2f)\n",
                x11Moving.programMs, moving.programMs, moving.programMs / x11Moving.programMs);
    std::printf("Program CPU per 10 ms tick, pointer still:  X11 %.3f ms, GNOME %.3f ms (GNOME / X11 %.2f)\n",
                x11Still.programMs, still.programMs, still.programMs / x11Still.programMs);
    std::printf("mutter CPU per tick, pointer moving: %.3f ms with the program sampling, %.3f ms with it idle "
                "(its share %.3f ms); pointer still, sampling: %.3f ms\n",
                moving.compositorMs, baseline.compositorMs, moving.compositorMs - baseline.compositorMs,
                still.compositorMs);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "gnome_cost: %s\n", e.what());
    return 1;
}
