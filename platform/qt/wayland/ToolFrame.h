// The frame HUEPICK draws around a form where the compositor draws none: the classic thin
// tool-window frame, a caption with the form's title and a close box only.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <string>

namespace vcl::qt::wayland {

// Where the client area lies inside the frame.
inline constexpr TPoint ToolFrameClientOffset{3, 19};

// The frame's size around a client area of that size.
constexpr TSize ToolFrameSize(TSize client)
{
    return {client.cx + 2 * ToolFrameClientOffset.X, client.cy + ToolFrameClientOffset.Y + ToolFrameClientOffset.X};
}

enum class FrameSpot { Client, Caption, CloseBox, Border };

// What lies at a point of a frame of that size.
FrameSpot ToolFrameSpotAt(TSize frame, TPoint at);

// Paints the frame (everything around the client area) into the frame's picture.
void PaintToolFrame(PixelBuffer& frame, const std::string& caption, bool closeBoxPressed);

}  // namespace vcl::qt::wayland
