#include "Backend.h"
#include "DeviceContext.h"

#include <vcl/Graphics.h>

#include <algorithm>
#include <cstdlib>

namespace vcl {

TColor ColorToRGB(TColor color)
{
    return (color & clSystemColor) ? backend::SystemColor(color & 0xFF) : color;
}

TColor TCanvas::Column::operator[](int y) const { return GetPixel(canvas_.Handle, x_, y); }

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source)
{
    // Where the source cannot be read and the picture holds no earlier copy to show again,
    // whatever the handler went on to read from it would be no screen's pixels: it ends here.
    if (StretchCopy(Handle, Dest, Canvas ? *Canvas->Handle : nullptr, Source) == StretchOutcome::NothingToShowAgain)
        throw EAbort();
}

void TCanvas::LineTo(int X, int Y)
{
    const TPoint from = penPos_;
    penPos_ = {X, Y};
    HDC dc = Handle;
    if (!dc || !dc->Pixels())
        return;
    const std::uint32_t pixel = PixelOf(ColorToRGB(Pen->Color));
    // Bresenham's line, stopping before the end point.
    const int dx = std::abs(X - from.X), sx = from.X < X ? 1 : -1;
    const int dy = -std::abs(Y - from.Y), sy = from.Y < Y ? 1 : -1;
    int err = dx + dy;
    for (TPoint p = from; p != TPoint{X, Y};) {
        dc->Write(p.X, p.Y, &pixel, 1);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            p.X += sx;
        }
        if (e2 <= dx) {
            err += dx;
            p.Y += sy;
        }
    }
}

}  // namespace vcl
