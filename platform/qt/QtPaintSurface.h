// A PaintSurface over a QPainter, for one paint event.
#pragma once

#include <vcl/PaintSurface.h>

#include <QPainter>

namespace vcl::qt {

class QtPaintSurface final : public PaintSurface {
public:
    explicit QtPaintSurface(QPainter& painter) : painter_(painter) {}
    void FillRect(const TRect& rect, TColor color) override;
    void DrawPixels(int x, int y, const PixelBuffer& pixels, std::optional<TColor> transparent) override;
    void DrawText(int x, int y, const std::string& text, const TFont& font) override;

private:
    QPainter& painter_;
};

}  // namespace vcl::qt
