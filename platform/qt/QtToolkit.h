// The Qt 6 backend, for Linux desktops: the loop, timers, message boxes (drawn into a window of
// the screen's own colours on an 8-bit palette screen), text through Qt's engine, the tray
// icon (XEmbed through Qt, or a StatusNotifierItem of its own), the session's end and SIGTERM,
// and AT-SPI for screen readers. The display chosen at the start (x11/, wayland/, portal/)
// makes the windows, the screen, the pointer hold and the cursor.
// Not done: Qt's own Wayland platform on compositors other than wlroots ones (GNOME and KDE
// run through Xwayland); a screen reader started after the program sees it only from its next
// start; without a session bus the icon shows only in an XEmbed tray.
//
// What the Qt backend keeps while its toolkit is up.
#pragma once

#include "../core/FontTable.h"
#include "GlyphTable.h"
#include "QtConvert.h"
#include "DisplayKind.h"
#include "x11/SideConnection.h"

#include <vcl/ScreenSource.h>
#include <vcl/WinApi.h>

#include <QObject>
#include <QPointer>

#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vcl {
class TControl;
class TForm;
}

namespace vcl::qt {

// Owned by the toolkit object and gone with it, before Qt itself.
struct ToolkitState {
    // What the program runs on: it makes the windows, the screen, the hold and the cursor.
    std::unique_ptr<DisplayKind> display;
    // The backend's own X connection, opened when first asked for (see SideConnection());
    // before the screen, whose capture uses it.
    std::optional<std::unique_ptr<x11::SideConnection>> side;
    std::unique_ptr<ScreenSource> screen;  // made by the display when first asked for
    // The program's cursor (nullptr: the default), and whether it is on Qt's override stack.
    HCURSOR cursor = nullptr;
    bool cursorOverridden = false;
    // The pointer hold running, if any, and whether the last left press was held.
    QPointer<QObject> pointerHold;
    bool lastPressHeld = false;
    // Whether the start-up check found the screen unreadable (see ~QtToolkit).
    bool screenRefused = false;
    // Atoms of Qt's X connection by name, interned once each.
    std::unordered_map<std::string, xcb_atom_t> atoms;
    // Whether the tray icon has a notification area to show in (an XEmbed tray or a
    // StatusNotifier watcher); unset while there is no tray icon.
    std::function<bool()> trayHost;
    // The session bus the desktop named, for the tray icon alone; empty for none.
    std::string sessionBus;
    // Whether Qt's accessibility bridge has a bus to talk on, and the object it was given for
    // each control it asked about and each form on a layer surface, by id.
    bool accessibilityReachable = false;
    std::unordered_map<const TControl*, unsigned> accessibleParts;
    // The forms on layer surfaces, which are no Qt windows, in the order they came.
    std::vector<const TForm*> accessibleLayerForms;
    // The faces first: each glyph table draws with one of them.
    FontTable<TextFace> faces;
    FontTable<GlyphTable> glyphs;
};

// The state of the toolkit that is up; there is one while a PlatformSession lives.
ToolkitState& State();

// The backend's own X connection, shared by the screen capture and the windows' pictures;
// nullptr where the server refused it. Only on X11.
x11::SideConnection* SideConnection();

}  // namespace vcl::qt
