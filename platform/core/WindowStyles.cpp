/*
 * Reads and writes a window's extended style; another index, or a null window, gives 0.
 */
#include "Handles.h"

#include <vcl/WinApi.h>

namespace vcl {

LONG GetWindowLongA(HWND Wnd, int Index) { return (Wnd && Index == GWL_EXSTYLE) ? Wnd->ExStyle : 0; }

LONG SetWindowLongA(HWND Wnd, int Index, LONG NewLong)
{
    if (!Wnd || Index != GWL_EXSTYLE)
        return 0;
    const LONG previous = Wnd->ExStyle;
    Wnd->ExStyle = NewLong;
    // The new style is already stored when the callback runs, and storing an equal value skips it.
    if (previous != NewLong && Wnd->ExStyleChanged)
        Wnd->ExStyleChanged();
    return previous;
}

}  // namespace vcl
