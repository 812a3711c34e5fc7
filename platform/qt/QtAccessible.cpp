#include "QtAccessible.h"

#include "../core/AccessibleParts.h"
#include "QtConvert.h"
#include "QtToolkit.h"
#include "FormWindow.h"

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

QAccessibleInterface* PartOf(FormWindow& window, const TControl& control);

QAccessibleInterface* Child(FormWindow& window, const TControl& control, int index)
{
    const auto children = accessible::ChildrenOf(control);
    return index >= 0 && index < static_cast<int>(children.size()) ? PartOf(window, *children[index]) : nullptr;
}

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

QAccessibleInterface* ChildAt(FormWindow& window, const TControl& control, int x, int y)
{
    for (const TControl* child : accessible::ChildrenOf(control))
        if (accessible::ScreenRect(*child).Contains({x, y}))
            return PartOf(window, *child);
    return nullptr;
}

// A form's window: the frame.
class FrameAccessible final : public QAccessibleObject {
public:
    explicit FrameAccessible(FormWindow& window) : QAccessibleObject(&window), window_(window) {}

    QWindow* window() const override { return &window_; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    QAccessibleInterface* child(int index) const override { return Child(window_, window_.Form(), index); }
    int childCount() const override { return static_cast<int>(accessible::ChildrenOf(window_.Form()).size()); }
    int indexOfChild(const QAccessibleInterface* child) const override { return IndexOf(window_.Form(), child); }
    QAccessibleInterface* childAt(int x, int y) const override { return ChildAt(window_, window_.Form(), x, y); }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? ToQString(accessible::NameOf(window_.Form())) : QString();
    }
    QRect rect() const override { return window_.frameGeometry(); }
    QAccessible::Role role() const override { return QAccessible::Window; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !window_.isVisible();
        state.active = window_.isActive();
        return state;
    }

private:
    FormWindow& window_;
};

// A control on a form. Labels offer their caption as text too.
class PartAccessible final : public QAccessibleInterface, public QAccessibleTextInterface {
public:
    PartAccessible(FormWindow& window, const TControl& control)
        : window_(&window), control_(control), role_(QtRole(accessible::RoleOf(control)))
    {
    }

    // Gone with its control (AccessibleControlGone); the window may go first at the end.
    bool isValid() const override { return !window_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_; }
    QAccessibleInterface* childAt(int x, int y) const override { return ChildAt(*window_, control_, x, y); }
    QAccessibleInterface* parent() const override
    {
        const TControl* parent = accessible::ParentOf(control_);
        if (!parent || accessible::RoleOf(*parent) == accessible::Role::Frame)
            return QAccessible::queryAccessibleInterface(window_.data());
        return PartOf(*window_, *parent);
    }
    QAccessibleInterface* child(int index) const override { return Child(*window_, control_, index); }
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
        state.invisible = !window_->isVisible() || !control_.Visible;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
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
    QString text(int start, int end) const override { return Text().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(Text().size()); }
    QRect characterRect(int offset) const override
    {
        const QString text = Text();
        if (offset < 0 || offset >= text.size())
            return {};
        const TFont& font = control_.EffectiveFont();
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
    QString Text() const { return ToQString(accessible::NameOf(control_)); }
    static int Advance(const TFont& font, const QString& text) { return TextExtent(font, text.toLocal8Bit().toStdString()).cx; }

    QPointer<FormWindow> window_;
    const TControl& control_;
    const QAccessible::Role role_;
};

// One object for each control a screen reader has seen, kept until the control goes.
QAccessibleInterface* PartOf(FormWindow& window, const TControl& control)
{
    if (accessible::RoleOf(control) == accessible::Role::None)
        return nullptr;
    auto& parts = State().accessibleParts;
    if (const auto found = parts.find(&control); found != parts.end())
        return QAccessible::accessibleInterface(found->second);
    auto* part = new PartAccessible(window, control);
    part->told = part->text(QAccessible::Name);
    parts[&control] = QAccessible::registerAccessibleInterface(part);
    return part;
}

QAccessibleInterface* FormFactory(const QString&, QObject* object)
{
    if (auto* window = dynamic_cast<FormWindow*>(object))
        return new FrameAccessible(*window);
    return nullptr;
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
    if (&control == &window.Form()) {
        QAccessibleEvent event(&window, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
        return;
    }
    auto* part = static_cast<PartAccessible*>(PartOf(window, control));
    if (!part)
        return;
    const QString text = part->text(QAccessible::Name);
    QAccessibleEvent named(part, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    if (part->role() == QAccessible::StaticText) {
        QAccessibleTextUpdateEvent updated(part, 0, part->told, text);
        QAccessible::updateAccessibility(&updated);
    }
    part->told = text;
}

void AccessibleControlGone(const TControl& control)
{
    auto& parts = State().accessibleParts;
    const auto found = parts.find(&control);
    if (found == parts.end())
        return;
    const QAccessible::Id id = found->second;
    parts.erase(found);
    QAccessible::deleteAccessibleInterface(id);
}

}  // namespace vcl::qt
