// A message box shows its text's lines: a carriage return breaks the line, as it does on
// Windows, where the same table is checked.
#include "support/MessageTextCases.h"
#include "support/ModalBoxes.h"

#include <vcl/Dialogs.h>

#include <gtest/gtest.h>

using testing_support::ModalBoxes;

TEST(MessageText, CarriageReturnsBreakTheLine)
{
    for (const MessageTextCase& c : kMessageTextCases) {
        QString shown;
        ModalBoxes boxes({[&](QMessageBox& box) {
            shown = box.text();
            ModalBoxes::Ok(box);
        }});
        vcl::MessageDlg(c.text, vcl::mtInformation, {vcl::mbOK}, 0);
        EXPECT_EQ(boxes.Opened(), 1);
        EXPECT_EQ(shown.toStdString(), c.shown) << "text: " << c.text;
    }
}
