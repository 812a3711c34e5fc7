/*
 * Pressed turns a left press into one gesture and records where the pointer and the frame were.
 * The other calls act only on the gesture they concern, until Released or Abandon ends it. A
 * caption drag can be fed positions through DraggedTo or relative motion through DraggedBy.
 */
#include "FrameGesture.h"

#include <cmath>
#include <utility>

namespace vcl::qt::wayland {

void FrameGesture::Pressed(FrameSpot spot, TPoint local, TPoint frame)
{
    gesture_ = spot == FrameSpot::Client    ? Gesture::Client
               : spot == FrameSpot::Caption ? Gesture::Caption
               : spot == FrameSpot::CloseBox ? Gesture::CloseBox
                                             : Gesture::None;
    pressedAt_ = local;
    frameFrom_ = frame;
    draggedX_ = draggedY_ = 0;
    closeBoxPressed_ = gesture_ == Gesture::CloseBox;
}

std::optional<TPoint> FrameGesture::DraggedTo(TPoint local) const
{
    if (gesture_ != Gesture::Caption)
        return std::nullopt;
    // Pressed at (10, 5) on a frame at (100, 50), a pointer now at (25, 5) puts the frame at (115,
    // 50).
    return TPoint{frameFrom_.X + local.X - pressedAt_.X, frameFrom_.Y + local.Y - pressedAt_.Y};
}

std::optional<TPoint> FrameGesture::DraggedBy(double dx, double dy)
{
    if (gesture_ != Gesture::Caption)
        return std::nullopt;
    // The sum stays fractional and only the result is rounded: three moves of 0.4 give 1 pixel,
    // where rounding each would give 0.
    draggedX_ += dx;
    draggedY_ += dy;
    return TPoint{frameFrom_.X + static_cast<int>(std::lround(draggedX_)),
                  frameFrom_.Y + static_cast<int>(std::lround(draggedY_))};
}

bool FrameGesture::OverCloseBox(bool over)
{
    if (gesture_ != Gesture::CloseBox || over == closeBoxPressed_)
        return false;
    closeBoxPressed_ = over;
    return true;
}

Gesture FrameGesture::Released(bool& closeBoxReleased)
{
    // A release away from the box still returns CloseBox, but with closeBoxReleased false.
    closeBoxReleased = gesture_ == Gesture::CloseBox && closeBoxPressed_;
    closeBoxPressed_ = false;
    return std::exchange(gesture_, Gesture::None);
}

bool FrameGesture::ClearCloseBox() { return std::exchange(closeBoxPressed_, false); }

}  // namespace vcl::qt::wayland
