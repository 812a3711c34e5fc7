// The classic window, device-context and resource services the program calls by name.
#pragma once

#include <vcl/Types.h>

#include <cstdint>

#if defined(_WIN32)
#define WINAPI __stdcall
#else
#define WINAPI
#endif

namespace vcl {

// Opaque handles; what stands behind each is the platform's business.
struct HWND__;
struct HDC__;
struct HCURSOR__;
struct HINSTANCE__;
using HWND = HWND__*;
using HDC = HDC__*;
using HCURSOR = HCURSOR__*;
using HINSTANCE = HINSTANCE__*;

using BOOL = int;
using LONG = std::int32_t;
using DWORD = std::uint32_t;
using LPSTR = char*;
using LPCSTR = const char*;

inline constexpr int GWL_EXSTYLE = -20;
inline constexpr LONG WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD SRCCOPY = 0x00CC0020;

// This program's module; its resources are the embedded pictures.
extern HINSTANCE HInstance;

// Extended style of a window; 0 for an unknown window or index. Set returns the previous value.
LONG GetWindowLongA(HWND Wnd, int Index);
LONG SetWindowLongA(HWND Wnd, int Index, LONG NewLong);

// A device context for the whole screen (Wnd 0): every monitor, in screen pixels.
HDC GetDC(HWND Wnd);
// Releases what GetDC gave; 1 on success, 0 for a context that is not live.
int ReleaseDC(HWND Wnd, HDC DC);

// The pointer in screen pixels; may be negative on a monitor left of or above the primary one.
BOOL GetCursorPos(TPoint* Point);

// Nearest-neighbour copy of a source rectangle onto a destination rectangle. Parts of the
// source outside what the source context holds come out black. FALSE if the destination
// cannot be drawn on or Rop is not SRCCOPY.
BOOL StretchBlt(HDC Dest, int XDest, int YDest, int WidthDest, int HeightDest, HDC Src, int XSrc, int YSrc,
                int WidthSrc, int HeightSrc, DWORD Rop);

// One pixel; CLR_INVALID outside the context.
TColor GetPixel(HDC DC, int X, int Y);

// A cursor resource of this module (a .cur, hot spot from the file), the same handle for the
// length of the platform session; nullptr when absent or damaged, or outside a session.
HCURSOR LoadCursorA(HINSTANCE Instance, LPCSTR Name);

// Owns a window device context from GetDC and releases it with ReleaseDC on every way out.
class WindowDC {
public:
    explicit WindowDC(HWND wnd) : wnd_(wnd), dc_(GetDC(wnd)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC() { ReleaseDC(wnd_, dc_); }
    operator HDC() const { return dc_; }

private:
    HWND wnd_;
    HDC dc_;
};

// Device contexts from GetDC not yet released: zero whenever the program is at rest.
int LiveDeviceContexts();

}  // namespace vcl
