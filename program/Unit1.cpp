#include "Unit1.h"

#include <vcl/Graphics.h>
#include <vcl/WinApi.h>

using namespace vcl;

TForm1* Form1 = nullptr;

namespace {

// The window's face in a colour of its own, for the R, G and B rows.
TFont OwnFont(TColor color) { return {.Name = "MS Sans Serif", .Height = -11, .Charset = DEFAULT_CHARSET, .Color = color}; }

}  // namespace

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner, {.Left = 293,
                    .Top = 133,
                    .ClientWidth = 169,
                    .ClientHeight = 253,
                    .BorderStyle = bsToolWindow,
                    .Caption = "HUEPICK",
                    .FormStyle = fsStayOnTop,
                    .Color = clBtnFace,
                    .Font = OwnFont(clWindowText)})
{
    Label1 = new TLabel(this, {.Parent = this, .Left = 8, .Top = 204, .Caption = "R:", .Font = OwnFont(clMaroon)});
    Label2 = new TLabel(this, {.Parent = this, .Left = 8, .Top = 218, .Caption = "G:", .Font = OwnFont(clGreen)});
    Label3 = new TLabel(this, {.Parent = this, .Left = 8, .Top = 232, .Caption = "B:", .Font = OwnFont(clNavy)});
    RLabel = new TLabel(this, {.Parent = this, .Left = 24, .Top = 204, .Caption = "0", .Font = OwnFont(clMaroon)});
    GLabel = new TLabel(this, {.Parent = this, .Left = 24, .Top = 218, .Caption = "0", .Font = OwnFont(clGreen)});
    BLabel = new TLabel(this, {.Parent = this, .Left = 24, .Top = 232, .Caption = "0", .Font = OwnFont(clNavy)});
    Label4 = new TLabel(this, {.Parent = this, .Left = 82, .Top = 204, .Caption = "HEX:"});
    HEXLabel = new TLabel(this, {.Parent = this, .Left = 114, .Top = 204, .Caption = "#000000"});
    CoordLabel = new TLabel(this, {.Parent = this, .Left = 82, .Top = 232, .Caption = "X: 0      Y: 0"});

    // The swatch bar: a raised bar whose colour shows around the eyedropper picture.
    Panel1 = new TPanel(this, {.Parent = this,
                               .Left = 8,
                               .Top = 168,
                               .Width = 154,
                               .Height = 25,
                               .Caption = " ",
                               .BevelOuter = bvRaised,
                               .BevelInner = bvNone,
                               .BevelWidth = 1,
                               .Color = clBtnFace});
    Image1 = new TImage(this, {.Parent = Panel1, .Align = alClient, .Center = true, .Transparent = true});
    Image1->Picture->LoadFromResourceName(HInstance, "SWATCH");

    // The magnifier in its sunken, double-bevelled frame.
    Panel2 = new TPanel(this, {.Parent = this,
                               .Left = 8,
                               .Top = 8,
                               .Width = 154,
                               .Height = 154,
                               .Caption = " ",
                               .BevelOuter = bvLowered,
                               .BevelInner = bvRaised,
                               .BevelWidth = 1});
    PaintBox1 = new TPaintBox(this, {.Parent = Panel2, .Align = alClient});

    Timer1 = new TTimer(this, {.Enabled = false, .Interval = 10});
}
