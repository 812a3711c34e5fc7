/*
 * Draws a tool window's frame into a pixel buffer and tells which part of it a point hits.
 * Painting and hit testing take the caption and close box from the same two rectangle functions,
 * so what is drawn and what reacts stay together. Rectangles exclude their right and bottom edges
 * throughout. Painting goes from the outside in, later fills covering earlier ones, and nothing is
 * kept between calls.
 */
#include "ToolFrame.h"

#include "../../core/Backend.h"

#include <vcl/Graphics.h>

namespace vcl::qt::wayland {

namespace {

// The classic desktop scheme's frame colours.
constexpr std::uint32_t face = PixelOf(RGB(212, 208, 200)), light = face, highlight = PixelOf(clWhite),
                        shadow = PixelOf(RGB(128, 128, 128)), darkShadow = PixelOf(RGB(64, 64, 64));
constexpr TColor captionFrom = RGB(10, 36, 106), captionTo = RGB(166, 202, 240);
// Three border pixels and 15 of caption end at row 18; the client starts at 19, which leaves one
// row for the line between.
constexpr int border = ToolFrameClientOffset.X, captionHeight = 15;

TRect CaptionArea(TSize frame) { return {border, border, frame.cx - border, border + captionHeight}; }

// A 13 x 11 box, two pixels in from the caption's top and right: in a frame 100 wide it spans x 82
// to 94 and y 5 to 15.
TRect CloseBox(TSize frame) { return {frame.cx - border - 2 - 13, border + 2, frame.cx - border - 2, border + 2 + 11}; }

void Fill(PixelBuffer& picture, const TRect& r, std::uint32_t pixel)
{
    // Each pixel is checked against the picture, so a frame too small for its parts is clipped
    // instead of written out of bounds.
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (picture.Contains(x, y))
                picture.At(x, y) = pixel;
}

// One ring of a bevel: the top and left edges in one colour, bottom and right in another.
void Ring(PixelBuffer& picture, const TRect& r, std::uint32_t topLeft, std::uint32_t bottomRight)
{
    // The top and left edges stop one pixel short, which gives the top right and bottom left
    // corners to the second colour.
    Fill(picture, {r.Left, r.Top, r.Right - 1, r.Top + 1}, topLeft);
    Fill(picture, {r.Left, r.Top, r.Left + 1, r.Bottom - 1}, topLeft);
    Fill(picture, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, bottomRight);
    Fill(picture, {r.Right - 1, r.Top, r.Right, r.Bottom}, bottomRight);
}

TRect Inset(const TRect& r, int by) { return {r.Left + by, r.Top + by, r.Right - by, r.Bottom - by}; }

std::uint8_t Blend(std::uint8_t from, std::uint8_t to, int at, int span)
{
    // Dividing by span - 1 makes the last column reach `to` exactly: from 10 to 166 over 101
    // columns, column 50 gives 10 + 156 * 50 / 100 = 88. A span of one divides by 1.
    return static_cast<std::uint8_t>(from + (to - from) * at / (span > 1 ? span - 1 : 1));
}

}  // namespace

FrameSpot ToolFrameSpotAt(TSize frame, TPoint at)
{
    // The close box lies inside the caption, so it is asked first; otherwise it would count as
    // caption.
    if (CloseBox(frame).Contains(at))
        return FrameSpot::CloseBox;
    if (CaptionArea(frame).Contains(at))
        return FrameSpot::Caption;
    const TRect client = {ToolFrameClientOffset.X, ToolFrameClientOffset.Y, frame.cx - border, frame.cy - border};
    return client.Contains(at) ? FrameSpot::Client : FrameSpot::Border;
}

void PaintToolFrame(PixelBuffer& frame, const std::string& caption, bool closeBoxPressed)
{
    const TSize size{frame.Width, frame.Height};
    const TRect all{0, 0, size.cx, size.cy};
    Ring(frame, all, light, darkShadow);
    Ring(frame, Inset(all, 1), highlight, shadow);
    Ring(frame, Inset(all, 2), face, face);
    // The line between the caption and the client area.
    Fill(frame, {border, border + captionHeight, size.cx - border, ToolFrameClientOffset.Y}, face);

    // The caption: a gradient from left to right, the title in bold white.
    const TRect bar = CaptionArea(size);
    for (int x = bar.Left; x < bar.Right; ++x) {
        const int at = x - bar.Left, span = bar.Width();
        const std::uint32_t pixel = PixelOf(RGB(Blend(GetRValue(captionFrom), GetRValue(captionTo), at, span),
                                                Blend(GetGValue(captionFrom), GetGValue(captionTo), at, span),
                                                Blend(GetBValue(captionFrom), GetBValue(captionTo), at, span)));
        Fill(frame, {x, bar.Top, x + 1, bar.Bottom}, pixel);
    }
    const TRect box = CloseBox(size);
    TFont font;
    font.Style = fsBold;
    font.Color = clWhite;
    // The title's area ends two pixels before the close box.
    backend::DrawText(frame, {bar.Left, bar.Top, box.Left - 2, bar.Bottom}, bar.Left + 2, bar.Top + 1, caption, font);

    // The close box: a small raised button (sunken while pressed) with a cross on it.
    Fill(frame, box, face);
    Ring(frame, box, closeBoxPressed ? darkShadow : highlight, closeBoxPressed ? highlight : darkShadow);
    Ring(frame, Inset(box, 1), closeBoxPressed ? shadow : light, closeBoxPressed ? light : shadow);
    // While pressed, the cross moves one pixel right and down with the sunken bevel.
    const int shift = closeBoxPressed ? 1 : 0;
    const int left = box.Left + 3 + shift, top = box.Top + 2 + shift;
    const std::uint32_t black = PixelOf(clBlack);
    // Two diagonals, each two pixels wide per row, cross in an area 7 wide and 6 high: row 0 fills
    // columns 0-1 and 5-6, row 5 the same two pairs swapped.
    for (int i = 0; i < 6; ++i) {
        Fill(frame, {left + i, top + i, left + i + 2, top + i + 1}, black);
        Fill(frame, {left + 5 - i, top + i, left + 7 - i, top + i + 1}, black);
    }
}

}  // namespace vcl::qt::wayland
