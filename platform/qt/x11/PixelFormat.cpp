/*
 * Turns rows of raw X image bytes into opaque 0xFFRRGGBB pixels. Decodable vets a format first.
 * Decode does not repeat that check, so it relies on a format that passed. For each pixel it
 * assembles the bytes into one value and lets three Channels cut out and widen their bits, unless
 * the layout already matches the output.
 */
#include "PixelFormat.h"

#include <bit>
#include <cstring>

namespace vcl::qt::x11 {

namespace {

// One channel of a pixel value: where it sits and how wide it is.
struct Channel {
    int shift = 0, bits = 0;

    explicit Channel(std::uint32_t mask)
        : shift(mask ? std::countr_zero(mask) : 0), bits(std::popcount(mask))
    {
    }
    // A hole in the mask leaves fewer trailing ones than set bits: 0x0F0F has 4 against 8.
    bool Contiguous(std::uint32_t mask) const { return mask && std::countr_one(mask >> shift) == bits && bits <= 16; }

    std::uint32_t To8Bits(std::uint32_t pixel) const
    {
        // Needs a channel of at least one bit: with none the loop below would never advance.
        const std::uint32_t value = (pixel >> shift) & ((1u << bits) - 1);
        if (bits >= 8)
            return value >> (bits - 8);
        // The value's bits, repeated from the top until all eight are filled.
        std::uint32_t wide = 0;
        // For 5 bits, at runs 3, then -2: 31 gives 248 | 7 = 255.
        for (int at = 8 - bits; at > -bits; at -= bits)
            wide |= at >= 0 ? value << at : value >> -at;
        return wide;
    }
};

std::uint32_t PixelValue(const std::uint8_t* bytes, int count, bool msbFirst)
{
    // Bytes 11 22 33 (hex) give 0x112233 with msbFirst, otherwise 0x332211.
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= static_cast<std::uint32_t>(bytes[msbFirst ? i : count - 1 - i]) << (8 * (count - 1 - i));
    return value;
}

}  // namespace

bool Decodable(const PixelFormat& format)
{
    const bool size = format.bitsPerPixel == 16 || format.bitsPerPixel == 24 || format.bitsPerPixel == 32;
    if (!size || format.scanlinePad <= 0 || format.scanlinePad % 8 != 0)
        return false;
    // Shifting a 32-bit one by 32 is undefined, so that size gets its full mask directly.
    const std::uint32_t fits = format.bitsPerPixel == 32 ? ~0u : (1u << format.bitsPerPixel) - 1;
    for (std::uint32_t mask : {format.redMask, format.greenMask, format.blueMask})
        if (!Channel(mask).Contiguous(mask) || (mask & ~fits) != 0)
            return false;
    return true;
}

std::size_t RowBytes(const PixelFormat& format, int width)
{
    const std::size_t bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(format.bitsPerPixel);
    const auto pad = static_cast<std::size_t>(format.scanlinePad);
    // Rounds up to whole pads: 3 pixels of 24 bits are 72 bits, padded to 96, so 12 bytes.
    return (bits + pad - 1) / pad * pad / 8;
}

bool Decode(const PixelFormat& format, const std::uint8_t* data, std::size_t length, int width, int height,
            PixelBuffer& out, TPoint at)
{
    const std::size_t stride = RowBytes(format, width);
    if (width <= 0 || height <= 0 || length < stride * static_cast<std::size_t>(height))
        return false;
    // The common case, 8 bits a channel in a little-endian 32-bit pixel, needs no unpacking.
    if (std::endian::native == std::endian::little && format.bitsPerPixel == 32 && !format.msbFirst &&
        format.redMask == 0xFF0000u && format.greenMask == 0xFF00u &&
        format.blueMask == 0xFFu) {
        for (int y = 0; y < height; ++y) {
            std::uint32_t* to = &out.At(at.X, at.Y + y);
            // Copies only the pixels, not the padding; the fourth byte is undefined in the image,
            // so the next loop forces it to opaque.
            std::memcpy(to, data + stride * static_cast<std::size_t>(y), static_cast<std::size_t>(width) * 4);
            for (int x = 0; x < width; ++x)
                to[x] |= 0xFF000000u;
        }
        return true;
    }
    const Channel red(format.redMask), green(format.greenMask), blue(format.blueMask);
    const int bytes = format.bitsPerPixel / 8;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = data + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = PixelValue(row + x * bytes, bytes, format.msbFirst);
            out.At(at.X + x, at.Y + y) =
                0xFF000000u | red.To8Bits(pixel) << 16 | green.To8Bits(pixel) << 8 | blue.To8Bits(pixel);
        }
    }
    return true;
}

}  // namespace vcl::qt::x11
