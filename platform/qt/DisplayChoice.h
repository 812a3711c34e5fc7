// Which display the program runs on, decided once: the platform Qt starts on before it starts,
// then the kind of display that makes the windows, the screen, the hold and the cursor.
#pragma once

#include <vcl/Platform.h>

#include <memory>

namespace vcl::qt {

class DisplayKind;
namespace wayland {
class Display;
}

// Sets QT_QPA_PLATFORM to the platform Qt starts on. A user's choice of X11 or Wayland there holds
// where its display answers. Otherwise a Wayland compositor that lets the picker place its
// window and read the screen (a wlroots one) comes first: Qt runs on Wayland and the connection
// to it is returned. Then X11 where DISPLAY is set, even in a Wayland session; then Wayland.
// Any other platform named (a typo, offscreen, vnc, ...) is set aside, unless the environment
// is to decide. Throws vcl::NoDisplay, naming the display it tried, where the display cannot be
// opened, and naming the package to install where Qt lacks its Wayland platform: Qt itself
// would abort there.
std::unique_ptr<wayland::Display> ChooseDisplay(Displays displays);

// The kind of display Qt has started on, with the wlroots connection ChooseDisplay gave.
std::unique_ptr<DisplayKind> DisplayKindStarted(std::unique_ptr<wayland::Display> wlroots);

// The compositors on which the Wayland path works, as the messages name them.
inline constexpr const char* WlrootsCompositors = "sway, Hyprland, river, labwc or another wlroots compositor";

}  // namespace vcl::qt
