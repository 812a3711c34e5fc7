/*
 * Recognises a repeated copy by its exact destination rectangle, and gathers what was drawn over
 * it since into one rectangle.
 */
#include "LastCopy.h"

#include "Rects.h"

namespace vcl {

std::optional<LastCopy::Kept> LastCopy::Into(const TRect& dest) const
{
    if (dest != dest_)
        return std::nullopt;
    return Kept{source_, drawnOver_};
}

void LastCopy::Copied(const TRect& dest, const PixelBuffer& source)
{
    dest_ = dest;
    source_ = source;
    drawnOver_ = {};
}

void LastCopy::DrawnOver(const TRect& part) { drawnOver_ = Union(drawnOver_, Intersection(part, dest_)); }

}  // namespace vcl
