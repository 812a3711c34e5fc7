// The few conversions between the layer's types and Qt's, kept in one place.
#pragma once

#include <vcl/Graphics.h>
#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QString>

#include <string>

namespace vcl::qt {

inline QColor ToQColor(TColor plain) { return QColor(GetRValue(plain), GetGValue(plain), GetBValue(plain)); }
inline QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
inline QString ToQString(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

// A view of the buffer's pixels (no copy); valid while the buffer is unchanged.
inline QImage ImageView(const PixelBuffer& pixels, QImage::Format format = QImage::Format_RGB32)
{
    return QImage(reinterpret_cast<const uchar*>(pixels.Pixels.data()), pixels.Width, pixels.Height,
                  pixels.Width * 4, format);
}

// The face the platform renders a TFont in, with the cell it draws text in: the baseline
// `ascent` pixels below the cell's top, the cell `height` pixels high.
struct TextFace {
    QFont font;
    QFontMetrics metrics;
    int ascent;
    int height;
};
const TextFace& FaceOf(const TFont& font);

class GlyphTable;
// The glyphs of a font as Qt draws them, rendered on first use.
GlyphTable& GlyphsOf(const TFont& font);

}  // namespace vcl::qt
