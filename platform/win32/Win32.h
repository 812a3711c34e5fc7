// The native Windows backend (32-bit, mingw-w64, checked under Wine): a hidden application
// window for timers, posted calls, the tray and the session's end; one window per form showing
// its picture from a DIB section; text drawn by GDI; a left press held with SetCapture, and
// watched on a timer once the capture is lost; the screen read with one BitBlt of the area.
// Not done: nothing is told to a screen reader; parts of an area off the virtual screen read
// black.
//
// <windows.h> for the backend, after the layer's own headers, with the macros that would
// rename the layer's names taken back.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <type_traits>

#undef DrawText
#undef FindResource
#undef LoadCursor
#undef RGB
#undef GetRValue
#undef GetGValue
#undef GetBValue

namespace vcl::win32 {

inline constexpr UINT WM_APP_POST = WM_APP + 1;  // wakes the loop for the posted calls
inline constexpr UINT WM_APP_TRAY = WM_APP + 2;
inline constexpr UINT WM_APP_RELEASE = WM_APP + 3;  // the left button up: wParam MK_ keys, lParam screen point

// The hidden application window: it owns the forms and receives timers, posted calls, tray
// notifications and the session's end.
::HWND HelperWindow();

// Owns a GDI object and deletes it on every way out.
template <class Handle>
class GdiObject {
public:
    explicit GdiObject(Handle h) : h_(h) {}
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    ~GdiObject()
    {
        if (h_)
            DeleteObject(h_);
    }
    operator Handle() const { return h_; }

private:
    Handle h_;
};

// Owns an icon or cursor made by the program, destroyed with DestroyIcon.
struct IconDestroyer {
    void operator()(::HICON icon) const { DestroyIcon(icon); }
};
using OwnedIcon = std::unique_ptr<std::remove_pointer_t<::HICON>, IconDestroyer>;

// Selects an object into a device context and puts the previous one back.
class Selection {
public:
    Selection(::HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    ~Selection() { SelectObject(dc_, previous_); }

private:
    ::HDC dc_;
    HGDIOBJ previous_;
};

// A window's device context from GetDC, released with ReleaseDC.
class NativeWindowDC {
public:
    explicit NativeWindowDC(::HWND wnd) : wnd_(wnd), dc_(::GetDC(wnd)) {}
    NativeWindowDC(const NativeWindowDC&) = delete;
    NativeWindowDC& operator=(const NativeWindowDC&) = delete;
    ~NativeWindowDC() { ::ReleaseDC(wnd_, dc_); }
    operator ::HDC() const { return dc_; }

private:
    ::HWND wnd_;
    ::HDC dc_;
};

// A window's paint from BeginPaint, ended with EndPaint on every way out, so a failing paint
// still validates the window and shows the caret again.
class PaintScope {
public:
    explicit PaintScope(::HWND wnd) : wnd_(wnd), dc_(BeginPaint(wnd, &ps_)) {}
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    ~PaintScope() { EndPaint(wnd_, &ps_); }
    operator ::HDC() const { return dc_; }
    // The part of the window to paint.
    const RECT& Area() const { return ps_.rcPaint; }

private:
    ::HWND wnd_;
    PAINTSTRUCT ps_{};
    ::HDC dc_;
};

// A memory device context from CreateCompatibleDC, freed with DeleteDC.
class MemoryContext {
public:
    explicit MemoryContext(::HDC compatible) : dc_(CreateCompatibleDC(compatible)) {}
    MemoryContext(const MemoryContext&) = delete;
    MemoryContext& operator=(const MemoryContext&) = delete;
    ~MemoryContext() { DeleteDC(dc_); }
    operator ::HDC() const { return dc_; }

private:
    ::HDC dc_;
};

}  // namespace vcl::win32
