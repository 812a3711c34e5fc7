// What a screen reader is shown of a form whose controls are parts of one picture: which
// controls, with which role and name, on which parent, and where.
#include "core/AccessibleParts.h"

#include <vcl/ExtCtrls.h>
#include <vcl/Forms.h>
#include <vcl/StdCtrls.h>

#include <gtest/gtest.h>

#include <memory>

using namespace vcl;
using accessible::Role;

namespace {

// A form with one of each kind: a plain panel holding a label and a paint box, a blank bar
// that takes presses holding a picture, a captioned panel whose picture takes the presses,
// and a hidden label.
struct SmallForm {
    std::unique_ptr<TForm> form =
        std::make_unique<TForm>(Application, TForm::Props{.Left = 40, .Top = 30, .ClientWidth = 200, .ClientHeight = 120, .Caption = "Form"});
    TLabel* label = new TLabel(form.get(), {.Parent = form.get(), .Left = 4, .Top = 6, .Caption = "#12AB34"});
    TPanel* plain = new TPanel(form.get(), {.Parent = form.get(), .Left = 10, .Top = 20, .Width = 80, .Height = 60, .Caption = " "});
    TLabel* inner = new TLabel(form.get(), {.Parent = plain, .Left = 2, .Top = 3, .Caption = "inner"});
    TPaintBox* box = new TPaintBox(form.get(), {.Parent = plain});
    TPanel* bar = new TPanel(form.get(), {.Parent = form.get(), .Left = 100, .Top = 20, .Width = 60, .Height = 20, .Caption = "  "});
    TImage* barPicture = new TImage(form.get(), {.Parent = bar, .Align = alClient});
    TPanel* captioned = new TPanel(form.get(), {.Parent = form.get(), .Left = 100, .Top = 50, .Width = 60, .Height = 20, .Caption = "Go"});
    TImage* captionedPicture = new TImage(form.get(), {.Parent = captioned, .Align = alClient});
    TLabel* hidden = new TLabel(form.get(), {.Parent = form.get(), .Left = 4, .Top = 100, .Caption = "hidden"});

    SmallForm()
    {
        const auto pressed = [](TObject*, TMouseButton, TShiftState, int, int) {};
        bar->OnMouseDown = pressed;
        captionedPicture->OnMouseDown = pressed;
        hidden->Visible = false;
    }
};

}  // namespace

TEST(AccessibleParts, RolesNamesAndWhatIsSeenOnWhat)
{
    const SmallForm f;
    struct Row {
        const TControl* control;
        Role role;
        std::string name;
    };
    const Row rows[] = {
        {f.form.get(), Role::Frame, "Form"},
        {f.label, Role::Label, "#12AB34"},
        {f.plain, Role::None, ""},
        {f.inner, Role::Label, "inner"},
        {f.box, Role::Picture, ""},
        {f.bar, Role::PushButton, "Pick a colour"},  // a blank caption says nothing
        {f.captioned, Role::PushButton, "Go"},       // a press on what lies on it counts
        {f.barPicture, Role::Picture, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(accessible::RoleOf(*row.control), row.role) << row.name;
        EXPECT_EQ(accessible::NameOf(*row.control), row.name) << row.name;
    }

    // The plain panel is left out and what lies on it shown in its place; the hidden label is
    // not shown; a button's parts are the button.
    const std::vector<const TControl*> seen{f.label, f.inner, f.box, f.bar, f.captioned};
    EXPECT_EQ(accessible::ChildrenOf(*f.form), seen);
    EXPECT_TRUE(accessible::ChildrenOf(*f.bar).empty());
    EXPECT_EQ(accessible::ParentOf(*f.inner), f.form.get());
    EXPECT_EQ(accessible::ParentOf(*f.form), nullptr);

    f.hidden->Visible = true;
    EXPECT_EQ(accessible::ChildrenOf(*f.form).back(), f.hidden);
}

TEST(AccessibleParts, AControlIsWhereItIsOnTheScreen)
{
    const SmallForm f;
    const TPoint form = f.form->ClientToScreen({0, 0});
    EXPECT_EQ(accessible::ScreenRect(*f.inner), Bounds(form.X + 10 + 2, form.Y + 20 + 3, f.inner->Width, f.inner->Height));
    EXPECT_EQ(accessible::ScreenRect(*f.bar), Bounds(form.X + 100, form.Y + 20, 60, 20));
}
