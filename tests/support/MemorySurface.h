// A PaintSurface over a pixel buffer, so that painting can be checked pixel by pixel in memory.
#pragma once

#include <vcl/Graphics.h>
#include <vcl/PaintSurface.h>

#include <string>
#include <vector>

namespace testing_support {

// Fills and images are cut to the buffer and stored as pixels, while text is not drawn at all:
// DrawText keeps just the strings, in the order of the calls. A test therefore checks shapes
// through At and wording through texts.
class MemorySurface final : public vcl::PaintSurface {
public:
    MemorySurface(int width, int height, vcl::TColor fill) : pixels(width, height, vcl::PixelOf(fill)) {}

    void FillRect(const vcl::TRect& rect, vcl::TColor color) override
    {
        // Right and Bottom are left out: a rect from 2 to 5 fills columns 2, 3 and 4, and an empty
        // or reversed one fills nothing.
        for (int y = rect.Top; y < rect.Bottom; ++y)
            for (int x = rect.Left; x < rect.Right; ++x)
                if (pixels.Contains(x, y))
                    pixels.At(x, y) = vcl::PixelOf(color);
    }
    void DrawPixels(int x, int y, const vcl::PixelBuffer& image, std::optional<vcl::TColor> transparent) override
    {
        for (int iy = 0; iy < image.Height; ++iy)
            for (int ix = 0; ix < image.Width; ++ix) {
                const vcl::TColor c = vcl::ColorOfPixel(image.At(ix, iy));
                // An image pixel of the transparent colour leaves what was painted there before.
                if ((!transparent || c != *transparent) && pixels.Contains(x + ix, y + iy))
                    pixels.At(x + ix, y + iy) = vcl::PixelOf(c);
            }
    }
    void DrawText(int, int, const std::string& text, const vcl::TFont&) override { texts.push_back(text); }

    vcl::TColor At(int x, int y) const { return vcl::ColorOfPixel(pixels.At(x, y)); }

    vcl::PixelBuffer pixels;
    std::vector<std::string> texts;
};

}  // namespace testing_support
