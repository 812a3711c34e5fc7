#include "Unit1.h"

#include "readouts/Readouts.h"

#include <vcl/Dialogs.h>
#include <vcl/Graphics.h>
#include <vcl/WinApi.h>

#include <memory>

using namespace vcl;

TForm1* Form1 = nullptr;

namespace {

// The screen area around the pointer: 9 pixels left of and above it, 8 right of and below.
constexpr int HalfSize = 9;
// 150 / 18 = 8 1/3: the pointer's pixel, source column and row 9, fills magnifier pixels
// 75 to 83 on both axes. Its top-left corner is the reading; the marker outlines the block.
constexpr int SamplePoint = 75;
constexpr int MarkerFar = 83;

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

    TrayIcon1 = new TRxTrayIcon(this, {.Hint = "", .Active = true, .Enabled = true});
    TrayIcon1->Icon->LoadFromResourceName(HInstance, "TRAYICON");

    OnCreate = Closure(this, &TForm1::FormCreate);
    OnCloseQuery = Closure(this, &TForm1::FormCloseQuery);
    Panel1->OnMouseDown = Closure(this, &TForm1::Panel1MouseDown);
    Panel1->OnMouseUp = Closure(this, &TForm1::Panel1MouseUp);
    Image1->OnMouseDown = Closure(this, &TForm1::Panel1MouseDown);
    Image1->OnMouseUp = Closure(this, &TForm1::Panel1MouseUp);
    Timer1->OnTimer = Closure(this, &TForm1::Timer1Timer);
    TrayIcon1->OnClick = Closure(this, &TForm1::TrayIcon1Click);
    TrayIcon1->OnDblClick = Closure(this, &TForm1::TrayIcon1DblClick);
}

void TForm1::Panel1MouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
    Screen->Cursor = crPipette;
    Panel1->BevelOuter = bvLowered;
    Timer1->Enabled = true;
}

void TForm1::Panel1MouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    Screen->Cursor = crDefault;
    Panel1->BevelOuter = bvRaised;
    Timer1->Enabled = false;
}

void TForm1::FormCreate(TObject*)
{
    Screen->Cursors[crPipette] = LoadCursorA(HInstance, "PIPETKA");
}

void TForm1::Timer1Timer(TObject*)
{
    // Declared in this order, they are released in the other: the screen's device context
    // first, then the canvas, on every way out.
    const auto ScreenCanvas = std::make_unique<TCanvas>();
    const WindowDC ScreenDC(0);
    TPoint P;
    GetCursorPos(&P);

    ScreenCanvas->Handle = ScreenDC;
    const TRect Source{P.X - HalfSize, P.Y - HalfSize, P.X + HalfSize, P.Y + HalfSize};
    const TRect Dest{0, 0, PaintBox1->Width, PaintBox1->Height};
    PaintBox1->Canvas->CopyRect(Dest, ScreenCanvas.get(), Source);

    // The reading comes from the magnifier, and the swatch changes before the texts.
    Panel1->Color = PaintBox1->Canvas->Pixels[SamplePoint][SamplePoint];
    CoordLabel->Caption = readouts::CoordinateText(P);
    const readouts::ChannelTexts Channels = readouts::ChannelTextsOf(PaintBox1->Canvas->Pixels[SamplePoint][SamplePoint]);
    RLabel->Caption = Channels.Red;
    GLabel->Caption = Channels.Green;
    BLabel->Caption = Channels.Blue;
    HEXLabel->Caption = readouts::HexCode(Panel1->Color);

    // Drawn after every read, so no reading ever sees it.
    PaintBox1->Canvas->Pen->Color = readouts::MarkerColor(Panel1->Color);
    PaintBox1->Canvas->MoveTo(SamplePoint, SamplePoint);
    PaintBox1->Canvas->LineTo(MarkerFar, SamplePoint);
    PaintBox1->Canvas->LineTo(MarkerFar, MarkerFar);
    PaintBox1->Canvas->LineTo(SamplePoint, MarkerFar);
    PaintBox1->Canvas->LineTo(SamplePoint, SamplePoint);
}

void TForm1::TrayIcon1Click(TObject*, TMouseButton Button, TShiftState, int, int)
{
    if (Button == mbRight) {
        // The box runs its own loop: clicks on the icon keep working while it is open.
        Form1->Hide();
        MessageDlg(AboutText, mtInformation, {mbOK}, 0);
        Form1->Show();
    } else {
        Form1->Visible = !Form1->Visible;
    }
}

void TForm1::FormCloseQuery(TObject*, bool& CanClose)
{
    // Closing only hides: the program lives in the notification area.
    CanClose = false;
    Form1->Hide();
}

void TForm1::TrayIcon1DblClick(TObject*)
{
    TrayIcon1->Active = false;
    Application->Terminate();
}
