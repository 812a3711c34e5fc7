/*
 * Gives a form its native window and carries traffic both ways. The factory at the end makes a
 * peer, whose address is kept in the window's user data so that the window procedure can pass
 * messages to it. Input and window requests then go through dispatch to the form. Pictures come
 * the other way: they are copied into a DIB section, shown at once, and redrawn from it when
 * Windows asks for a repaint. A left-button hold is shared with the hold functions, so a release
 * may be delivered to another window than the one that received it.
 */
#include <vcl/Controls.h>
#include <vcl/Forms.h>

#include "../core/Backend.h"
#include "../core/Dispatch.h"
#include "Win32Icons.h"
#include "Win32Painting.h"
#include "Win32PointerHold.h"

#include <algorithm>
#include <memory>

namespace vcl::win32 {

namespace {

constexpr const char* kFormClass = "HuepickControl";

// The mouse message carries every key but Alt, which the keyboard state has.
dispatch::MouseKeys KeysOf(WPARAM keys)
{
    // GetKeyState sets the top bit of its signed result while the key is down, hence the test for
    // a negative value.
    return {.shift = (keys & MK_SHIFT) != 0,
            .ctrl = (keys & MK_CONTROL) != 0,
            .alt = GetKeyState(VK_MENU) < 0,
            .left = (keys & MK_LBUTTON) != 0,
            .right = (keys & MK_RBUTTON) != 0,
            .middle = (keys & MK_MBUTTON) != 0};
}

TPoint PointOf(LPARAM lParam)
{
    // The casts keep the sign: under capture the pointer can be left of the client area, and
    // 0xFFFB must read as -5, not 65531.
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

DWORD StyleOf(const TForm& form)
{
    // A tool window has a thin caption with a close box, and no way to resize or minimise.
    return form.BorderStyle == bsToolWindow ? WS_POPUP | WS_CAPTION | WS_SYSMENU : WS_OVERLAPPEDWINDOW;
}

DWORD ExStyleOf(const TForm& form)
{
    return (form.BorderStyle == bsToolWindow ? WS_EX_TOOLWINDOW : 0) | (form.FormStyle == fsStayOnTop ? WS_EX_TOPMOST : 0);
}

LRESULT CALLBACK FormProc(::HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

const char* FormClass()
{
    // The static's initialiser runs on the first call only, so later forms reuse the registered
    // class.
    static const bool registered = [] {
        WNDCLASSA cls{};
        // Without this style a second quick press arrives as a plain button-down, and the
        // double-click cases in Receive never run.
        cls.style = CS_DBLCLKS;
        cls.lpfnWndProc = FormProc;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        cls.lpszClassName = kFormClass;
        return RegisterClassA(&cls) != 0;
    }();
    static_cast<void>(registered);
    return kFormClass;
}

// A form's window: it shows the form's picture from a DIB section of its own, and hands
// the form the mouse and the window's requests.
class FormPeer final : public backend::WindowPeer {
public:
    explicit FormPeer(TForm& form)
        : form_(form),
          wnd_(CreateWindowExA(ExStyleOf(form), FormClass(), "", StyleOf(form), 0, 0, 0, 0, HelperWindow(), nullptr,
                               GetModuleHandleA(nullptr), nullptr))
    {
        // Messages sent during creation come before this and get default handling. The window
        // starts hidden and without a size.
        SetWindowLongPtrA(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        if (const ::HICON icon = ProgramIcon()) {
            SendMessageA(wnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
            SendMessageA(wnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        }
    }
    ~FormPeer() override
    {
        if (hold::Holder() == wnd_)
            hold::End();
        // DestroyWindow sends messages of its own; with the pointer cleared first, they cannot
        // reach a peer that is going away.
        SetWindowLongPtrA(wnd_, GWLP_USERDATA, 0);
        DestroyWindow(wnd_);
    }
    FormPeer(const FormPeer&) = delete;
    FormPeer& operator=(const FormPeer&) = delete;

    void SetBounds(const TRect& b) override
    {
        // Left and Top place the frame; the size is the client area's.
        RECT r{0, 0, b.Width(), b.Height()};
        // The rectangle grows outwards, so its left and top turn negative. With 3-pixel borders
        // and a 20-pixel caption, a 169 x 253 client gives {-3, -23, 172, 256}, a 175 x 279 frame.
        AdjustWindowRectEx(&r, StyleOf(form_), FALSE, ExStyleOf(form_));
        SetWindowPos(wnd_, nullptr, b.Left, b.Top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void SetVisible(bool visible) override
    {
        // Hidden while held, the window may lose the capture without a word.
        if (!visible)
            hold::Watch();
        // A minimised window comes back where it was.
        ShowWindow(wnd_, !visible ? SW_HIDE : IsIconic(wnd_) ? SW_RESTORE : SW_SHOW);
    }
    TPoint ClientOrigin() const override
    {
        POINT p{0, 0};
        ::ClientToScreen(wnd_, &p);
        return {p.x, p.y};
    }
    void SetCaption(const std::string& caption) override { SetWindowTextA(wnd_, caption.c_str()); }
    void SetSkipTaskbar(bool skip) override
    {
        // Owned windows never have a taskbar button; the owner gets none as a tool window.
        const LONG ex = GetWindowLongA(HelperWindow(), GWL_EXSTYLE);
        SetWindowLongA(HelperWindow(), GWL_EXSTYLE, skip ? ex | WS_EX_TOOLWINDOW : ex & ~WS_EX_TOOLWINDOW);
    }
    void Present(const PixelBuffer& picture, const std::vector<TRect>& parts) override
    {
        // A new section keeps nothing of the old one, so after a size change the parts must cover
        // all that should show.
        if (!dib_ || dib_->Width() != picture.Width || dib_->Height() != picture.Height)
            dib_ = std::make_unique<DibSection>(picture.Width, picture.Height);
        if (!dib_->Pixels())
            return;
        for (const TRect& part : parts)
            for (int y = part.Top; y < part.Bottom; ++y) {
                // Picture and section have equal row lengths, so one index serves both: width 169,
                // left 8 and y 2 give 346. Parts are not clipped here and must lie inside the
                // picture.
                const std::size_t row = static_cast<std::size_t>(y) * picture.Width + part.Left;
                std::copy_n(picture.Pixels.data() + row, part.Width(), dib_->Pixels() + row);
            }
        GdiFlush();
        const NativeWindowDC dc(wnd_);
        for (const TRect& part : parts)
            BitBlt(dc, part.Left, part.Top, part.Width(), part.Height(), dib_->Context(), part.Left, part.Top, SRCCOPY);
    }

    LRESULT Receive(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Paint()
    {
        const PaintScope paint(wnd_);
        // Before the first Present there is no section, and nothing is drawn.
        if (dib_ && dib_->Pixels()) {
            const RECT& r = paint.Area();
            BitBlt(paint, r.left, r.top, r.right - r.left, r.bottom - r.top, dib_->Context(), r.left, r.top, SRCCOPY);
        }
    }
    void Press(TMouseButton button, WPARAM wParam, LPARAM lParam, bool doubleClick = false)
    {
        dispatch::PointerPressed(form_, button, KeysOf(wParam), doubleClick, PointOf(lParam));
    }
    void Release(TMouseButton button, WPARAM wParam, LPARAM lParam)
    {
        dispatch::PointerReleased(form_, button, KeysOf(wParam), PointOf(lParam));
    }

    TForm& form_;
    ::HWND wnd_;
    std::unique_ptr<DibSection> dib_;
};

LRESULT FormPeer::Receive(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the picture covers everything
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The left button holds the mouse until its release.
        SetCapture(wnd_);
        // Capture and hold are set before the press is dispatched, because its handlers may
        // already hide the form.
        hold::Begin(wnd_);
        Press(mbLeft, wParam, lParam, message == WM_LBUTTONDBLCLK);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        Press(mbRight, wParam, lParam, message == WM_RBUTTONDBLCLK);
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        Press(mbMiddle, wParam, lParam, message == WM_MBUTTONDBLCLK);
        return 0;
    case WM_LBUTTONUP: {
        // The release of a hold is the held window's, and ends the hold.
        POINT at{PointOf(lParam).X, PointOf(lParam).Y};
        ::ClientToScreen(wnd_, &at);
        // Ended before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED at once,
        // which would otherwise still find this window holding.
        const ::HWND held = hold::End();
        if (GetCapture() == wnd_)
            ReleaseCapture();
        // Sent in screen coordinates, since the receiver may have another client origin; it
        // converts them back to its own.
        SendMessageA(held ? held : wnd_, WM_APP_RELEASE, wParam, MAKELPARAM(at.x, at.y));
        return 0;
    }
    case WM_APP_RELEASE: {
        POINT at{PointOf(lParam).X, PointOf(lParam).Y};
        ::ScreenToClient(wnd_, &at);
        dispatch::PointerReleased(form_, mbLeft, KeysOf(wParam), {at.x, at.y});
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (hold::Holder() == wnd_)
            hold::Watch();
        return 0;
    case WM_RBUTTONUP:
        Release(mbRight, wParam, lParam);
        return 0;
    case WM_MBUTTONUP:
        Release(mbMiddle, wParam, lParam);
        return 0;
    case WM_SETCURSOR:
        if (const ::HCURSOR cursor = CurrentCursor()) {
            ::SetCursor(cursor);
            return TRUE;
        }
        // With no cursor set, default handling shows the class arrow or the frame's sizing
        // cursors.
        break;
    case WM_CLOSE:
        // Default handling would destroy the window under its peer; here the decision is the
        // form's.
        dispatch::CloseRequested(form_);
        return 0;
    case WM_MOVE: {
        RECT r;
        // The message itself carries the client area's origin, but SetBounds places the frame, so
        // the frame's corner is reported.
        GetWindowRect(wnd_, &r);
        dispatch::FrameMoved(form_, {r.left, r.top});
        return 0;
    }
    case WM_SIZE:
        // Size changes of a hidden window say nothing about minimising and are not passed on.
        if (IsWindowVisible(wnd_))
            dispatch::Minimized(form_, wParam == SIZE_MINIMIZED);
        break;
    case WM_QUERYENDSESSION:
        // Agrees without asking the form, so a form that refuses to close does not hold up a
        // log-off.
        return TRUE;
    default:
        break;
    }
    return DefWindowProcA(wnd_, message, wParam, lParam);
}

LRESULT CALLBACK FormProc(::HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto* peer = reinterpret_cast<FormPeer*>(GetWindowLongPtrA(wnd, GWLP_USERDATA)))
        return peer->Receive(message, wParam, lParam);
    return DefWindowProcA(wnd, message, wParam, lParam);
}

}  // namespace

}  // namespace vcl::win32

namespace vcl::backend {

// The caller owns the peer, and the peer its window. The form is held by reference and must
// outlive both.
std::unique_ptr<WindowPeer> NewWindowPeer(TForm& form) { return std::make_unique<win32::FormPeer>(form); }

}  // namespace vcl::backend
