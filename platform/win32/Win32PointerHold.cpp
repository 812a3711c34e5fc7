#include "Win32PointerHold.h"

#include <utility>

namespace vcl::win32::hold {

namespace {

::HWND holder = nullptr;
UINT_PTR watch = 0;

bool Down(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

// GetAsyncKeyState reads the physical buttons: the user's left one is the right one when the
// buttons are swapped.
int ButtonKey(bool left) { return (GetSystemMetrics(SM_SWAPBUTTON) != 0) == left ? VK_RBUTTON : VK_LBUTTON; }

void CALLBACK Tick(::HWND, UINT, UINT_PTR, DWORD)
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
    holder = wnd;
}

::HWND Holder() { return holder; }

::HWND End()
{
    if (watch) {
        KillTimer(nullptr, watch);
        watch = 0;
    }
    return std::exchange(holder, nullptr);
}

void Watch()
{
    if (holder && !watch)
        watch = SetTimer(nullptr, 0, 10, Tick);  // as often as the sampling tick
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
