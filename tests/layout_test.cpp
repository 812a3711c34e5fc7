// The picker window built from its layout: every control where it belongs, as it looks at start.
#include "support/PickerFixture.h"

#include <vcl/Forms.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>

using namespace vcl;

using PickerLayout = testing_support::PickerTest;

// Compares the newly built window with literal design values: first the form itself, then its
// controls, then how a label's width follows its caption. The controls are checked from one table,
// which is used twice, once for the parents' child lists and once for each control's own
// properties. The window is neither shown nor is its timer started here, and just the last test
// changes anything, a caption.
TEST_F(PickerLayout, WindowFrameAndLook)
{
    EXPECT_EQ(Form1->Caption, "HUEPICK");
    // Bounds takes left, top, width and height, so the right edge is at 462 and the bottom at 386.
    EXPECT_EQ(Form1->BoundsRect(), Bounds(293, 133, 169, 253));
    EXPECT_EQ(Form1->BorderStyle, bsToolWindow);
    EXPECT_EQ(Form1->FormStyle, fsStayOnTop);
    EXPECT_EQ(Form1->Color, clBtnFace);
    EXPECT_EQ(*Form1->Font, (TFont{.Name = "MS Sans Serif", .Height = -11, .Charset = DEFAULT_CHARSET, .Color = clWindowText}));
    EXPECT_FALSE(Form1->Visible);
    EXPECT_FALSE(Form1->Timer1->Enabled);
    EXPECT_EQ(Form1->Timer1->Interval, 10u);
    EXPECT_EQ(Application->MainForm(), Form1);
}

