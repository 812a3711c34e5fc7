/*
 * Measures text and draws it into the layer's pixel buffers with GDI. TextExtent and DrawText both
 * take their font from FontOf, which keeps the fonts in ToolkitState, so a toolkit must be up. GDI
 * cannot draw into a PixelBuffer directly, so DrawText goes through a DibSection, whose memory
 * both GDI and this code can reach.
 */
#include <vcl/Graphics.h>

#include "../core/Backend.h"
#include "../core/Rects.h"
#include "Win32Helper.h"
#include "Win32Painting.h"

#include <vcl/PaintSurface.h>

#include <algorithm>
#include <memory>
#include <string>

namespace vcl::win32 {

HFONT FontOf(const TFont& font)
{
    // The table owns the font through its GdiObject: callers select the handle but must not delete
    // it, and it goes when the toolkit's state does.
    return *State().fonts.Get(font, [](const TFont& shape) {
        return std::make_unique<GdiObject<HFONT>>(
            CreateFontA(shape.Height, 0, 0, 0, (shape.Style & fsBold) ? FW_BOLD : FW_NORMAL,
                        (shape.Style & fsItalic) != 0, (shape.Style & fsUnderline) != 0,
                        (shape.Style & fsStrikeOut) != 0, static_cast<BYTE>(shape.Charset), OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, shape.Name.c_str()));
    });
}

namespace {

// At 32 bits a pixel the rows need no padding, so row y starts exactly y * width pixels in;
// DrawText counts on that. On failure pixels is set to null, which is what callers test.
HBITMAP MakeSection(::HDC dc, int width, int height, std::uint32_t*& pixels)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, as a pixel buffer is
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels = bitmap ? static_cast<std::uint32_t*>(bits) : nullptr;
    return bitmap;
}

}  // namespace

// The order of the members matters. MakeSection fills pixels_ while bitmap_ is initialised, so
// pixels_ must be declared before it or its default would wipe the pointer. On the way out the
// selection is undone first, then the bitmap is deleted, then the context.
DibSection::DibSection(int width, int height)
    : width_(width), height_(height), dc_(nullptr), bitmap_(MakeSection(dc_, width, height, pixels_))
{
    if (bitmap_)
        selected_.emplace(dc_, bitmap_);
}

}  // namespace vcl::win32

namespace vcl {

TSize TextExtent(const TFont& font, const std::string& text)
{
    const win32::NativeWindowDC screen(nullptr);
    const win32::Selection selected(screen, win32::FontOf(font));
    SIZE size{};
    GetTextExtentPoint32A(screen, text.c_str(), static_cast<int>(text.size()), &size);
    // The height is the font's, not the text's, so an empty string still measures one line high.
    TEXTMETRICA metrics{};
    GetTextMetricsA(screen, &metrics);
    return {size.cx, metrics.tmHeight};
}

void backend::DrawText(PixelBuffer& picture, const TRect& clip, int x, int y, const std::string& text, const TFont& font)
{
    // GDI draws the text over a copy of the pixels beneath it, which then goes back.
    const TRect area = Intersection(clip, {0, 0, picture.Width, picture.Height});
    if (area.IsEmpty())
        return;
    const win32::DibSection beneath(area.Width(), area.Height());
    if (!beneath.Pixels())
        return;
    // The start of a row of the area inside the whole picture, whose rows are picture.Width apart
    // and not area.Width().
    const auto row = [&](int dy) { return picture.Pixels.data() + static_cast<std::size_t>(area.Top + dy) * picture.Width + area.Left; };
    for (int dy = 0; dy < area.Height(); ++dy)
        std::copy_n(row(dy), area.Width(), beneath.Pixels() + static_cast<std::size_t>(dy) * area.Width());
    {
        const win32::Selection selected(beneath.Context(), win32::FontOf(font));
        SetBkMode(beneath.Context(), TRANSPARENT);
        SetTextColor(beneath.Context(), font.Color);
        // The section's origin is the area's corner. With x = 4 and area.Left = 10 the text starts
        // at -6, and GDI cuts off its first six columns; that is how the clip is kept.
        TextOutA(beneath.Context(), x - area.Left, y - area.Top, text.c_str(), static_cast<int>(text.size()));
        // GDI may batch its drawing; without the flush the pixels read below could lack the text.
        GdiFlush();
    }
    for (int dy = 0; dy < area.Height(); ++dy) {
        const std::uint32_t* from = beneath.Pixels() + static_cast<std::size_t>(dy) * area.Width();
        // The section's top byte carries no alpha, so each pixel of the area goes back opaque,
        // also where no glyph fell.
        std::transform(from, from + area.Width(), row(dy), [](std::uint32_t p) { return p | 0xFF000000u; });
    }
}

}  // namespace vcl
