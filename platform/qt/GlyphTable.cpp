/*
 * Decodes UTF-8 text, measures it and blends it into a pixel buffer, asking the glyph source for
 * each glyph and kerning pair only on first use. Extent and Draw walk the characters with the same
 * sum of advances and kerning, so a measured width matches where drawing leaves the pen. Both read
 * the text through Characters, whose result lives in one shared buffer that the next call
 * overwrites. Characters in the ASCII range take array lookups; the rest go through maps.
 */
#include "GlyphTable.h"

#include <algorithm>
#include <utility>

namespace vcl::qt {

std::u32string DecodeUtf8(const std::string& text)
{
    std::u32string out;
    // Enough for any input, since each character or replacement uses up at least one byte.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length; 0 marks a byte that cannot start a character.
        // E2 82 AC has length 3 and leaves 2 from the lead, then 0x82, then 0x20AC, the euro sign.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // A sequence cut off by the end of the text fails here, before any byte past the end is
        // read.
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next >> 6) == 2;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back(U'\uFFFD');
            // Skips only the bad byte, so decoding picks up again at the next one: E2 41 gives the
            // replacement character and then A.
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

GlyphTable::GlyphTable(std::unique_ptr<GlyphSource> source) : source_(std::move(source)) {}

namespace {

bool IsPrintableAscii(char32_t c, char32_t first, char32_t count) { return c >= first && c - first < count; }

}  // namespace

const GlyphImage& GlyphTable::Glyph(char32_t character)
{
    const bool ascii = IsPrintableAscii(character, kFirstAscii, kAsciiCount);
    if (ascii && asciiGlyphs_[character - kFirstAscii])
        return *asciiGlyphs_[character - kFirstAscii];
    auto found = glyphs_.find(character);
    if (found == glyphs_.end())
        found = glyphs_.emplace(character, source_->Render(character)).first;
    if (ascii)
        asciiGlyphs_[character - kFirstAscii] = &found->second;  // a map's elements stay where they are
    return found->second;
}

int GlyphTable::Kerning(char32_t first, char32_t second)
{
    if (IsPrintableAscii(first, kFirstAscii, kAsciiCount) && IsPrintableAscii(second, kFirstAscii, kAsciiCount)) {
        // Allocates on the first call and changes nothing afterwards. The table has a row per
        // first character, and kNotAsked marks the pairs still to be fetched.
        asciiKerning_.resize(static_cast<std::size_t>(kAsciiCount) * kAsciiCount, kNotAsked);
        int& known = asciiKerning_[(first - kFirstAscii) * kAsciiCount + (second - kFirstAscii)];
        if (known == kNotAsked)
            known = source_->Kerning(first, second);
        return known;
    }
    // The first character fills the upper 32 bits and the second the lower, so a pair and its
    // reverse have different keys.
    const std::uint64_t pair = static_cast<std::uint64_t>(first) << 32 | second;
    const auto found = kerning_.find(pair);
    if (found != kerning_.end())
        return found->second;
    return kerning_.emplace(pair, source_->Kerning(first, second)).first->second;
}

const std::u32string& GlyphTable::Characters(const std::string& text)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // as ASCII.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return characters_ = DecodeUtf8(text);
    // Element by element: assigning a range of another type would build a temporary string.
    characters_.resize(text.size());
    std::copy(text.begin(), text.end(), characters_.begin());
    return characters_;
}

TSize GlyphTable::Extent(const std::string& text)
{
    // The reference stays good through the loop because neither Glyph nor Kerning calls
    // Characters.
    const std::u32string& characters = Characters(text);
    int width = 0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        width += Glyph(characters[i]).advance;
        // Kerning applies between neighbours only: advances 7 and 8 with kerning -1 give 14. Empty
        // text is 0 wide but still a full cell high.
        if (i + 1 < characters.size())
            width += Kerning(characters[i], characters[i + 1]);
    }
    return {width, source_->CellHeight()};
}

namespace {

// x * a / 255, rounded as the font engine's blending rounds it.
std::uint32_t Scale(std::uint32_t x, std::uint32_t a)
{
    const std::uint32_t t = x * a;
    // For x 200 and a 128, t is 25600 and the result 100; for 255 and 255 it is 255, so full
    // coverage loses nothing.
    return (t + (t >> 8) + 0x80) >> 8;
}

// Scale of the red and the blue byte of 0x00RR00BB at once: neither product nor rounding
// reaches into the other's half.
std::uint32_t ScaleRedBlue(std::uint32_t redBlue, std::uint32_t a)
{
    const std::uint32_t t = redBlue * a;
    // Each half reaches at most 65025 + 254 + 128 = 65407, which fits in its 16 bits.
    return ((t + ((t >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
}

// Each channel Scale(colour, coverage) + Scale(pixel, 255 - coverage), which never passes 255.
std::uint32_t Blend(std::uint32_t pixel, std::uint32_t colour, std::uint32_t coverage)
{
    if (coverage == 255)
        return colour;
    const std::uint32_t rest = 255 - coverage;
    const std::uint32_t redBlue = ScaleRedBlue(colour & 0x00FF00FFu, coverage) + ScaleRedBlue(pixel & 0x00FF00FFu, rest);
    const std::uint32_t green = Scale((colour >> 8) & 0xFF, coverage) + Scale((pixel >> 8) & 0xFF, rest);
    // The result is opaque whatever the pixel's top byte held. A channel of 200 at coverage 128
    // over 100 becomes 100 + 50 = 150.
    return 0xFF000000u | redBlue | green << 8;
}

}  // namespace

void GlyphTable::Draw(PixelBuffer& target, const TRect& clip, int x, int y, const std::string& text, TColor color)
{
    const std::uint32_t colour = PixelOf(color);
    // Cutting the clip to the buffer here keeps every row and column written below inside it.
    const TRect bounds{std::max(clip.Left, 0), std::max(clip.Top, 0), std::min(clip.Right, target.Width),
                       std::min(clip.Bottom, target.Height)};
    const std::u32string& characters = Characters(text);
    const int baseline = y + source_->Ascent();
    int pen = x;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const GlyphImage& glyph = Glyph(characters[i]);
        const int left = pen + glyph.left, top = baseline + glyph.top;
        // Columns are counted within the glyph. One 10 wide at left -3 with bounds 0 to 5 draws
        // its columns 3 to 7 into pixels 0 to 4; one wholly outside gives an empty range.
        const int fromX = std::max(0, bounds.Left - left), toX = std::min(glyph.width, bounds.Right - left);
        for (int gy = std::max(0, bounds.Top - top); gy < std::min(glyph.height, bounds.Bottom - top); ++gy) {
            const std::uint8_t* coverage = glyph.coverage.data() + static_cast<std::size_t>(gy) * glyph.width;
            std::uint32_t* row = &target.At(0, top + gy);
            for (int gx = fromX; gx < toX; ++gx)
                if (const std::uint8_t a = coverage[gx])
                    row[left + gx] = Blend(row[left + gx], colour, a);
        }
        // The pen moves on even when the glyph was clipped away, so later ones keep their places.
        pen += glyph.advance;
        if (i + 1 < characters.size())
            pen += Kerning(characters[i], characters[i + 1]);
    }
}

}  // namespace vcl::qt
