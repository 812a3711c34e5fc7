// The ways the program ends. Kept apart: a process whose Application was told to
// terminate stays so.
#include "support/PickerFixture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vcl;
using testing_support::ModalBoxes;

using TrayCommands = testing_support::ShownPickerTest;

TEST_F(TrayCommands, TwoQuickClicksFromAHostWithoutDoubleClicksEndTheProgram)
{
    // A StatusNotifierItem host reports each activation as a click.
    Form1->TrayIcon1->ActionReported(TrayAction::Click, {5, 5});
    EXPECT_FALSE(Form1->Visible);  // the first click toggles, as before a double click
    Form1->TrayIcon1->ActionReported(TrayAction::Click, {5, 5});
    EXPECT_FALSE(Form1->TrayIcon1->Active);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(closeQueries, 0);
}

TEST_F(TrayCommands, WhileTheBoxIsOpenADoubleClickEndsBothLoops)
{
    ModalBoxes boxes({[](QMessageBox&) { Form1->TrayIcon1->ActionReported(TrayAction::DoubleClick, {5, 5}); }});
    TrayClick(mbRight);  // returns once the double click has ended the box's loop
    EXPECT_EQ(boxes.Opened(), 1);
    EXPECT_TRUE(Form1->Visible);
    EXPECT_FALSE(Form1->TrayIcon1->Active);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(closeQueries, 0);
}

TEST(MainForm, ClosingTheMainFormOfAProgramThatAllowsItEndsTheProgram)
{
    struct PlainForm : TForm {
        explicit PlainForm(TComponent* owner) : TForm(owner, {.ClientWidth = 100, .ClientHeight = 50}) {}
    };
    PlainForm* form = nullptr;
    Application->CreateForm(form);
    ASSERT_EQ(Application->MainForm(), form);
    form->Show();
    form->CloseRequested();
    EXPECT_FALSE(form->Visible);
    EXPECT_TRUE(Application->Terminated());
    delete form;
    EXPECT_EQ(Application->MainForm(), nullptr);
    testing_support::AllowLoopsAgain();
}
