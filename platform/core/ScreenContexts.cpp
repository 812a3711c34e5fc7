/*
 * Lends out the screen's device contexts for the session that is up. A context moves between a
 * live and a spare list rather than being destroyed, and GetDC and ReleaseDC reach those lists
 * through the current session; without one they return nullptr and 0.
 */
#include "ScreenContexts.h"

#include "DeviceContext.h"
#include "SessionState.h"

#include <vcl/ScreenSource.h>

#include <algorithm>

namespace vcl {

namespace {

// The whole screen, read through the current screen source.
class ScreenDC final : public HDC__ {
public:
    // The source is looked up at each read, so a context taken earlier follows a later change of
    // screen.
    bool Read(const TRect& area, PixelBuffer& out) const override { return CurrentScreen().Capture(area, out); }
};

}  // namespace

ScreenContexts::ScreenContexts() = default;
ScreenContexts::~ScreenContexts() = default;

HDC ScreenContexts::Take()
{
    std::unique_ptr<HDC__> dc;
    if (spare_.empty()) {
        dc = std::make_unique<ScreenDC>();
    } else {
        dc = std::move(spare_.back());
        spare_.pop_back();
    }
    return live_.emplace_back(std::move(dc)).get();
}

bool ScreenContexts::GiveBack(HDC dc)
{
    // Compares addresses without dereferencing dc, so null or an unknown handle just gives false.
    const auto found = std::find_if(live_.begin(), live_.end(), [dc](const auto& live) { return live.get() == dc; });
    if (found == live_.end())
        return false;
    // Moved out before the erase, which would otherwise destroy the context.
    spare_.push_back(std::move(*found));
    live_.erase(found);
    return true;
}

HDC GetDC(HWND Wnd)
{
    SessionState* session = CurrentSession();
    if (Wnd || !session)
        return nullptr;  // only the screen's context is handed out, while a session is up
    return session->screenContexts.Take();
}

int ReleaseDC(HWND, HDC DC)
{
    SessionState* session = CurrentSession();
    return session && session->screenContexts.GiveBack(DC) ? 1 : 0;
}

int LiveDeviceContexts()
{
    const SessionState* session = CurrentSession();
    return session ? session->screenContexts.Live() : 0;
}

}  // namespace vcl
