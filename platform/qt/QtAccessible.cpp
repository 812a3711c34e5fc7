/*
 * Answers the accessibility bridge's questions about forms and reports caption changes to it.
 * FormFactory makes a WindowFrame for a form's Qt window and an ApplicationAccessible for the
 * application, while a form on a layer surface gets a LayerFrame with its first caption. From a
 * frame, Child and ChildAt reach the controls through PartOf, which makes one PartAccessible per
 * control on demand. State().accessibleParts maps controls and layer forms to registered ids and
 * is shared by look-ups, notices and clean-up. The objects hold references, so
 * AccessibleControlGone has to run before a control's memory goes.
 */
#include "QtAccessible.h"

#include "../core/AccessibleParts.h"
#include "QtConvert.h"
#include "QtToolkit.h"
#include "FormWindow.h"
#include "wayland/ToolFrame.h"

#include <vcl/Forms.h>
#include <vcl/PaintSurface.h>

#include <QAccessible>
#include <QAccessibleObject>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>

namespace vcl::qt {

namespace {

QAccessible::Role QtRole(accessible::Role role)
{
    switch (role) {
    case accessible::Role::Frame: return QAccessible::Window;
    case accessible::Role::Label: return QAccessible::StaticText;
    case accessible::Role::PushButton: return QAccessible::PushButton;
    case accessible::Role::Picture: return QAccessible::Graphic;
    case accessible::Role::None: break;
    }
    return QAccessible::NoRole;
}

QAccessibleInterface* PartOf(QAccessible::Id frame, const TControl& control);

QAccessibleInterface* Child(QAccessible::Id frame, const TControl& control, int index)
{
    const auto children = accessible::ChildrenOf(control);
    return index >= 0 && index < static_cast<int>(children.size()) ? PartOf(frame, *children[index]) : nullptr;
}

// Only looks children up and makes no objects: a child without an entry in the map was never
// handed out by PartOf, so it cannot be the one asked about.
int IndexOf(const TControl& control, const QAccessibleInterface* child)
{
    const auto children = accessible::ChildrenOf(control);
    const auto& parts = State().accessibleParts;
    for (int i = 0; i < static_cast<int>(children.size()); ++i)
        if (const auto found = parts.find(children[i]);
            found != parts.end() && QAccessible::accessibleInterface(found->second) == child)
            return i;
    return -1;
}

QAccessibleInterface* ChildAt(QAccessible::Id frame, const TControl& control, int x, int y)
{
    for (const TControl* child : accessible::ChildrenOf(control))
        if (accessible::ScreenRect(*child).Contains({x, y}))
            return PartOf(frame, *child);
    return nullptr;
}

// A form's frame, whichever window shows it: the form's name and controls.
class FrameAccessible : public QAccessibleInterface {
public:
    explicit FrameAccessible(const TForm& form) : form_(form) {}

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    QAccessibleInterface* child(int index) const override { return Child(Id(), form_, index); }
    int childCount() const override { return static_cast<int>(accessible::ChildrenOf(form_).size()); }
    int indexOfChild(const QAccessibleInterface* child) const override { return IndexOf(form_, child); }
    QAccessibleInterface* childAt(int x, int y) const override { return ChildAt(Id(), form_, x, y); }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? ToQString(accessible::NameOf(form_)) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::Window; }

protected:
    const TForm& form_;

private:
    QAccessible::Id Id() const { return QAccessible::uniqueId(const_cast<FrameAccessible*>(this)); }
};

// The frame of a form on a Qt window; gone with the window.
class WindowFrame final : public FrameAccessible {
public:
    explicit WindowFrame(FormWindow& window) : FrameAccessible(window.Form()), window_(&window) {}

    // The QPointer turns null when the window is destroyed. rect and state dereference it, so
    // callers have to ask isValid first, as PartAccessible does.
    bool isValid() const override { return !window_.isNull(); }
    QObject* object() const override { return window_; }
    QWindow* window() const override { return window_; }
    QRect rect() const override { return window_->frameGeometry(); }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !window_->isVisible();
        state.active = window_->isActive();
        return state;
    }

private:
    QPointer<FormWindow> window_;
};

// The frame of a form on a layer surface, which the backend draws and frames itself.
class LayerFrame final : public FrameAccessible {
public:
    using FrameAccessible::FrameAccessible;

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return nullptr; }
    QRect rect() const override
    {
        // Steps back from the client area's screen origin to the frame's outer corner: with the
        // client at (100, 80) and an offset of (4, 24), the rectangle would start at (96, 56).
        const TPoint client = form_.ClientToScreen({0, 0});
        const TSize size = wayland::ToolFrameSize({form_.Width, form_.Height});
        return {client.X - wayland::ToolFrameClientOffset.X, client.Y - wayland::ToolFrameClientOffset.Y, size.cx, size.cy};
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !form_.Visible;
        return state;
    }
};

