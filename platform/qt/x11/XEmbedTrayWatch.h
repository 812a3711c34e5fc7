// Whether an XEmbed tray manages the notification area of the X screen, and when that changes.
#pragma once

#include <xcb/xcb.h>

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace vcl::qt::x11 {

// Follows the owner of the screen's _NET_SYSTEM_TRAY_S selection through XFixes, on a
// connection of its own; without X11 there never is a tray.
class XEmbedTrayWatch {
public:
    // `changed` runs whenever a tray appears, goes away or is replaced by another.
    explicit XEmbedTrayWatch(std::function<void()> changed);
    bool Present() const { return owner_ != XCB_WINDOW_NONE; }

private:
    void ReadEvents();

    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> changed_;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
    std::uint8_t selectionNotify_ = 0;
};

}  // namespace vcl::qt::x11
