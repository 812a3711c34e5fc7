/*
 * Stands in for a real display by handing out Qt form windows together with a screen source whose
 * captures fail. The refusal text depends on Qt's platform name: on Wayland it tells what the
 * compositor lacks, elsewhere it names the platform and how to start on X11.
 */
#include "ToolkitOnlyDisplay.h"

#include "../core/ProgramName.h"
#include "FormWindow.h"
#include "wayland/WaylandOffers.h"

#include <QGuiApplication>

namespace vcl::qt {

namespace {

// No pixels and no pointer to be had.
class NoScreen final : public ScreenSource {
public:
    // Returns false without touching the buffer, so a caller must not use its pixels.
    bool Capture(const TRect&, PixelBuffer&) override { return false; }
    TPoint CursorPos() override { return {}; }
};

}  // namespace

std::unique_ptr<backend::WindowPeer> ToolkitOnlyDisplay::NewWindowPeer(TForm& form) { return NewFormPeer(form); }

std::unique_ptr<ScreenSource> ToolkitOnlyDisplay::NewScreen() { return std::make_unique<NoScreen>(); }

// Unlike a check that can pass, this one returns a reason on both paths.
std::optional<std::string> ToolkitOnlyDisplay::WhyScreenCannotBeRead()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return wayland::WhatTheCompositorLacks(wayland::OfferedGlobals()).value_or("This Wayland session does not let programs read the screen.") +
               WhereTheScreenIsRead();
    return kProgramName + " reads the screen on X11 desktops only, and it was started on Qt's \"" +
           platform.toStdString() + "\" platform. Start it on X11 (QT_QPA_PLATFORM=xcb).";
}

}  // namespace vcl::qt
