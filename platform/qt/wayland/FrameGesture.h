// What a left press on a tool frame started, and where it leads: a press on the caption drags
// the frame; one on the close box shows it pressed while the pointer stays over it, and closes
// the form when released there; one on the client area goes to the form.
#pragma once

#include "ToolFrame.h"

#include <vcl/Types.h>

#include <optional>

namespace vcl::qt::wayland {

enum class Gesture { None, Client, Caption, CloseBox };

class FrameGesture {
public:
    Gesture Current() const { return gesture_; }
    bool CloseBoxPressed() const { return closeBoxPressed_; }
    // The frame's place when the left button went down.
    TPoint FrameAtPress() const { return frameFrom_; }

    // The left button went down over `spot`, at `local` on a frame placed at `frame`.
    void Pressed(FrameSpot spot, TPoint local, TPoint frame);
    // Where a caption drag puts the frame: for the pointer at `local`, counted from the place at
    // the press, or moved by (dx, dy) since the last report; nothing where no drag runs.
    std::optional<TPoint> DraggedTo(TPoint local) const;
    std::optional<TPoint> DraggedBy(double dx, double dy);
    // The pointer is over the close box, or not: whether its pressed look changed.
    bool OverCloseBox(bool over);
    // The left button went up: the gesture it ends, and whether the close box was still pressed.
    Gesture Released(bool& closeBoxReleased);
    // The close box no longer shows pressed (the window hid, the pointer left): whether it did.
    bool ClearCloseBox();
    // The press is lost (the surface went).
    void Abandon() { gesture_ = Gesture::None; }

private:
    Gesture gesture_ = Gesture::None;
    bool closeBoxPressed_ = false;
    TPoint pressedAt_;  // the local position of the left press
    TPoint frameFrom_;  // and the frame's place then
    double draggedX_ = 0, draggedY_ = 0;  // how far the pointer went since, told as it moved
};

}  // namespace vcl::qt::wayland
