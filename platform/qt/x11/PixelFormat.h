// Screen pixels as an X server sends them (a Z-pixmap image), turned into 0xFFRRGGBB by the
// masks of the screen's visual. Knows nothing of the connection, so it is checked on its own.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <cstddef>
#include <cstdint>

namespace vcl::qt::x11 {

struct PixelFormat {
    // Where each channel lies in a pixel value (TrueColor and DirectColor visuals).
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    int bitsPerPixel = 32;  // 16, 24 or 32 for these visuals
    int scanlinePad = 32;   // every row is padded to a multiple of this many bits
    bool msbFirst = false;  // the server's image byte order
};

// True where Decode can read images of this format: contiguous, non-empty masks within a
// pixel of 16, 24 or 32 bits.
bool Decodable(const PixelFormat& format);

// The bytes of one row of an image `width` pixels wide, padding included.
std::size_t RowBytes(const PixelFormat& format, int width);

// Decodes a width x height image of `length` bytes into out with its top-left at `at` (the
// image must lie inside out). Each channel comes to 8 bits: a wider one keeps its top 8 bits,
// a narrower one repeats its bits downwards (5-bit 31 is 255). False, with out unchanged,
// when the data is shorter than such an image needs.
bool Decode(const PixelFormat& format, const std::uint8_t* data, std::size_t length, int width, int height,
            PixelBuffer& out, TPoint at);

}  // namespace vcl::qt::x11
