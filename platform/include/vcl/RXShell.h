// The notification-area (tray) icon.
#pragma once

#include <vcl/Classes.h>
#include <vcl/Graphics.h>
#include <vcl/Property.h>
#include <vcl/Types.h>

#include <chrono>
#include <memory>
#include <string>

namespace vcl {

namespace backend {
class TrayPeer;
}
template <class Time>
class DoubleClicks;

// What the tray host reports of the user's action on the icon.
enum class TrayAction { Click, ContextClick, MiddleClick, DoubleClick };

// An icon in the desktop's notification area. OnClick comes for the left and the right
// button, OnDblClick for the left one; the middle button raises nothing.
class TRxTrayIcon : public TComponent {
public:
    struct Props {
        std::string Hint;
        bool Active = true;
        bool Enabled = true;
    };

    TRxTrayIcon(TComponent* Owner, const Props& props);
    ~TRxTrayIcon() override;

    TIcon* const Icon = &icon_;
    // The tooltip; empty for none.
    Property<std::string> Hint;
    // Whether the icon is in the notification area; false takes it out at once.
    Property<bool> Active;
    // Whether actions on the icon raise events.
    Property<bool> Enabled;

    TMouseEvent OnClick;
    TNotifyEvent OnDblClick;

    // Called by the platform, with the pointer's screen position.
    void ActionReported(TrayAction action, TPoint pointer);

private:
    void Update();

    TIcon icon_;
    std::unique_ptr<backend::TrayPeer> peer_;
    // Hosts that report no double click of their own get one from two left clicks within the
    // desktop's double-click interval.
    std::unique_ptr<DoubleClicks<std::chrono::steady_clock::time_point>> clicks_;
};

}  // namespace vcl
