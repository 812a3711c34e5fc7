// The program's own CPU time while sampling with the pointer moving, and while idle after the
// release; plus its peak memory. Runs HUEPICK on a private Xvfb with openbox.
//
//   cpu_usage [SAMPLING_SECONDS [IDLE_SECONDS]]      (default 10 and 60)
#include "support/XSession.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

using namespace testing_support;
using Clock = std::chrono::steady_clock;

namespace {

struct Usage {
    double cpuSeconds = 0;
    long wakeups = 0;  // voluntary context switches: each is the process waking from a wait
};

Usage UsageOf(pid_t pid)
{
    Usage u;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            u.cpuSeconds += std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            u.wakeups = std::stol(line.substr(24));
    return u;
}

std::string PeakMemory(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return line.substr(6);
    return "?";
}

}  // namespace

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
    const Usage beforeSampling = UsageOf(picker.Pid());
    const auto start = Clock::now();
    Run(moves, x.Env());
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const Usage afterSampling = UsageOf(picker.Pid());
    x.MouseUp(1);

    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Usage beforeIdle = UsageOf(picker.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const Usage afterIdle = UsageOf(picker.Pid());

    const double sampleCpu = afterSampling.cpuSeconds - beforeSampling.cpuSeconds;
    const double ticks = elapsed / 0.010;
    std::printf("Sampling with the pointer moving: %.1f s, %.3f s CPU, %.3f ms CPU per 10 ms tick (%.1f %% of a core)\n",
                elapsed, sampleCpu, sampleCpu * 1000 / ticks, 100 * sampleCpu / elapsed);
    std::printf("Idle after release: %d s, %.3f s CPU, %ld wake-ups\n", idleSeconds,
                afterIdle.cpuSeconds - beforeIdle.cpuSeconds, afterIdle.wakeups - beforeIdle.wakeups);
    std::printf("Peak memory (VmHWM):%s\n", PeakMemory(picker.Pid()).c_str());
    return 0;
}
