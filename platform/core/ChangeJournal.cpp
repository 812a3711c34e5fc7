#include "ChangeJournal.h"

#include "Rects.h"

#include <algorithm>

namespace vcl {

namespace {

const std::uint32_t* PixelsFrom(const PixelBuffer& pixels, int x, int y)
{
    return pixels.Pixels.data() + static_cast<std::size_t>(y) * pixels.Width + x;
}

}  // namespace

ChangeJournal::ChangeJournal(const PixelBuffer& pixels, std::function<void(const TRect&)> changed)
    : pixels_(pixels), changed_(std::move(changed))
{
}

void ChangeJournal::Changing(int first, int last, int y)
{
    // Small changes are worth checking at the end of the event (a marker drawn over itself);
    // past this, the picture is changing anyway and is repainted without keeping what it was.
    constexpr std::size_t journalLimit = 1024;
    const auto changed = static_cast<std::size_t>(last - first);
    if (journaled_.size() + changed <= journalLimit) {
        const std::uint32_t* row = PixelsFrom(pixels_, 0, y);
        journal_.push_back({first, y, journaled_.size(), changed});
        journaled_.insert(journaled_.end(), row + first, row + last);
    } else {
        unjournaled_ = Union(unjournaled_, {first, y, last, y + 1});
    }
    commit_.Ask();
}

void ChangeJournal::Commit()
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
            std::copy_n(PixelsFrom(pixels_, area.Left, y), width, &original_.At(0, y - area.Top));
        for (auto entry = journal_.rbegin(); entry != journal_.rend(); ++entry)
            for (std::size_t i = 0; i < entry->count; ++i)
                if (original_.Contains(entry->x - area.Left + static_cast<int>(i), entry->y - area.Top))
                    original_.At(entry->x - area.Left + static_cast<int>(i), entry->y - area.Top) =
                        journaled_[entry->first + i];
        TRect differs;
        for (int y = 0; y < original_.Height; ++y) {
            const std::uint32_t* was = &original_.At(0, y);
            const std::uint32_t* is = PixelsFrom(pixels_, area.Left, area.Top + y);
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
        changed_(changed);
}

}  // namespace vcl
