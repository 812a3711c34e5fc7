// The one way a backend's events reach the portable objects. Each function owns the exception
// boundary: whatever the program's code throws is shown in the error box and never unwinds
// into the toolkit. Backends call these, never TApplication::Deliver.
#pragma once

#include <vcl/Classes.h>
#include <vcl/Types.h>

#include <functional>

namespace vcl {
class PaintSurface;
class TControl;
class TForm;
}

namespace vcl::dispatch {

// The modifier keys and mouse buttons down during a mouse event, as the backend reads them.
struct MouseKeys {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool left = false;
    bool right = false;
    bool middle = false;
};

// The shift state a handler sees: the keys and buttons down, and ssDouble for the second press
// of a double click of any button.
TShiftState ShiftState(MouseKeys keys, bool doubleClick);

// Paints the control; an error box waits until the paint is over (it is posted, never opened
// inside the paint), and one at a time.
void Paint(const TControl& control, PaintSurface& surface) noexcept;

// A press (doubleClick: the second press of a double click) in the form's client pixels; the
// form hands it to the control under the pointer.
void PointerPressed(TForm& form, TMouseButton button, MouseKeys keys, bool doubleClick, TPoint client) noexcept;

// A release in the form's client pixels; the form hands it to the control that holds the mouse.
void PointerReleased(TForm& form, TMouseButton button, MouseKeys keys, TPoint client) noexcept;

// The form's window shows nothing of its own and needs the form's picture again.
void Exposed(TForm& form) noexcept;

// The close box or the window manager asks the form to close; the form decides.
void CloseRequested(TForm& form) noexcept;

// The window manager moved the form's frame to topLeft (screen pixels).
void FrameMoved(TForm& form, TPoint topLeft) noexcept;

// The window manager minimised the form's window, or restored it.
void Minimized(TForm& form, bool minimized) noexcept;

// The session ends or SIGTERM came: the program ends as when its main form closes.
void EndProgram() noexcept;

// Any other call into the program: a timer tick, a tray action, a posted call.
void Call(const std::function<void()>& call) noexcept;

}  // namespace vcl::dispatch
