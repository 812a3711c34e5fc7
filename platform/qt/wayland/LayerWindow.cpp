#include "LayerWindow.h"

#include "../../core/Rects.h"
#include "ToolFrame.h"

#include <vcl/Forms.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace vcl::qt::wayland {

namespace {

TPoint Plus(TPoint a, TPoint b) { return {a.X + b.X, a.Y + b.Y}; }
TPoint Minus(TPoint a, TPoint b) { return {a.X - b.X, a.Y - b.Y}; }

}  // namespace

LayerWindow::LayerWindow(TForm& form, Display& display) : form_(form), display_(display) {}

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
    CommitIfDue();
}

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
    CommitIfDue();
}

void LayerWindow::Map()
{
    if (frame_.Width == 0 || mapped_)
        return;
    if (!surface_) {
        surface_.reset(wl_compositor_create_surface(display_.Compositor()));
        display_.ThePointer().Attach(surface_.get(), *this);
        const Output* output = display_.OutputAt(frameAt_);
        if (output && !output->logical.Contains(frameAt_)) {
            // A place on no output (the layout begins elsewhere): the same place on the first
            // output instead, so the window shows.
            frameAt_ = Plus({output->logical.Left, output->logical.Top}, frameAt_);
            backend::Post([this, alive = std::weak_ptr<char>(alive_), frame = frameAt_] {
                if (!alive.expired())
                    dispatch::FrameMoved(form_, frame);
            });
        }
        output_ = output ? output->name : 0;
        layer_.reset(zwlr_layer_shell_v1_get_layer_surface(display_.LayerShell(), surface_.get(),
                                                           output ? output->output.get() : nullptr,
                                                           ZWLR_LAYER_SHELL_V1_LAYER_TOP, "huepick"));
        static const zwlr_layer_surface_v1_listener listener = {
            .configure = [](void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t,
                            std::uint32_t) { static_cast<LayerWindow*>(data)->Configured(serial); },
            .closed = [](void* data, zwlr_layer_surface_v1*) { static_cast<LayerWindow*>(data)->Closed(); },
        };
        zwlr_layer_surface_v1_add_listener(layer_.get(), &listener, this);
    }
    // Mapped anew: the state is sent again, and the compositor's configure brings the pixels.
    zwlr_layer_surface_v1_set_size(layer_.get(), static_cast<std::uint32_t>(frame_.Width),
                                   static_cast<std::uint32_t>(frame_.Height));
    zwlr_layer_surface_v1_set_anchor(layer_.get(),
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // Over ordinary windows and bars, pushing nothing aside, never taking the keyboard.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_.get(), -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_.get(),
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    PlaceOnOutput();
    wl_surface_commit(surface_.get());
    mapped_ = true;
    configured_ = false;
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        buffers_[i] = ShmBuffer::Make(display_.Shm(), frame_.Width, frame_.Height);
        if (buffers_[i])
            buffers_[i]->onRelease = [this] { CommitIfDue(); };
        stale_[i] = {0, 0, frame_.Width, frame_.Height};
    }
}

void LayerWindow::Hide()
{
    // The surface stays, only without pixels: a press on it that holds the pointer keeps the
    // compositor's grab, so its release still comes.
    if (!mapped_)
        return;
    wl_surface_attach(surface_.get(), nullptr, 0, 0);
    wl_surface_commit(surface_.get());
    mapped_ = configured_ = false;
    frameCallback_.reset();
    // The compositor need not give back the buffers of an unmapped surface: new ones next time.
    for (auto& buffer : buffers_)
        buffer.reset();
    if (std::exchange(closeBoxPressed_, false))
        RepaintFrame();
}

void LayerWindow::Destroy()
{
    Hide();
    if (surface_)
        display_.ThePointer().Detach(surface_.get());
    layer_.reset();
    surface_.reset();
    gesture_ = Gesture::None;
    leftDown_ = rightDown_ = middleDown_ = false;
}

void LayerWindow::Configured(std::uint32_t serial)
{
    zwlr_layer_surface_v1_ack_configure(layer_.get(), serial);
    if (!mapped_)
        return;
    if (!configured_)
        damage_ = {0, 0, frame_.Width, frame_.Height};
    configured_ = true;
    CommitIfDue();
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
    if (!mapped_)
        return;  // placed when it maps
    PlaceOnOutput();
    wl_surface_commit(surface_.get());
}

void LayerWindow::PlaceOnOutput()
{
    const Output* output = display_.OutputNamed(output_);
    const TPoint from = output ? TPoint{output->logical.Left, output->logical.Top} : TPoint{};
    zwlr_layer_surface_v1_set_margin(layer_.get(), frameAt_.Y - from.Y, 0, 0, frameAt_.X - from.X);
}

void LayerWindow::Damage(const TRect& area)
{
    damage_ = Union(damage_, area);
    for (TRect& stale : stale_)
        stale = Union(stale, area);
}

