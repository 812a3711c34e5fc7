#include "Backend.h"
#include "Dispatch.h"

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
      }))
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
    if (!Enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    const bool secondClick = action == TrayAction::Click &&
                             now - lastClick_ <= std::chrono::milliseconds(backend::DoubleClickIntervalMs());
    if (action == TrayAction::DoubleClick || secondClick) {
        lastClick_ = {};
        if (OnDblClick)
            OnDblClick(this);
        return;
    }
    if (action == TrayAction::Click)
        lastClick_ = now;
    if (action == TrayAction::MiddleClick || !OnClick)
        return;
    OnClick(this, action == TrayAction::Click ? mbLeft : mbRight, 0, pointer.X, pointer.Y);
}

}  // namespace vcl
