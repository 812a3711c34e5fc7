// The layer's shared rules as the Windows backend applies them, run under Wine: the shift state
// a handler sees, the lines a message box shows, one GDI font per font shape, one handle per
// cursor resource, and ticks that cannot read the screen.
#include "support/FakeScreen.h"
#include "support/MessageTextCases.h"
#include "support/ShownReading.h"
#include "win32/Win32Painting.h"

#include <vcl/Dialogs.h>
#include <vcl/ExtCtrls.h>
#include <vcl/Forms.h>
#include <vcl/Platform.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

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

// Closes every message box this thread opens, counting them.
int boxesClosed = 0;
void CALLBACK CloseEveryBox(HWND, UINT, UINT_PTR, DWORD)
{
    HWND box = FindWindowA("#32770", nullptr);
    if (!box || GetWindowThreadProcessId(box, nullptr) != GetCurrentThreadId())
        return;
    ++boxesClosed;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

// Runs this thread's messages until the condition holds, for at most 10 s.
void RunMessagesUntil(const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start < 10000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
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
    vcl::PlatformSession session;
    EXPECT_EQ(vcl::LoadCursorA(vcl::HInstance, "NOPE"), nullptr);
    EXPECT_NE(vcl::LoadCursorA(vcl::HInstance, "PIPETKA"), nullptr);
    EXPECT_EQ(vcl::LoadCursorA(vcl::HInstance, "PIPETKA"), vcl::LoadCursorA(vcl::HInstance, "PIPETKA"));
}

TEST(WindowsLayer, TicksThatCannotReadTheScreenShowNothingNew)
{
    using testing_support::ShownReading;
    vcl::PlatformSession session;
    testing_support::FakeScreen screen;
    const vcl::ScopedScreen useFake(screen);
    vcl::Application->CreateForm(Form1);
    std::vector<ShownReading> seen;
    testing_support::NoteEveryTick(seen, [&] { screen.pointer = {300 + screen.captures, 400}; });
    boxesClosed = 0;
    const UINT_PTR closer = SetTimer(nullptr, 0, 20, CloseEveryBox);
    const auto ticksFor = [&](int captures) {
        const int until = screen.captures + captures;
        RunMessagesUntil([&] { return screen.captures >= until; });
    };

    // Through the backend's own timer: first with no reading yet, then after one in the same hold.
    Form1->Panel1->MousePressed(mbLeft, vcl::ssLeft, {5, 5});
    for (const char* before : {"no reading ever", "a reading earlier in the hold"}) {
        screen.unreadable = true;
        const ShownReading shown = ShownReading::Now();
        seen.clear();
        ticksFor(30);
        EXPECT_GE(seen.size(), 29u) << before;
        EXPECT_EQ(testing_support::FirstOtherThan(seen, shown), nullptr) << before;
        screen.unreadable = false;
        ticksFor(3);
        EXPECT_EQ(Form1->Panel1->Color, testing_support::FakeScreen::PatternAt(screen.pointer.X, screen.pointer.Y));
    }
    Form1->Panel1->MouseReleased(mbLeft, 0, {5, 5});
    KillTimer(nullptr, closer);
    EXPECT_EQ(boxesClosed, 0) << "a screen that cannot be read is no error to show";
    delete Form1;
    Form1 = nullptr;
}
