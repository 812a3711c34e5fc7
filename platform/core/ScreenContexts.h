// The screen's device contexts that GetDC hands out, and released ones kept for the next
// GetDC: a tick takes one and gives it back without allocating.
#pragma once

#include <vcl/WinApi.h>

#include <memory>
#include <vector>

namespace vcl {

class ScreenContexts {
public:
    ScreenContexts();
    ~ScreenContexts();

    HDC Take();
    // False where dc is not one taken and not yet given back.
    bool GiveBack(HDC dc);
    int Live() const { return static_cast<int>(live_.size()); }

private:
    std::vector<std::unique_ptr<HDC__>> live_, spare_;
};

}  // namespace vcl
