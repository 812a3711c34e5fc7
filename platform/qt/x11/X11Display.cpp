/*
 * Supplies the windows, screen source and pointer hold for a program running on an X server.
 * WhyScreenCannotBeRead has to run before NewScreen: it probes the root window and, where only the
 * portal can deliver pixels, sets the portal_ flag by which NewScreen picks its source. It returns
 * a message for the user when no path works, and nothing when one does.
 */
#include "X11Display.h"

#include "../../core/ProgramName.h"
#include "../QtToolkit.h"
#include "../FormWindow.h"
#include "XcbScreen.h"
#include "ScreenPath.h"
#include "../wayland/WaylandOffers.h"
#include "X11.h"
#include "../portal/PortalScreen.h"

#include <xcb/randr.h>

#include <string_view>

namespace vcl::qt::x11 {

namespace {

const char* VisualClassName(std::uint8_t visualClass)
{
    switch (visualClass) {
    case XCB_VISUAL_CLASS_STATIC_GRAY: return "StaticGray";
    case XCB_VISUAL_CLASS_GRAY_SCALE: return "GrayScale";
    case XCB_VISUAL_CLASS_STATIC_COLOR: return "StaticColor";
    case XCB_VISUAL_CLASS_PSEUDO_COLOR: return "PseudoColor";
    case XCB_VISUAL_CLASS_TRUE_COLOR: return "TrueColor";
    default: return "DirectColor";
    }
}

// Xwayland names its outputs XWAYLAND0, 1, ...; newer ones also have an extension of that name.
bool IsXwayland(xcb_connection_t* c, xcb_window_t root)
{
    constexpr std::string_view name = "XWAYLAND";
    const auto extension = Own(xcb_query_extension_reply(
        c, xcb_query_extension(c, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    // Asking for the extension costs one round trip, so it comes before the walk over the outputs,
    // which costs one for each.
    if (extension && extension->present)
        return true;
    // The "current" request returns what the server already knows, without probing the hardware
    // for monitors.
    const auto resources = Own(xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    if (!resources)
        return false;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    for (int i = 0; i < xcb_randr_get_screen_resources_current_outputs_length(resources.get()); ++i) {
        const auto output = Own(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr));
        const auto* outputName = output ? xcb_randr_get_output_info_name(output.get()) : nullptr;
        // RandR names carry a length and no terminating zero, so the view needs both. The prefix
        // test accepts XWAYLAND0 as well as XWAYLAND1.
        if (outputName && std::string_view(reinterpret_cast<const char*>(outputName),
                                           static_cast<std::size_t>(xcb_randr_get_output_info_name_length(output.get())))
                              .starts_with(name))
            return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<backend::WindowPeer> X11Display::NewWindowPeer(TForm& form) { return NewFormPeer(form); }

std::unique_ptr<ScreenSource> X11Display::NewScreen()
{
    // portal_ starts out false, so without the earlier check the root window is read.
    if (portal_)
        return std::make_unique<portal::PortalScreen>(State().sessionBus);
    return std::make_unique<XcbScreen>();
}

bool X11Display::HoldPointer(PointerHold::Reports reports) { return PointerHold::Begin(std::move(reports)); }

// The cursor itself is not passed on; the hold is only told that it changed.
void X11Display::CursorChanged(HCURSOR) { PointerHold::CursorChanged(); }

std::optional<std::string> X11Display::WhyScreenCannotBeRead()
{
    // Read on Qt's own connection: the capture's own is opened only when sampling starts.
    XcbScreen screen(XcbScreen::Link::Qts);
    const RootScreen* root = screen.Current();
    if (!root)
        return "This X server has no screen to read." + WhereTheScreenIsRead();
    // The screen exists but its format was not decodable, so trying to capture from it is
    // pointless. The message names depth and visual class to let the user see why.
    if (!root->format)
        return "This X screen (depth " + std::to_string(root->depth) + ", " + VisualClassName(root->visualClass) +
               ") keeps its colours in a form " + kProgramName + " cannot read. " + kProgramName +
               " reads TrueColor screens of depth 15, 16, 24 or 30.";
    PixelBuffer pixel;
    ScreenOffers offers;
    // Reading one pixel at the corner is the real test: whether the root can be read is learned by
    // trying.
    offers.rootReadable = screen.Capture(Bounds(0, 0, 1, 1), pixel);
    // Asked only after a refusal, so a readable root spends no round trips on it. An Xwayland
    // whose root is readable therefore takes the plain X11 path.
    offers.xwayland = !offers.rootReadable && IsXwayland(Connection(), root->root);
    if (offers.xwayland) {
        // A compositor that reads the screen but cannot have the window (cage) is the reason.
        const auto offered = wayland::OfferedGlobals();
        // Both must hold: something is lacking and the compositor does read the screen. Otherwise
        // the portal is still worth asking.
        if (const auto lacks = wayland::WhatTheCompositorLacks(offered); lacks && wayland::ReadsTheScreen(offered))
            return *lacks + WhereTheScreenIsRead();
        // Elsewhere the version stays 0, which does not matter, as ChooseScreenPath looks at it
        // only for an Xwayland.
        offers.screenCast = portal::ScreenCastVersion(State().sessionBus);
    }
    const std::string xwayland = "This X server is Xwayland, which does not let programs read the screen of the "
                                 "Wayland session";
    // X11 and Portal leave the switch and report no obstacle; the others return their reason. With
    // a least version of 4, a portal of version 3 gives OldPortal, and 0 gives NoPortal.
    switch (ChooseScreenPath(offers)) {
    case ScreenPath::X11: break;
    case ScreenPath::Portal: portal_ = true; break;
    case ScreenPath::NoPortal:
        return xwayland + ", and the session offers no ScreenCast portal (org.freedesktop.portal.ScreenCast) to "
                          "read it through." + WhereTheScreenIsRead();
    case ScreenPath::OldPortal:
        return xwayland + ", and the session's ScreenCast portal is version " + std::to_string(offers.screenCast) +
               "; " + kProgramName + " reads the screen through version " + std::to_string(kLeastScreenCast) +
               " or later." +
               WhereTheScreenIsRead();
    case ScreenPath::Unreadable:
        return "This X server does not let programs read its screen. " + kProgramName +
               " reads the screen on X11 desktops that allow it.";
    }
    return std::nullopt;
}

}  // namespace vcl::qt::x11
