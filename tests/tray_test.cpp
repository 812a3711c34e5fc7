// The tray icon's commands and the close request, at the handlers, with the boxes closed by the
// test.
#include "support/PickerFixture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vcl;
using testing_support::ModalBoxes;

using TrayCommands = testing_support::ShownPickerTest;

TEST_F(TrayCommands, RightClickShowsTheAboutBoxWithTheWindowHiddenAndShowsItAfter)
{
    // Starts once from a shown and once from a hidden window: the box's end shows the window in
    // both cases, rather than restoring the earlier state.
    for (const bool shownBefore : {true, false}) {
        Form1->Visible = shownBefore;
        bool hiddenDuringBox = false;
        ModalBoxes boxes({[&](QMessageBox& box) {
            // Sampled while the box is open, because the window is shown again by the time
            // TrayClick returns.
            hiddenDuringBox = !Form1->Visible;
            EXPECT_EQ(box.windowTitle(), "Information");
            EXPECT_EQ(box.icon(), QMessageBox::Information);
            EXPECT_EQ(box.text(), "HUEPICK\n\nMade by the HUEPICK developers\n\nWrite to us through the HUEPICK issue tracker");
            EXPECT_EQ(box.buttons().size(), 1);
            ModalBoxes::Ok(box);
        }});
        TrayClick(mbRight);
        // Without a box the handler's own expectations would not run, so the count has to be
        // checked too.
        EXPECT_EQ(boxes.Opened(), 1);
        EXPECT_TRUE(hiddenDuringBox);
        EXPECT_TRUE(Form1->Visible) << "shown before: " << shownBefore;
    }
}

TEST_F(TrayCommands, LeftClickTogglesAndKeepsThePlace)
{
    const TRect place = Form1->BoundsRect();
    TrayClick(mbLeft);
    EXPECT_FALSE(Form1->Visible);
    TrayClick(mbLeft);
    EXPECT_TRUE(Form1->Visible);
    EXPECT_EQ(Form1->BoundsRect(), place);
}

TEST_F(TrayCommands, WhatTheIconReportsBecomesClicksAndDoubleClicks)
{
    TRxTrayIcon& icon = *Form1->TrayIcon1;
    icon.ActionReported(TrayAction::MiddleClick, {5, 5});
    EXPECT_TRUE(Form1->Visible);  // the middle button does nothing

    // Two clicks further apart than a double click toggle twice.
    icon.ActionReported(TrayAction::Click, {5, 5});
    EXPECT_FALSE(Form1->Visible);
    // Waits 100 ms past the interval, so 500 ms where it is 400. A second click inside it would
    // count as a double click and end the program.
    std::this_thread::sleep_for(std::chrono::milliseconds(QApplication::doubleClickInterval() + 100));
    icon.ActionReported(TrayAction::Click, {5, 5});
    EXPECT_TRUE(Form1->Visible);
    EXPECT_FALSE(Application->Terminated());

    // The window is visible here, so a click that still got through the disabled icon would hide
    // it.
    icon.Enabled = false;
    icon.ActionReported(TrayAction::Click, {5, 5});
    EXPECT_TRUE(Form1->Visible);
}

TEST_F(TrayCommands, ACloseRequestIsRefusedAndHides)
{
    Form1->CloseRequested();
    EXPECT_EQ(closeQueries, 1);
    EXPECT_FALSE(Form1->Visible);
    EXPECT_FALSE(Application->Terminated());
    Form1->CloseRequested();  // hidden already: stays hidden
    EXPECT_FALSE(Form1->Visible);
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(TrayCommands, WhileTheBoxIsOpenALeftClickTogglesTheWindow)
{
    bool shownBesideBox = false;
    ModalBoxes boxes({[&](QMessageBox& box) {
        // The right click has hidden the window, so this toggle shows it while the box's loop is
        // still running.
        TrayClick(mbLeft);
        shownBesideBox = Form1->Visible && box.isVisible();
        ModalBoxes::Ok(box);
    }});
    TrayClick(mbRight);
    EXPECT_TRUE(shownBesideBox);
    EXPECT_TRUE(Form1->Visible);
}

TEST_F(TrayCommands, WhileTheBoxIsOpenARightClickOpensASecondOne)
{
    bool shownAfterSecond = false, firstStillOpen = false;
    // Handlers are taken in the order the boxes open. The second box runs nested inside this
    // handler, so it closes first, and the outer TrayClick returns only after the first box is
    // closed as well.
    ModalBoxes boxes({[&](QMessageBox& first) {
                          TrayClick(mbRight);  // runs the second box to its end, below
                          // The end of the second box already shows the window, although the first
                          // is still open; both flags must be read before Ok closes the first.
                          shownAfterSecond = Form1->Visible;
                          firstStillOpen = first.isVisible();
                          ModalBoxes::Ok(first);
                      },
                      [](QMessageBox& second) { ModalBoxes::Ok(second); }});
    TrayClick(mbRight);
    EXPECT_EQ(boxes.Opened(), 2);
    EXPECT_TRUE(shownAfterSecond);
    EXPECT_TRUE(firstStillOpen);
    EXPECT_TRUE(Form1->Visible);
}
