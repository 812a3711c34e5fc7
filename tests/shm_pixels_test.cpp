// Pixels out of a screencopy buffer: each 32-bit wl_shm layout a compositor may offer, rows
// upside down, padded rows, every output transform turned upright, a buffer placed partly
// outside the picture, and a layout the capture cannot read.
#include "qt/wayland/ShmPixels.h"

#include <wayland-client-protocol.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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
    // BGRX and BGRA keep the padding or alpha in the first byte.
    const bool paddingFirst = format == WL_SHM_FORMAT_BGRX8888 || format == WL_SHM_FORMAT_BGRA8888;
    const int red = redFirst ? 0 : paddingFirst ? 1 : 2, blue = redFirst ? 2 : paddingFirst ? 3 : 0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const std::uint32_t c = rgb[yInvert ? 1 - y : y][x];
            std::uint8_t* p = &bytes[static_cast<std::size_t>(y * stride + 4 * x)];
            p[paddingFirst ? 0 : 3] = 0x7F;  // alpha or padding: never shown
            p[red] = static_cast<std::uint8_t>(c >> 16);
            p[paddingFirst ? 2 : 1] = static_cast<std::uint8_t>(c >> 8);
            p[blue] = static_cast<std::uint8_t>(c);
        }
    return bytes;
}

// The maps that put the buffer's upright pixels into out with their top-left at `at`.
std::vector<int> Placed(int outSize, int at, int size)
{
    std::vector<int> map(static_cast<std::size_t>(outSize), -1);
    for (int i = 0; i < outSize; ++i)
        if (i - at >= 0 && i - at < size)
            map[static_cast<std::size_t>(i)] = i - at;
    return map;
}

bool CopyAt(const std::vector<std::uint8_t>& bytes, const ShmLayout& layout, PixelBuffer& out, TPoint at)
{
    const TPoint size = ScreenSize(layout);
    return CopyShmPixels(bytes.data(), layout, Placed(out.Width, at.X, size.X), Placed(out.Height, at.Y, size.Y), out);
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
        {"BGRX8888", WL_SHM_FORMAT_BGRX8888, 8, false},   {"BGRA8888", WL_SHM_FORMAT_BGRA8888, 8, false},
        {"y inverted", WL_SHM_FORMAT_XRGB8888, 8, true},  {"padded rows", WL_SHM_FORMAT_ARGB8888, 12, false},
        {"padded, inverted", WL_SHM_FORMAT_XBGR8888, 16, true},
    };
    for (const Case& c : cases) {
        const auto bytes = Buffer(c.format, c.stride, c.yInvert);
        PixelBuffer out(2, 2, 0);
        ASSERT_TRUE(CopyAt(bytes, {2, 2, c.stride, c.format, c.yInvert}, out, {0, 0})) << c.name;
        EXPECT_EQ(out.Pixels, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030})) << c.name;
    }
}

TEST(ShmPixels, EveryTransformComesBackUpright)
{
    // A buffer of 3 x 2 pixels, named by letters, rows top to bottom as stored: "ABC" then
    // "DEF". The compositor turned the screen into it; the screen shows the rows of `upright`.
    struct Turn {
        std::uint32_t transform;
        bool yInvert;
        const char* upright;
    };
    const Turn turns[] = {
        {WL_OUTPUT_TRANSFORM_NORMAL, false, "ABC/DEF"},      {WL_OUTPUT_TRANSFORM_90, false, "DA/EB/FC"},
        {WL_OUTPUT_TRANSFORM_180, false, "FED/CBA"},         {WL_OUTPUT_TRANSFORM_270, false, "CF/BE/AD"},
        {WL_OUTPUT_TRANSFORM_FLIPPED, false, "CBA/FED"},     {WL_OUTPUT_TRANSFORM_FLIPPED_90, false, "AD/BE/CF"},
        {WL_OUTPUT_TRANSFORM_FLIPPED_180, false, "DEF/ABC"}, {WL_OUTPUT_TRANSFORM_FLIPPED_270, false, "FC/EB/DA"},
        {WL_OUTPUT_TRANSFORM_NORMAL, true, "DEF/ABC"},       {WL_OUTPUT_TRANSFORM_90, true, "AD/BE/CF"},
        {WL_OUTPUT_TRANSFORM_FLIPPED_270, true, "CF/BE/AD"},
    };
    // Padded rows, so a turn that steps by the width instead of the stride shows.
    const int stride = 16;
    std::vector<std::uint8_t> bytes(2 * stride, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bytes[static_cast<std::size_t>(y * stride + 4 * x)] = static_cast<std::uint8_t>('A' + y * 3 + x);
    for (const Turn& t : turns) {
        const ShmLayout layout{3, 2, stride, WL_SHM_FORMAT_XRGB8888, t.yInvert, t.transform};
        const TPoint size = ScreenSize(layout);
        PixelBuffer out(size.X, size.Y, 0);
        ASSERT_TRUE(CopyAt(bytes, layout, out, {0, 0}));
        std::string shown;
        for (int y = 0; y < size.Y; ++y) {
            for (int x = 0; x < size.X; ++x)
                shown += static_cast<char>(out.At(x, y) & 0xFF);
            if (y + 1 < size.Y)
                shown += '/';
        }
        EXPECT_EQ(shown, t.upright) << "transform " << t.transform << (t.yInvert ? ", rows bottom up" : "");
    }
}

TEST(ShmPixels, APartBeyondThePictureIsLeftOut)
{
    const auto bytes = Buffer(WL_SHM_FORMAT_XRGB8888, 8, false);
    PixelBuffer out(3, 3, 0);
    ASSERT_TRUE(CopyAt(bytes, {2, 2, 8, WL_SHM_FORMAT_XRGB8888, false}, out, {2, -1}));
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
        EXPECT_FALSE(CopyAt(bytes, {2, 2, c.stride, c.format, c.yInvert}, out, {0, 0})) << c.name;
        EXPECT_EQ(out.Pixels, std::vector<std::uint32_t>(4, 0x12345678)) << c.name;
    }
    EXPECT_FALSE(Readable({0, 2, 8, WL_SHM_FORMAT_XRGB8888, false})) << "no width";
    EXPECT_FALSE(Readable({1 << 15, 1 << 15, 1 << 17, WL_SHM_FORMAT_XRGB8888, false})) << "larger than a pool";
    EXPECT_TRUE(Readable({2, 2, 8, WL_SHM_FORMAT_XRGB8888, false}));
}

}  // namespace
}  // namespace vcl::qt::wayland
