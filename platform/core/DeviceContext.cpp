#include "DeviceContext.h"

#include <vcl/Graphics.h>
#include <vcl/ScreenSource.h>

#include <algorithm>
#include <set>

namespace vcl {

namespace {

// The whole screen, read through the current screen source.
class ScreenDC final : public HDC__ {
public:
    void Read(const TRect& area, PixelBuffer& out) const override { CurrentScreen().Capture(area, out); }
};

std::set<const HDC__*>& LiveScreenContexts()
{
    static std::set<const HDC__*> live;
    return live;
}

}  // namespace

void MemoryDC::Read(const TRect& area, PixelBuffer& out) const
{
    out = PixelBuffer(area.Width(), area.Height());
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x)
            if (pixels_.Contains(area.Left + x, area.Top + y))
                out.At(x, y) = pixels_.At(area.Left + x, area.Top + y);
}

HDC GetDC(HWND Wnd)
{
    if (Wnd)
        return nullptr;  // only the screen's context is handed out
    HDC dc = new ScreenDC;
    LiveScreenContexts().insert(dc);
    return dc;
}

int ReleaseDC(HWND, HDC DC)
{
    if (LiveScreenContexts().erase(DC) == 0)
        return 0;
    delete DC;
    return 1;
}

int LiveDeviceContexts() { return static_cast<int>(LiveScreenContexts().size()); }

BOOL GetCursorPos(TPoint* Point)
{
    if (!Point)
        return 0;
    *Point = CurrentScreen().CursorPos();
    return 1;
}

BOOL StretchBlt(HDC Dest, int XDest, int YDest, int WidthDest, int HeightDest, HDC Src, int XSrc, int YSrc,
                int WidthSrc, int HeightSrc, DWORD Rop)
{
    PixelBuffer* target = Dest ? Dest->Surface() : nullptr;
    if (!target || !Src || Rop != SRCCOPY || WidthDest <= 0 || HeightDest <= 0 || WidthSrc <= 0 || HeightSrc <= 0)
        return 0;
    PixelBuffer source;
    Src->Read(Bounds(XSrc, YSrc, WidthSrc, HeightSrc), source);
    // Destination pixel d takes source pixel floor(d * source size / destination size).
    for (int dy = std::max(0, -YDest); dy < HeightDest && YDest + dy < target->Height; ++dy) {
        const int sy = static_cast<int>(static_cast<long long>(dy) * HeightSrc / HeightDest);
        for (int dx = std::max(0, -XDest); dx < WidthDest && XDest + dx < target->Width; ++dx) {
            const int sx = static_cast<int>(static_cast<long long>(dx) * WidthSrc / WidthDest);
            target->At(XDest + dx, YDest + dy) = source.At(sx, sy) | 0xFF000000u;
        }
    }
    Dest->Changed(Bounds(XDest, YDest, WidthDest, HeightDest));
    return 1;
}

TColor GetPixel(HDC DC, int X, int Y)
{
    if (!DC)
        return CLR_INVALID;
    if (const PixelBuffer* surface = DC->Surface())
        return surface->Contains(X, Y) ? ColorOfPixel(surface->At(X, Y)) : CLR_INVALID;
    PixelBuffer one;
    DC->Read(Bounds(X, Y, 1, 1), one);
    return ColorOfPixel(one.At(0, 0));
}

}  // namespace vcl
