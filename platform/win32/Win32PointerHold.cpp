#include "Win32Helper.h"  // the layer's headers before <windows.h>
#include "Win32PointerHold.h"

#include <utility>

namespace vcl::win32::hold {

namespace {

bool Down(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

// GetAsyncKeyState reads the physical buttons: the user's left one is the right one when the
// buttons are swapped.
int ButtonKey(bool left) { return (GetSystemMetrics(SM_SWAPBUTTON) != 0) == left ? VK_RBUTTON : VK_LBUTTON; }

void Tick()
{
    if (Down(ButtonKey(true)))
        return;
    POINT at{};
    GetCursorPos(&at);
    if (const ::HWND held = End())
        SendMessageA(held, WM_APP_RELEASE, KeysNow(), MAKELPARAM(at.x, at.y));
}

}  // namespace

void Begin(::HWND wnd)
{
    End();
    State().held = wnd;
}

::HWND Holder() { return State().held; }

::HWND End()
{
    ToolkitState& state = State();
    if (std::exchange(state.watching, false))
        KillTimer(HelperWindow(), state.holdTimer);
    return std::exchange(state.held, nullptr);
}

void Watch()
{
    ToolkitState& state = State();
    if (!state.held || state.watching)
        return;
    if (!state.holdTimer)
        state.holdTimer = AddTimer(Tick);
    state.watching = SetTimer(HelperWindow(), state.holdTimer, 10, nullptr) != 0;  // as often as the sampling tick
}

WPARAM KeysNow()
{
    WPARAM keys = 0;
    if (Down(VK_SHIFT)) keys |= MK_SHIFT;
    if (Down(VK_CONTROL)) keys |= MK_CONTROL;
    if (Down(ButtonKey(true))) keys |= MK_LBUTTON;
    if (Down(ButtonKey(false))) keys |= MK_RBUTTON;
    if (Down(VK_MBUTTON)) keys |= MK_MBUTTON;
    return keys;
}

}  // namespace vcl::win32::hold