// The frame of a form on a layer surface, by the id it was given with the form's first caption.
QAccessibleInterface* LayerFrameOf(const TForm& form)
{
    // at() throws for a form without an entry. Forms in accessibleLayerForms have one, because the
    // entry is made before the form joins the list and is erased after it leaves.
    return QAccessible::accessibleInterface(State().accessibleParts.at(&form));
}

// The application: its Qt windows, then the forms on layer surfaces, which are no Qt windows.
class ApplicationAccessible final : public QAccessibleApplication {
public:
    int childCount() const override
    {
        return QAccessibleApplication::childCount() + static_cast<int>(State().accessibleLayerForms.size());
    }
    QAccessibleInterface* child(int index) const override
    {
        // Layer forms are numbered on from the Qt windows: with 2 windows, index 3 is forms[1],
        // and indexOfChild turns that frame back into 3. The numbers shift when a window comes or
        // goes.
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const auto& forms = State().accessibleLayerForms;
        const auto layer = static_cast<std::size_t>(index - windows);
        return layer < forms.size() ? LayerFrameOf(*forms[layer]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (const int window = QAccessibleApplication::indexOfChild(child); window >= 0)
            return window;
        const auto& forms = State().accessibleLayerForms;
        for (std::size_t i = 0; i < forms.size(); ++i)
            if (LayerFrameOf(*forms[i]) == child)
                return QAccessibleApplication::childCount() + static_cast<int>(i);
        return -1;
    }
};

// A control on a form. Labels offer their caption as text too.
class PartAccessible final : public QAccessibleInterface, public QAccessibleTextInterface {
public:
    PartAccessible(QAccessible::Id frame, const TControl& control)
        : frame_(frame), control_(control), role_(QtRole(accessible::RoleOf(control)))
    {
    }

    // Gone with its control (AccessibleControlGone); a window's frame may go first at the end.
    bool isValid() const override { return Frame() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return isValid() ? Frame()->window() : nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override { return ChildAt(frame_, control_, x, y); }
    QAccessibleInterface* parent() const override
    {
        // The form itself is represented by the frame object, so a control directly on it, or one
        // without a parent, answers with that; deeper ones answer with the part of the control
        // they sit in.
        const TControl* parent = accessible::ParentOf(control_);
        if (!parent || accessible::RoleOf(*parent) == accessible::Role::Frame)
            return Frame();
        return PartOf(frame_, *parent);
    }
    QAccessibleInterface* child(int index) const override { return Child(frame_, control_, index); }
    int childCount() const override { return static_cast<int>(accessible::ChildrenOf(control_).size()); }
    int indexOfChild(const QAccessibleInterface* child) const override { return IndexOf(control_, child); }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? ToQString(accessible::NameOf(control_)) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return ToQRect(accessible::ScreenRect(control_)); }
    QAccessible::Role role() const override { return role_; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        // The validity test has to come first: Frame() is null once the frame has gone, and the
        // next operand dereferences it.
        state.invisible = !isValid() || Frame()->state().invisible || !control_.Visible;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters because the result travels as void*: the text interface is the second
        // base and lies at another address than the first, so a bare this would be misread by the
        // caller. Roles other than StaticText get null.
        if (type == QAccessible::TextInterface && role_ == QAccessible::StaticText)
            return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }

