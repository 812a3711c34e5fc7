// A message box on an X screen whose pixels Qt cannot paint: a palette (PseudoColor, an 8-bit
// screen), or fewer than 15 bits of colour. Qt draws the box into a picture, and the picture
// goes into a plain X window of the screen's own visual, each pixel the nearest colour the
// screen's colormap gives.
#pragma once

class QMessageBox;

namespace vcl::qt::x11 {

enum class PaletteBox {
    NotNeeded,  // Qt paints this screen: show the box as usual
    Shown,      // shown, and closed by OK, a key, or the close box
    CannotShow  // no such picture can be shown there (no X server, pixels of other than 8 bits)
};

// The box, shown until it is closed where Qt cannot paint the X screen DISPLAY names; with no
// taskbar entry where asked.
PaletteBox ShowWhereQtCannotPaint(QMessageBox& box, bool skipTaskbar);

}  // namespace vcl::qt::x11
