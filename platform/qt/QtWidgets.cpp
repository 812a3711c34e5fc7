/*
 * Turns Qt's paint, mouse, close and move events into calls on a control or form, and the
 * backend's peer calls into calls on widgets. Input goes from a Qt event handler through small
 * converters to dispatch; a left press also starts a pointer hold, whose callback then reports the
 * release in place of the widget's own event. The peers at the end own the widgets and reach them
 * through a guarded pointer, so a call made after Qt deleted a child along with its parent finds
 * nothing to act on.
 */
#include "QtWidgets.h"

#include "../core/Dispatch.h"
#include "PointerHold.h"
#include "QtConvert.h"
#include "QtPaintSurface.h"
#include "X11.h"

#include <vcl/Forms.h>

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vcl::qt {

namespace {

// Returns false and leaves out unset for buttons such as back and forward, so callers must test
// the result before reading it.
bool ToButton(Qt::MouseButton button, TMouseButton& out)
{
    switch (button) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    default: return false;
    }
}

// Qt's buttons() is the state after the event: a left press has left set here, a left release has
// it clear.
dispatch::MouseKeys KeysOf(const QMouseEvent& event)
{
    const auto mods = event.modifiers();
    const auto buttons = event.buttons();
    return {.shift = mods.testFlag(Qt::ShiftModifier),
            .ctrl = mods.testFlag(Qt::ControlModifier),
            .alt = mods.testFlag(Qt::AltModifier),
            .left = buttons.testFlag(Qt::LeftButton),
            .right = buttons.testFlag(Qt::RightButton),
            .middle = buttons.testFlag(Qt::MiddleButton)};
}

TPoint ToPoint(const QMouseEvent& event)
{
    // position() is local to the widget and fractional; toPoint() rounds it, so 10.6 becomes 11.
    const QPoint p = event.position().toPoint();
    return {p.x(), p.y()};
}

}  // namespace

ControlWidget::ControlWidget(TControl& control, QWidget* parent) : QWidget(parent), control_(control)
{
    // Qt then skips painting what lies beneath: each repaint costs only the control itself.
    setAttribute(Qt::WA_OpaquePaintEvent, control.Opaque);
}

void ControlWidget::paintEvent(QPaintEvent*)
{
    // The painter must end before this handler returns; as locals both do, the surface first
    // because it is declared last.
    QPainter painter(this);
    QtPaintSurface surface(painter);
    dispatch::Paint(control_, surface);
}

void ControlWidget::mousePressEvent(QMouseEvent* event)
{
    // Other buttons are dropped, but the event stays accepted, so Qt does not offer it to the
    // parent widget.
    TMouseButton button;
    if (ToButton(event->button(), button))
        Pressed(button, KeysOf(*event), false, ToPoint(*event));
}

// Qt sends this in place of the second press. The base version would call mousePressEvent, which
// reports a press without the double-click mark.
void ControlWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is still a press.
    TMouseButton button;
    if (ToButton(event->button(), button))
        Pressed(button, KeysOf(*event), true, ToPoint(*event));
}

void ControlWidget::Pressed(TMouseButton button, dispatch::MouseKeys keys, bool doubleClick, TPoint client)
{
    dispatch::MousePressed(control_, button, keys, doubleClick, client);
    if (button != mbLeft)
        return;
    // The left button holds the mouse: its release comes back to this control.
    const QPointer<ControlWidget> self(this);
    // The widget may be gone by the time the callback runs, hence the QPointer. The callback gets
    // screen coordinates and maps them back: with the widget's corner at (100, 50), a release at
    // (90, 60) arrives as (-10, 10), outside the control.
    PointerHold::Begin([self](TPoint screen, dispatch::MouseKeys after) {
        if (!self)
            return;
        const QPoint at = self->mapFromGlobal(QPoint(screen.X, screen.Y));
        dispatch::MouseReleased(self->control_, mbLeft, after, {at.x(), at.y()});
    });
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event)
{
    TMouseButton button;
    // The hold's callback reports the release of a held left press; passing it on here too would
    // report it twice.
    if (!ToButton(event->button(), button) || (button == mbLeft && PointerHold::LastPressHeld()))
        return;
    dispatch::MouseReleased(control_, button, KeysOf(*event), ToPoint(*event));
}

