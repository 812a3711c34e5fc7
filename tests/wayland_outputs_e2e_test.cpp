// Sampling on sway outputs of different scales, and on one added while the button is held:
// the swatch is always the device pixel under the pointer's hot spot, the magnifier the device
// pixels around it at the density of the output the pointer is on (another output's pixels at
// that density), as grim reads each output; the hold and the pipette survive a new output.
#include "support/PickerOnSway.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace testing_support;

namespace {

// The magnifier column or row where source column or row c begins (150 / 18 each).
int BlockStart(int c) { return c * 150 / 18; }

class OutputsOnSway : public ::testing::Test {
protected:
    void Start(const std::vector<SwayOutput>& outputs, const std::vector<SwayOutput>& later = {})
    {
        std::string why;
        sway = SwaySession::Start({.outputs = outputs, .laterOutputs = later}, why);
        if (!sway)
            GTEST_SKIP() << why;
        picker = std::make_unique<PickerOnSway>(*sway);
    }

    // The output holding the layout point, or nothing.
    const SwayOutput* OutputAt(double x, double y) const
    {
        for (const SwayOutput& o : sway->Outputs())
            if (x >= o.x && x < o.x + o.LayoutWidth() && y >= o.y && y < o.y + o.LayoutHeight())
                return &o;
        return nullptr;
    }
    static double PerPixel(const SwayOutput& o) { return static_cast<double>(o.QuarterTurn() ? o.height : o.width) / o.LayoutWidth(); }

    // With the pointer at the centre of layout pixel x, y, as the virtual pointer puts it: the
    // swatch is the background's colour of the device pixel under it, and every magnifier block
    // the pixel grim reads under that block's device pixel centre, the pipette included.
    void ExpectReading(int x, int y) const
    {
        const SwayOutput& on = *OutputAt(x + 0.5, y + 0.5);
        const double s = PerPixel(on);
        const int dx = static_cast<int>(std::floor((x + 0.5 - on.x) * s)), dy = static_cast<int>(std::floor((y + 0.5 - on.y) * s));
        const std::uint32_t own = on.DeviceColour(dx, dy);
        EXPECT_TRUE(Eventually([&] { return picker->Swatch() == own; }))
            << "at " << x << "," << y << ": the swatch shows the pixel of " << PositionOf(picker->Swatch()).x << ","
            << PositionOf(picker->Swatch()).y << " for " << PositionOf(own).x << "," << PositionOf(own).y;
        std::ostringstream first;
        const auto same = [&] {
            std::vector<GrimPicture> screens;
            for (std::size_t i = 0; i < sway->Outputs().size(); ++i)
                screens.push_back(sway->CaptureOutput(i));
            const auto shown = picker->Magnifier();
            first.str("");
            for (int r = 0; r < 18; ++r)
                for (int c = 0; c < 18; ++c) {
                    const double cx = on.x + (dx - 9 + c + 0.5) / s, cy = on.y + (dy - 9 + r + 0.5) / s;
                    std::uint32_t expected = 0;
                    if (const SwayOutput* o = OutputAt(cx, cy)) {
                        const std::size_t i = static_cast<std::size_t>(o - sway->Outputs().data());
                        expected = screens[i].At(static_cast<int>((cx - o->x) * PerPixel(*o)), static_cast<int>((cy - o->y) * PerPixel(*o)));
                    }
                    const std::uint32_t block = shown[static_cast<std::size_t>((BlockStart(r) + 2) * 150 + BlockStart(c) + 2)];
                    if (block != expected) {
                        first << "block " << c << "," << r << " shows " << std::hex << block << " for " << expected;
                        return false;
                    }
                }
            return true;
        };
        EXPECT_TRUE(Eventually(same)) << "at " << x << "," << y << ": " << first.str();
    }

    // Whether the pipette is drawn at the pointer: its picture reaches up and right of the hot
    // spot, where the desktop's arrow has nothing.
    bool PipetteAt(int x, int y) const
    {
        return Eventually([&] {
            const auto above = sway->Capture(x, y - 20, 20, 20);
            return std::count(above.begin(), above.end(), 0u) > 20;
        });
    }
    bool Held() const { return picker->At(8, 168) == PickerOnSway::kDark; }

    std::unique_ptr<SwaySession> sway;
    std::unique_ptr<PickerOnSway> picker;
};

TEST_F(OutputsOnSway, ADragAcrossTheSeamOfScales1And2ReadsThePointersOwnPixelOnBothSides)
{
    // A plain output and one of scale 2 (1600 x 1200 device pixels) to its right, 100 lower.
    Start({{1024, 768, 0, 0}, {1600, 1200, 1024, 100, 2}});
    picker->PressOnBar();
    const std::pair<int, int> spots[] = {{1000, 300}, {1023, 300}, {1024, 300}, {1030, 101}, {1823, 699}, {1020, 110}};
    for (const auto& [x, y] : spots) {
        picker->DragTo(x, y);
        ExpectReading(x, y);
    }
    sway->Pointer().Up();
    EXPECT_TRUE(Eventually([&] { return !Held(); }));
}

TEST_F(OutputsOnSway, AnOutputAddedWhileHeldKeepsTheHoldThePipetteAndExactReadings)
{
    // Sway shows its arrow again when an output comes: the pipette comes back, the hold goes on,
    // wherever the pointer is, and the new output (of scale 2) reads exactly.
    struct Case {
        const char* where;
        std::vector<SwayOutput> outputs, later;
        std::pair<int, int> held, onNew;
    };
    const Case cases[] = {
        {"the pointer on the only output", {{1024, 768, 0, 0}}, {{1600, 1200, 1024, 0, 2}}, {600, 500}, {1400, 300}},
        {"the pointer on the second output", {{1024, 768, 0, 0}, {800, 600, 1024, 0}}, {{1600, 1200, 0, 768, 2}},
         {1500, 300}, {300, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Start(c.outputs, c.later);
        if (!sway)
            return;
        picker->PressOnBar();
        picker->DragTo(c.held.first, c.held.second);
        ExpectReading(c.held.first, c.held.second);
        ASSERT_TRUE(PipetteAt(c.held.first, c.held.second));
        sway->CreateOutput();
        EXPECT_TRUE(PipetteAt(c.held.first, c.held.second));
        EXPECT_TRUE(Held());
        ExpectReading(c.held.first, c.held.second);
        picker->DragTo(c.onNew.first, c.onNew.second);
        EXPECT_TRUE(PipetteAt(c.onNew.first, c.onNew.second));
        EXPECT_TRUE(Held());
        ExpectReading(c.onNew.first, c.onNew.second);
        sway->Pointer().Up();
        EXPECT_TRUE(Eventually([&] { return !Held(); }));
        picker.reset();
        sway.reset();
    }
}

}  // namespace
