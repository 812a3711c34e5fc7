// What drawing changed on a surface during one event. Once the event is done, the parts that
// really differ from what they were are handed on for a repaint: parts drawn over and then
// drawn back as they were cost nothing.
#pragma once

#include "AfterEvent.h"

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace vcl {

class ChangeJournal {
public:
    ChangeJournal(const PixelBuffer& pixels, std::function<void(const TRect&)> changed);
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    // Pixels first to last (not included) of row y are about to be drawn over: notes what
    // they hold now.
    void Changing(int first, int last, int y);

private:
    // What a run of pixels held before this event's drawing first changed it: `count` pixels
    // of the store from `first`.
    struct Before {
        int x, y;
        std::size_t first, count;
    };
    void Commit();

    const PixelBuffer& pixels_;
    std::function<void(const TRect&)> changed_;
    std::vector<Before> journal_;
    std::vector<std::uint32_t> journaled_;
    TRect unjournaled_;  // changes past the journal's limit, repainted without comparing
    PixelBuffer original_;  // the journal's area as it was, rebuilt at each commit
    AfterEventJob commit_{[this] { Commit(); }};
};

}  // namespace vcl
