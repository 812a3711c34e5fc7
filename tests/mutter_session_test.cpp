// The GNOME rig itself: mutter's screen cast reads the Wayland pattern window exactly, pixel
// for pixel and at the corners, and the portal's dialog is found and answered by its pointer.
#include "support/MutterSession.h"
#include "support/PositionColour.h"

#include "support/PortalDialog.h"
#include "support/SessionFiles.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

namespace testing_support {
namespace {

TEST(MutterSession, ScreenCastReadsTheWaylandPatternExactly)
{
    std::string why;
    auto mutter = MutterSession::Start({.portal = false}, why);
    if (!mutter)
        GTEST_SKIP() << why;
    constexpr int kW = MutterSession::kWidth, kH = MutterSession::kHeight;
    // The whole screen, and a rectangle reaching past its bottom-right corner into black.
    const auto screen = mutter->Capture(0, 0, kW, kH);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            wrong += screen[y * kW + x] != PositionColour(x, y);
    EXPECT_EQ(wrong, 0);
    const auto corner = mutter->Capture(kW - 2, kH - 2, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(corner[y * 4 + x], x < 2 && y < 2 ? PositionColour(kW - 2 + x, kH - 2 + y) : 0u) << x << "," << y;
}

// The rig answers the portal's dialog as a person would, found wherever mutter puts it.
TEST(MutterSession, PortalDialogIsFoundAndAnswered)
{
    for (const bool share : {true, false}) {
        SCOPED_TRACE(share ? "share" : "cancel");
        std::string why;
        auto mutter = MutterSession::Start({}, why);
        if (!mutter)
            GTEST_SKIP() << why;
        auto client = mutter->Start({PORTAL_CAST}, {}, mutter->Path("cast.log"));
        ASSERT_TRUE(AnswerPortalDialog(*mutter, share));
        const std::string answer = share ? "response 0 streams 1\n" : "response 1 streams 0\n";
        EXPECT_TRUE(Eventually([&] { return ReadAll(client->Log()) == answer; }, 10000)) << ReadAll(client->Log());
    }
}

}  // namespace
}  // namespace testing_support
