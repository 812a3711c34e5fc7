#include "DeviceContext.h"

#include "AfterEvent.h"
#include "Rects.h"

#include <vcl/Graphics.h>
#include <vcl/ScreenSource.h>

#include <algorithm>
#include <set>
#include <vector>

namespace vcl {

namespace {

// The whole screen, read through the current screen source.
class ScreenDC final : public HDC__ {
public:
    bool Read(const TRect& area, PixelBuffer& out) const override { return CurrentScreen().Capture(area, out); }
};

std::set<const HDC__*>& LiveScreenContexts()
{
    static std::set<const HDC__*> live;
    return live;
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

    // Small changes are worth checking at the end of the event (a marker drawn over itself);
    // past this, the picture is changing anyway and is repainted without keeping what it was.
    constexpr std::size_t journalLimit = 1024;
    if (journaled_ + (last - first) <= journalLimit) {
        journal_.push_back({first, y, std::vector<std::uint32_t>(row + first, row + last)});
        journaled_ += last - first;
    } else {
        unjournaled_ = Union(unjournaled_, {first, y, last, y + 1});
    }
    std::copy(run + (first - x), run + (last - x), row + first);

    if (!commitPending_) {
        commitPending_ = true;
        AfterEvent([this, alive = std::weak_ptr<char>(alive_)] {
            if (!alive.expired())
                Commit();
        });
    }
    return true;
}

void MemoryDC::KeepSource(const TRect& dest, const PixelBuffer& source)
{
    keptFor_ = dest;
    kept_ = source;
}

const PixelBuffer* MemoryDC::KeptSource(const TRect& dest) const { return dest == keptFor_ ? &kept_ : nullptr; }

void MemoryDC::Commit()
{
    TRect changed = unjournaled_;
    // Undo the journal, newest first, on a copy of the area it covers: that gives the pixels
    // as they were before this event, to compare with what they are now.
    TRect area;
    for (const Before& before : journal_)
        area = Union(area, {before.x, before.y, before.x + static_cast<int>(before.pixels.size()), before.y + 1});
    area = {std::max(area.Left, 0), std::max(area.Top, 0), std::min(area.Right, pixels_.Width),
            std::min(area.Bottom, pixels_.Height)};  // the surface may have shrunk meanwhile
    if (!unjournaled_.IsEmpty()) {
        changed = Union(changed, area);  // changing all over: no point comparing
    } else if (!area.IsEmpty()) {
        PixelBuffer original;
        Read(area, original);
        for (auto entry = journal_.rbegin(); entry != journal_.rend(); ++entry)
            for (std::size_t i = 0; i < entry->pixels.size(); ++i)
                if (original.Contains(entry->x - area.Left + static_cast<int>(i), entry->y - area.Top))
                    original.At(entry->x - area.Left + static_cast<int>(i), entry->y - area.Top) = entry->pixels[i];
        TRect differs;
        for (int y = 0; y < original.Height; ++y)
            for (int x = 0; x < original.Width; ++x)
                if (original.At(x, y) != pixels_.At(area.Left + x, area.Top + y))
                    differs = Union(differs, Bounds(area.Left + x, area.Top + y, 1, 1));
        changed = Union(changed, differs);
    }
    journal_.clear();
    journaled_ = 0;
    unjournaled_ = {};
    commitPending_ = false;
    if (!changed.IsEmpty())
        invalidate_(changed);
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

namespace {

// Stretches source over the destination rectangle, clipped to the target.
void Stretch(const PixelBuffer& source, HDC Dest, int XDest, int YDest, int WidthDest, int HeightDest)
{
    const PixelBuffer& target = *Dest->Pixels();
    const int WidthSrc = source.Width, HeightSrc = source.Height;
    // The part of the destination that lies on the target.
    const int left = std::max(0, -XDest), right = std::min(WidthDest, target.Width - XDest);
    const int top = std::max(0, -YDest), bottom = std::min(HeightDest, target.Height - YDest);
    if (left >= right || top >= bottom)
        return;
    // Destination pixel d takes source pixel floor(d * source size / destination size). Each
    // source row is stretched once; destination rows showing the same source row repeat it.
    const int width = right - left;
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i)
        columns[static_cast<std::size_t>(i)] = static_cast<int>(static_cast<long long>(left + i) * WidthSrc / WidthDest);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    int rowSource = -1;
    for (int dy = top; dy < bottom; ++dy) {
        const int sy = static_cast<int>(static_cast<long long>(dy) * HeightSrc / HeightDest);
        if (sy != rowSource) {
            const std::uint32_t* from = &source.Pixels[static_cast<std::size_t>(sy) * source.Width];
            for (int i = 0; i < width; ++i)
                row[static_cast<std::size_t>(i)] = from[columns[static_cast<std::size_t>(i)]] | 0xFF000000u;
            rowSource = sy;
        }
        Dest->Write(XDest + left, YDest + dy, row.data(), width);
    }
}

}  // namespace

BOOL StretchBlt(HDC Dest, int XDest, int YDest, int WidthDest, int HeightDest, HDC Src, int XSrc, int YSrc,
                int WidthSrc, int HeightSrc, DWORD Rop)
{
    if (!Dest || !Dest->Pixels() || !Src || Rop != SRCCOPY || WidthDest <= 0 || HeightDest <= 0 || WidthSrc <= 0 ||
        HeightSrc <= 0)
        return 0;
    const TRect dest = Bounds(XDest, YDest, WidthDest, HeightDest);
    PixelBuffer source;
    if (!Src->Read(Bounds(XSrc, YSrc, WidthSrc, HeightSrc), source)) {
        // The copy fails as a whole, and the target shows again what the last copy drew.
        if (const PixelBuffer* kept = Dest->KeptSource(dest);
            kept && kept->Width == WidthSrc && kept->Height == HeightSrc)
            Stretch(*kept, Dest, XDest, YDest, WidthDest, HeightDest);
        return 0;
    }
    Stretch(source, Dest, XDest, YDest, WidthDest, HeightDest);
    Dest->KeepSource(dest, source);
    return 1;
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
