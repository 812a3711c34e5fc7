#include <vcl/Graphics.h>
#include <vcl/PaintSurface.h>

#include "Win32Painting.h"

#include <list>
#include <memory>

namespace vcl::win32 {

HFONT FontOf(const TFont& font)
{
    // A program uses a handful of fonts; each is made once.
    struct Made {
        TFont font;
        std::unique_ptr<GdiObject<HFONT>> handle;
    };
    static std::list<Made> fonts;
    for (const Made& m : fonts)
        if (m.font == font)
            return *m.handle;
    HFONT handle = CreateFontA(font.Height, 0, 0, 0, (font.Style & fsBold) ? FW_BOLD : FW_NORMAL,
                               (font.Style & fsItalic) != 0, (font.Style & fsUnderline) != 0,
                               (font.Style & fsStrikeOut) != 0, static_cast<BYTE>(font.Charset), OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.Name.c_str());
    fonts.push_back({font, std::make_unique<GdiObject<HFONT>>(handle)});
    return handle;
}

void GdiPaintSurface::FillRect(const TRect& rect, TColor color)
{
    if (rect.IsEmpty())
        return;
    const GdiObject<HBRUSH> brush(CreateSolidBrush(color));
    const RECT r{origin_.x + rect.Left, origin_.y + rect.Top, origin_.x + rect.Right, origin_.y + rect.Bottom};
    ::FillRect(dc_, &r, brush);
}

void GdiPaintSurface::DrawPixels(int x, int y, const PixelBuffer& pixels, std::optional<TColor> transparent)
{
    if (pixels.Width <= 0 || pixels.Height <= 0)
        return;
    if (transparent) {
        // Small pictures only: each drawn pixel on its own.
        for (int py = 0; py < pixels.Height; ++py)
            for (int px = 0; px < pixels.Width; ++px) {
                const TColor c = ColorOfPixel(pixels.At(px, py));
                if (c != *transparent)
                    SetPixelV(dc_, origin_.x + x + px, origin_.y + y + py, c);
            }
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = pixels.Width;
    info.bmiHeader.biHeight = -pixels.Height;  // top-down, as the buffer is
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc_, origin_.x + x, origin_.y + y, pixels.Width, pixels.Height, 0, 0, 0, pixels.Height,
                      pixels.Pixels.data(), &info, DIB_RGB_COLORS);
}

void GdiPaintSurface::DrawText(int x, int y, const std::string& text, const TFont& font)
{
    const Selection selected(dc_, FontOf(font));
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, font.Color);
    TextOutA(dc_, origin_.x + x, origin_.y + y, text.c_str(), static_cast<int>(text.size()));
}

}  // namespace vcl::win32

namespace vcl {

TSize TextExtent(const TFont& font, const std::string& text)
{
    const win32::NativeWindowDC screen(nullptr);
    const win32::Selection selected(screen, win32::FontOf(font));
    SIZE size{};
    GetTextExtentPoint32A(screen, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICA metrics{};
    GetTextMetricsA(screen, &metrics);
    return {size.cx, metrics.tmHeight};
}

}  // namespace vcl
