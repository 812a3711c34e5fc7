// Pixels and text with GDI: the fonts, a form's picture as a DIB section, and the glyphs the
// layer draws captions from.
#pragma once

#include <vcl/Graphics.h>
#include <vcl/PixelBuffer.h>

#include "Win32.h"

#include <cstdint>
#include <optional>

namespace vcl::win32 {

// The GDI font for a TFont, made once and kept for the program's life.
HFONT FontOf(const TFont& font);

// A 32-bit top-down DIB section selected into a memory context of its own.
class DibSection {
public:
    DibSection(int width, int height);
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Rows top to bottom, 0x00RRGGBB; nullptr where the section could not be made.
    std::uint32_t* Pixels() const { return pixels_; }
    ::HDC Context() const { return dc_; }

private:
    int width_, height_;
    std::uint32_t* pixels_ = nullptr;
    MemoryContext dc_;
    GdiObject<HBITMAP> bitmap_;
    std::optional<Selection> selected_;
};

}  // namespace vcl::win32
