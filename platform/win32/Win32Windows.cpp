#include <vcl/Controls.h>
#include <vcl/Forms.h>

#include "../core/Backend.h"
#include "../core/Dispatch.h"
#include "Win32Icons.h"
#include "Win32Painting.h"
#include "Win32PointerHold.h"

namespace vcl::win32 {

namespace {

constexpr const char* kControlClass = "HuepickControl";

// A control's window: it paints by calling the control and hands it the mouse.
class WindowPeerBase : public virtual backend::ControlPeer {
public:
    WindowPeerBase(TControl& control, ::HWND wnd) : control_(control), wnd_(wnd)
    {
        SetWindowLongPtrA(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~WindowPeerBase() override
    {
        if (hold::Holder() == wnd_)
            hold::End();
        SetWindowLongPtrA(wnd_, GWLP_USERDATA, 0);
        DestroyWindow(wnd_);
    }

    void SetBounds(const TRect& b) override { MoveWindow(wnd_, b.Left, b.Top, b.Width(), b.Height(), TRUE); }
    void SetVisible(bool visible) override { ShowWindow(wnd_, visible ? SW_SHOWNA : SW_HIDE); }
    void Invalidate(const TRect& r) override
    {
        const RECT rect{r.Left, r.Top, r.Right, r.Bottom};
        InvalidateRect(wnd_, &rect, FALSE);
    }
    TPoint ClientOrigin() const override
    {
        POINT p{0, 0};
        ::ClientToScreen(wnd_, &p);
        return {p.x, p.y};
    }
    ::HWND Handle() const { return wnd_; }

    virtual LRESULT Receive(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    TControl& control_;
    ::HWND wnd_;
};

// The mouse message carries every key but Alt, which the keyboard state has.
dispatch::MouseKeys KeysOf(WPARAM keys)
{
    return {.shift = (keys & MK_SHIFT) != 0,
            .ctrl = (keys & MK_CONTROL) != 0,
            .alt = GetKeyState(VK_MENU) < 0,
            .left = (keys & MK_LBUTTON) != 0,
            .right = (keys & MK_RBUTTON) != 0,
            .middle = (keys & MK_MBUTTON) != 0};
}

TPoint PointOf(LPARAM lParam)
{
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

void Paint(const TControl& control, ::HWND wnd)
{
    const PaintScope paint(wnd);
    // A control that leaves pixels uncovered shows its parent's painting there.
    if (!control.Opaque && control.Parent) {
        GdiPaintSurface beneath(paint, {-control.Left, -control.Top});
        dispatch::Paint(*control.Parent, beneath);
    }
    GdiPaintSurface surface(paint, {0, 0});
    dispatch::Paint(control, surface);
}

LRESULT WindowPeerBase::Receive(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(control_, wnd_);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // Paint covers everything
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The left button holds the mouse until its release.
        SetCapture(wnd_);
        hold::Begin(wnd_);
        dispatch::MousePressed(control_, mbLeft, KeysOf(wParam), message == WM_LBUTTONDBLCLK, PointOf(lParam));
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        dispatch::MousePressed(control_, mbRight, KeysOf(wParam), message == WM_RBUTTONDBLCLK, PointOf(lParam));
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        dispatch::MousePressed(control_, mbMiddle, KeysOf(wParam), message == WM_MBUTTONDBLCLK, PointOf(lParam));
        return 0;
    case WM_LBUTTONUP: {
        // The release of a hold is the held window's, and ends the hold.
        POINT at{PointOf(lParam).X, PointOf(lParam).Y};
        ::ClientToScreen(wnd_, &at);
        const ::HWND held = hold::End();
        if (GetCapture() == wnd_)
            ReleaseCapture();
        SendMessageA(held ? held : wnd_, WM_APP_RELEASE, wParam, MAKELPARAM(at.x, at.y));
        return 0;
    }
    case WM_APP_RELEASE: {
        POINT at{PointOf(lParam).X, PointOf(lParam).Y};
        ::ScreenToClient(wnd_, &at);
        dispatch::MouseReleased(control_, mbLeft, KeysOf(wParam), {at.x, at.y});
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (hold::Holder() == wnd_)
            hold::Watch();
        return 0;
    case WM_RBUTTONUP:
        dispatch::MouseReleased(control_, mbRight, KeysOf(wParam), PointOf(lParam));
        return 0;
    case WM_MBUTTONUP:
        dispatch::MouseReleased(control_, mbMiddle, KeysOf(wParam), PointOf(lParam));
        return 0;
    case WM_SETCURSOR:
        if (const ::HCURSOR cursor = CurrentCursor()) {
            ::SetCursor(cursor);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(wnd_, message, wParam, lParam);
}

LRESULT CALLBACK ControlProc(::HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto* peer = reinterpret_cast<WindowPeerBase*>(GetWindowLongPtrA(wnd, GWLP_USERDATA)))
        return peer->Receive(message, wParam, lParam);
    return DefWindowProcA(wnd, message, wParam, lParam);
}

const char* ControlClass()
{
    static const bool registered = [] {
        WNDCLASSA cls{};
        cls.style = CS_DBLCLKS;
        cls.lpfnWndProc = ControlProc;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        cls.lpszClassName = kControlClass;
        return RegisterClassA(&cls) != 0;
    }();
    static_cast<void>(registered);
    return kControlClass;
}

class ChildPeer final : public WindowPeerBase {
public:
    ChildPeer(TControl& control, ::HWND parent)
        : WindowPeerBase(control, CreateWindowExA(0, ControlClass(), "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                                  0, 0, parent, nullptr, GetModuleHandleA(nullptr), nullptr))
    {
    }
};

DWORD StyleOf(const TForm& form)
{
    // A tool window has a thin caption with a close box, and no way to resize or minimise.
    return form.BorderStyle == bsToolWindow ? WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN
                                            : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
}

DWORD ExStyleOf(const TForm& form)
{
    return (form.BorderStyle == bsToolWindow ? WS_EX_TOOLWINDOW : 0) | (form.FormStyle == fsStayOnTop ? WS_EX_TOPMOST : 0);
}

class FormPeer final : public backend::WindowPeer, public WindowPeerBase {
public:
    explicit FormPeer(TForm& form)
        : WindowPeerBase(form, CreateWindowExA(ExStyleOf(form), ControlClass(), "", StyleOf(form), 0, 0, 0, 0,
                                               HelperWindow(), nullptr, GetModuleHandleA(nullptr), nullptr)),
          form_(form)
    {
        if (const ::HICON icon = ProgramIcon()) {
            SendMessageA(wnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
            SendMessageA(wnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        }
    }

    void SetBounds(const TRect& b) override
    {
        // Left and Top place the frame; the size is the client area's.
        RECT r{0, 0, b.Width(), b.Height()};
        AdjustWindowRectEx(&r, StyleOf(form_), FALSE, ExStyleOf(form_));
        SetWindowPos(wnd_, nullptr, b.Left, b.Top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void SetVisible(bool visible) override
    {
        // Hidden while held, the window may lose the capture without a word.
        if (!visible)
            hold::Watch();
        ShowWindow(wnd_, visible ? SW_SHOW : SW_HIDE);
    }
    void SetCaption(const std::string& caption) override { SetWindowTextA(wnd_, caption.c_str()); }
    void SetSkipTaskbar(bool skip) override
    {
        // Owned windows never have a taskbar button; the owner gets none as a tool window.
        const LONG ex = GetWindowLongA(HelperWindow(), GWL_EXSTYLE);
        SetWindowLongA(HelperWindow(), GWL_EXSTYLE, skip ? ex | WS_EX_TOOLWINDOW : ex & ~WS_EX_TOOLWINDOW);
    }

    LRESULT Receive(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_CLOSE:
            dispatch::CloseRequested(form_);
            return 0;
        case WM_MOVE: {
            RECT r;
            GetWindowRect(wnd_, &r);
            dispatch::FrameMoved(form_, {r.left, r.top});
            return 0;
        }
        case WM_QUERYENDSESSION:
            return TRUE;
        default:
            return WindowPeerBase::Receive(message, wParam, lParam);
        }
    }

private:
    TForm& form_;
};

}  // namespace

}  // namespace vcl::win32

namespace vcl::backend {

std::unique_ptr<WindowPeer> NewWindowPeer(TForm& form) { return std::make_unique<win32::FormPeer>(form); }

std::unique_ptr<ControlPeer> NewControlPeer(TControl& control, ControlPeer& parent)
{
    return std::make_unique<win32::ChildPeer>(control, dynamic_cast<win32::WindowPeerBase&>(parent).Handle());
}

}  // namespace vcl::backend
