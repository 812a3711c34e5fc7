/*
 * Draws fills, pixel blocks and text into a shared picture for a control that works in its own
 * client coordinates. Coordinates are moved by the origin and the result is cut to the clip, which
 * the constructor has already cut to the picture, so the row writes stay inside the buffer.
 */
#include "ImageSurface.h"

#include "Backend.h"
#include "Rects.h"

#include <algorithm>

namespace vcl {

ImageSurface::ImageSurface(PixelBuffer& picture, const TRect& clip, TPoint origin)
    : picture_(picture), clip_(Intersection(clip, {0, 0, picture.Width, picture.Height})), origin_(origin)
{
}

void ImageSurface::FillRect(const TRect& rect, TColor color)
{
    const TRect area = Intersection(Offset(rect, origin_), clip_);
    if (area.IsEmpty())
        return;
    for (int y = area.Top; y < area.Bottom; ++y)
        std::fill_n(&picture_.At(area.Left, y), area.Width(), PixelOf(color));
}

void ImageSurface::DrawPixels(int x, int y, const PixelBuffer& pixels, std::optional<TColor> transparent)
{
    const int left = x + origin_.X, top = y + origin_.Y;
    const TRect area = Intersection(Bounds(left, top, pixels.Width, pixels.Height), clip_);
    if (area.IsEmpty())
        return;
    const std::uint32_t key = transparent ? PixelOf(*transparent) : 0;
    const int width = area.Width();
    for (int py = area.Top; py < area.Bottom; ++py) {
        // The clip may cut off the block's top and left: with left at -3 and area.Left at 0,
        // reading starts at column 3 of the source row.
        const std::uint32_t* from = pixels.Pixels.data() + static_cast<std::size_t>(py - top) * pixels.Width + (area.Left - left);
        std::uint32_t* to = &picture_.At(area.Left, py);
        // The colour-key test is decided once a row, not once a pixel.
        if (transparent) {
            // The top byte is set before comparing, so pixels that differ only there count as the
            // same colour.
            for (int i = 0; i < width; ++i) {
                const std::uint32_t pixel = from[i] | 0xFF000000u;
                to[i] = pixel == key ? to[i] : pixel;
            }
        } else {
            for (int i = 0; i < width; ++i)
                to[i] = from[i] | 0xFF000000u;
        }
    }
}

void ImageSurface::DrawText(int x, int y, const std::string& text, const TFont& font)
{
    backend::DrawText(picture_, clip_, x + origin_.X, y + origin_.Y, text, font);
}

}  // namespace vcl