TEST_F(PickerLayout, EveryControlAsDesigned)
{
    struct Row {
        const char* name;
        TControl* control;
        // A reference is enough, as type_info objects live until the program ends.
        const std::type_info& type;
        TWinControl* parent;
        TRect bounds;
        std::string caption;
        TColor fontColor;
        bool ownFont;
    };
    // Other kinds of control give "", which is what the rows for Image1 and PaintBox1 expect.
    const auto caption = [](TControl* c) -> std::string {
        if (auto* label = dynamic_cast<TLabel*>(c))
            return label->Caption;
        if (auto* panel = dynamic_cast<TPanel*>(c))
            return panel->Caption;
        return "";
    };
    TForm1* f = Form1;
    // Rows that share a parent must stand in creation order, since the expected child lists are
    // built from them. Bounds are relative to the parent.
    const Row rows[] = {
        {"Label1", f->Label1, typeid(TLabel), f, Bounds(8, 204, 11, 13), "R:", clMaroon, true},
        {"Label2", f->Label2, typeid(TLabel), f, Bounds(8, 218, 11, 13), "G:", clGreen, true},
        {"Label3", f->Label3, typeid(TLabel), f, Bounds(8, 232, 10, 13), "B:", clNavy, true},
        {"RLabel", f->RLabel, typeid(TLabel), f, Bounds(24, 204, 6, 13), "0", clMaroon, true},
        {"GLabel", f->GLabel, typeid(TLabel), f, Bounds(24, 218, 6, 13), "0", clGreen, true},
        {"BLabel", f->BLabel, typeid(TLabel), f, Bounds(24, 232, 6, 13), "0", clNavy, true},
        {"Label4", f->Label4, typeid(TLabel), f, Bounds(82, 204, 25, 13), "HEX:", clWindowText, false},
        {"HEXLabel", f->HEXLabel, typeid(TLabel), f, Bounds(114, 204, 43, 13), "#000000", clWindowText, false},
        {"CoordLabel", f->CoordLabel, typeid(TLabel), f, Bounds(82, 232, 56, 13), "X: 0      Y: 0", clWindowText, false},
        {"Panel1", f->Panel1, typeid(TPanel), f, Bounds(8, 168, 154, 25), " ", clWindowText, false},
        {"Image1", f->Image1, typeid(TImage), f->Panel1, Bounds(1, 1, 152, 23), "", clWindowText, false},
        {"Panel2", f->Panel2, typeid(TPanel), f, Bounds(8, 8, 154, 154), " ", clWindowText, false},
        {"PaintBox1", f->PaintBox1, typeid(TPaintBox), f->Panel2, Bounds(2, 2, 150, 150), "", clWindowText, false},
    };
    // Creation order is the order of the parent's children.
    std::vector<TControl*> onForm, onBar, onFrame;
    // Eleven controls go to onForm, Image1 to onBar and PaintBox1 to onFrame, which takes whatever
    // has neither the form nor Panel1 as its parent.
    for (const Row& r : rows)
        (r.parent == f ? onForm : r.parent == f->Panel1 ? onBar : onFrame).push_back(r.control);
    // The lists must match in content and order, so a control added to the window without a row
    // here fails too.
    EXPECT_EQ(f->Controls(), onForm);
    EXPECT_EQ(f->Panel1->Controls(), onBar);
    EXPECT_EQ(f->Panel2->Controls(), onFrame);

    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // An assertion, not an expectation, because the lines below dereference the pointer.
        ASSERT_NE(r.control, nullptr);
        // Compares the exact dynamic type: a class derived from the expected one fails.
        EXPECT_EQ(typeid(*r.control), r.type);
        EXPECT_EQ(r.control->Parent, r.parent);
        EXPECT_EQ(caption(r.control), r.caption);
        // The edges are compared one by one because the width alone has a tolerance: Label1,
        // designed 11 wide, passes at 10 to 12.
        const TRect b = r.control->BoundsRect();
        EXPECT_EQ(b.Left, r.bounds.Left);
        EXPECT_EQ(b.Top, r.bounds.Top);
        EXPECT_EQ(b.Height(), r.bounds.Height());
        // Labels size themselves in the stand-in face, which matches the design to a pixel.
        EXPECT_LE(std::abs(b.Width() - r.bounds.Width()), 1) << b.Width();
        const TFont& font = r.control->EffectiveFont();
        EXPECT_EQ(font.Name, "MS Sans Serif");
        EXPECT_EQ(font.Height, -11);
        EXPECT_EQ(font.Charset, DEFAULT_CHARSET);
        EXPECT_EQ(font.Style, 0u);
        EXPECT_EQ(font.Color, r.fontColor);
        // The colour alone doesn't tell whether a font is the control's own, so the flag is
        // checked as well.
        EXPECT_EQ(!r.control->ParentFont, r.ownFont);
    }

    // The bevels explain the children's bounds: one of width 1 on each side leaves 154 - 2 = 152
    // by 25 - 2 = 23 for Image1. Panel2 has two, which leaves 154 - 4 = 150 for PaintBox1.
    EXPECT_EQ(f->Panel1->BevelOuter, bvRaised);
    EXPECT_EQ(f->Panel1->BevelInner, bvNone);
    EXPECT_EQ(f->Panel1->BevelWidth, 1);
    EXPECT_EQ(f->Panel1->Color, clBtnFace);
    EXPECT_EQ(f->Panel2->BevelOuter, bvLowered);
    EXPECT_EQ(f->Panel2->BevelInner, bvRaised);
    EXPECT_EQ(f->Panel2->BevelWidth, 1);
    EXPECT_EQ(f->Image1->Align, alClient);
    EXPECT_TRUE(f->Image1->Center);
    EXPECT_TRUE(f->Image1->Transparent);
    // Smaller than the 152 x 23 image, so centring leaves 67 pixels on either side and 3 above and
    // below.
    EXPECT_EQ(f->Image1->Picture->Width(), 18);
    EXPECT_EQ(f->Image1->Picture->Height(), 17);
    EXPECT_EQ(f->PaintBox1->Align, alClient);
}

TEST_F(PickerLayout, LabelsFollowTheirText)
{
    Form1->CoordLabel->Caption = "X: 1921     Y: 1081";
    // The longest reading of a 1920 x 1080 screen ends at the window's edge, as designed (the
    // last pixel is the digit's side bearing); a wider fallback face overshoots by 13.
    EXPECT_LE(Form1->CoordLabel->BoundsRect().Right, 169 + 1);
    // Saved before the next assignment, which resizes the same label; the check after it shows
    // that labels shrink as well as grow.
    const int wide = Form1->CoordLabel->Width;
    Form1->CoordLabel->Caption = "X: 1     Y: 1";
    EXPECT_LT(Form1->CoordLabel->Width, wide);
}
