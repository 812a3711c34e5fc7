// A form on a wlroots compositor: a layer-shell surface on the top layer, anchored to the top
// left of the output that holds the form's place, in no task list and taking no keyboard. It
// shows the form's picture inside a frame of its own in shared-memory buffers, one commit a
// frame callback, and hands the pointer to the form's controls, its caption and close box.
#pragma once

#include "../../core/Backend.h"
#include "../../core/Dispatch.h"
#include "../../core/DoubleClicks.h"
#include "ShmBuffer.h"
#include "WaylandDisplay.h"
#include "WaylandObjects.h"
#include "WaylandPointer.h"

#include <array>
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

private:
    // What a left press on the window started.
    enum class Gesture { None, Client, Caption, CloseBox };

    void Map();
    void Hide();
    // Gone with its layer surface; a press it held loses its release.
    void Destroy();
    void Configured(std::uint32_t serial);
    void Closed();
    // Moves the frame's top-left to this place in the layout.
    void MoveTo(TPoint frame);
    void PlaceOnOutput();
    void Damage(const TRect& area);
    void CommitIfDue();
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

    Owned<wl_surface> surface_;
    Owned<zwlr_layer_surface_v1> layer_;
    std::uint32_t output_ = 0;  // the output the layer surface is on
    bool mapped_ = false;       // asked to show (its pixels follow the compositor's configure)
    bool configured_ = false;
    Owned<wl_callback> frameCallback_;
    std::array<std::unique_ptr<ShmBuffer>, 2> buffers_;
    std::array<TRect, 2> stale_;  // what each buffer lacks of the picture
    TRect damage_;                // what changed since the last commit

    // The pointer over the window.
    Gesture gesture_ = Gesture::None;
    bool leftDown_ = false, rightDown_ = false, middleDown_ = false;
    bool closeBoxPressed_ = false;
    TPoint pressedAt_;  // the local position of the left press
    TPoint lastLocal_;  // where the pointer was last seen on the surface
    TPoint frameFrom_;  // and the frame's place then
    double draggedX_ = 0, draggedY_ = 0;  // how far the pointer went since, told as it moved
    DoubleClicks<std::uint32_t> clicks_;  // on the compositor's clock
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace vcl::qt::wayland
