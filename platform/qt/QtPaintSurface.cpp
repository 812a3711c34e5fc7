/*
 * Paints rectangles, pixel buffers and text through a borrowed QPainter, converting colours and
 * coordinates on the way. The painter must outlive the surface, and keeps the font and pen that
 * the last text set.
 */
#include "QtPaintSurface.h"

#include "QtConvert.h"

namespace vcl::qt {

void QtPaintSurface::FillRect(const TRect& rect, TColor color)
{
    if (!rect.IsEmpty())
        painter_.fillRect(ToQRect(rect), ToQColor(color));
}

void QtPaintSurface::DrawPixels(int x, int y, const PixelBuffer& pixels, std::optional<TColor> transparent)
{
    if (!transparent) {
        painter_.drawImage(x, y, ImageView(pixels));
        return;
    }
    QImage masked = ImageView(pixels).convertToFormat(QImage::Format_ARGB32);
    // The key has alpha 0xFF, so pixels are compared with theirs forced to 0xFF: 0x00FF00FF
    // matches 0xFFFF00FF and becomes 0, while the others turn opaque.
    const QRgb key = ToQColor(*transparent).rgb();
    for (int row = 0; row < masked.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(masked.scanLine(row));
        for (int col = 0; col < masked.width(); ++col)
            line[col] = (line[col] | 0xFF000000u) == key ? 0u : (line[col] | 0xFF000000u);
    }
    painter_.drawImage(x, y, masked);
}

void QtPaintSurface::DrawText(int x, int y, const std::string& text, const TFont& font)
{
    const TextFace& face = FaceOf(font);
    painter_.setFont(face.font);
    painter_.setPen(ToQColor(font.Color));
    // Qt wants the baseline, the caller gives the top: y 10 with ascent 11 draws at 21.
    painter_.drawText(x, y + face.ascent, ToQString(text));
}

}  // namespace vcl::qt
