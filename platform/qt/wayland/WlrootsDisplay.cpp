/*
 * Serves windows, the screen and the cursor from one owned connection, which the constructor
 * starts watching before it hands anything out.
 */
#include "WlrootsDisplay.h"

#include "LayerWindow.h"
#include "WaylandPointer.h"
#include "WaylandScreen.h"

namespace vcl::qt::wayland {

WlrootsDisplay::WlrootsDisplay(std::unique_ptr<Display> connection) : connection_(std::move(connection))
{
    connection_->Watch();
}

std::unique_ptr<backend::WindowPeer> WlrootsDisplay::NewWindowPeer(TForm& form)
{
    return std::make_unique<LayerWindow>(form, *connection_);
}

std::unique_ptr<ScreenSource> WlrootsDisplay::NewScreen()
{
    // The lambda holds a reference to the connection's pointer, so the screen must not ask for the
    // position once the connection is gone.
    return std::make_unique<WaylandScreen>([&pointer = connection_->ThePointer()] { return pointer.Position(); });
}

void WlrootsDisplay::CursorChanged(HCURSOR cursor) { connection_->ThePointer().SetCursor(cursor); }

}  // namespace vcl::qt::wayland
