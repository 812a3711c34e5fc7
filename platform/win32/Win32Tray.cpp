/*
 * Shows an icon in the taskbar's notification area and reports clicks on it. The peer registers
 * three handlers with the hidden window: one for mouse events, one to add the icon again when the
 * taskbar is recreated, and one to take it off when the session ends. Changes of picture or hint
 * are stored at once and reach the shell only while the icon is shown; otherwise they go along
 * with the next add.
 */
#include <vcl/RXShell.h>

#include "../core/Backend.h"
#include "Win32Helper.h"
#include "Win32Icons.h"

#include <cstring>

namespace vcl::win32 {

namespace {

// The icon in the taskbar's notification area, through Shell_NotifyIconA. Clicks come on the
// release of a press noted on the icon; the press that completes a double click is not noted.
class Win32TrayPeer final : public backend::TrayPeer {
public:
    // The handlers hold this, so the peer must stay at one address and take them back in its
    // destructor.
    explicit Win32TrayPeer(std::function<void(TrayAction, TPoint)> report)
        : id_(AddTrayIcon({[this](LPARAM event) { Notified(event); }, [this] { Readd(); }, [this] { Remove(); }})),
          report_(std::move(report))
    {
    }
    ~Win32TrayPeer() override
    {
        // The icon leaves the taskbar while its id and handle are still valid; only then are the
        // handlers and the handle given up.
        Remove();
        RemoveTrayIcon(id_);
        if (icon_)
            DestroyIcon(icon_);
    }
    void SetIcon(const PixelBuffer& picture) override
    {
        // An empty picture leaves the former icon in place.
        if (picture.Width == 0)
            return;
        if (icon_)
            DestroyIcon(icon_);
        icon_ = MakeIcon(picture, false);
        if (shown_)
            Shell_NotifyIconA(NIM_MODIFY, Data());
    }
    void SetHint(const std::string& hint) override
    {
        hint_ = hint;
        if (shown_)
            Shell_NotifyIconA(NIM_MODIFY, Data());
    }
    void SetVisible(bool visible) override
    {
        wanted_ = visible;
        visible ? Readd() : Remove();
    }

private:
    // Each call describes the icon in full, so adding, changing and deleting share it. The pointer
    // is to a member that the next call overwrites.
    NOTIFYICONDATAA* Data()
    {
        data_ = {};
        data_.cbSize = sizeof data_;
        data_.hWnd = HelperWindow();
        data_.uID = id_;
        data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data_.uCallbackMessage = WM_APP_TRAY;
        data_.hIcon = icon_;
        // A longer hint is cut. The last byte is left alone and is zero from the reset above, so
        // the text stays terminated.
        std::strncpy(data_.szTip, hint_.c_str(), sizeof data_.szTip - 1);
        return &data_;
    }
    void Readd()
    {
        if (wanted_)
            shown_ = Shell_NotifyIconA(NIM_ADD, Data()) != FALSE;
    }
    void Remove()
    {
        if (shown_)
            Shell_NotifyIconA(NIM_DELETE, Data());
        shown_ = false;
    }
    void Notified(LPARAM event)
    {
        // The notification carries only the icon's id and the mouse message, so the position is
        // read here, when it is handled.
        POINT p{};
        ::GetCursorPos(&p);
        const TPoint at{p.x, p.y};
        switch (event) {
        case WM_LBUTTONDOWN: leftNoted_ = true; break;
        case WM_RBUTTONDOWN: rightNoted_ = true; break;
        // A release counts only after a press on the icon. A double click arrives as down, up,
        // double click, up: it reports Click, then DoubleClick, and the last release finds nothing
        // noted.
        case WM_LBUTTONUP:
            if (leftNoted_)
                report_(TrayAction::Click, at);
            leftNoted_ = false;
            break;
        // A quick second right press arrives as a double-click message, which is not handled, so
        // its release reports nothing.
        case WM_RBUTTONUP:
            if (rightNoted_)
                report_(TrayAction::ContextClick, at);
            rightNoted_ = false;
            break;
        case WM_LBUTTONDBLCLK: report_(TrayAction::DoubleClick, at); break;
        default: break;
        }
    }

    UINT id_;
    std::function<void(TrayAction, TPoint)> report_;
    ::HICON icon_ = nullptr;
    std::string hint_;
    NOTIFYICONDATAA data_{};
    // What the program asked for, kept apart from whether the shell took the icon: if adding fails
    // because no taskbar is up yet, the taskbar's announcement leads to another try.
    bool wanted_ = false;
    bool shown_ = false;
    bool leftNoted_ = false;
    bool rightNoted_ = false;
};

}  // namespace

}  // namespace vcl::win32

namespace vcl::backend {

std::unique_ptr<TrayPeer> NewTrayPeer(std::function<void(TrayAction, TPoint)> report)
{
    return std::make_unique<win32::Win32TrayPeer>(std::move(report));
}

}  // namespace vcl::backend
