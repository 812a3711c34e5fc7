// The Qt side of a form: a plain top-level QWindow that shows the form's picture and hands
// mouse input and window requests to the form. Qt paints nothing in it.
#pragma once

#include "../core/Backend.h"
#include "../core/Dispatch.h"
#include "Presenter.h"

#include <QWindow>

#include <memory>

namespace vcl {
class TForm;
}

namespace vcl::qt {

class FormWindow final : public QWindow {
public:
    explicit FormWindow(TForm& form);
    TForm& Form() const { return form_; }
    // Frame position and client size.
    void Place(const TRect& bounds);
    void SetSkipTaskbar(bool skip);
    void ShowWindow();
    void Present(const PixelBuffer& picture, const std::vector<TRect>& parts);
    // What a screen reader reads of the window: the form (QtAccessible).
    QAccessibleInterface* accessibleRoot() const override;

protected:
    void exposeEvent(QExposeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Pressed(TMouseButton button, dispatch::MouseKeys keys, bool doubleClick, TPoint client);

    TForm& form_;
    bool skipTaskbar_ = false;
    std::unique_ptr<Presenter> presenter_;
};

// The platform window of a form: a FormWindow.
std::unique_ptr<backend::WindowPeer> NewFormPeer(TForm& form);

}  // namespace vcl::qt
