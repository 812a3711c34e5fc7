// Message boxes.
#pragma once

#include <initializer_list>
#include <string>

namespace vcl {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };

class TMsgDlgButtons {
public:
    TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (TMsgDlgBtn b : buttons)
            bits_ |= 1u << b;
    }
    bool Contains(TMsgDlgBtn b) const { return bits_ & (1u << b); }

private:
    unsigned bits_ = 0;
};

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

// Shows a modal box centred on the screen and waits, running the message loop, until it is
// closed. Carriage returns in Msg break lines. Returns the button's result, or mrCancel when
// closed otherwise or ended by Application->Terminate.
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);

}  // namespace vcl
