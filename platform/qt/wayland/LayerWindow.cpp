#include "LayerWindow.h"

#include "../../core/Rects.h"
#include "../QtAccessible.h"
#include "ToolFrame.h"

#include <vcl/Forms.h>

#include <cstring>

namespace vcl::qt::wayland {

namespace {

TPoint Plus(TPoint a, TPoint b) { return {a.X + b.X, a.Y + b.Y}; }
TPoint Minus(TPoint a, TPoint b) { return {a.X - b.X, a.Y - b.Y}; }

}  // namespace

LayerWindow::LayerWindow(TForm& form, Display& display)
    : form_(form), display_(display), surface_(display, frame_, *this, [this] { Closed(); })
{
}

LayerWindow::~LayerWindow() { Destroy(); }

void LayerWindow::SetBounds(const TRect& bounds)
{
    const TSize size = ToolFrameSize({bounds.Width(), bounds.Height()});
    if (size.cx != frame_.Width || size.cy != frame_.Height) {
        Destroy();
        frame_ = PixelBuffer(size.cx, size.cy, PixelOf(ColorToRGB(clBtnFace)));
        RepaintFrame();
        frameAt_ = {bounds.Left, bounds.Top};
        if (visible_)
            Map();
        return;
    }
    MoveTo({bounds.Left, bounds.Top});
}

void LayerWindow::SetVisible(bool visible)
{
    visible_ = visible;
    visible ? Map() : Hide();
}

TPoint LayerWindow::ClientOrigin() const { return Plus(frameAt_, ToolFrameClientOffset); }

void LayerWindow::SetCaption(const std::string& caption)
{
    caption_ = caption;
    RepaintFrame();
    surface_.CommitIfDue();
    AccessibleLayerCaptionChanged(form_, form_);
}

void LayerWindow::CaptionChanged(const TControl& control) { AccessibleLayerCaptionChanged(form_, control); }

void LayerWindow::ControlGone(const TControl& control) { AccessibleControlGone(control); }

void LayerWindow::Present(const PixelBuffer& picture, const std::vector<TRect>& parts)
{
    const TPoint at = ToolFrameClientOffset;
    for (const TRect& part : parts) {
        const TRect on = Intersection(part, {0, 0, picture.Width, picture.Height});
        if (on.IsEmpty())
            continue;
        for (int y = on.Top; y < on.Bottom; ++y)
            if (frame_.Contains(on.Left + at.X, y + at.Y) && frame_.Contains(on.Right - 1 + at.X, y + at.Y))
                std::memcpy(&frame_.At(on.Left + at.X, y + at.Y),
                            picture.Pixels.data() + static_cast<std::size_t>(y) * picture.Width + on.Left,
                            static_cast<std::size_t>(on.Width()) * 4);
        Damage(Offset(on, at));
    }
    surface_.CommitIfDue();
}

void LayerWindow::Map()
{
    if (frame_.Width == 0 || surface_.Mapped())
        return;
    if (!surface_.Exists()) {
        const TPoint placed = surface_.Create(frameAt_);
        if (placed != frameAt_) {
            frameAt_ = placed;
            backend::Post([this, alive = std::weak_ptr<char>(alive_), frame = frameAt_] {
                if (!alive.expired())
                    dispatch::FrameMoved(form_, frame);
            });
        }
    }
    surface_.Map(frameAt_);
}

void LayerWindow::Hide()
{
    surface_.Hide();
    if (gesture_.ClearCloseBox())
        RepaintFrame();
}

void LayerWindow::Destroy()
{
    Hide();
    surface_.Destroy();
    gesture_.Abandon();
    leftDown_ = rightDown_ = middleDown_ = false;
}

void LayerWindow::Closed()
{
    // The compositor took the surface away (its output went): show it again where it can.
    Destroy();
    if (visible_)
        backend::Post([this, alive = std::weak_ptr<char>(alive_)] {
            if (!alive.expired() && visible_)
                Map();
        });
}

void LayerWindow::MoveTo(TPoint frame)
{
    if (frame == frameAt_)
        return;
    frameAt_ = frame;
    surface_.MoveTo(frame);
}

void LayerWindow::Damage(const TRect& area) { surface_.Damage(area); }

void LayerWindow::RepaintFrame()
{
    if (frame_.Width == 0)
        return;
    PaintToolFrame(frame_, caption_, gesture_.CloseBoxPressed());
    Damage({0, 0, frame_.Width, frame_.Height});
}

TPoint LayerWindow::ClientPoint(TPoint local) const { return Minus(local, ToolFrameClientOffset); }

bool& LayerWindow::Down(TMouseButton button)
{
    return button == mbLeft ? leftDown_ : button == mbRight ? rightDown_ : middleDown_;
}

// While a press holds the pointer, sway counts its positions from where the surface was at the
// press, however it moved since.
TPoint LayerWindow::SurfaceOrigin() const { return leftDown_ ? gesture_.FrameAtPress() : frameAt_; }

void LayerWindow::PointerMoved(TPoint local)
{
    lastLocal_ = local;
    // The motion the compositor tells does not depend on how it counts positions on a surface
    // that moves; where it tells none, the positions count from the place at the press.
    if (const auto frame = gesture_.DraggedTo(local); frame && !display_.ThePointer().ReportsMotionBy()) {
        DragTo(*frame);
    } else if (gesture_.OverCloseBox(ToolFrameSpotAt({frame_.Width, frame_.Height}, local) == FrameSpot::CloseBox)) {
        RepaintFrame();
        surface_.CommitIfDue();
    }
}

void LayerWindow::PointerMovedBy(double dx, double dy)
{
    if (const auto frame = gesture_.DraggedBy(dx, dy))
        DragTo(*frame);
}

void LayerWindow::DragTo(TPoint frame)
{
    if (frame == frameAt_)
        return;
    MoveTo(frame);
    dispatch::FrameMoved(form_, frame);
}

void LayerWindow::PointerButton(TMouseButton button, bool pressed, std::uint32_t timeMs, TPoint local)
{
    lastLocal_ = local;
    Down(button) = pressed;
    const dispatch::MouseKeys keys{.left = leftDown_, .right = rightDown_, .middle = middleDown_};
    const FrameSpot spot = ToolFrameSpotAt({frame_.Width, frame_.Height}, local);
    // While the left press on a control holds the pointer, every button goes to the form.
    const bool toForm = spot == FrameSpot::Client || gesture_.Current() == Gesture::Client;
    if (pressed) {
        if (button == mbLeft) {
            gesture_.Pressed(spot, local, frameAt_);
            if (gesture_.CloseBoxPressed()) {
                RepaintFrame();
                surface_.CommitIfDue();
            }
        }
        if (!toForm)
            return;
        dispatch::PointerPressed(form_, button, keys, clicks_.Press(button, timeMs), ClientPoint(local));
        return;
    }
    if (button != mbLeft) {
        if (toForm)
            dispatch::PointerReleased(form_, button, keys, ClientPoint(local));
        return;
    }
    bool closeBoxReleased = false;
    const Gesture ended = gesture_.Released(closeBoxReleased);
    if (ended == Gesture::Client) {
        dispatch::PointerReleased(form_, button, keys, ClientPoint(local));
    } else if (closeBoxReleased) {
        RepaintFrame();
        surface_.CommitIfDue();
        dispatch::CloseRequested(form_);
    } else if (ended == Gesture::Caption) {
        // A layer surface stays on its output: one moved onto another goes over to it.
        // Made again once this event is done: the compositor's leave for the old surface
        // still comes to it.
        const Output* now = display_.OutputAt(frameAt_);
        if (now && now->logical.Contains(frameAt_) && now->name != surface_.Output() && surface_.Mapped())
            backend::Post([this, alive = std::weak_ptr<char>(alive_)] {
                if (alive.expired() || !surface_.Mapped())
                    return;
                Destroy();
                Map();
            });
    }
}

void LayerWindow::PointerLeft()
{
    // No button goes up on this surface after the pointer left it (the compositor ends a hold
    // so when the pointing device goes away): whatever is still down ends here.
    for (const TMouseButton button : {mbLeft, mbRight, mbMiddle})
        if (Down(button))
            PointerButton(button, false, 0, lastLocal_);
    if (gesture_.ClearCloseBox()) {
        RepaintFrame();
        surface_.CommitIfDue();
    }
}

}  // namespace vcl::qt::wayland
