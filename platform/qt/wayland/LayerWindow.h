// A form on a wlroots compositor: its picture inside a frame of the backend's own, shown on a
// layer surface; the pointer goes to the form's controls, or to the frame's caption and close
// box.
#pragma once

#include "../../core/Backend.h"
#include "../../core/Dispatch.h"
#include "../../core/DoubleClicks.h"
#include "FrameGesture.h"
#include "LayerSurface.h"
#include "WaylandDisplay.h"
#include "WaylandPointer.h"

#include <memory>
#include <optional>
#include <string>

namespace vcl {
class TForm;
}

namespace vcl::qt::wayland {

class LayerWindow final : public backend::WindowPeer, private PointerClient {
public:
    LayerWindow(TForm& form, Display& display);
    ~LayerWindow() override;

    void SetBounds(const TRect& bounds) override;
    void SetVisible(bool visible) override;
    TPoint ClientOrigin() const override;
    void SetCaption(const std::string& caption) override;
    // A layer surface is in no task list anyway.
    void SetSkipTaskbar(bool) override {}
    void Present(const PixelBuffer& picture, const std::vector<TRect>& parts) override;
    void CaptionChanged(const TControl& control) override;
    void ControlGone(const TControl& control) override;

private:
    void Map();
    void Hide();
    // Gone with its layer surface; a press it held loses its release.
    void Destroy();
    void Closed();
    // Moves the frame's top-left to this place in the layout.
    void MoveTo(TPoint frame);
    void Damage(const TRect& area);
    void RepaintFrame();
    TPoint ClientPoint(TPoint local) const;

    TPoint SurfaceOrigin() const override;
    void PointerMoved(TPoint local) override;
    void PointerMovedBy(double dx, double dy) override;
    // A caption drag puts the frame here.
    void DragTo(TPoint frame);
    void PointerButton(TMouseButton button, bool pressed, std::uint32_t timeMs, TPoint local) override;
    void PointerLeft() override;
    // Whether that button is down, as the window last saw it.
    bool& Down(TMouseButton button);

    TForm& form_;
    Display& display_;
    std::string caption_;
    TPoint frameAt_;  // the frame's top-left in the layout, where it is asked to be
    PixelBuffer frame_;  // the whole surface: frame and client area
    bool visible_ = false;
    LayerSurface surface_;

    // The pointer over the window.
    FrameGesture gesture_;
    bool leftDown_ = false, rightDown_ = false, middleDown_ = false;
    TPoint lastLocal_;  // where the pointer was last seen on the surface
    DoubleClicks<std::uint32_t> clicks_;  // on the compositor's clock
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace vcl::qt::wayland
