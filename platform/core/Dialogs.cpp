/*
 * Gives message boxes a title and uniform line ends before the backend shows them.
 */
#include "Backend.h"
#include "MessageBox.h"

#include <vcl/Dialogs.h>

namespace vcl {

// A carriage return becomes one line feed and swallows a line feed right after it, so "a\r\nb\rc"
// becomes "a\nb\nc".
std::string MessageLines(const std::string& text)
{
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            lines += text[i];
            continue;
        }
        lines += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return lines;
}

int OpenMessageBox(const std::string& title, const std::string& text, TMsgDlgType type)
{
    return backend::ShowMessageBox(title, MessageLines(text), type);
}

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons, int)
{
    // Indexed by DlgType, so the order must follow the values of TMsgDlgType.
    static const char* const titles[] = {"Warning", "Error", "Information", "Confirm"};
    return OpenMessageBox(titles[DlgType], Msg, DlgType);
}

}  // namespace vcl
