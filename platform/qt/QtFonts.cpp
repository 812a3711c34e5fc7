#include "QtConvert.h"

#include <vcl/PaintSurface.h>

#include <QFontMetrics>

#include <cstdlib>
#include <list>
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

const TextFace& FaceOf(const TFont& font)
{
    // A program uses a handful of fonts; looking each up once keeps relayouts cheap.
    static std::list<std::pair<TFont, TextFace>> faces;
    for (const auto& [known, face] : faces)
        if (known == font)
            return face;
    return faces.emplace_back(font, MakeFace(font)).second;
}

}  // namespace vcl::qt

namespace vcl {

TSize TextExtent(const TFont& font, const std::string& text)
{
    const qt::TextFace& face = qt::FaceOf(font);
    return {face.metrics.horizontalAdvance(qt::ToQString(text)), face.height};
}

}  // namespace vcl
