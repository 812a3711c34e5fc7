// Before the window shows: can this program read the screen it runs on? Where not, the user
// is told why in plain words, and what works instead.
#include "../core/Backend.h"
#include "QtDisplay.h"
#include "QtToolkit.h"
#include "ScreenCapture.h"
#include "WaylandOffers.h"
#include "ScreenPath.h"
#include "X11.h"
#include "portal/PortalScreen.h"

#include <QGuiApplication>

#include <xcb/randr.h>

#include <string_view>

namespace vcl::backend {

namespace {

// Wording for the refusal message only; nothing is decided on it. DirectColor takes the default
// branch because it is the one class X11 defines beyond the five cases.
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
    // The extension is asked for first because one reply settles it. An Xwayland without it falls
    // through to the RandR output names.
    constexpr std::string_view name = "XWAYLAND";
    const auto extension = qt::x11::Own(xcb_query_extension_reply(
        c, xcb_query_extension(c, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    if (extension && extension->present)
        return true;
    // The "current" request returns what the server already knows, without making it probe the
    // outputs again.
    const auto resources = qt::x11::Own(xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    // Without RandR resources there are no names to go by, and the server counts as an ordinary X
    // server.
    if (!resources)
        return false;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    for (int i = 0; i < xcb_randr_get_screen_resources_current_outputs_length(resources.get()); ++i) {
        // The reply is null when the server refuses the request, for instance on a stale
        // configuration timestamp; that output is passed over and the next one tried.
        const auto output = qt::x11::Own(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr));
        // RandR names carry no terminating zero, so the view is built with the length from the
        // reply.
        const auto* outputName = output ? xcb_randr_get_output_info_name(output.get()) : nullptr;
        if (outputName && std::string_view(reinterpret_cast<const char*>(outputName),
                                           static_cast<std::size_t>(xcb_randr_get_output_info_name_length(output.get())))
                              .starts_with(name))
            return true;
    }
    return false;
}

}  // namespace

// An empty result means the program may start; a string is the whole message for the user. Besides
// answering, it leaves its choice behind: State().portal is set where the screen has to be read
// through the portal. The QGuiApplication must exist by now, since its platform name steers the
// check.
std::optional<std::string> WhyScreenCannotBeRead()
{
    const QString platform = QGuiApplication::platformName();
    const std::string works = " HUEPICK reads the screen on X11 desktops, on GNOME and KDE Plasma with Xwayland and the desktop's "
                              "ScreenCast portal, and on " +
                              std::string(qt::WlrootsCompositors) + ".";
    // With this flag set, the X11 and portal questions below do not arise.
    if (qt::State().wayland)
        return std::nullopt;
    // A prefix match, so that variants such as "wayland-egl" are caught too.
    if (platform.startsWith(QLatin1String("wayland")))
        return qt::WhatTheCompositorLacks(qt::OfferedGlobals())
                   .value_or("This Wayland session does not let programs read the screen.") +
               works;
    // Read on Qt's own connection: the capture's own is opened only when sampling starts.
    qt::XcbScreen screen(qt::XcbScreen::Link::Qts);
    // Null where there is no X screen to look at, as on Qt's offscreen platform.
    const qt::x11::RootScreen* root = screen.Current();
    if (!root)
        return "HUEPICK reads the screen on X11 desktops only, and it was started on Qt's \"" +
               platform.toStdString() + "\" platform. Start it on X11 (QT_QPA_PLATFORM=xcb).";
    // Tested before the trial capture, so that an undecodable pixel form gets its own message and
    // is not taken for a server that refuses reading.
    if (!root->format)
        return "This X screen (depth " + std::to_string(root->depth) + ", " + VisualClassName(root->visualClass) +
               ") keeps its colours in a form HUEPICK cannot read. HUEPICK reads TrueColor screens of depth 15, 16, "
               "24 or 30.";
    PixelBuffer pixel;
    qt::ScreenOffers offers;
    // The only sure test is to try: one pixel at the top-left corner is captured and thrown away.
    offers.rootReadable = screen.Capture(Bounds(0, 0, 1, 1), pixel);
    // Asked only after the trial failed, which spares an ordinary X server the extra round trips.
    offers.xwayland = !offers.rootReadable && IsXwayland(qt::x11::Connection(), root->root);
    if (offers.xwayland) {
        // A compositor that reads the screen but cannot have the window (cage) is the reason.
        const auto offered = qt::OfferedGlobals();
        // Both conditions are needed: a compositor that lacks something but does not read the
        // screen either may still be served by the portal, so the check goes on.
        if (const auto lacks = qt::WhatTheCompositorLacks(offered); lacks && qt::ReadsTheScreen(offered))
            return *lacks + works;
        offers.screenCast = qt::portal::ScreenCastVersion(qt::State().sessionBus);
    }
    const std::string xwayland = "This X server is Xwayland, which does not let programs read the screen of the "
                                 "Wayland session";
    // X11 and Portal leave the switch and end in the empty result; the other cases return their
    // own message.
    switch (qt::ChooseScreenPath(offers)) {
    case qt::ScreenPath::X11: break;
    case qt::ScreenPath::Portal: qt::State().portal = true; break;
    case qt::ScreenPath::NoPortal:
        return xwayland + ", and the session offers no ScreenCast portal (org.freedesktop.portal.ScreenCast) to "
                          "read it through." + works;
    case qt::ScreenPath::OldPortal:
        return xwayland + ", and the session's ScreenCast portal is version " + std::to_string(offers.screenCast) +
               "; HUEPICK reads the screen through version " + std::to_string(qt::kLeastScreenCast) + " or later." +
               works;
    case qt::ScreenPath::Unreadable:
        return "This X server does not let programs read its screen. HUEPICK reads the screen on X11 desktops "
               "that allow it.";
    }
    return std::nullopt;
}

}  // namespace vcl::backend
