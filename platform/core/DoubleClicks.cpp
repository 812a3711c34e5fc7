/*
 * Compares the gap between two presses with the desktop's interval, asked anew each time; an equal
 * gap still counts.
 */
#include "DoubleClicks.h"

#include "Backend.h"

namespace vcl {

bool WithinDoubleClick(std::chrono::steady_clock::duration apart)
{
    return apart <= std::chrono::milliseconds(backend::DoubleClickIntervalMs());
}

bool WithinDoubleClick(std::uint32_t apartMs) { return apartMs <= static_cast<std::uint32_t>(backend::DoubleClickIntervalMs()); }

}  // namespace vcl
