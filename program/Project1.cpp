// HUEPICK: a screen colour picker that lives in the notification area.
#include "Unit1.h"

#include <vcl/Forms.h>
#include <vcl/ProgramEntry.h>
#include <vcl/WinApi.h>

using namespace vcl;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    Application->Initialize();
    // A tool-window application window: the program never gets a taskbar button.
    SetWindowLongA(Application->Handle, GWL_EXSTYLE, GetWindowLongA(Application->Handle, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    Application->Title = "HUEPICK";
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
