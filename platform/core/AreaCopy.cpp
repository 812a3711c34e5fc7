/*
 * Copies the overlap of area and the placed picture row by row, blackening out first when the
 * picture does not cover the whole area.
 */
#include "AreaCopy.h"

#include "Rects.h"

#include <algorithm>

namespace vcl {

void CopyArea(const PixelBuffer& source, TPoint origin, const TRect& area, PixelBuffer& out)
{
    out.Resize(area.Width(), area.Height());
    const TRect on = Intersection(area, Bounds(origin.X, origin.Y, source.Width, source.Height));
    if (on != area)
        std::fill(out.Pixels.begin(), out.Pixels.end(), 0xFF000000u);
    if (on.IsEmpty())
        return;
    // Source pixels count from origin, out pixels from area: with origin.X 10 and area.Left 5,
    // on.Left is 10, so source column 0 lands in out column 5.
    for (int y = on.Top; y < on.Bottom; ++y)
        std::copy_n(&source.Pixels[static_cast<std::size_t>(y - origin.Y) * source.Width + (on.Left - origin.X)],
                    on.Width(), &out.At(on.Left - area.Left, y - area.Top));
}

}  // namespace vcl