void LayerWindow::CommitIfDue()
{
    if (!configured_ || frameCallback_ || damage_.IsEmpty())
        return;
    const auto free = std::find_if(buffers_.begin(), buffers_.end(), [](const auto& b) { return b && !b->Busy(); });
    if (free == buffers_.end())
        return;  // a buffer's release comes back here
    ShmBuffer& buffer = **free;
    TRect& stale = stale_[static_cast<std::size_t>(free - buffers_.begin())];
    stale = Intersection(stale, {0, 0, frame_.Width, frame_.Height});
    for (int y = stale.Top; y < stale.Bottom; ++y)
        std::memcpy(buffer.Pixels() + static_cast<std::size_t>(y) * frame_.Width + stale.Left,
                    &frame_.At(stale.Left, y), static_cast<std::size_t>(stale.Width()) * 4);
    stale = {};
    wl_surface_attach(surface_.get(), buffer.Buffer(), 0, 0);
    buffer.Attached();
    wl_surface_damage(surface_.get(), damage_.Left, damage_.Top, damage_.Width(), damage_.Height());
    damage_ = {};
    static const wl_callback_listener frameDone = {
        .done = [](void* data, wl_callback*, std::uint32_t) {
            auto& self = *static_cast<LayerWindow*>(data);
            self.frameCallback_.reset();
            self.CommitIfDue();
        },
    };
    frameCallback_.reset(wl_surface_frame(surface_.get()));
    wl_callback_add_listener(frameCallback_.get(), &frameDone, this);
    wl_surface_commit(surface_.get());
}

void LayerWindow::RepaintFrame()
{
    if (frame_.Width == 0)
        return;
    PaintToolFrame(frame_, caption_, closeBoxPressed_);
    Damage({0, 0, frame_.Width, frame_.Height});
}

TPoint LayerWindow::ClientPoint(TPoint local) const { return Minus(local, ToolFrameClientOffset); }

// While a press holds the pointer, sway counts its positions from where the surface was at the
// press, however it moved since.
bool& LayerWindow::Down(TMouseButton button)
{
    return button == mbLeft ? leftDown_ : button == mbRight ? rightDown_ : middleDown_;
}

TPoint LayerWindow::SurfaceOrigin() const { return leftDown_ ? frameFrom_ : frameAt_; }

void LayerWindow::PointerMoved(TPoint local)
{
    lastLocal_ = local;
    // The motion the compositor tells does not depend on how it counts positions on a surface
    // that moves; where it tells none, the positions count from the place at the press.
    if (gesture_ == Gesture::Caption && !display_.ThePointer().ReportsMotionBy()) {
        DragTo(Plus(frameFrom_, Minus(local, pressedAt_)));
    } else if (gesture_ == Gesture::CloseBox) {
        const bool over = ToolFrameSpotAt({frame_.Width, frame_.Height}, local) == FrameSpot::CloseBox;
        if (over != closeBoxPressed_) {
            closeBoxPressed_ = over;
            RepaintFrame();
            CommitIfDue();
        }
    }
}

void LayerWindow::PointerMovedBy(double dx, double dy)
{
    if (gesture_ != Gesture::Caption)
        return;
    draggedX_ += dx;
    draggedY_ += dy;
    DragTo(Plus(frameFrom_, {static_cast<int>(std::lround(draggedX_)), static_cast<int>(std::lround(draggedY_))}));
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
    const bool toForm = spot == FrameSpot::Client || gesture_ == Gesture::Client;
    if (pressed) {
        if (button == mbLeft) {
            gesture_ = spot == FrameSpot::Client    ? Gesture::Client
                       : spot == FrameSpot::Caption ? Gesture::Caption
                       : spot == FrameSpot::CloseBox ? Gesture::CloseBox
                                                     : Gesture::None;
            pressedAt_ = local;
            frameFrom_ = frameAt_;
            draggedX_ = draggedY_ = 0;
            if (gesture_ == Gesture::CloseBox) {
                closeBoxPressed_ = true;
                RepaintFrame();
                CommitIfDue();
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
    const Gesture ended = std::exchange(gesture_, Gesture::None);
    if (ended == Gesture::Client) {
        dispatch::PointerReleased(form_, button, keys, ClientPoint(local));
    } else if (ended == Gesture::CloseBox && closeBoxPressed_) {
        closeBoxPressed_ = false;
        RepaintFrame();
        CommitIfDue();
        dispatch::CloseRequested(form_);
    } else if (ended == Gesture::Caption) {
        // A layer surface stays on its output: one moved onto another goes over to it.
        // Made again once this event is done: the compositor's leave for the old surface
        // still comes to it.
        const Output* now = display_.OutputAt(frameAt_);
        if (now && now->logical.Contains(frameAt_) && now->name != output_ && mapped_)
            backend::Post([this, alive = std::weak_ptr<char>(alive_)] {
                if (alive.expired() || !mapped_)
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
    if (closeBoxPressed_) {
        closeBoxPressed_ = false;
        RepaintFrame();
        CommitIfDue();
    }
}

}  // namespace vcl::qt::wayland
