// A PaintSurface over a form's picture: a control paints into its own part of it.
#pragma once

#include <vcl/PaintSurface.h>

namespace vcl {

class ImageSurface final : public PaintSurface {
public:
    // The control's client origin lies at origin on the picture; nothing outside clip changes.
    ImageSurface(PixelBuffer& picture, const TRect& clip, TPoint origin);
    void FillRect(const TRect& rect, TColor color) override;
    void DrawPixels(int x, int y, const PixelBuffer& pixels, std::optional<TColor> transparent) override;
    void DrawText(int x, int y, const std::string& text, const TFont& font) override;

private:
    PixelBuffer& picture_;
    TRect clip_;
    TPoint origin_;
};

}  // namespace vcl
