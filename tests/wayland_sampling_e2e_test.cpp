// Sampling on headless sway: a drag from the swatch bar to points on both outputs, across their
// seam and at each one's last pixel, reads the pixel under the pointer's hot spot, shows the
// screen around it in the magnifier with the marker, and writes the readouts an X11 run of the
// same reading writes; the release freezes it and leaves the capture asleep. The window stays
// above an ordinary window and reads it. Where no capture succeeds, nothing shown changes.
#include "support/PickerOnScreen.h"
#include "support/PickerOnSway.h"
#include "support/ProcFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Outputs of 1024 x 768 at the origin and 800 x 600 to its right, 100 pixels down.
const SwayOptions kTwoOutputs = {.outputs = {{1024, 768, 0, 0}, {800, 600, 1024, 100}}};

bool OnOutput(int x, int y)
{
    return (x >= 0 && x < 1024 && y >= 0 && y < 768) || (x >= 1024 && x < 1824 && y >= 100 && y < 700);
}
std::uint32_t ScreenAt(int x, int y) { return OnOutput(x, y) ? PositionColour(x, y) : 0u; }

struct Spot {
    const char* where;
    int x, y;
};
const Spot kSpots[] = {
    {"on the first output", 700, 500},
    {"the first output's last pixel", 1023, 767},
    {"across the seam", 1024, 300},
    {"the second output's top row, the gap above it", 1100, 100},
    {"the second output's last pixel", 1823, 699},
};

// The magnifier column or row where source column or row c begins (150 / 18 each).
int BlockStart(int c) { return c * 150 / 18; }

class SamplingOnSway : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        sway = SwaySession::Start(kTwoOutputs, why);
        if (!sway)
            GTEST_SKIP() << why;
        picker = std::make_unique<PickerOnSway>(*sway);
    }

    // Every magnifier block shows the screen's pixel of the 18 x 18 area around the spot, as
    // the screen is read now (with the cursor the compositor draws into it); the marker frames
    // the centre block in the inverse of the reading.
    void ExpectMagnified(const Spot& s) const
    {
        std::vector<std::uint32_t> screen, shown;
        const auto same = [&] {
            screen = sway->Capture(s.x - 9, s.y - 9, 18, 18);
            shown = picker->Magnifier();
            for (int r = 0; r < 18; ++r)
                for (int c = 0; c < 18; ++c)
                    if (shown[(BlockStart(r) + 2) * 150 + BlockStart(c) + 2] != screen[r * 18 + c])
                        return false;
            return true;
        };
        EXPECT_TRUE(Eventually(same)) << s.where;
        const std::uint32_t marker = 0xFFFFFF ^ ScreenAt(s.x, s.y);
        for (int i = 75; i <= 83; ++i)
            for (const auto& [mx, my] : {std::pair{i, 75}, std::pair{83, i}, std::pair{i, 83}, std::pair{75, i}})
                ASSERT_EQ(shown[my * 150 + mx], marker) << s.where << ": marker at " << mx << "," << my;
    }
    void ExpectReading(const Spot& s) const
    {
        EXPECT_TRUE(Eventually([&] { return picker->Swatch() == ScreenAt(s.x, s.y); }))
            << s.where << ": the swatch shows the pixel of " << PositionOf(picker->Swatch()).x << ","
            << PositionOf(picker->Swatch()).y;
        ExpectMagnified(s);
    }

    std::unique_ptr<SwaySession> sway;
    std::unique_ptr<PickerOnSway> picker;
};

TEST_F(SamplingOnSway, ADragReadsEverySpotAndTheReleaseFreezesTheReading)
{
    picker->PressOnBar();
    for (const Spot& s : kSpots) {
        picker->DragTo(s.x, s.y);
        ExpectReading(s);
    }
    sway->Pointer().Up();
    ASSERT_TRUE(Eventually([&] { return picker->At(8, 168) == PickerOnSway::kLight; }));
    const auto frozen = picker->Magnifier();
    const std::uint32_t swatch = picker->Swatch();

    // The pointer goes on over other pixels: nothing changes, and the capture sleeps.
    sway->Pointer().Move(500, 600);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(picker->Swatch(), swatch);
    EXPECT_EQ(picker->Magnifier(), frozen);
    const long wakeups = Wakeups(picker->process->Pid(), "huepick-screen"), cpu = picker->process->CpuTicks();
    ASSERT_GE(wakeups, 0) << "no capture thread";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(Wakeups(picker->process->Pid(), "huepick-screen"), wakeups);
    EXPECT_EQ(picker->process->CpuTicks(), cpu);
}

