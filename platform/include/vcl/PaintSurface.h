// Where a control paints itself: the platform gives one for each paint, clipped to the control.
#pragma once

#include <vcl/Graphics.h>
#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <optional>
#include <string>

namespace vcl {

// Coordinates are the control's client pixels; colours are plain (ColorToRGB already applied).
class PaintSurface {
public:
    virtual ~PaintSurface() = default;
    virtual void FillRect(const TRect& rect, TColor color) = 0;
    // Draws the picture with its top-left at (x, y); pixels of the transparent colour are skipped.
    virtual void DrawPixels(int x, int y, const PixelBuffer& pixels, std::optional<TColor> transparent) = 0;
    // Draws text with its top-left at (x, y) in the font's face, size and colour.
    virtual void DrawText(int x, int y, const std::string& text, const TFont& font) = 0;
};

// Text extent in the font as the platform renders it.
TSize TextExtent(const TFont& font, const std::string& text);

}  // namespace vcl
