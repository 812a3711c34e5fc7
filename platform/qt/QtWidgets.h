// The Qt side of controls and forms: one QWidget each, painting through the control and
// handing mouse input to it.
#pragma once

#include "../core/Backend.h"
#include "../core/Dispatch.h"

#include <QPointer>
#include <QWidget>

namespace vcl {
class TControl;
class TForm;
}

namespace vcl::qt {

// A control's widget; it calls back into the control for painting and input.
class ControlWidget : public QWidget {
public:
    ControlWidget(TControl& control, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    TControl& control_;

private:
    void Pressed(TMouseButton button, dispatch::MouseKeys keys, bool doubleClick, TPoint client);
};

// The form's top-level window.
class FormWindow final : public ControlWidget {
public:
    explicit FormWindow(TForm& form);
    // Frame position and client size.
    void Place(const TRect& bounds);
    void SetSkipTaskbar(bool skip);
    void ShowWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    TForm& form_;
    bool skipTaskbar_ = false;
};

// Owns a widget unless Qt already deleted it with its parent.
class WidgetPeer : public virtual backend::ControlPeer {
public:
    explicit WidgetPeer(QWidget* widget) : widget_(widget) {}
    ~WidgetPeer() override { delete widget_.data(); }
    QWidget* Widget() const { return widget_.data(); }

    void SetBounds(const TRect& bounds) override;
    void SetVisible(bool visible) override;
    void Invalidate(const TRect& client) override;
    TPoint ClientOrigin() const override;

private:
    QPointer<QWidget> widget_;
};

}  // namespace vcl::qt
