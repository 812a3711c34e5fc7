/*
 * Reads, writes and stretches pixels between device contexts. StretchCopy reads the source into a
 * buffer, and Stretch scales it and sends it row by row through the target's Write, which narrows
 * each row to what differs, notifies lastCopy_ and the journal, and then stores it. Because the
 * target remembers its last copy, an unchanged source redraws just what was drawn over since, and
 * an unreadable source can be replaced by the picture shown before.
 */
#include "DeviceContext.h"

#include "AreaCopy.h"
#include "Rects.h"

#include <vcl/Graphics.h>
#include <vcl/ScreenSource.h>

#include <algorithm>
#include <vector>

namespace vcl {

MemoryDC::MemoryDC(PixelBuffer& pixels, std::function<void(const TRect&)> invalidate)
    : pixels_(pixels), journal_(pixels, std::move(invalidate))
{
}

bool MemoryDC::Read(const TRect& area, PixelBuffer& out) const
{
    CopyArea(pixels_, {0, 0}, area, out);
    return true;
}

bool MemoryDC::Write(int x, int y, const std::uint32_t* run, int count)
{
    if (y < 0 || y >= pixels_.Height)
        return true;
    const int from = std::max(x, 0), to = std::min(x + count, pixels_.Width);
    std::uint32_t* row = pixels_.Pixels.data() + static_cast<std::size_t>(y) * pixels_.Width;
    if (from >= to || std::equal(row + from, row + to, run + (from - x)))
        return true;
    // Trims equal pixels from both ends but not from the middle: row 1 2 3 4 against run 1 9 3 8
    // at x 0 gives first 1 and last 4. The equality test above guarantees that a differing pixel
    // remains.
    int first = from, last = to;
    while (first < last && row[first] == run[first - x])
        ++first;
    while (last > first && row[last - 1] == run[last - 1 - x])
        --last;
    // Both must hear before the pixels change, as the journal saves what the row holds now. Rows
    // drawn by StretchCopy pass through here too, which is why it calls Copied or ShownAgain after
    // stretching.
    lastCopy_.DrawnOver({first, y, last, y + 1});
    journal_.Changing(first, last, y);
    std::copy(run + (first - x), run + (last - x), row + first);
    return true;
}

BOOL GetCursorPos(TPoint* Point)
{
    if (!Point)
        return 0;
    *Point = CurrentScreen().CursorPos();
    return 1;
}

namespace {

// Stretches source over the destination rectangle dest, drawing only the part inside `only`
// and on the target, one row at a time through `row`.
void Stretch(const PixelBuffer& source, HDC Dest, const TRect& dest, const TRect& only, std::vector<std::uint32_t>& row)
{
    const PixelBuffer& target = *Dest->Pixels();
    const TRect part = Intersection(Intersection(only, dest), {0, 0, target.Width, target.Height});
    if (part.IsEmpty())
        return;
    // Destination pixel d takes source pixel floor(d * source size / destination size). Each
    // source row is stretched once; destination rows showing the same source row repeat it.
    const int widthDest = dest.Width(), heightDest = dest.Height();
    // Offsets count from dest, not from the clipped part, so a partial redraw picks the same
    // source pixels as a full one.
    const int left = part.Left - dest.Left, width = part.Width();
    row.resize(static_cast<std::size_t>(width));
    int rowSource = -1;
    for (int dy = part.Top - dest.Top; dy < part.Bottom - dest.Top; ++dy) {
        // Multiplied as long long, since the product can exceed int. Three source rows over five
        // destination rows give 0, 0, 1, 1, 2.
        const int sy = static_cast<int>(static_cast<long long>(dy) * source.Height / heightDest);
        if (sy != rowSource) {
            const std::uint32_t* from = &source.Pixels[static_cast<std::size_t>(sy) * source.Width];
            // Column by column without dividing: sx and the remainder step on by the source width.
            const long long start = static_cast<long long>(left) * source.Width;
            // With source width 3, widthDest 5 and left 2, start is 6, so sx is 1 and the
            // remainder 1; the columns taken are 1, 1, 2. When shrinking, one step may pass
            // several source columns, hence the inner while.
            int sx = static_cast<int>(start / widthDest), remainder = static_cast<int>(start % widthDest);
            for (int i = 0; i < width; ++i) {
                row[static_cast<std::size_t>(i)] = from[sx] | 0xFF000000u;
                remainder += source.Width;
                while (remainder >= widthDest) {
                    remainder -= widthDest;
                    ++sx;
                }
            }
            rowSource = sy;
        }
        Dest->Write(part.Left, dest.Top + dy, row.data(), width);
    }
}

}  // namespace

StretchOutcome StretchCopy(HDC Dest, const TRect& dest, HDC Src, const TRect& from)
{
    LastCopy* copies = Dest ? Dest->Copies() : nullptr;
    if (!copies || !Dest->Pixels() || !Src || dest.IsEmpty() || from.IsEmpty())
        return StretchOutcome::Refused;
    // The source is read into its own buffer before anything is drawn, so a surface can be
    // stretched onto itself without reading pixels already overwritten.
    PixelBuffer& source = copies->SourceBuffer();
    const bool read = Src->Read(from, source);
    const std::optional<LastCopy::Kept> kept = copies->Into(dest);
    const bool keptFits = kept && kept->source.Width == from.Width() && kept->source.Height == from.Height();
    if (!read) {
        if (!keptFits)
            return StretchOutcome::NothingToShowAgain;
        Stretch(kept->source, Dest, dest, kept->drawnOver, copies->RowBuffer());
        copies->ShownAgain();
        return StretchOutcome::ShownAgain;
    }
    // The same pixels as the last copy's: only what was drawn over them since is drawn again.
    const bool same = keptFits && kept->source.Pixels == source.Pixels;
    Stretch(source, Dest, dest, same ? kept->drawnOver : dest, copies->RowBuffer());
    copies->Copied(dest, source);
    return StretchOutcome::Copied;
}

BOOL StretchBlt(HDC Dest, int XDest, int YDest, int WidthDest, int HeightDest, HDC Src, int XSrc, int YSrc,
                int WidthSrc, int HeightSrc, DWORD Rop)
{
    const TRect dest = Bounds(XDest, YDest, WidthDest, HeightDest), source = Bounds(XSrc, YSrc, WidthSrc, HeightSrc);
    // Showing the last copy again counts as failure here, and a Rop other than SRCCOPY fails
    // before anything is read or drawn.
    return Rop == SRCCOPY && StretchCopy(Dest, dest, Src, source) == StretchOutcome::Copied;
}

TColor GetPixel(HDC DC, int X, int Y)
{
    if (!DC)
        return CLR_INVALID;
    // A point outside a memory surface gives CLR_INVALID, while other contexts go through Read,
    // which fills black outside their area.
    if (const PixelBuffer* pixels = DC->Pixels())
        return pixels->Contains(X, Y) ? ColorOfPixel(pixels->At(X, Y)) : CLR_INVALID;
    PixelBuffer one;
    return DC->Read(Bounds(X, Y, 1, 1), one) ? ColorOfPixel(one.At(0, 0)) : CLR_INVALID;
}

}  // namespace vcl
