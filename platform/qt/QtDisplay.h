// Which display Qt starts on, decided before it starts.
#pragma once

namespace vcl::qt {

// Where DISPLAY is set, X11 (only there can the screen be read), even in a Wayland session,
// unless the user chose a platform with QT_QPA_PLATFORM. Throws vcl::NoDisplay, naming the
// display it tried, where the display cannot be opened: Qt itself would abort there.
void ChooseDisplay();

}  // namespace vcl::qt
