// The program's own CPU time while sampling with the pointer moving, and while idle after the
// release, summed over all its threads; plus its peak memory. Runs HUEPICK on a private Xvfb
// with openbox.
//
//   cpu_usage [SAMPLING_SECONDS [IDLE_SECONDS]]      (default 10 and 60)
#include "support/ProcFiles.h"
#include "support/XSession.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using namespace testing_support;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv)
{
    const int samplingSeconds = argc > 1 ? std::stoi(argv[1]) : 10;
    const int idleSeconds = argc > 2 ? std::stoi(argv[2]) : 60;

    XSession x;
    x.ShowPattern(500, 300, 300, 300, [](int px, int py) { return static_cast<std::uint32_t>(px << 16 | py << 8 | 0x40); });
    Process picker({HUEPICK_BINARY}, x.Env());
    const auto w = x.WaitForClient("HUEPICK", picker.Pid());
    if (!w || !Eventually([&] { return x.IsViewable(*w); })) {
        std::fprintf(stderr, "HUEPICK did not start\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const WindowGeometry g = x.Geometry(*w);

    // Sampling: press on the bar, then one XTest move every 10 ms for the whole time.
    x.MouseMove(g.x + 85, g.y + 180);
    x.MouseDown(1);
    std::vector<std::string> moves = {"xdotool"};
    const int count = samplingSeconds * 100;
    for (int i = 0; i < count; ++i)
        moves.insert(moves.end(), {"mousemove", std::to_string(520 + i % 250), std::to_string(320 + (i / 250) % 250),
                                   "sleep", "0.01"});
    const ThreadsUsage beforeSampling = UsageOf(picker.Pid());
    const auto start = Clock::now();
    Run(moves, x.Env());
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const ThreadsUsage afterSampling = UsageOf(picker.Pid());
    x.MouseUp(1);

    std::this_thread::sleep_for(std::chrono::seconds(1));
    const ThreadsUsage beforeIdle = UsageOf(picker.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const ThreadsUsage afterIdle = UsageOf(picker.Pid());

    const double sampleCpu = afterSampling.cpuSeconds - beforeSampling.cpuSeconds;
    const double ticks = elapsed / 0.010;
    std::printf("Sampling with the pointer moving: %.1f s, %.3f s CPU, %.3f ms CPU per 10 ms tick (%.1f %% of a core)\n",
                elapsed, sampleCpu, sampleCpu * 1000 / ticks, 100 * sampleCpu / elapsed);
    std::printf("Idle after release: %d s, %.3f s CPU, %ld wake-ups (all threads)\n", idleSeconds,
                afterIdle.cpuSeconds - beforeIdle.cpuSeconds, afterIdle.wakeups - beforeIdle.wakeups);
    std::printf("Peak memory (VmHWM): %s\n", StatusValue(ProcFolder(picker.Pid()), "VmHWM").c_str());
    return 0;
}
