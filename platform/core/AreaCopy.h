// Copying a rectangle of pixels out of a larger picture.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

namespace vcl {

// Fills out (resized to area, its memory kept where large enough) with the pixels of area
// from source, whose top-left pixel lies at origin; wherever area reaches past source, black.
void CopyArea(const PixelBuffer& source, TPoint origin, const TRect& area, PixelBuffer& out);

}  // namespace vcl
