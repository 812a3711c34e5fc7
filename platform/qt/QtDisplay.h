// Which display Qt starts on, decided before it starts.
#pragma once

#include <memory>

namespace vcl::qt {

namespace wayland {
class Display;
}

// A Wayland compositor that lets the picker place its window and read the screen (a wlroots
// one) comes first: Qt runs on Wayland and the connection to it is returned. Otherwise, where
// DISPLAY is set, X11, even in a Wayland session, unless the user chose a platform with
// QT_QPA_PLATFORM. Throws vcl::NoDisplay, naming the display it tried, where the display cannot
// be opened, and naming the package to install where Qt lacks its Wayland platform: Qt itself
// would abort there.
std::unique_ptr<wayland::Display> ChooseDisplay();

// The compositors on which the Wayland path works, as the messages name them.
inline constexpr const char* WlrootsCompositors = "sway, Hyprland, river, labwc or another wlroots compositor";

}  // namespace vcl::qt
