// Two presses of one button within the desktop's double-click interval are a double click,
// and the press after one begins anew. The time comes from the caller's own clock: a
// steady_clock time point, or the milliseconds a Wayland compositor stamps its events with.
#pragma once

#include <vcl/Classes.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace vcl {

// Whether presses this far apart make a double click; milliseconds count modulo 2^32, as a
// compositor's stamps wrap.
bool WithinDoubleClick(std::chrono::steady_clock::duration apart);
bool WithinDoubleClick(std::uint32_t apartMs);

template <class Time>
class DoubleClicks {
public:
    // Whether this press is the second of a double click.
    bool Press(TMouseButton button, Time at)
    {
        const bool second = last_ && last_->button == button && WithinDoubleClick(at - last_->at);
        if (second)
            last_.reset();
        else
            last_ = Last{button, at};
        return second;
    }
    // A double click came some other way: the next press begins anew.
    void Forget() { last_.reset(); }

private:
    struct Last {
        TMouseButton button;
        Time at;
    };
    std::optional<Last> last_;
};

}  // namespace vcl
