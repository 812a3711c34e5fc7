// Where the screen's pixels come from on X11: the X server itself, or, where it is the
// Xwayland of a GNOME or KDE Wayland session, the desktop's ScreenCast portal.
#pragma once

namespace vcl::qt::x11 {

// What the session offers for reading its screen.
struct ScreenOffers {
    bool rootReadable = false;  // the root window gives its pixels
    bool xwayland = false;      // the X server is a Wayland compositor's Xwayland
    int screenCast = 0;         // the ScreenCast portal's version on the session bus; 0 for none
};

enum class ScreenPath {
    X11,          // read the root window
    Portal,       // pixels from the portal, window and pointer on X11
    NoPortal,     // an Xwayland that refuses its root, and no portal to ask
    OldPortal,    // ... and a portal older than version 4
    Unreadable,   // an X server that refuses its root
};

inline constexpr int kLeastScreenCast = 4;

constexpr ScreenPath ChooseScreenPath(const ScreenOffers& offers)
{
    if (offers.rootReadable)
        return ScreenPath::X11;
    if (!offers.xwayland)
        return ScreenPath::Unreadable;
    return offers.screenCast >= kLeastScreenCast ? ScreenPath::Portal
           : offers.screenCast > 0               ? ScreenPath::OldPortal
                                                 : ScreenPath::NoPortal;
}

}  // namespace vcl::qt::x11
