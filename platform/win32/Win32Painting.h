// Painting with GDI: a PaintSurface over a device context, and the fonts it draws with.
#pragma once

#include <vcl/Graphics.h>
#include <vcl/PaintSurface.h>

#include "Win32.h"

namespace vcl::win32 {

// The GDI font for a TFont, made once and kept for the program's life.
HFONT FontOf(const TFont& font);

class GdiPaintSurface final : public PaintSurface {
public:
    // Draws on dc with the control's client origin at origin.
    GdiPaintSurface(::HDC dc, POINT origin) : dc_(dc), origin_(origin) {}
    void FillRect(const TRect& rect, TColor color) override;
    void DrawPixels(int x, int y, const PixelBuffer& pixels, std::optional<TColor> transparent) override;
    void DrawText(int x, int y, const std::string& text, const TFont& font) override;

private:
    ::HDC dc_;
    POINT origin_;
};

}  // namespace vcl::win32
