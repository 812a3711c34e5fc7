#include "QtConvert.h"

#include "GlyphTable.h"
#include "QtToolkit.h"

#include "../core/Backend.h"

#include <vcl/PaintSurface.h>

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace vcl::qt {

namespace {

TextFace MakeFace(const TFont& font)
{
    // "MS Sans Serif" is not on Linux desktops; Liberation Sans at the same pixel size with
    // full hinting has its metrics, so every text keeps the width the layout was drawn for.
    const bool standIn = font.Name == "MS Sans Serif";
    QFont qfont(standIn ? QStringLiteral("Liberation Sans") : ToQString(font.Name));
    qfont.setPixelSize(std::abs(font.Height));
    qfont.setHintingPreference(QFont::PreferFullHinting);
    qfont.setBold(font.Style & fsBold);
    qfont.setItalic(font.Style & fsItalic);
    qfont.setUnderline(font.Style & fsUnderline);
    qfont.setStrikeOut(font.Style & fsStrikeOut);
    const QFontMetrics metrics(qfont);
    // The original face has a pixel more of internal leading above its capitals: a 13-pixel
    // cell for an 11-pixel height, baseline at 11.
    const int leading = standIn ? 1 : 0;
    return {qfont, metrics, metrics.ascent() + leading, metrics.height() + leading};
}

}  // namespace

const TextFace& FaceOf(const TFont& font) { return State().faces.Get(font, MakeFace); }

}  // namespace vcl::qt

namespace vcl::qt {

namespace {

// Each glyph drawn once by Qt's own text engine, white on black: the result is its coverage.
class QtGlyphSource final : public GlyphSource {
public:
    explicit QtGlyphSource(const TFont& font) : face_(FaceOf(font)) {}

    GlyphImage Render(char32_t character) override
    {
        const QString text = QString::fromUcs4(&character, 1);
        const int advance = face_.metrics.horizontalAdvance(text);
        // Room for ink that reaches past the cell on any side.
        const int margin = face_.height;
        QImage canvas(advance + 2 * margin, face_.height + 2 * margin, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        {
            QPainter painter(&canvas);
            painter.setFont(face_.font);
            painter.setPen(Qt::white);
            painter.drawText(margin, margin + face_.ascent, text);
        }
        int left = canvas.width(), top = canvas.height(), right = -1, bottom = -1;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (qRed(canvas.pixel(x, y))) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        GlyphImage glyph;
        glyph.advance = advance;
        if (right < 0)
            return glyph;
        glyph.left = left - margin;
        glyph.top = top - margin - face_.ascent;
        glyph.width = right - left + 1;
        glyph.height = bottom - top + 1;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                glyph.coverage.push_back(static_cast<std::uint8_t>(qRed(canvas.pixel(x, y))));
        return glyph;
    }
    int Kerning(char32_t first, char32_t second) override
    {
        const char32_t pair[] = {first, second};
        const QFontMetrics& m = face_.metrics;
        return m.horizontalAdvance(QString::fromUcs4(pair, 2)) - m.horizontalAdvance(QString::fromUcs4(pair, 1)) -
               m.horizontalAdvance(QString::fromUcs4(pair + 1, 1));
    }
    int Ascent() const override { return face_.ascent; }
    int CellHeight() const override { return face_.height; }

private:
    const TextFace& face_;
};

}  // namespace

GlyphTable& GlyphsOf(const TFont& font)
{
    return State().glyphs.Get(font, [](const TFont& shape) { return GlyphTable(std::make_unique<QtGlyphSource>(shape)); });
}

}  // namespace vcl::qt

namespace vcl {

TSize TextExtent(const TFont& font, const std::string& text) { return qt::GlyphsOf(font).Extent(text); }

void backend::DrawText(PixelBuffer& picture, const TRect& clip, int x, int y, const std::string& text, const TFont& font)
{
    qt::GlyphsOf(font).Draw(picture, clip, x, y, text, font.Color);
}

}  // namespace vcl
