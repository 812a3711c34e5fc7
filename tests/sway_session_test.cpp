// The Wayland rig itself: sway's outputs where its configuration puts them, the background
// telling every pixel's position, off-output black, and no cursor drawn over the background
// wherever the virtual pointer goes.
#include "support/PositionColour.h"
#include "support/SwaySession.h"

#include <gtest/gtest.h>

namespace testing_support {
namespace {

TEST(SwaySession, TwoOutputsShowTheirPositionsAndBlackBetween)
{
    std::string why;
    auto sway = SwaySession::Start({.outputs = {{640, 480, 0, 0}, {320, 240, 640, 100}}}, why);
    if (!sway)
        GTEST_SKIP() << why;
    // Around the seam: the first output's right edge, the second's top-left corner and the
    // gap above it that no output covers.
    const int left = 600, top = 80, width = 80, height = 40;
    for (const auto& [px, py] : {std::pair{620, 90}, std::pair{650, 110}, std::pair{639, 479}}) {
        sway->Pointer().Move(px, py);
        const auto pixels = sway->Capture(left, top, width, height);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int gx = left + x, gy = top + y;
                const bool onScreen = gx < 640 || gy >= 100;
                wrong += pixels[y * width + x] != (onScreen ? PositionColour(gx, gy) : 0u);
            }
        EXPECT_EQ(wrong, 0) << "pointer at " << px << "," << py;
    }
    EXPECT_EQ(sway->PixelAt(959, 339), PositionColour(959, 339));
}

}  // namespace
}  // namespace testing_support
