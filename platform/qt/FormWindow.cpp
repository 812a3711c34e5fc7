#include "FormWindow.h"

#include "PointerHold.h"
#include "QtAccessible.h"
#include "QtConvert.h"
#include "QtToolkit.h"
#include "x11/X11.h"

#include <vcl/Forms.h>

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPointer>

namespace vcl::qt {

namespace {

bool ToButton(Qt::MouseButton button, TMouseButton& out)
{
    switch (button) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    default: return false;
    }
}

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
    const QPoint p = event.position().toPoint();
    return {p.x(), p.y()};
}

}  // namespace

FormWindow::FormWindow(TForm& form) : form_(form)
{
    Qt::WindowFlags flags = Qt::Window;
    if (form.BorderStyle == bsToolWindow)
        flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (form.FormStyle == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    setFlags(flags);
    setSurfaceType(QSurface::RasterSurface);
    // Minimised by the window manager counts as hidden; restored, as shown.
    QObject::connect(this, &QWindow::windowStateChanged, [this](Qt::WindowState state) {
        if (isVisible())
            dispatch::Minimized(form_, state == Qt::WindowMinimized);
    });
}

void FormWindow::Place(const TRect& bounds)
{
    // A tool window has a fixed size: the window manager offers no way to resize it.
    const QSize size(bounds.Width(), bounds.Height());
    if (form_.BorderStyle == bsToolWindow) {
        setMinimumSize(size);
        setMaximumSize(size);
    }
    resize(size);
    setFramePosition({bounds.Left, bounds.Top});
}

void FormWindow::SetSkipTaskbar(bool skip)
{
    skipTaskbar_ = skip;
    if (isVisible())
        x11::ChangeSkipTaskbar(static_cast<xcb_window_t>(winId()), skip);
}

void FormWindow::ShowWindow()
{
    // The window manager forgets a window's state when it is withdrawn: tell it again before
    // every map, so the window never shows up in a taskbar even for a moment.
    x11::SetSkipTaskbarBeforeMap(static_cast<xcb_window_t>(winId()), skipTaskbar_);
    // A minimised window comes back where it was: mapped again, out of its iconic state.
    if (windowStates() & Qt::WindowMinimized) {
        setWindowStates(windowStates() & ~Qt::WindowMinimized);
        raise();
    } else if (!isVisible()) {
        // Mapped again at the frame's place: a window manager that sets no frame extents
        // leaves a withdrawn window where its client area was (i3), and would frame it there.
        setFramePosition({form_.Left, form_.Top});
    }
    show();
}

void FormWindow::Present(const PixelBuffer& picture, const std::vector<TRect>& parts)
{
    // A window not on screen gets the whole picture when it is exposed.
    if (!isExposed())
        return;
    if (!presenter_)
        presenter_ = NewPresenter(*this);
    presenter_->Present(picture, parts, devicePixelRatio());
}

void FormWindow::exposeEvent(QExposeEvent*)
{
    if (isExposed())
        dispatch::Exposed(form_);
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    // The form decides; the window only reports the request. Where no notification area
    // could show the icon, nothing would show the main form again or end the program: its
    // close box ends it.
    event->ignore();
    const auto& trayHost = qt::State().trayHost;
    if (trayHost && !trayHost() && Application && &form_ == Application->MainForm())
        dispatch::EndProgram();
    else
        dispatch::CloseRequested(form_);
}

void FormWindow::moveEvent(QMoveEvent*)
{
    // A hidden window is moved by its withdrawal from the frame, not by the user.
    if (!isVisible())
        return;
    const QPoint frame = framePosition();
    dispatch::FrameMoved(form_, {frame.x(), frame.y()});
}

void FormWindow::mousePressEvent(QMouseEvent* event)
{
    // The second press of a double click comes again as the double click, delivered there.
    TMouseButton button;
    if (!event->flags().testFlag(Qt::MouseEventCreatedDoubleClick) && ToButton(event->button(), button))
        Pressed(button, KeysOf(*event), false, ToPoint(*event));
}

void FormWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is still a press.
    TMouseButton button;
    if (ToButton(event->button(), button))
        Pressed(button, KeysOf(*event), true, ToPoint(*event));
}

void FormWindow::Pressed(TMouseButton button, dispatch::MouseKeys keys, bool doubleClick, TPoint client)
{
    dispatch::PointerPressed(form_, button, keys, doubleClick, client);
    if (button != mbLeft)
        return;
    // The left button holds the mouse: its release comes back to the pressed control.
    const QPointer<FormWindow> self(this);
    const auto inForm = [self](TPoint screen) {
        const QPoint at = self->mapFromGlobal(QPoint(screen.X, screen.Y));
        return TPoint{at.x(), at.y()};
    };
    State().display->HoldPointer({.released =
                            [self, inForm](TPoint screen, dispatch::MouseKeys after) {
                                if (self)
                                    dispatch::PointerReleased(self->form_, mbLeft, after, inForm(screen));
                            },
                        .otherButton =
                            [self, inForm](TMouseButton other, bool pressed, TPoint screen, dispatch::MouseKeys after) {
                                if (!self)
                                    return;
                                if (pressed)
                                    dispatch::PointerPressed(self->form_, other, after, false, inForm(screen));
                                else
                                    dispatch::PointerReleased(self->form_, other, after, inForm(screen));
                            }});
}

void FormWindow::mouseReleaseEvent(QMouseEvent* event)
{
    TMouseButton button;
    if (!ToButton(event->button(), button) || (button == mbLeft && PointerHold::LastPressHeld()))
        return;
    dispatch::PointerReleased(form_, button, KeysOf(*event), ToPoint(*event));
}

namespace {

class FormPeer final : public backend::WindowPeer {
public:
    explicit FormPeer(TForm& form) : window_(form) {}

    void SetBounds(const TRect& bounds) override { window_.Place(bounds); }
    void SetVisible(bool visible) override { visible ? window_.ShowWindow() : window_.hide(); }
    TPoint ClientOrigin() const override
    {
        const QPoint origin = window_.mapToGlobal(QPoint(0, 0));
        return {origin.x(), origin.y()};
    }
    void SetCaption(const std::string& caption) override
    {
        window_.setTitle(ToQString(caption));
        AccessibleCaptionChanged(window_, window_.Form());
    }
    void SetSkipTaskbar(bool skip) override { window_.SetSkipTaskbar(skip); }
    void Present(const PixelBuffer& picture, const std::vector<TRect>& parts) override
    {
        window_.Present(picture, parts);
    }
    void CaptionChanged(const TControl& control) override { AccessibleCaptionChanged(window_, control); }
    void ControlGone(const TControl& control) override { AccessibleControlGone(control); }

private:
    FormWindow window_;
};

}  // namespace

std::unique_ptr<backend::WindowPeer> NewFormPeer(TForm& form) { return std::make_unique<FormPeer>(form); }

}  // namespace vcl::qt

