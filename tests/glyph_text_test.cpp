// Captions drawn from the glyph tables against Qt's own text drawing, for every caption the
// readouts can produce, in the font and colour it is shown in.
#include "qt/GlyphTable.h"
#include "qt/QtConvert.h"

#include "readouts/Readouts.h"

#include <vcl/PaintSurface.h>

#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vcl;

namespace {

TFont Face(TColor color) { return {.Name = "MS Sans Serif", .Height = -11, .Charset = DEFAULT_CHARSET, .Color = color}; }

// The number of captions whose pixels or width differ from Qt's.
int Mismatches(const std::vector<std::string>& captions, const TFont& font)
{
    const TColor background = ColorToRGB(clBtnFace);
    const qt::TextFace& face = qt::FaceOf(font);
    qt::GlyphTable& table = qt::GlyphsOf(font);
    int mismatches = 0;
    for (const std::string& caption : captions) {
        const int width = face.metrics.horizontalAdvance(qt::ToQString(caption));
        // Room around the cell for ink that leaves it.
        const int w = width + 8, h = face.height + 8;
        QImage expected(w, h, QImage::Format_RGB32);
        expected.fill(qt::ToQColor(background));
        {
            QPainter painter(&expected);
            painter.setFont(face.font);
            painter.setPen(qt::ToQColor(font.Color));
            painter.drawText(4, 4 + face.ascent, qt::ToQString(caption));
        }
        PixelBuffer drawn(w, h, PixelOf(background));
        table.Draw(drawn, {0, 0, w, h}, 4, 4, caption, font.Color);
        bool same = TextExtent(font, caption) == TSize{width, face.height};
        for (int y = 0; same && y < h; ++y)
            for (int x = 0; same && x < w; ++x)
                same = (drawn.At(x, y) | 0xFF000000u) == (expected.pixel(x, y) | 0xFF000000u);
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << "\"" << caption << "\" differs from Qt's";
    }
    return mismatches;
}

}  // namespace

TEST(GlyphText, EveryReadoutCaptionIsDrawnAsQtDrawsIt)
{
    std::vector<std::string> channels = {"R:", "G:", "B:", "0"};
    for (int v = 0; v < 256; ++v)
        channels.push_back(std::to_string(v));
    EXPECT_EQ(Mismatches(channels, Face(clMaroon)), 0);
    EXPECT_EQ(Mismatches(channels, Face(clGreen)), 0);
    EXPECT_EQ(Mismatches(channels, Face(clNavy)), 0);

    // Text is laid out pair by pair: "#pqpqpq" and "#qpqpqp" put every digit pair in every
    // place of the hex code; and every coordinate on either axis.
    std::vector<std::string> black = {"HEX:", "#000000", "X: 0      Y: 0"};
    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < 16; ++b)
            for (const auto& [p, q] : {std::pair{a, b}, {b, a}})
                black.push_back(readouts::HexCode(RGB(p * 16 + q, p * 16 + q, p * 16 + q)));
    for (int v = 0; v < 16384; ++v) {
        black.push_back(readouts::CoordinateText({v, 0}));
        black.push_back(readouts::CoordinateText({0, v}));
    }
    EXPECT_EQ(Mismatches(black, Face(clWindowText)), 0);
}
