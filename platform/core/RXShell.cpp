/*
 * Drives a tray icon through a platform peer. Changes to the hint, the active flag or the picture
 * all end in one refresh that pushes the whole state to the peer, while actions the peer reports
 * come back through dispatch::Call and are sorted into single and double clicks.
 */
#include "Backend.h"
#include "Dispatch.h"
#include "DoubleClicks.h"

#include <vcl/Forms.h>
#include <vcl/RXShell.h>

namespace vcl {

TRxTrayIcon::TRxTrayIcon(TComponent* Owner, const Props& props)
    : TComponent(Owner),
      Hint(props.Hint, [this] { Update(); }),
      Active(props.Active, [this] { Update(); }),
      Enabled(props.Enabled),
      peer_(backend::NewTrayPeer([this](TrayAction action, TPoint pointer) {
          dispatch::Call([&] { ActionReported(action, pointer); });
      })),
      clicks_(std::make_unique<DoubleClicks<std::chrono::steady_clock::time_point>>())
{
    icon_.OnChange = [this](TObject*) { Update(); };
    Update();
}

TRxTrayIcon::~TRxTrayIcon() = default;

void TRxTrayIcon::Update()
{
    peer_->SetIcon(icon_.Pixels());
    peer_->SetHint(Hint);
    // An icon without a picture would show as an empty cell: it waits for its picture.
    peer_->SetVisible(Active && icon_.Width() > 0);
}

void TRxTrayIcon::ActionReported(TrayAction action, TPoint pointer)
{
    // Read afresh at each action, so changing Enabled needs no refresh and leaves the icon
    // showing.
    if (!Enabled)
        return;
    // Only a plain Click is timed here; a DoubleClick the peer reports itself skips Press.
    const bool secondClick = action == TrayAction::Click && clicks_->Press(mbLeft, std::chrono::steady_clock::now());
    if (action == TrayAction::DoubleClick || secondClick) {
        clicks_->Forget();
        if (OnDblClick)
            OnDblClick(this);
        return;
    }
    // The first click of a pair has already gone to OnClick by the time the second one counts as
    // double.
    if (action == TrayAction::MiddleClick || !OnClick)
        return;
    OnClick(this, action == TrayAction::Click ? mbLeft : mbRight, 0, pointer.X, pointer.Y);
}

}  // namespace vcl