    // The text, read only: no selection, no cursor.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // end is exclusive: for "Colour", text(1, 3) takes 2 characters from offset 1, which is "ol".
    QString text(int start, int end) const override { return Text().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(Text().size()); }
    QRect characterRect(int offset) const override
    {
        const QString text = Text();
        if (offset < 0 || offset >= text.size())
            return {};
        const TFont& font = control_.EffectiveFont();
        // A character's width is the difference of two prefix widths, so spacing that TextExtent
        // puts between neighbours is counted. If "A" measures 8 and "AV" 14, the V starts 8 from
        // the control's left edge and is 6 wide.
        const int left = Advance(font, text.left(offset)), right = Advance(font, text.left(offset + 1));
        const TRect place = accessible::ScreenRect(control_);
        return QRect(place.Left + left, place.Top, right - left, place.Height());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        for (int i = 0; i < characterCount(); ++i)
            if (characterRect(i).contains(point))
                return i;
        return -1;
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // The text a screen reader was last told of, for the next change.
    QString told;

private:
    QAccessibleInterface* Frame() const
    {
        // Looked up by id at each call rather than kept as a pointer, because the window may be
        // destroyed while this part is still registered; a frame that is gone or no longer valid
        // gives null.
        QAccessibleInterface* frame = QAccessible::accessibleInterface(frame_);
        return frame && frame->isValid() ? frame : nullptr;
    }
    QString Text() const { return ToQString(accessible::NameOf(control_)); }
    static int Advance(const TFont& font, const QString& text) { return TextExtent(font, text.toLocal8Bit().toStdString()).cx; }

    const QAccessible::Id frame_;
    const TControl& control_;
    const QAccessible::Role role_;
};

// One object for each control a screen reader has seen, kept until the control goes.
QAccessibleInterface* PartOf(QAccessible::Id frame, const TControl& control)
{
    if (accessible::RoleOf(control) == accessible::Role::None)
        return nullptr;
    auto& parts = State().accessibleParts;
    // A control seen before keeps its object, and with it its id, told text and first frame id;
    // the frame argument counts only when the object is made.
    if (const auto found = parts.find(&control); found != parts.end())
        return QAccessible::accessibleInterface(found->second);
    auto* part = new PartAccessible(frame, control);
    // Filled before the part is registered, so the first text update has a text to name as
    // replaced. From registration on Qt owns the object, and deleteAccessibleInterface is what
    // frees it.
    part->told = part->text(QAccessible::Name);
    parts[&control] = QAccessible::registerAccessibleInterface(part);
    return part;
}

QAccessibleInterface* FormFactory(const QString&, QObject* object)
{
    if (auto* window = dynamic_cast<FormWindow*>(object))
        return new WindowFrame(*window);
    if (object == qApp)
        return new ApplicationAccessible;
    return nullptr;
}

// Tells a screen reader of the caption's change on the form whose frame that is.
void CaptionChanged(QAccessibleInterface& frame, const TForm& form, const TControl& control)
{
    if (!QAccessible::isActive())
        return;
    // The form's own caption is the frame's name. A frame is no PartAccessible, so this case has
    // to return before the cast below.
    if (&control == &form) {
        QAccessibleEvent event(&frame, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
        return;
    }
    auto* part = static_cast<PartAccessible*>(PartOf(QAccessible::uniqueId(&frame), control));
    if (!part)
        return;
    const QString text = part->text(QAccessible::Name);
    QAccessibleEvent named(part, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    if (part->role() == QAccessible::StaticText) {
        // Reported from offset 0 as one replacement of the whole text: a change from "12" to "13"
        // removes "12" and inserts "13". told moves on only after the event has used it.
        QAccessibleTextUpdateEvent updated(part, 0, part->told, text);
        QAccessible::updateAccessibility(&updated);
    }
    part->told = text;
}

}  // namespace

void InstallAccessibleForms() { QAccessible::installFactory(FormFactory); }

// A plain QWindow has no accessible root of its own.
QAccessibleInterface* FormWindow::accessibleRoot() const
{
    return QAccessible::queryAccessibleInterface(const_cast<FormWindow*>(this));
}

void AccessibleCaptionChanged(FormWindow& window, const TControl& control)
{
    if (!State().accessibilityReachable || !QAccessible::isActive())
        return;
    if (QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window))
        CaptionChanged(*frame, window.Form(), control);
}

void AccessibleLayerCaptionChanged(const TForm& form, const TControl& control)
{
    // Made while no screen reader listens yet: the bridge starts with the loop.
    if (!State().accessibilityReachable)
        return;
    auto& forms = State().accessibleLayerForms;
    // Registered even while the bridge is inactive, so that the application can already list the
    // frame when a reader comes; the search keeps a form from being listed twice.
    if (std::find(forms.begin(), forms.end(), &form) == forms.end()) {
        State().accessibleParts[&form] = QAccessible::registerAccessibleInterface(new LayerFrame(form));
        forms.push_back(&form);
    }
    CaptionChanged(*LayerFrameOf(form), form, control);
}

void AccessibleControlGone(const TControl& control)
{
    // A layer form leaves the list first, since ApplicationAccessible expects an entry for each
    // listed form. For other controls this removes nothing.
    std::erase(State().accessibleLayerForms, &control);
    auto& parts = State().accessibleParts;
    const auto found = parts.find(&control);
    if (found == parts.end())
        return;
    // The id is copied because erasing invalidates found. The entry goes before the object, so no
    // look-up can meet an id whose object is deleted; left behind, it would also answer for a new
    // control that happened to get the same address.
    const QAccessible::Id id = found->second;
    parts.erase(found);
    QAccessible::deleteAccessibleInterface(id);
}

}  // namespace vcl::qt
