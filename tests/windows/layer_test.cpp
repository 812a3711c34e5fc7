// The layer's shared rules as the Windows backend applies them, run under Wine: the shift state
// a handler sees, the lines a message box shows, one GDI font per font shape, one handle per
// cursor resource.
#include "support/MessageTextCases.h"
#include "win32/Win32Painting.h"

#include <vcl/Dialogs.h>
#include <vcl/ExtCtrls.h>
#include <vcl/Forms.h>
#include <vcl/Platform.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using vcl::TMouseButton;
using vcl::TShiftState;
using vcl::mbLeft;
using vcl::mbMiddle;
using vcl::mbRight;

namespace {

// Keys down as the keyboard state of this thread has them, for GetKeyState.
void HoldKeys(bool alt)
{
    BYTE keys[256] = {};
    if (alt)
        keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
}

// Closes the first message box this thread opens, noting its text.
std::string boxText;
void CALLBACK CloseBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND box = FindWindowA("#32770", "Information");
    if (!box || GetWindowThreadProcessId(box, nullptr) != GetCurrentThreadId())
        return;
    char text[256] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    boxText = text;
    KillTimer(nullptr, timer);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

}  // namespace

TEST(WindowsLayer, ShiftStateCarriesKeysButtonsAndTheDoubleClickOfEveryButton)
{
    struct Case {
        UINT message;
        WPARAM keys;
        bool alt;
        TMouseButton expectedButton;
        TShiftState expected;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, false, mbLeft, vcl::ssLeft},
        {WM_LBUTTONDOWN, MK_LBUTTON, true, mbLeft, vcl::ssLeft | vcl::ssAlt},
        {WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON | MK_SHIFT | MK_CONTROL, false, mbRight,
         vcl::ssRight | vcl::ssLeft | vcl::ssShift | vcl::ssCtrl},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, false, mbLeft, vcl::ssLeft | vcl::ssDouble},
        {WM_RBUTTONDBLCLK, MK_RBUTTON, true, mbRight, vcl::ssRight | vcl::ssAlt | vcl::ssDouble},
        {WM_MBUTTONDBLCLK, MK_MBUTTON, false, mbMiddle, vcl::ssMiddle | vcl::ssDouble},
    };
    vcl::PlatformSession session;
    vcl::TForm form(vcl::Application, {.ClientWidth = 60, .ClientHeight = 40, .Caption = "Shift state"});
    auto* panel = new vcl::TPanel(&form, {.Parent = &form, .Width = 60, .Height = 40});
    form.Show();
    // The panel covers the form: what the form's window hears at (5, 6) reaches the panel.
    HWND window = FindWindowA("HuepickControl", "Shift state");
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        TMouseButton button = mbLeft;
        TShiftState shift = 0xFFFFu;
        panel->OnMouseDown = [&](vcl::TObject*, TMouseButton b, TShiftState s, int, int) {
            button = b;
            shift = s;
        };
        HoldKeys(c.alt);
        SendMessageA(window, c.message, c.keys, MAKELPARAM(5, 6));
        HoldKeys(false);
        EXPECT_EQ(button, c.expectedButton) << "case " << &c - cases;
        EXPECT_EQ(shift, c.expected) << "case " << &c - cases;
        const UINT release = c.expectedButton == mbLeft ? WM_LBUTTONUP : c.expectedButton == mbRight ? WM_RBUTTONUP : WM_MBUTTONUP;
        SendMessageA(window, release, 0, MAKELPARAM(5, 6));
    }
}

TEST(WindowsLayer, CarriageReturnsBreakTheLineInAMessageBox)
{
    vcl::PlatformSession session;
    for (const MessageTextCase& c : kMessageTextCases) {
        boxText.clear();
        SetTimer(nullptr, 0, 20, CloseBox);
        vcl::MessageDlg(c.text, vcl::mtInformation, {vcl::mbOK}, 0);
        EXPECT_EQ(boxText, c.shown) << "text: " << c.text;
    }
}

TEST(WindowsLayer, OneGdiFontPerShapeWhateverItsColour)
{
    vcl::PlatformSession session;
    vcl::TFont black, red, larger;
    red.Color = vcl::clRed;
    larger.Height = -14;
    EXPECT_EQ(vcl::win32::FontOf(black), vcl::win32::FontOf(red));
    EXPECT_NE(vcl::win32::FontOf(black), vcl::win32::FontOf(larger));
}

TEST(WindowsLayer, ACursorResourceIsOneHandle)
{
    EXPECT_EQ(vcl::LoadCursorA(vcl::HInstance, "NOPE"), nullptr);
    EXPECT_NE(vcl::LoadCursorA(vcl::HInstance, "PIPETKA"), nullptr);
    EXPECT_EQ(vcl::LoadCursorA(vcl::HInstance, "PIPETKA"), vcl::LoadCursorA(vcl::HInstance, "PIPETKA"));
}