TEST_F(SamplingOnSway, TheReadoutsAreThoseOfTheSameReadingOnX11)
{
    // Below the magnifier: the swatch bar and the readouts, all of the client area's width.
    const int top = 164, height = 253 - top;
    const Spot spots[] = {kSpots[2], kSpots[4]};
    std::vector<std::vector<std::uint32_t>> onSway;
    for (const Spot& s : spots) {
        picker->PressOnBar();
        picker->DragTo(s.x, s.y);
        ExpectReading(s);
        sway->Pointer().Up();
        ASSERT_TRUE(Eventually([&] { return picker->At(8, 168) == PickerOnSway::kLight; }));
        onSway.push_back(sway->Capture(picker->ClientX(), picker->ClientY() + top, 169, height));
    }

    XSession x({.screen = "1900x1000x24"});
    for (std::size_t i = 0; i < std::size(spots); ++i) {
        const Spot& s = spots[i];
        x.ShowPattern(s.x - 20, s.y - 20, 40, 40, [&](int px, int py) { return ScreenAt(s.x - 20 + px, s.y - 20 + py); });
        Picker onX11(x);
        onX11.PressOnBar();
        onX11.DragTo(s.x, s.y);
        ASSERT_TRUE(Eventually([&] { return onX11.Swatch() == ScreenAt(s.x, s.y); })) << s.where;
        x.MouseUp(1);
        ASSERT_TRUE(Eventually([&] { return onX11.At(8, 168) == kLight; }));
        EXPECT_EQ(x.Capture(onX11.g.x, onX11.g.y + top, 169, height), onSway[i]) << s.where;
    }
}

TEST_F(SamplingOnSway, TheWindowStaysAboveAnOrdinaryWindowAndReadsIt)
{
    // A toplevel that sway tiles over the whole first output, under the picker's window.
    const std::uint32_t colour = 0x336699;
    const auto window = sway->Start({WAYLAND_TEST_WINDOW, "0x336699"}, {}, sway->Path("window.log"));
    ASSERT_TRUE(Eventually([&] { return sway->PixelAt(100, 700) == colour; }, 10000))
        << "no ordinary window; see " << sway->Path("window.log");
    EXPECT_TRUE(picker->InTree("ordinary window"));
    EXPECT_TRUE(picker->Shown());
    EXPECT_FALSE(picker->InTree());
    picker->PressOnBar();
    picker->DragTo(600, 600);
    EXPECT_TRUE(Eventually([&] { return picker->Swatch() == colour; }));
    sway->Pointer().Up();
}

TEST_F(SamplingOnSway, WhereNoCaptureSucceedsNothingShownChanges)
{
    // Started with SIGXFSZ ignored, as it then stays: a buffer that cannot grow fails instead of
    // ending the program.
    picker.reset();
    const auto xfsz = signal(SIGXFSZ, SIG_IGN);
    picker = std::make_unique<PickerOnSway>(*sway);
    signal(SIGXFSZ, xfsz);
    // Its window's buffers made, no file, shared memory too, may grow past a byte: every
    // capture fails at its buffer. Set as its own user sets it: setting another user's limits
    // takes a capability the tests may not have.
    const auto limitFiles = [&](const std::string& bytes) {
        return sway->Start({"prlimit", "--pid", std::to_string(picker->process->Pid()), "--fsize=" + bytes + ":"})
                   ->WaitFor(10s) == 0;
    };
    ASSERT_TRUE(limitFiles("1"));

    // The R, G, B and hex readouts: the client area's rows from 200 down, left of the coordinates
    // on the last row.
    const auto readouts = [&] {
        auto rows = sway->Capture(picker->ClientX(), picker->ClientY() + 200, 169, 30);
        const auto last = sway->Capture(picker->ClientX(), picker->ClientY() + 230, 80, 16);
        rows.insert(rows.end(), last.begin(), last.end());
        return rows;
    };
    const auto magnifier = picker->Magnifier();
    const auto texts = readouts();
    const long woken = Wakeups(picker->process->Pid(), "huepick-screen");
    picker->PressOnBar();
    picker->DragTo(700, 500);
    // Each look at the swatch takes longer than a tick: some 40 ticks in all.
    std::vector<std::uint32_t> swatches;
    for (int look = 0; look < 40; ++look)
        swatches.push_back(picker->Swatch());
    EXPECT_EQ(swatches, std::vector<std::uint32_t>(40, PickerOnSway::kFace));
    EXPECT_EQ(picker->Magnifier(), magnifier);
    EXPECT_EQ(readouts(), texts);
    EXPECT_GT(Wakeups(picker->process->Pid(), "huepick-screen"), woken) << "no capture was tried";
    sway->Pointer().Up();

    // Readable again, the next drag reads the screen: the pixel grim reads there, which holds
    // the cursor's own where its picture could not be made while the limit held.
    ASSERT_TRUE(limitFiles("unlimited"));
    picker->PressOnBar();
    picker->DragTo(700, 500);
    EXPECT_TRUE(Eventually([&] {
        const std::uint32_t swatch = picker->Swatch();
        return swatch != PickerOnSway::kFace && swatch == sway->PixelAt(700, 500);
    }));
    sway->Pointer().Up();
}

}  // namespace
