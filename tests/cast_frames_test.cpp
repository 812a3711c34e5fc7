// The screen cut out of the frames of a desktop's screen-cast streams: every byte order a
// stream may carry, rows padded and pictures that begin past the buffer's start, monitors
// side by side and apart, a stream with no frame yet, a frame smaller than it says, and a
// scaled monitor.
#include "qt/portal/CastFrames.h"

#include <spa/param/video/raw.h>
#include <wayland-client-protocol.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vcl::qt::portal {
namespace {

// A screen colour of its own at every position.
std::uint32_t At(int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x * 7 + 1) << 16 | static_cast<std::uint32_t>(y * 5 + 2) << 8 | 0x33u; }

// A frame's memory: `offset` bytes of junk, then rows `stride` bytes apart holding At() of the
// monitor's screen positions in the byte order of `format`.
struct FrameBytes {
    std::vector<std::uint8_t> bytes;
    Frame frame;

    FrameBytes(std::uint32_t videoFormat, TRect place, int stride, std::size_t offset, int scale = 1)
    {
        const int width = place.Width() * scale, height = place.Height() * scale;
        bytes.assign(offset + static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0xEE);
        // Byte positions of red, green, blue and the padding or alpha.
        int r = 2, g = 1, b = 0, x = 3;
        switch (videoFormat) {
        case SPA_VIDEO_FORMAT_RGBx:
        case SPA_VIDEO_FORMAT_RGBA: r = 0, b = 2; break;
        case SPA_VIDEO_FORMAT_xRGB: x = 0, r = 1, g = 2, b = 3; break;
        default: break;
        }
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                // On a scaled monitor, device pixels are told apart by their own position.
                const std::uint32_t c = scale == 1 ? At(place.Left + column, place.Top + row) : At(column, row + 40);
                std::uint8_t* p = &bytes[offset + static_cast<std::size_t>(row * stride + 4 * column)];
                p[r] = static_cast<std::uint8_t>(c >> 16);
                p[g] = static_cast<std::uint8_t>(c >> 8);
                p[b] = static_cast<std::uint8_t>(c);
                p[x] = 0x80;
            }
        frame = {bytes.data(), bytes.size(), offset, {width, height, stride, *ShmFormatOf(videoFormat), false, 0}};
    }
};

PixelBuffer Expected(const TRect& area, const std::vector<TRect>& monitors)
{
    PixelBuffer expected(area.Width(), area.Height(), 0xFF000000u);
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            for (const TRect& m : monitors)
                if (m.Contains({x, y}))
                    expected.At(x - area.Left, y - area.Top) = At(x, y);
    return expected;
}

TEST(CastFrames, EveryByteOrderWithPaddedRowsAndAnOffsetGivesTheScreensPixels)
{
    struct Case {
        const char* name;
        std::uint32_t format;
        int stride;
        std::size_t offset;
    };
    const Case cases[] = {
        {"BGRx", SPA_VIDEO_FORMAT_BGRx, 32, 0},  {"RGBx", SPA_VIDEO_FORMAT_RGBx, 32, 0},
        {"BGRA", SPA_VIDEO_FORMAT_BGRA, 32, 0},  {"RGBA", SPA_VIDEO_FORMAT_RGBA, 32, 0},
        {"xRGB", SPA_VIDEO_FORMAT_xRGB, 32, 0},  {"padded rows", SPA_VIDEO_FORMAT_BGRx, 44, 0},
        {"an offset", SPA_VIDEO_FORMAT_RGBA, 40, 12},
    };
    const TRect monitor = Bounds(0, 0, 8, 6);
    for (const Case& c : cases) {
        const FrameBytes f(c.format, monitor, c.stride, c.offset);
        const PlacedStream streams[] = {{monitor, f.frame}};
        PixelBuffer out;
        CutMaps maps;
        const TRect area{2, 1, 7, 5};
        ASSERT_TRUE(CutArea(streams, area, out, maps)) << c.name;
        EXPECT_EQ(out.Pixels, Expected(area, {monitor}).Pixels) << c.name;
    }
}