FormWindow::FormWindow(TForm& form)
    : ControlWidget(form, nullptr), form_(form)
{
    Qt::WindowFlags flags = Qt::Window;
    // CustomizeWindowHint turns off the default decorations, which leaves just the title and close
    // button named here.
    if (form.BorderStyle == bsToolWindow)
        flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (form.FormStyle == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
}

void FormWindow::Place(const TRect& bounds)
{
    // A tool window has a fixed size: the window manager offers no way to resize it.
    if (form_.BorderStyle == bsToolWindow)
        setFixedSize(bounds.Width(), bounds.Height());
    else
        resize(bounds.Width(), bounds.Height());
    move(bounds.Left, bounds.Top);
}

void FormWindow::SetSkipTaskbar(bool skip)
{
    skipTaskbar_ = skip;
    // A hidden window needs no message now: ShowWindow applies the stored value before the map.
    if (isVisible())
        x11::ChangeSkipTaskbar(*this, skip);
}

void FormWindow::ShowWindow()
{
    // The window manager forgets a window's state when it is withdrawn: tell it again before
    // every map, so the window never shows up in a taskbar even for a moment.
    x11::SetSkipTaskbarBeforeMap(*this, skipTaskbar_);
    show();
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    // The form decides; the window only reports the request.
    event->ignore();
    dispatch::CloseRequested(form_);
}

void FormWindow::moveEvent(QMoveEvent*)
{
    // pos() includes the window frame, unlike the position in the event, so the form hears the
    // same kind of point that Place gives to move().
    const QPoint frame = pos();
    dispatch::FrameMoved(form_, {frame.x(), frame.y()});
}

void WidgetPeer::SetBounds(const TRect& bounds)
{
    if (QWidget* w = Widget())
        w->setGeometry(ToQRect(bounds));
}

void WidgetPeer::SetVisible(bool visible)
{
    if (QWidget* w = Widget())
        w->setVisible(visible);
}

void WidgetPeer::Invalidate(const TRect& client)
{
    // update() only queues a repaint, and Qt merges several into one paintEvent.
    if (QWidget* w = Widget())
        w->update(ToQRect(client));
}

TPoint WidgetPeer::ClientOrigin() const
{
    const QWidget* w = Widget();
    const QPoint origin = w ? w->mapToGlobal(QPoint(0, 0)) : QPoint();
    return {origin.x(), origin.y()};
}

namespace {

class FormPeer final : public backend::WindowPeer, public WidgetPeer {
public:
    explicit FormPeer(TForm& form) : WidgetPeer(new FormWindow(form)) {}

    void SetBounds(const TRect& bounds) override
    {
        if (auto* w = Window())
            w->Place(bounds);
    }
    void SetVisible(bool visible) override
    {
        if (auto* w = Window())
            visible ? w->ShowWindow() : w->hide();
    }
    void SetCaption(const std::string& caption) override
    {
        if (auto* w = Window())
            w->setWindowTitle(ToQString(caption));
    }
    void SetSkipTaskbar(bool skip) override
    {
        if (auto* w = Window())
            w->SetSkipTaskbar(skip);
    }

private:
    // The cast holds because the constructor makes nothing but a FormWindow.
    FormWindow* Window() const { return static_cast<FormWindow*>(Widget()); }
};

class ChildPeer final : public WidgetPeer {
public:
    ChildPeer(TControl& control, QWidget* parent) : WidgetPeer(new ControlWidget(control, parent))
    {
        // A child added to a parent already on screen stays hidden until it is shown explicitly;
        // under a hidden parent it appears along with it.
        Widget()->show();
    }
};

}  // namespace

}  // namespace vcl::qt

namespace vcl::backend {

std::unique_ptr<WindowPeer> NewWindowPeer(TForm& form) { return std::make_unique<qt::FormPeer>(form); }

std::unique_ptr<ControlPeer> NewControlPeer(TControl& control, ControlPeer& parent)
{
    // ControlPeer is a virtual base of WidgetPeer, so only dynamic_cast can come down from it; a
    // parent that is no WidgetPeer throws std::bad_cast.
    return std::make_unique<qt::ChildPeer>(control, dynamic_cast<qt::WidgetPeer&>(parent).Widget());
}

}  // namespace vcl::backend
