// Text drawn from glyphs the font engine rendered once: measuring and drawing a
// caption is then table look-ups and blending, with no shaping.
#pragma once

#include <vcl/Graphics.h>
#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vcl::qt {

// One glyph as the font engine renders it: coverage 0..255 in a box placed relative to the pen
// on the baseline, and how far the pen moves after it.
struct GlyphImage {
    int left = 0, top = 0, width = 0, height = 0;
    int advance = 0;
    std::vector<std::uint8_t> coverage;
};

// The font engine's view of one font: it renders a glyph and says how a pair is kerned.
class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    virtual GlyphImage Render(char32_t character) = 0;
    // The pen's extra move between two characters drawn side by side.
    virtual int Kerning(char32_t first, char32_t second) = 0;
    // The baseline's distance below the text cell's top, and the cell's height.
    virtual int Ascent() const = 0;
    virtual int CellHeight() const = 0;
};

class GlyphTable {
public:
    explicit GlyphTable(std::unique_ptr<GlyphSource> source);
    TSize Extent(const std::string& text);
    // Draws text with the text cell's top-left at (x, y), blended as the font engine blends it,
    // touching only pixels inside clip.
    void Draw(PixelBuffer& target, const TRect& clip, int x, int y, const std::string& text, TColor color);

private:
    const GlyphImage& Glyph(char32_t character);
    int Kerning(char32_t first, char32_t second);
    // The text's characters, in a buffer kept from caption to caption.
    const std::u32string& Characters(const std::string& text);

    std::unique_ptr<GlyphSource> source_;
    std::unordered_map<char32_t, GlyphImage> glyphs_;
    std::unordered_map<std::uint64_t, int> kerning_;
    // Printable ASCII, which every caption of the readouts is made of, looked up by index.
    static constexpr char32_t kFirstAscii = 0x20, kAsciiCount = 0x60;
    std::array<const GlyphImage*, kAsciiCount> asciiGlyphs_{};
    static constexpr int kNotAsked = std::numeric_limits<int>::min();
    std::vector<int> asciiKerning_;  // kAsciiCount * kAsciiCount pairs once one is asked for
    std::u32string characters_;
};

// The characters of UTF-8 text; a byte that starts no valid sequence stands for U+FFFD.
std::u32string DecodeUtf8(const std::string& text);

}  // namespace vcl::qt
