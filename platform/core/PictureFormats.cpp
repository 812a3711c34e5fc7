/*
 * Decodes palette bitmaps, icons and cursors from bytes in memory into indexed images, which can
 * then be turned into pixels. Both decoders check the file header and pass the image's offset to
 * one shared reader, telling it whether the stored height also counts a mask. File bytes are
 * reached through bounds-checked slices, so a short file ends in EInvalidGraphic. Only
 * uncompressed images of 1, 4 or 8 bits per pixel are accepted.
 */
#include <vcl/Graphics.h>
#include <vcl/PictureFormats.h>

#include <string>

namespace vcl {

namespace {

// Bounds-checked little-endian reads over a file.
class Reader {
public:
    explicit Reader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    std::size_t Size() const { return bytes_.size(); }
    std::span<const unsigned char> Slice(std::size_t offset, std::size_t size) const
    {
        // Subtracting after the first test avoids an offset + size that could wrap. In a 10-byte
        // file, 4 bytes at offset 8 fail because only 2 are left.
        if (offset > bytes_.size() || size > bytes_.size() - offset)
            throw EInvalidGraphic("Picture file is truncated");
        return bytes_.subspan(offset, size);
    }
    std::uint8_t U8(std::size_t at) const { return Slice(at, 1)[0]; }
    std::uint32_t U16(std::size_t at) const
    {
        const auto b = Slice(at, 2);
        return b[0] | (b[1] << 8);
    }
    std::uint32_t U32(std::size_t at) const
    {
        const auto b = Slice(at, 4);
        // The top byte is widened first, as shifting it as an int could run into the sign bit.
        return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    std::int32_t S32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }

private:
    std::span<const unsigned char> bytes_;
};

std::size_t RowStride(int width, int bitsPerPixel)
{
    // Rows are padded to whole 4-byte units: 10 pixels of 4 bits are 40 bits, which take 8 bytes.
    return ((static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

// Reads a device-independent bitmap (header, palette, colour bits) starting at `at`.
// An icon or cursor image (iconHeight) stores colour bits and mask, its header counting both.
PaletteImage ReadDib(const Reader& file, std::size_t at, std::size_t bitsAt, bool iconHeight)
{
    // This read also proves that `at` lies inside the file, so the subtraction in the size test
    // below cannot wrap.
    const std::uint32_t headerSize = file.U32(at);
    if (headerSize < 40)
        throw EInvalidGraphic("Unsupported bitmap header");
    // Past the end, the palette's offset would wrap round on 32-bit systems.
    if (headerSize > file.Size() - at)
        throw EInvalidGraphic("Picture file is truncated");
    PaletteImage image;
    image.Width = file.S32(at + 4);
    const std::int32_t storedHeight = file.S32(at + 8);
    image.BitsPerPixel = static_cast<int>(file.U16(at + 14));
    const std::uint32_t compression = file.U32(at + 16);
    std::uint32_t colours = file.U32(at + 32);
    if (compression != 0)
        throw EInvalidGraphic("Compressed bitmaps are not supported");
    if (image.BitsPerPixel != 1 && image.BitsPerPixel != 4 && image.BitsPerPixel != 8)
        throw EInvalidGraphic("Only palette bitmaps are supported");
    if (storedHeight <= 0 || image.Width <= 0 || image.Width > 4096 || storedHeight > 8192)
        throw EInvalidGraphic("Bitmap size out of range");
    // An icon header with height 64 describes 32 rows. A stored height of 1 halves to 0, which the
    // next test refuses.
    image.Height = iconHeight ? storedHeight / 2 : storedHeight;
    if (image.Height <= 0)
        throw EInvalidGraphic("Bitmap size out of range");
    const std::uint32_t maxColours = 1u << image.BitsPerPixel;
    // A count of zero stands for the full palette of that depth, such as 16 colours at 4 bits.
    if (colours == 0)
        colours = maxColours;
    if (colours > maxColours)
        throw EInvalidGraphic("Palette larger than the colour depth");

    const std::size_t paletteAt = at + headerSize;
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::size_t e = paletteAt + 4 * i;
        // Palette entries are four bytes with blue first; the fourth is not used.
        image.Palette.push_back(RGB(file.U8(e + 2), file.U8(e + 1), file.U8(e)));
    }
    // Zero means the bits follow the palette directly: a 40-byte header and 16 colours put them
    // 104 bytes after `at`.
    if (bitsAt == 0)
        bitsAt = paletteAt + 4 * colours;

    const std::size_t stride = RowStride(image.Width, image.BitsPerPixel);
    const auto bits = file.Slice(bitsAt, stride * image.Height);
    image.Indices.resize(static_cast<std::size_t>(image.Width) * image.Height);
    const int perByte = 8 / image.BitsPerPixel;
    for (int y = 0; y < image.Height; ++y) {
        const auto row = bits.subspan(stride * (image.Height - 1 - y), stride);  // stored bottom-up
        for (int x = 0; x < image.Width; ++x) {
            const unsigned byte = row[x / perByte];
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 reads byte 1 with
            // shift 4, and x = 3 the same byte with shift 0.
            const int shift = 8 - image.BitsPerPixel * (x % perByte + 1);
            const auto index = static_cast<std::uint8_t>((byte >> shift) & (maxColours - 1));  // maxColours <= 256
            // A palette may be shorter than the depth allows. Refusing such an index here lets
            // ToPixels look colours up without a check.
            if (index >= image.Palette.size())
                throw EInvalidGraphic("Pixel outside the palette");
            image.Indices[static_cast<std::size_t>(y) * image.Width + x] = index;
        }
    }
    if (iconHeight) {
        // The mask follows the colour bits, one bit per pixel with its own row padding, also
        // bottom-up. A set bit means transparent.
        const std::size_t maskStride = RowStride(image.Width, 1);
        const auto mask = file.Slice(bitsAt + stride * image.Height, maskStride * image.Height);
        image.Transparent.resize(image.Indices.size());
        for (int y = 0; y < image.Height; ++y) {
            const auto row = mask.subspan(maskStride * (image.Height - 1 - y), maskStride);
            for (int x = 0; x < image.Width; ++x)
                image.Transparent[static_cast<std::size_t>(y) * image.Width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    return image;
}

}  // namespace

PixelBuffer PaletteImage::ToPixels() const
{
    PixelBuffer pixels(Width, Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            pixels.At(x, y) = IsTransparent(x, y) ? 0u : PixelOf(Palette[IndexAt(x, y)]);
    return pixels;
}

PaletteImage DecodeBmp(std::span<const unsigned char> bytes)
{
    const Reader file(bytes);
    if (file.U16(0) != 0x4D42)  // "BM"
        throw EInvalidGraphic("Not a bitmap file");
    return ReadDib(file, 14, file.U32(10), false);
}

PaletteImage DecodeIconOrCursor(std::span<const unsigned char> bytes)
{
    const Reader file(bytes);
    const std::uint32_t type = file.U16(2);
    if (file.U16(0) != 0 || (type != 1 && type != 2) || file.U16(4) == 0)
        throw EInvalidGraphic("Not an icon or cursor file");
    constexpr std::size_t entry = 6;
    // Only the first directory entry is decoded, whatever the count says; its last field is the
    // image's offset in the file.
    PaletteImage image = ReadDib(file, file.U32(entry + 12), 0, true);
    // These two fields hold the hot spot only in a cursor file, so an icon's are left unread.
    if (type == 2)
        image.HotSpot = {static_cast<int>(file.U16(entry + 4)), static_cast<int>(file.U16(entry + 6))};
    return image;
}

}  // namespace vcl
