// Events from the toolkit reach the controls through one path: a paint that fails shows its
// error after the paint, and the shift state a handler sees follows one rule.
#include "support/ModalBoxes.h"

#include "qt/FormWindow.h"

#include <vcl/ExtCtrls.h>
#include <vcl/Forms.h>

#include <QApplication>
#include <QWindow>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace vcl;
using testing_support::ModalBoxes;

namespace {

// A panel whose painting can be made to fail, and that knows when it is painting.
class TestPanel final : public TPanel {
public:
    using TPanel::TPanel;
    bool failing = false;
    mutable int paints = 0;
    mutable bool painting = false;

    void Paint(PaintSurface& surface) const override
    {
        ++paints;
        struct Painting {
            bool& flag;
            ~Painting() { flag = false; }
        } scope{painting = true};
        if (failing)
            throw std::runtime_error("Cannot paint");
        TPanel::Paint(surface);
    }
};

// The form's window, where the toolkit delivers its mouse events.
QWindow& WindowOf()
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (dynamic_cast<qt::FormWindow*>(w) && w->isVisible())
            return *w;
    throw std::runtime_error("no form window shown");
}

struct ShownPanel {
    std::unique_ptr<TForm> form = std::make_unique<TForm>(Application, TForm::Props{.ClientWidth = 60, .ClientHeight = 40});
    TestPanel* panel = new TestPanel(form.get(), {.Parent = form.get(), .Width = 60, .Height = 40});

    ShownPanel()
    {
        form->Show();
        QApplication::processEvents();  // mapped and exposed, so a repaint really paints
    }
};

}  // namespace

TEST(Dispatch, AFailingPaintShowsOneErrorBoxAfterThePaint)
{
    Application->Title = "HUEPICK";
    ShownPanel shown;
    shown.panel->failing = true;
    bool paintedWhileBoxOpen = true;
    ModalBoxes boxes({[&](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "HUEPICK");
        EXPECT_EQ(box.text(), "Cannot paint.");
        paintedWhileBoxOpen = shown.panel->painting;
        // Painting fails again beneath the box: no second box stacks on it.
        shown.panel->Invalidate();
        QApplication::processEvents();
        ModalBoxes::Ok(box);
    }});
    const int before = shown.panel->paints;
    shown.panel->Invalidate();  // painted once this event is done
    EXPECT_TRUE(boxes.Finish());
    EXPECT_GT(shown.panel->paints, before);
    QApplication::processEvents();
    EXPECT_EQ(boxes.Opened(), 1);
    EXPECT_FALSE(paintedWhileBoxOpen);
}

TEST(Dispatch, ShiftStateCarriesKeysButtonsAndTheDoubleClickOfEveryButton)
{
    struct Case {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons held;
        Qt::KeyboardModifiers keys;
        TMouseButton expectedButton;
        TShiftState expected;
    };
    const Case cases[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, mbLeft, ssLeft},
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier, mbLeft, ssLeft | ssAlt},
        {QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton | Qt::LeftButton,
         Qt::ShiftModifier | Qt::ControlModifier, mbRight, ssRight | ssLeft | ssShift | ssCtrl},
        {QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, mbLeft, ssLeft | ssDouble},
        {QEvent::MouseButtonDblClick, Qt::RightButton, Qt::RightButton, Qt::AltModifier, mbRight,
         ssRight | ssAlt | ssDouble},
        {QEvent::MouseButtonDblClick, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier, mbMiddle,
         ssMiddle | ssDouble},
        {QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, Qt::ShiftModifier, mbMiddle, ssShift},
    };
    ShownPanel shown;
    for (const Case& c : cases) {
        TMouseButton button = mbLeft;
        TShiftState shift = 0xFFFFu;
        const TMouseEvent note = [&](TObject*, TMouseButton b, TShiftState s, int, int) {
            button = b;
            shift = s;
        };
        shown.panel->OnMouseDown = note;
        shown.panel->OnMouseUp = note;
        QMouseEvent event(c.type, QPointF(5, 6), QPointF(5, 6), c.button, c.held, c.keys);
        QApplication::sendEvent(&WindowOf(), &event);
        EXPECT_EQ(button, c.expectedButton) << "case " << &c - cases;
        EXPECT_EQ(shift, c.expected) << "case " << &c - cases;
        if (c.type != QEvent::MouseButtonRelease) {
            // Leave no button noted as held by the control.
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 6), QPointF(5, 6), c.button, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(&WindowOf(), &release);
        }
    }
}

TEST(Dispatch, AHeldControlDestroyedBeforeTheReleaseIsLetGo)
{
    ShownPanel shown;
    auto* inner = new TestPanel(shown.form.get(), {.Parent = shown.panel, .Left = 10, .Width = 20, .Height = 20});
    int outerReleases = 0;
    shown.panel->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++outerReleases; };
    shown.form->PointerPressed(mbLeft, ssLeft, {15, 5});
    delete inner;
    // The release finds no held control any more: it goes to what lies under the pointer now.
    shown.form->PointerReleased(mbLeft, 0, {15, 5});
    EXPECT_EQ(outerReleases, 1);
}
