// Small pictures made by hand, byte by byte as the file formats define them, decode to known
// pixels: a fault shared by the picture compiler and the decoders cannot hide here.
#include <vcl/PictureFormats.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

using namespace vcl;

namespace {

// 4 bits a pixel, 3 × 2, three palette entries, rows stored bottom-up.
const std::vector<unsigned char> kBmp = {
    'B', 'M', 0x4A, 0, 0, 0, 0, 0, 0, 0, 0x42, 0, 0, 0,  // file size 74, pixels at 66
    40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,                  // header size, width 3, height 2
    1, 0, 4, 0, 0, 0, 0, 0, 8, 0, 0, 0,                   // planes, 4 bits, no compression, 8 bytes
    0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,       // resolution, 3 colours used
    0x00, 0x00, 0xFF, 0, 0x56, 0x34, 0x12, 0, 0xBA, 0xDC, 0xFE, 0,  // palette, blue green red
    0x22, 0x10, 0, 0,  // bottom row: 2 2 1
    0x01, 0x20, 0, 0,  // top row: 0 1 2
};

// An icon of one 2 × 2 image, 4 bits a pixel, four colours, with its mask.
const std::vector<unsigned char> kIco = {
    0, 0, 1, 0, 1, 0,                                       // an icon file of one image
    2, 2, 4, 0, 1, 0, 4, 0, 72, 0, 0, 0, 22, 0, 0, 0,       // 2 × 2, 72 bytes at 22
    40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0,                    // height 4: colour bits and mask
    1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0x80, 0, 0, 0x33, 0x22, 0x11, 0,  // black, maroon, green, 112233
    0x02, 0, 0, 0,  // bottom row: 0 2
    0x31, 0, 0, 0,  // top row: 3 1
    0x80, 0, 0, 0,  // bottom row mask: the left one transparent
    0x40, 0, 0, 0,  // top row mask: the right one transparent
};

// A cursor of one 10 × 2 monochrome image (rows cross a byte), hot spot (7, 1).
const std::vector<unsigned char> kCur = {
    0, 0, 2, 0, 1, 0,                                       // a cursor file of one image
    10, 2, 2, 0, 7, 0, 1, 0, 64, 0, 0, 0, 22, 0, 0, 0,      // hot spot 7, 1; 64 bytes at 22
    40, 0, 0, 0, 10, 0, 0, 0, 4, 0, 0, 0,
    1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,         // colours used 0: all two
    0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0,                        // black, white
    0x01, 0x80, 0, 0,  // bottom row: 0000000110
    0xA0, 0x40, 0, 0,  // top row:    1010000001
    0x00, 0x00, 0, 0,  // bottom row mask: all shown
    0x80, 0x40, 0, 0,  // top row mask: the first and the last transparent
};

constexpr std::uint32_t R = 0xFFFF0000, S = 0xFF123456, E = 0xFFFEDCBA;  // the bitmap's colours
constexpr std::uint32_t K = 0xFF000000, G = 0xFF008000, C = 0xFF112233, W = 0xFFFFFFFF, T = 0;

struct Golden {
    const char* name;
    const std::vector<unsigned char>& file;
    std::function<PaletteImage(std::span<const unsigned char>)> decode;
    int bitsPerPixel;
    std::vector<std::vector<std::uint32_t>> rows;  // 0xAARRGGBB, 0 where transparent
    TPoint hotSpot;
};

}  // namespace

TEST(HandMadePictures, DecodeToTheirKnownPixelsAndRefuseEveryTruncation)
{
    const Golden cases[] = {
        {"bmp", kBmp, DecodeBmp, 4, {{R, S, E}, {E, E, S}}, {}},
        {"ico", kIco, DecodeIconOrCursor, 4, {{C, T}, {T, G}}, {}},
        {"cur", kCur, DecodeIconOrCursor, 1, {{T, K, W, K, K, K, K, K, K, T}, {K, K, K, K, K, K, K, W, W, K}}, {7, 1}},
    };
    for (const Golden& c : cases) {
        SCOPED_TRACE(c.name);
        const PaletteImage image = c.decode(c.file);
        EXPECT_EQ(image.BitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(image.HotSpot, c.hotSpot);
        const PixelBuffer pixels = image.ToPixels();
        ASSERT_EQ(pixels.Height, static_cast<int>(c.rows.size()));
        ASSERT_EQ(pixels.Width, static_cast<int>(c.rows[0].size()));
        for (int y = 0; y < pixels.Height; ++y)
            for (int x = 0; x < pixels.Width; ++x)
                EXPECT_EQ(pixels.At(x, y), c.rows[y][x]) << "at " << x << "," << y;

        for (std::size_t size = 0; size < c.file.size(); ++size) {
            const std::vector<unsigned char> cut(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_THROW(c.decode(cut), EInvalidGraphic) << "cut at " << size;
        }
    }
}
