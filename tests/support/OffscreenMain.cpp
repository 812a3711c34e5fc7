// Tests of the layer and the form run on Qt's offscreen platform: real widgets, no display.
#include <vcl/Platform.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No session bus: the tray icon stays off the desktop the tests run on.
    setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
    ::testing::InitGoogleTest(&argc, argv);
    vcl::PlatformSession session;
    return RUN_ALL_TESTS();
}
