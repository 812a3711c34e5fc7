// An in-memory image: the magnifier's picture, a decoded resource, a screen capture.
#pragma once

#include <cstdint>
#include <vector>

namespace vcl {

// Pixels are 0xAARRGGBB, rows top to bottom. The alpha byte matters only for icons and cursors.
struct PixelBuffer {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;

    PixelBuffer() = default;
    PixelBuffer(int width, int height, std::uint32_t fill = 0xFF000000u)
        : Width(width), Height(height), Pixels(static_cast<std::size_t>(width) * height, fill) {}

    // New dimensions, keeping the memory where it has enough: what the pixels hold is not kept.
    void Resize(int width, int height)
    {
        Width = width;
        Height = height;
        Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    }

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }
    std::uint32_t& At(int x, int y) { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
    std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

}  // namespace vcl
