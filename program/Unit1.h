// The picker window: a magnifier, a swatch bar and the colour readouts.
#pragma once

#include <vcl/Classes.h>
#include <vcl/ExtCtrls.h>
#include <vcl/Forms.h>
#include <vcl/RXShell.h>
#include <vcl/StdCtrls.h>

class TForm1 : public vcl::TForm {
public:
    vcl::TPanel* Panel1;
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    vcl::TLabel* Label3;
    vcl::TLabel* RLabel;
    vcl::TLabel* GLabel;
    vcl::TLabel* BLabel;
    vcl::TLabel* Label4;
    vcl::TLabel* HEXLabel;
    vcl::TImage* Image1;
    vcl::TTimer* Timer1;
    vcl::TLabel* CoordLabel;
    vcl::TPanel* Panel2;
    vcl::TPaintBox* PaintBox1;
    vcl::TRxTrayIcon* TrayIcon1;

    void Panel1MouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
    void Panel1MouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
    void FormCreate(vcl::TObject* Sender);
    void Timer1Timer(vcl::TObject* Sender);
    void TrayIcon1Click(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
    void FormCloseQuery(vcl::TObject* Sender, bool& CanClose);
    void TrayIcon1DblClick(vcl::TObject* Sender);

    explicit TForm1(vcl::TComponent* Owner);
};

// The pipette's number in the screen's cursor table.
inline constexpr int crPipette = 20;

// What a right click on the tray icon tells: five lines, broken by carriage returns.
inline constexpr const char* AboutText =
    "HUEPICK\r"
    "\r"
    "Made by the HUEPICK developers\r"
    "\r"
    "Write to us through the HUEPICK issue tracker";

extern TForm1* Form1;
