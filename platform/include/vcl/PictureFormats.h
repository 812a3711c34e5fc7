// Decoders for the Windows picture files the program embeds: .bmp, .ico and .cur.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace vcl {

class EInvalidGraphic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One palette image, as stored.
struct PaletteImage {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
    std::vector<TColor> Palette;
    std::vector<std::uint8_t> Indices;  // one a pixel, rows top to bottom
    std::vector<bool> Transparent;      // from the mask; empty for a .bmp
    TPoint HotSpot;                     // cursors only

    std::uint8_t IndexAt(int x, int y) const { return Indices[static_cast<std::size_t>(y) * Width + x]; }
    bool IsTransparent(int x, int y) const
    {
        return !Transparent.empty() && Transparent[static_cast<std::size_t>(y) * Width + x];
    }
    // 0xAARRGGBB, alpha 0 where the mask says transparent.
    PixelBuffer ToPixels() const;
};

// Each throws EInvalidGraphic for a file it cannot read, never reading past its end.
PaletteImage DecodeBmp(std::span<const unsigned char> file);
// The first image of an .ico or .cur; for a .cur the hot spot comes from the file.
PaletteImage DecodeIconOrCursor(std::span<const unsigned char> file);

}  // namespace vcl
