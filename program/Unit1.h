// The picker window: a magnifier, a swatch bar and the colour readouts.
#pragma once

#include <vcl/Classes.h>
#include <vcl/ExtCtrls.h>
#include <vcl/Forms.h>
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

    explicit TForm1(vcl::TComponent* Owner);
};

extern TForm1* Form1;
