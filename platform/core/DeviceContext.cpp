#include "DeviceContext.h"

#include "Rects.h"

#include <vcl/Graphics.h>
#include <vcl/ScreenSource.h>

#include <algorithm>
#include <vector>

namespace vcl {

namespace {

// The whole screen, read through the current screen source.
class ScreenDC final : public HDC__ {
public:
    bool Read(const TRect& area, PixelBuffer& out) const override { return CurrentScreen().Capture(area, out); }
};

// The screen contexts handed out, and released ones kept for the next GetDC: a tick takes
// one and gives it back without allocating.
struct ScreenContexts {
    std::vector<std::unique_ptr<ScreenDC>> live, spare;
};

ScreenContexts& Contexts()
{
    static ScreenContexts contexts;
    return contexts;
}

}  // namespace

MemoryDC::MemoryDC(PixelBuffer& pixels, std::function<void(const TRect&)> invalidate)
    : pixels_(pixels), invalidate_(std::move(invalidate))
{
}

bool MemoryDC::Read(const TRect& area, PixelBuffer& out) const
{
    out = PixelBuffer(area.Width(), area.Height());
    const int left = std::max(area.Left, 0), right = std::min(area.Right, pixels_.Width);
    if (left >= right)
        return true;
    for (int y = std::max(area.Top, 0); y < std::min(area.Bottom, pixels_.Height); ++y)
        std::copy_n(&pixels_.At(left, y), right - left, &out.At(left - area.Left, y - area.Top));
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
    int first = from, last = to;
    while (first < last && row[first] == run[first - x])
        ++first;
    while (last > first && row[last - 1] == run[last - 1 - x])
        --last;
    drawnOver_ = Union(drawnOver_, Intersection({first, y, last, y + 1}, keptFor_));

    // Small changes are worth checking at the end of the event (a marker drawn over itself);
    // past this, the picture is changing anyway and is repainted without keeping what it was.
    constexpr std::size_t journalLimit = 1024;
    const auto changed = static_cast<std::size_t>(last - first);
    if (journaled_.size() + changed <= journalLimit) {
        journal_.push_back({first, y, journaled_.size(), changed});
        journaled_.insert(journaled_.end(), row + first, row + last);
    } else {
        unjournaled_ = Union(unjournaled_, {first, y, last, y + 1});
    }
    std::copy(run + (first - x), run + (last - x), row + first);

    commit_.Ask();
    return true;
}

void MemoryDC::KeepSource(const TRect& dest, const PixelBuffer& source)
{
    keptFor_ = dest;
    if (&source != &kept_)
        kept_ = source;
    drawnOver_ = {};
}

std::optional<HDC__::Kept> MemoryDC::KeptSource(const TRect& dest) const
{
    if (dest != keptFor_)
        return std::nullopt;
    return Kept{kept_, drawnOver_};
}

void MemoryDC::Replaced() { drawnOver_ = keptFor_; }

void MemoryDC::Commit()
{
    TRect changed = unjournaled_;
    // Undo the journal, newest first, on a copy of the area it covers: that gives the pixels
    // as they were before this event, to compare with what they are now.
    TRect area;
    for (const Before& before : journal_)
        area = Union(area, {before.x, before.y, before.x + static_cast<int>(before.count), before.y + 1});
    area = Intersection(area, {0, 0, pixels_.Width, pixels_.Height});  // the surface may have shrunk meanwhile
    if (!unjournaled_.IsEmpty()) {
        changed = Union(changed, area);  // changing all over: no point comparing
    } else if (!area.IsEmpty()) {
        const auto width = static_cast<std::size_t>(area.Width());
        original_.Resize(area.Width(), area.Height());
        for (int y = area.Top; y < area.Bottom; ++y)
            std::copy_n(&pixels_.At(area.Left, y), width, &original_.At(0, y - area.Top));
        for (auto entry = journal_.rbegin(); entry != journal_.rend(); ++entry)
            for (std::size_t i = 0; i < entry->count; ++i)
                if (original_.Contains(entry->x - area.Left + static_cast<int>(i), entry->y - area.Top))
                    original_.At(entry->x - area.Left + static_cast<int>(i), entry->y - area.Top) =
                        journaled_[entry->first + i];
        TRect differs;
        for (int y = 0; y < original_.Height; ++y) {
            const std::uint32_t* was = &original_.At(0, y);
            const std::uint32_t* is = &pixels_.At(area.Left, area.Top + y);
            if (std::equal(was, was + width, is))
                continue;
            int first = 0, last = original_.Width;
            while (was[first] == is[first])
                ++first;
            while (was[last - 1] == is[last - 1])
                --last;
            differs = Union(differs, {area.Left + first, area.Top + y, area.Left + last, area.Top + y + 1});
        }
        changed = Union(changed, differs);
    }
    journal_.clear();
    journaled_.clear();
    unjournaled_ = {};
    if (!changed.IsEmpty())
        invalidate_(changed);
}

HDC GetDC(HWND Wnd)
{
    if (Wnd)
        return nullptr;  // only the screen's context is handed out
    ScreenContexts& contexts = Contexts();
    std::unique_ptr<ScreenDC> dc;
    if (contexts.spare.empty()) {
        dc = std::make_unique<ScreenDC>();
    } else {
        dc = std::move(contexts.spare.back());
        contexts.spare.pop_back();
    }
    return contexts.live.emplace_back(std::move(dc)).get();
}

int ReleaseDC(HWND, HDC DC)
{
    ScreenContexts& contexts = Contexts();
    const auto found = std::find_if(contexts.live.begin(), contexts.live.end(), [DC](const auto& dc) { return dc.get() == DC; });
    if (found == contexts.live.end())
        return 0;
    contexts.spare.push_back(std::move(*found));
    contexts.live.erase(found);
    return 1;
}

int LiveDeviceContexts() { return static_cast<int>(Contexts().live.size()); }

BOOL GetCursorPos(TPoint* Point)
{
    if (!Point)
        return 0;
    *Point = CurrentScreen().CursorPos();
    return 1;
}

namespace {

// Stretches source over the destination rectangle dest, drawing only the part inside `only`
// and on the target.
void Stretch(const PixelBuffer& source, HDC Dest, const TRect& dest, const TRect& only)
{
    const PixelBuffer& target = *Dest->Pixels();
    const TRect part = Intersection(Intersection(only, dest), {0, 0, target.Width, target.Height});
    if (part.IsEmpty())
        return;
    // Destination pixel d takes source pixel floor(d * source size / destination size). Each
    // source row is stretched once; destination rows showing the same source row repeat it.
    const int widthDest = dest.Width(), heightDest = dest.Height();
    const int left = part.Left - dest.Left, width = part.Width();
    static std::vector<std::uint32_t> row;  // one row at a time, reused from copy to copy
    row.resize(static_cast<std::size_t>(width));
    int rowSource = -1;
    for (int dy = part.Top - dest.Top; dy < part.Bottom - dest.Top; ++dy) {
        const int sy = static_cast<int>(static_cast<long long>(dy) * source.Height / heightDest);
        if (sy != rowSource) {
            const std::uint32_t* from = &source.Pixels[static_cast<std::size_t>(sy) * source.Width];
            // Column by column without dividing: sx and the remainder step on by the source width.
            const long long start = static_cast<long long>(left) * source.Width;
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
    if (!Dest || !Dest->Pixels() || !Src || dest.IsEmpty() || from.IsEmpty())
        return StretchOutcome::Refused;
    static PixelBuffer source;  // reused from copy to copy
    const bool read = Src->Read(from, source);
    const std::optional<HDC__::Kept> kept = Dest->KeptSource(dest);
    const bool keptFits = kept && kept->source.Width == from.Width() && kept->source.Height == from.Height();
    if (!read) {
        if (!keptFits)
            return StretchOutcome::NothingToShowAgain;
        Stretch(kept->source, Dest, dest, kept->drawnOver);
        Dest->KeepSource(dest, kept->source);
        return StretchOutcome::ShownAgain;
    }
    // The same pixels as the last copy's: only what was drawn over them since is drawn again.
    const bool same = keptFits && kept->source.Pixels == source.Pixels;
    Stretch(source, Dest, dest, same ? kept->drawnOver : dest);
    Dest->KeepSource(dest, source);
    return StretchOutcome::Copied;
}

BOOL StretchBlt(HDC Dest, int XDest, int YDest, int WidthDest, int HeightDest, HDC Src, int XSrc, int YSrc,
                int WidthSrc, int HeightSrc, DWORD Rop)
{
    const TRect dest = Bounds(XDest, YDest, WidthDest, HeightDest), source = Bounds(XSrc, YSrc, WidthSrc, HeightSrc);
    return Rop == SRCCOPY && StretchCopy(Dest, dest, Src, source) == StretchOutcome::Copied;
}

TColor GetPixel(HDC DC, int X, int Y)
{
    if (!DC)
        return CLR_INVALID;
    if (const PixelBuffer* pixels = DC->Pixels())
        return pixels->Contains(X, Y) ? ColorOfPixel(pixels->At(X, Y)) : CLR_INVALID;
    PixelBuffer one;
    return DC->Read(Bounds(X, Y, 1, 1), one) ? ColorOfPixel(one.At(0, 0)) : CLR_INVALID;
}

}  // namespace vcl
