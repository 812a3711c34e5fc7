// A fresh picker window for each test, built as the program builds it, and gone afterwards.
#pragma once

#include "Unit1.h"
#include "support/ModalBoxes.h"

#include <vcl/Forms.h>

#include <gtest/gtest.h>

namespace testing_support {

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override { vcl::Application->CreateForm(Form1); }
    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
        vcl::Screen->Cursor = vcl::crDefault;
        if (vcl::Application->Terminated())
            AllowLoopsAgain();
    }
};

// The window shown, with its close queries counted.
class ShownPickerTest : public PickerTest {
protected:
    void SetUp() override
    {
        PickerTest::SetUp();
        Form1->Show();
        const vcl::TCloseQueryEvent original = Form1->OnCloseQuery;
        Form1->OnCloseQuery = [this, original](vcl::TObject* sender, bool& canClose) {
            ++closeQueries;
            original(sender, canClose);
        };
    }
    void TrayClick(vcl::TMouseButton button) { Form1->TrayIcon1Click(Form1->TrayIcon1, button, 0, 1200, 1000); }

    int closeQueries = 0;
};

}  // namespace testing_support
