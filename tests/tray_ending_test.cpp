// The ways the program ends, each test on a platform of its own: an Application told to
// terminate stays so, and a later test must not pass on an end an earlier one asked for.
#include "support/PickerFixture.h"

#include <vcl/Platform.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vcl;
using testing_support::ModalBoxes;

namespace {

// A fresh toolkit, screen and application on Qt's offscreen platform, without a session bus
// (the tray icon stays off the desktop the tests run on).
struct OwnPlatform {
    static bool Offscreen()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
        return true;
    }
    bool offscreen = Offscreen();
    PlatformSession session;
};

class TrayCommands : private OwnPlatform, public testing_support::ShownPickerTest {};
class MainForm : private OwnPlatform, public ::testing::Test {};

}  // namespace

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

TEST_F(MainForm, ClosingTheMainFormOfAProgramThatAllowsItEndsTheProgram)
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
}
