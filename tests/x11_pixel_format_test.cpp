// Screen pixels of every TrueColor format an X server may send, decoded to 8-bit channels.
#include "qt/x11/PixelFormat.h"

#include <gtest/gtest.h>

#include <vector>

using vcl::PixelBuffer;
using vcl::qt::x11::PixelFormat;

namespace {

// Builds the bytes of small images from known pixel values and checks what Decode makes of them in
// a PixelBuffer. The constant formats below feed Row, which lays one row of pixels out as bytes;
// the tests pass those bytes to Decode with an image size and a target position, then read the
// buffer back as 0xAARRGGBB. Decodable is tested apart, on masks and pixel sizes alone, with no
// image data.
const PixelFormat kDepth24{0xFF0000, 0x00FF00, 0x0000FF, 32, 32, false};
const PixelFormat kDepth24Msb{0xFF0000, 0x00FF00, 0x0000FF, 32, 32, true};
const PixelFormat kDepth24Bgr{0x0000FF, 0x00FF00, 0xFF0000, 32, 32, false};
const PixelFormat kDepth24Packed{0xFF0000, 0x00FF00, 0x0000FF, 24, 32, false};
const PixelFormat kDepth30{0x3FF00000, 0x000FFC00, 0x000003FF, 32, 32, false};
const PixelFormat kDepth16{0xF800, 0x07E0, 0x001F, 16, 32, false};
const PixelFormat kDepth16Msb{0xF800, 0x07E0, 0x001F, 16, 32, true};
const PixelFormat kDepth15{0x7C00, 0x03E0, 0x001F, 16, 32, false};

// The bytes a server sends for one row of these pixel values, padding included.
std::vector<std::uint8_t> Row(const PixelFormat& format, const std::vector<std::uint32_t>& pixels)
{
    // Padding keeps the 0xAA fill, so a decoder that took it for pixels would give visibly wrong
    // colours instead of a plausible black.
    std::vector<std::uint8_t> bytes(vcl::qt::x11::RowBytes(format, static_cast<int>(pixels.size())), 0xAA);
    const int size = format.bitsPerPixel / 8;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        for (int b = 0; b < size; ++b) {
            // The shift picks which byte of the pixel is stored at place b: 0xF800 in 16 bits
            // becomes 00 F8, or F8 00 when msbFirst is set.
            const int shift = 8 * (format.msbFirst ? size - 1 - b : b);
            bytes[i * static_cast<std::size_t>(size) + static_cast<std::size_t>(b)] =
                static_cast<std::uint8_t>(pixels[i] >> shift);
        }
    return bytes;
}

struct Case {
    const char* name;
    PixelFormat format;
    std::uint32_t pixel;     // as the server holds it
    // Holds no alpha; the test adds 0xFF on top, since decoded pixels must be opaque.
    std::uint32_t expected;  // 0xRRGGBB
};

}  // namespace

TEST(X11PixelFormat, EveryChannelComesToEightBitsAsAUserExpects)
{
    // Narrow channels widen by repeating their top bits: 5-bit 16 (10000) gives 10000100, 0x84,
    // while 6-bit 32 (100000) gives 10000010, 0x82, hence the slightly uneven grey 0x848284.
    // Ten-bit channels drop their low two bits: 0x323 >> 2 is 0xC8.
    const Case cases[] = {
        {"24-bit grey", kDepth24, 0x808080, 0x808080},
        {"24-bit colour", kDepth24, 0xC86432, 0xC86432},
        {"24-bit, most significant byte first", kDepth24Msb, 0xC86432, 0xC86432},
        {"24-bit, blue in the high byte", kDepth24Bgr, 0x3264C8, 0xC86432},
        {"24-bit in three bytes", kDepth24Packed, 0xC86432, 0xC86432},
        {"30-bit red", kDepth30, 0x3FFu << 20, 0xFF0000},
        {"30-bit grey keeps the top 8 bits", kDepth30, 0x200u << 20 | 0x200u << 10 | 0x200u, 0x808080},
        {"30-bit colour", kDepth30, 0x323u << 20 | 0x191u << 10 | 0x0CBu, 0xC86432},
        {"30-bit, the low 2 bits dropped", kDepth30, 0x003u << 20 | 0x3FCu, 0x0000FF},
        {"16-bit white", kDepth16, 0xFFFF, 0xFFFFFF},
        {"16-bit: 5-bit 31 is 255", kDepth16, 0xF800, 0xFF0000},
        {"16-bit: 6-bit 63 is 255", kDepth16, 0x07E0, 0x00FF00},
        {"16-bit grey repeats its top bits", kDepth16, 16u << 11 | 32u << 5 | 16u, 0x848284},
        {"16-bit: 1 is 8 and 4", kDepth16, 1u << 11 | 1u << 5 | 1u, 0x080408},
        {"16-bit, most significant byte first", kDepth16Msb, 0xF800, 0xFF0000},
        {"15-bit grey", kDepth15, 16u << 10 | 16u << 5 | 16u, 0x848484},
        {"15-bit blue", kDepth15, 0x001F, 0x0000FF},
    };
    for (const Case& c : cases) {
        const auto bytes = Row(c.format, {c.pixel});
        PixelBuffer out(1, 1);
        ASSERT_TRUE(vcl::qt::x11::Decodable(c.format)) << c.name;
        ASSERT_TRUE(vcl::qt::x11::Decode(c.format, bytes.data(), bytes.size(), 1, 1, out, {0, 0})) << c.name;
        EXPECT_EQ(out.At(0, 0), 0xFF000000u | c.expected) << c.name;
    }
}

