#include "Dispatch.h"

#include "AfterEvent.h"
#include "Backend.h"

#include <vcl/Controls.h>
#include <vcl/Forms.h>

#include <exception>

namespace vcl::dispatch {

namespace {

// Runs a call from the platform; without an application there is no error box to show, so
// what it throws is dropped rather than let through.
template <class F>
void Run(F&& call) noexcept
{
    // What the event changes is repainted as it ends.
    const EventScope event;
    if (Application) {
        Application->Deliver(std::forward<F>(call));
        return;
    }
    try {
        call();
    } catch (...) {
    }
}

// A paint error already posted or on screen: a window failing to paint again beneath its own
// error box must not stack more boxes on it.
bool paintErrorShown = false;

}  // namespace

TShiftState ShiftState(MouseKeys keys, bool doubleClick)
{
    TShiftState shift = 0;
    if (keys.shift) shift |= ssShift;
    if (keys.alt) shift |= ssAlt;
    if (keys.ctrl) shift |= ssCtrl;
    if (keys.left) shift |= ssLeft;
    if (keys.right) shift |= ssRight;
    if (keys.middle) shift |= ssMiddle;
    if (doubleClick) shift |= ssDouble;
    return shift;
}

void Paint(const TControl& control, PaintSurface& surface) noexcept
{
    try {
        control.Paint(surface);
    } catch (...) {
        if (paintErrorShown)
            return;
        paintErrorShown = true;
        try {
            backend::Post([error = std::current_exception()] {
                Run([&] { std::rethrow_exception(error); });
                paintErrorShown = false;
            });
        } catch (...) {
            paintErrorShown = false;
        }
    }
}

void PointerPressed(TForm& form, TMouseButton button, MouseKeys keys, bool doubleClick, TPoint client) noexcept
{
    Run([&] { form.PointerPressed(button, ShiftState(keys, doubleClick), client); });
}

void PointerReleased(TForm& form, TMouseButton button, MouseKeys keys, TPoint client) noexcept
{
    Run([&] { form.PointerReleased(button, ShiftState(keys, false), client); });
}

void Exposed(TForm& form) noexcept
{
    Run([&] { form.Exposed(); });
}

void CloseRequested(TForm& form) noexcept
{
    Run([&] { form.CloseRequested(); });
}

void FrameMoved(TForm& form, TPoint topLeft) noexcept
{
    Run([&] { form.FrameMoved(topLeft); });
}

void Minimized(TForm& form, bool minimized) noexcept
{
    Run([&] { form.Minimized(minimized); });
}

void EndProgram() noexcept
{
    Run([] {
        if (Application)
            Application->Terminate();
    });
}

void Call(const std::function<void()>& call) noexcept
{
    Run(call);
}

}  // namespace vcl::dispatch
