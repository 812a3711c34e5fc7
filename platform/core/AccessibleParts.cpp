/*
 * Works out the accessible tree from the live controls on each call and keeps no state. RoleOf
 * drives it: NameOf, ChildrenOf and ParentOf all depend on its answer, so changing a role also
 * changes names and the tree's shape.
 */
#include "AccessibleParts.h"

#include <vcl/ExtCtrls.h>
#include <vcl/Forms.h>
#include <vcl/StdCtrls.h>

namespace vcl::accessible {

namespace {

// A press on the bar or on anything lying on it reaches the program.
bool TakesPresses(const TControl& control)
{
    // A handler at any depth counts, so a panel is a button if only a label inside it has one.
    if (control.OnMouseDown)
        return true;
    if (const TWinControl* container = control.AsContainer())
        for (const TControl* child : container->Controls())
            if (TakesPresses(*child))
                return true;
    return false;
}

void CollectChildren(const TControl& control, std::vector<const TControl*>& out)
{
    const TWinControl* container = control.AsContainer();
    if (!container)
        return;
    for (const TControl* child : container->Controls()) {
        // Hiding a control drops its whole subtree.
        if (!child->Visible)
            continue;
        // Recursing in place keeps the order: labels A and B around a roleless panel holding C
        // give A, C, B.
        if (RoleOf(*child) == Role::None)
            CollectChildren(*child, out);
        else
            out.push_back(child);
    }
}

// An empty text counts as blank too; a tab does not.
bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

Role RoleOf(const TControl& control)
{
    if (dynamic_cast<const TForm*>(&control))
        return Role::Frame;
    if (dynamic_cast<const TLabel*>(&control))
        return Role::Label;
    if (dynamic_cast<const TPanel*>(&control))
        return TakesPresses(control) ? Role::PushButton : Role::None;
    if (dynamic_cast<const TPaintBox*>(&control) || dynamic_cast<const TImage*>(&control))
        return Role::Picture;
    return Role::None;
}

std::string NameOf(const TControl& control)
{
    if (const auto* form = dynamic_cast<const TForm*>(&control))
        return form->Caption;
    if (const auto* label = dynamic_cast<const TLabel*>(&control))
        return label->Caption;
    if (RoleOf(control) != Role::PushButton)
        return {};
    // The reference cast cannot throw, as RoleOf gives PushButton to panels only.
    const std::string& caption = dynamic_cast<const TPanel&>(control).Caption;
    return Blank(caption) ? "Pick a colour" : caption;
}

std::vector<const TControl*> ChildrenOf(const TControl& control)
{
    std::vector<const TControl*> children;
    if (RoleOf(control) != Role::PushButton)
        CollectChildren(control, children);
    return children;
}

const TControl* ParentOf(const TControl& control)
{
    const TControl* parent = control.Parent;
    // Ends with null when no ancestor has a role.
    while (parent && RoleOf(*parent) == Role::None)
        parent = parent->Parent;
    return parent;
}

TRect ScreenRect(const TControl& control)
{
    const TPoint origin = control.ClientToScreen({0, 0});
    return Bounds(origin.X, origin.Y, control.Width, control.Height);
}

}  // namespace vcl::accessible