TEST(X11PixelFormat, RowsFollowTheirPaddingAndLandAtTheirPlace)
{
    // Three 3-byte pixels make 9 bytes, padded to 12: the second row starts at byte 12.
    auto bytes = Row(kDepth24Packed, {0x010203, 0x040506, 0x070809});
    const auto second = Row(kDepth24Packed, {0x0A0B0C, 0x0D0E0F, 0x101112});
    ASSERT_EQ(bytes.size(), 12u);
    bytes.insert(bytes.end(), second.begin(), second.end());
    PixelBuffer out(5, 4, 0xFF000000u);
    // The 3x2 image covers columns 2 to 4 and rows 1 to 2, touching the buffer's right edge. Were
    // padding ignored, the second row would start at byte 9 and (2, 2) would read 0xFFAAAAAA.
    ASSERT_TRUE(vcl::qt::x11::Decode(kDepth24Packed, bytes.data(), bytes.size(), 3, 2, out, {2, 1}));
    EXPECT_EQ(out.At(2, 1), 0xFF010203u);
    EXPECT_EQ(out.At(4, 1), 0xFF070809u);
    EXPECT_EQ(out.At(2, 2), 0xFF0A0B0Cu);
    EXPECT_EQ(out.At(4, 2), 0xFF101112u);
    EXPECT_EQ(out.At(1, 1), 0xFF000000u);  // left of where the image lands
    EXPECT_EQ(out.At(2, 3), 0xFF000000u);  // below it
}

TEST(X11PixelFormat, DataShorterThanTheImageIsRefusedAndNothingWritten)
{
    const auto bytes = Row(kDepth16, {0xFFFF, 0xFFFF});  // one row of two: 4 bytes
    PixelBuffer out(2, 2, 0xFF123456u);
    // Two rows need 8 bytes and only 4 are given. The first row is complete, yet it must not be
    // written either, so the length has to be checked before any pixel is stored.
    EXPECT_FALSE(vcl::qt::x11::Decode(kDepth16, bytes.data(), bytes.size(), 2, 2, out, {0, 0}));
    EXPECT_FALSE(vcl::qt::x11::Decode(kDepth16, bytes.data(), 0, 1, 1, out, {0, 0}));
    for (std::uint32_t p : out.Pixels)
        EXPECT_EQ(p, 0xFF123456u);
}

TEST(X11PixelFormat, OnlyFormatsWithUsableMasksAreDecodable)
{
    EXPECT_FALSE(vcl::qt::x11::Decodable({0, 0, 0, 8, 32, false})) << "PseudoColor: no masks";
    EXPECT_FALSE(vcl::qt::x11::Decodable({0, 0, 0, 32, 32, false})) << "no masks at 32 bits";
    // Red has bits 12-15 and 20-23 but not 16-19, so no single shift and width describes it.
    EXPECT_FALSE(vcl::qt::x11::Decodable({0xF0F000, 0x0F00, 0xFF, 32, 32, false})) << "a mask with a gap";
    EXPECT_FALSE(vcl::qt::x11::Decodable({0xFF0000, 0xFF00, 0xFF, 16, 32, false})) << "masks past the pixel";
    // These masks are contiguous and fit in 8 bits, so the pixel size alone is the reason for
    // refusal.
    EXPECT_FALSE(vcl::qt::x11::Decodable({0xE0, 0x1C, 0x03, 8, 32, false})) << "8 bits a pixel";
    for (const PixelFormat& f : {kDepth24, kDepth24Packed, kDepth30, kDepth16, kDepth15})
        EXPECT_TRUE(vcl::qt::x11::Decodable(f));
}
