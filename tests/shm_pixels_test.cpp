// Pixels out of a screencopy buffer: each 32-bit wl_shm layout a compositor may offer, rows
// upside down, padded rows, a buffer placed partly outside the picture, and a layout the
// capture cannot read.
#include "qt/wayland/ShmPixels.h"

#include <wayland-client-protocol.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vcl::qt::wayland {
namespace {

// A 2 x 2 buffer: (0,0) red, (1,0) green, (0,1) blue, (1,1) a grey of 0x102030, each stored
// in the byte order of `format`, each row padded to `stride` bytes.
std::vector<std::uint8_t> Buffer(std::uint32_t format, int stride, bool yInvert)
{
    const std::uint32_t rgb[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0x102030}};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stride) * 2, 0xEE);
    const bool redFirst = format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const std::uint32_t c = rgb[yInvert ? 1 - y : y][x];
            std::uint8_t* p = &bytes[static_cast<std::size_t>(y * stride + 4 * x)];
            p[0] = static_cast<std::uint8_t>(redFirst ? c >> 16 : c);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(redFirst ? c : c >> 16);
            p[3] = 0x7F;  // alpha or padding: never shown
        }
    return bytes;
}

struct Case {
    const char* name;
    std::uint32_t format;
    int stride;
    bool yInvert;
};

TEST(ShmPixels, EveryLayoutGivesTheSameOpaquePixels)
{
    const Case cases[] = {
        {"XRGB8888", WL_SHM_FORMAT_XRGB8888, 8, false},   {"ARGB8888", WL_SHM_FORMAT_ARGB8888, 8, false},
        {"XBGR8888", WL_SHM_FORMAT_XBGR8888, 8, false},   {"ABGR8888", WL_SHM_FORMAT_ABGR8888, 8, false},
        {"y inverted", WL_SHM_FORMAT_XRGB8888, 8, true},  {"padded rows", WL_SHM_FORMAT_ARGB8888, 12, false},
        {"padded, inverted", WL_SHM_FORMAT_XBGR8888, 16, true},
    };
    for (const Case& c : cases) {
        const auto bytes = Buffer(c.format, c.stride, c.yInvert);
        PixelBuffer out(2, 2, 0);
        ASSERT_TRUE(CopyShmPixels(bytes.data(), {2, 2, c.stride, c.format, c.yInvert}, out, {0, 0})) << c.name;
        EXPECT_EQ(out.Pixels, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030})) << c.name;
    }
}

TEST(ShmPixels, APartBeyondThePictureIsLeftOut)
{
    const auto bytes = Buffer(WL_SHM_FORMAT_XRGB8888, 8, false);
    PixelBuffer out(3, 3, 0);
    ASSERT_TRUE(CopyShmPixels(bytes.data(), {2, 2, 8, WL_SHM_FORMAT_XRGB8888, false}, out, {2, -1}));
    EXPECT_EQ(out.Pixels, (std::vector<std::uint32_t>{0, 0, 0xFF0000FF, 0, 0, 0, 0, 0, 0}));
}

TEST(ShmPixels, ALayoutItCannotReadIsRefusedAndNothingWritten)
{
    // The compositor offers the layout: rows shorter than the width would be read past the end.
    const std::vector<std::uint8_t> bytes(64, 0x55);
    const Case cases[] = {
        {"RGB565", WL_SHM_FORMAT_RGB565, 8, false},
        {"XRGB2101010", WL_SHM_FORMAT_XRGB2101010, 8, false},
        {"rows shorter than the width", WL_SHM_FORMAT_XRGB8888, 4, false},
        {"a negative stride", WL_SHM_FORMAT_XRGB8888, -8, false},
    };
    PixelBuffer out(2, 2, 0x12345678);
    for (const Case& c : cases) {
        EXPECT_FALSE(CopyShmPixels(bytes.data(), {2, 2, c.stride, c.format, c.yInvert}, out, {0, 0})) << c.name;
        EXPECT_EQ(out.Pixels, std::vector<std::uint32_t>(4, 0x12345678)) << c.name;
    }
    EXPECT_FALSE(Readable({0, 2, 8, WL_SHM_FORMAT_XRGB8888, false})) << "no width";
    EXPECT_FALSE(Readable({1 << 15, 1 << 15, 1 << 17, WL_SHM_FORMAT_XRGB8888, false})) << "larger than a pool";
    EXPECT_TRUE(Readable({2, 2, 8, WL_SHM_FORMAT_XRGB8888, false}));
}

}  // namespace
}  // namespace vcl::qt::wayland
