#include "Backend.h"

#include <vcl/Dialogs.h>

namespace vcl {

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons, int)
{
    static const char* const titles[] = {"Warning", "Error", "Information", "Confirm"};
    return backend::ShowMessageBox(titles[DlgType], Msg, DlgType);
}

}  // namespace vcl
