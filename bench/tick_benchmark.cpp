// What one sampling tick costs, next to what its screen capture alone costs done each way.
// Runs on a private Xvfb; prints medians and the ratios between them from the same run.
#include "Unit1.h"
#include "support/XSession.h"

#include "qt/x11/XcbScreen.h"

#include <vcl/Forms.h>
#include <vcl/Platform.h>

#include <QApplication>

#include <benchmark/benchmark.h>
#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using namespace vcl;

namespace {

testing_support::XSession* session = nullptr;
const TRect kArea = Bounds(600 - 9, 400 - 9, 18, 18);

void WarpPointer(int x, int y)
{
    xcb_warp_pointer(session->Connection(), XCB_NONE, session->Root(), 0, 0, 0, 0, static_cast<std::int16_t>(x),
                     static_cast<std::int16_t>(y));
    xcb_flush(session->Connection());
}

// The tick as the timer runs it, then the repaint it causes.
void Tick()
{
    Form1->Timer1Timer(Form1->Timer1);
    QApplication::processEvents();
}

void BM_TickPointerStill(benchmark::State& state)
{
    WarpPointer(600, 400);
    Tick();
    for (auto _ : state)
        Tick();
}
BENCHMARK(BM_TickPointerStill)->Name("tick, pointer still");

void BM_TickPointerMoving(benchmark::State& state)
{
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++step;
        WarpPointer(560 + step % 80, 380 + (step / 80) % 40);  // every tick a new pixel and new texts
        state.ResumeTiming();
        Tick();
    }
}
BENCHMARK(BM_TickPointerMoving)->Name("tick, pointer moving");

// The capture on either connection, on the area the tick captures; the one the program uses is
// the measure of the others.
constexpr const char* kBaseline = "XCB GetImage 18x18, side connection (used)";
void BM_Capture(benchmark::State& state, qt::x11::XcbScreen::Link link)
{
    qt::x11::XcbScreen screen(link);
    PixelBuffer out;
    for (auto _ : state)
        screen.Capture(kArea, out);
}
BENCHMARK_CAPTURE(BM_Capture, side, qt::x11::XcbScreen::Link::Side)->Name(kBaseline);
BENCHMARK_CAPTURE(BM_Capture, qts, qt::x11::XcbScreen::Link::Qts)->Name("XCB GetImage 18x18, Qt's connection");

void BM_XShmGetImage(benchmark::State& state)
{
    xcb_connection_t* c = session->Connection();
    const int id = shmget(IPC_PRIVATE, 18 * 18 * 4, IPC_CREAT | 0600);
    void* memory = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr);
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    xcb_shm_attach(c, seg, static_cast<std::uint32_t>(id), 0);
    for (auto _ : state) {
        const auto cookie = xcb_shm_get_image(c, session->Root(), kArea.Left, kArea.Top, 18, 18, ~0u,
                                              XCB_IMAGE_FORMAT_Z_PIXMAP, seg, 0);
        std::free(xcb_shm_get_image_reply(c, cookie, nullptr));
        benchmark::DoNotOptimize(static_cast<volatile std::uint32_t*>(memory)[0]);
    }
    xcb_shm_detach(c, seg);
    shmdt(memory);
}
BENCHMARK(BM_XShmGetImage)->Name("XShm GetImage 18x18");

// Keeps each benchmark's median CPU time, to print ratios once every run is in.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median" || (run.run_type == Run::RT_Iteration && !medians_.count(run.run_name.function_name)))
                medians_[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double base = medians_[kBaseline];
        std::printf("\nMedian CPU time of this process, as a multiple of one XCB GetImage of 18 x 18:\n");
        for (const auto& [name, cpu] : medians_)
            std::printf("  %-32s %10.1f us   %6.2f x\n", name.c_str(), cpu / 1000.0, cpu / base);
    }

private:
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv)
{
    testing_support::XSession x;
    session = &x;
    for (const auto& [k, v] : x.Env())
        setenv(k.c_str(), v.c_str(), 1);
    x.ShowPattern(500, 300, 200, 200, [](int px, int py) { return static_cast<std::uint32_t>(px << 16 | py << 8 | 0x40); });

    benchmark::Initialize(&argc, argv);
    PlatformSession platform;
    Application->CreateForm(Form1);
    Form1->Show();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