TEST(CastFrames, MonitorsArePlacedWhereTheyLieAndBlackIsOnlyWhereNoneIs)
{
    // The second monitor to the right and lower, with rows of its own length.
    const TRect left = Bounds(0, 0, 10, 8), right = Bounds(10, 3, 6, 6);
    const FrameBytes a(SPA_VIDEO_FORMAT_BGRx, left, 40, 0), b(SPA_VIDEO_FORMAT_RGBx, right, 28, 8);
    const PlacedStream streams[] = {{left, a.frame}, {right, b.frame}};
    const TRect areas[] = {
        {7, 0, 13, 5},    // across the boundary, above the right one's top
        {8, 5, 14, 11},   // both, and below them
        {-3, -2, 2, 2},   // off the screen's top-left corner
        {14, 6, 20, 12},  // off the right one's far edge
        {30, 30, 33, 33}, // nowhere
    };
    for (const TRect& area : areas) {
        PixelBuffer out;
        CutMaps maps;
        ASSERT_TRUE(CutArea(streams, area, out, maps));
        EXPECT_EQ(out.Pixels, Expected(area, {left, right}).Pixels) << area.Left << "," << area.Top;
    }
}

TEST(CastFrames, AnAreaTouchingAStreamWithoutAReadableFrameFailsAsAWhole)
{
    const TRect left = Bounds(0, 0, 10, 8), right = Bounds(10, 0, 10, 8);
    const FrameBytes a(SPA_VIDEO_FORMAT_BGRx, left, 40, 0);
    FrameBytes shortOne(SPA_VIDEO_FORMAT_BGRx, right, 40, 0);
    shortOne.frame.size -= 1;  // the last pixel's bytes are missing
    FrameBytes wrongFormat(SPA_VIDEO_FORMAT_BGRx, right, 40, 0);
    wrongFormat.frame.layout.format = WL_SHM_FORMAT_RGB565;
    EXPECT_FALSE(ShmFormatOf(SPA_VIDEO_FORMAT_RGB)) << "three bytes a pixel";
    FrameBytes shortRows(SPA_VIDEO_FORMAT_BGRx, right, 40, 0);
    shortRows.frame.layout.stride = 36;
    const std::optional<Frame> seconds[] = {std::nullopt, shortOne.frame, wrongFormat.frame, shortRows.frame};
    for (const auto& second : seconds) {
        const PlacedStream streams[] = {{left, a.frame}, {right, second}};
        PixelBuffer out(1, 1, 0x12345678u);
        CutMaps maps;
        EXPECT_FALSE(CutArea(streams, {8, 2, 12, 6}, out, maps)) << (&second - seconds);
        EXPECT_EQ(out.Pixels, std::vector<std::uint32_t>{0x12345678u});
        // An area on the other monitor alone is read.
        EXPECT_TRUE(CutArea(streams, {2, 2, 6, 6}, out, maps));
        EXPECT_EQ(out.Pixels, Expected({2, 2, 6, 6}, {left}).Pixels);
    }
}

TEST(CastFrames, AScaledMonitorIsReadAroundTheDevicePixelUnderTheCentre)
{
    const TRect monitor = Bounds(100, 0, 8, 8);
    const FrameBytes f(SPA_VIDEO_FORMAT_BGRx, monitor, 64, 0, 2);
    PixelBuffer out;
    CutMaps maps;
    // Centre (103, 3) is device pixel (6, 6) of the frame; the 5 x 5 area around it.
    const PlacedStream one[] = {{monitor, f.frame}};
    ASSERT_TRUE(CutArea(one, {101, 1, 106, 6}, out, maps));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(out.At(x, y), At(4 + x, 44 + y)) << x << "," << y;
    // Beside another monitor the device pixels cannot be placed among the other's.
    const TRect other = Bounds(92, 0, 8, 8);
    const FrameBytes g(SPA_VIDEO_FORMAT_BGRx, other, 32, 0);
    const PlacedStream two[] = {{monitor, f.frame}, {other, g.frame}};
    EXPECT_FALSE(CutArea(two, {98, 1, 103, 6}, out, maps));
}

}  // namespace
}  // namespace vcl::qt::portal
