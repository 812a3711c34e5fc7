// HUEPICK's window on headless sway: a layer surface at its place with the form's own pixels,
// its frame's close box and caption, and the left press that holds the pointer.
#include "support/PositionColour.h"
#include "support/ProcFiles.h"
#include "support/SwaySession.h"
#include "support/TemporaryDirectory.h"
#include "support/XSession.h"

#include <QImage>
#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <signal.h>

using namespace testing_support;

namespace {

constexpr std::uint32_t kFace = 0xD4D0C8, kLight = 0xFFFFFF, kDark = 0x808080;
// The frame's top-left where the form's Left/Top put it, and the client area inside it.
constexpr int kFrameX = 293, kFrameY = 133, kClientX = kFrameX + 3, kClientY = kFrameY + 19;

class WindowOnSway : public ::testing::Test {
protected:
    void SetUp() override { StartPicker({}); }

    void StartPicker(const std::map<std::string, std::string>& env)
    {
        std::string why;
        sway = SwaySession::Start({.outputs = {{1024, 768, 0, 0}, {800, 600, 1024, 100}}}, why);
        if (!sway)
            GTEST_SKIP() << why;
        picker = sway->Start({HUEPICK_BINARY}, env, sway->Path("huepick.log"));
        ASSERT_TRUE(ShownAt(kClientX, kClientY)) << "no window; see " << sway->Path("huepick.log");
    }

    // The magnifier's face shows once the window is mapped and painted there (a program built
    // with the sanitizers on a busy machine takes its time to start).
    bool ShownAt(int clientX, int clientY) const
    {
        return Eventually([&] { return sway->PixelAt(clientX + 85, clientY + 85) == kFace; }, 15000);
    }
    bool BackgroundAt(int x, int y) const
    {
        return Eventually([&] { return sway->PixelAt(x, y) == PositionColour(x, y); });
    }
    // The swatch bar's top-left bevel pixel: light while raised, dark while pressed in.
    std::uint32_t BarCorner() const { return sway->PixelAt(kClientX + 8, kClientY + 168); }

    std::unique_ptr<SwaySession> sway;
    std::unique_ptr<Process> picker;
};

TEST_F(WindowOnSway, TheFormsPixelsAtItsPlaceInNoTaskList)
{
    // Pixel for pixel the picture the X11 window shows, inside the frame at the form's place.
    const QImage golden = QImage(GOLDEN_DIR "/start.png").convertToFormat(QImage::Format_RGB32);
    const auto shown = sway->Capture(kClientX, kClientY, golden.width(), golden.height());
    int mismatches = 0;
    for (int y = 0; y < golden.height(); ++y)
        for (int x = 0; x < golden.width(); ++x)
            mismatches += shown[static_cast<std::size_t>(y * golden.width() + x)] != (golden.pixel(x, y) & 0xFFFFFFu);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(sway->PixelAt(kFrameX, kFrameY), kFace);
    EXPECT_EQ(sway->PixelAt(kFrameX - 1, kFrameY - 1), PositionColour(kFrameX - 1, kFrameY - 1));
    // The frame's caption holds its title in white, and the close box at its end a black cross.
    const auto caption = sway->Capture(kFrameX + 3, kFrameY + 3, 140, 15);
    EXPECT_GT(std::count(caption.begin(), caption.end(), 0xFFFFFFu), 30);
    const auto closeBox = sway->Capture(kFrameX + 175 - 5 - 13, kFrameY + 5, 13, 11);
    EXPECT_GT(std::count(closeBox.begin(), closeBox.end(), 0u), 10);
    // A layer surface is no window of the tree: nothing of the program's process is there.
    EXPECT_EQ(sway->Message("get_tree").find("\"pid\": " + std::to_string(picker->Pid())), std::string::npos);
}

TEST_F(WindowOnSway, ThePressOnTheBarHoldsThePipetteUntilTheReleaseAnywhere)
{
    const VirtualPointer& pointer = sway->Pointer();
    pointer.Move(kClientX + 80, kClientY + 180);
    pointer.Down();
    EXPECT_TRUE(Eventually([&] { return BarCorner() == kDark; }));
    // Far from the window, on the other output: still held, the pipette drawn there, its hot
    // spot's own pixel left to the screen.
    const int farX = 1500, farY = 500;
    pointer.Move(farX, farY);
    EXPECT_TRUE(Eventually([&] {
        const auto around = sway->Capture(farX - 8, farY - 24, 32, 32);
        return std::count(around.begin(), around.end(), 0u) > 20;
    }));
    EXPECT_EQ(sway->PixelAt(farX, farY), PositionColour(farX, farY));
    EXPECT_EQ(BarCorner(), kDark);
    // The swatch takes the colour of the pixel under the hot spot, which tells its position.
    const auto swatch = [&] { return sway->PixelAt(kClientX + 10, kClientY + 170); };
    EXPECT_TRUE(Eventually([&] { return swatch() == PositionColour(farX, farY); }))
        << "the swatch shows the pixel of " << PositionOf(swatch()).x << "," << PositionOf(swatch()).y;
    pointer.Up();
    EXPECT_TRUE(Eventually([&] { return BarCorner() == kLight; }));
    EXPECT_EQ(swatch(), PositionColour(farX, farY));
    EXPECT_TRUE(picker->Running());
}

TEST_F(WindowOnSway, APointerUnpluggedWhileHeldEndsTheHold)
{
    const VirtualPointer& pointer = sway->Pointer();
    pointer.Move(kClientX + 80, kClientY + 180);
    pointer.Down();
    EXPECT_TRUE(Eventually([&] { return BarCorner() == kDark; }));
    pointer.Move(600, 500);
    const auto swatch = [&] { return sway->PixelAt(kClientX + 10, kClientY + 170); };
    ASSERT_TRUE(Eventually([&] { return swatch() == PositionColour(600, 500); }));
    // No release can come from a device that is gone: the hold ends with it, and the reading
    // stays the last one.
    sway->UnplugPointer();
    EXPECT_TRUE(Eventually([&] { return BarCorner() == kLight; }));
    EXPECT_EQ(swatch(), PositionColour(600, 500));
    EXPECT_TRUE(picker->Running());
}

TEST_F(WindowOnSway, ARightPressHoldsNothing)
{
    // Its release away from the window reaches no control: sampling goes on until a button
    // goes up over the bar.
    const VirtualPointer& pointer = sway->Pointer();
    pointer.Move(kClientX + 80, kClientY + 180);
    pointer.Down(3);
    EXPECT_TRUE(Eventually([&] { return BarCorner() == kDark; }));
    pointer.Move(600, 500);
    pointer.Up(3);
    EXPECT_TRUE(Eventually([&] { return sway->PixelAt(kClientX + 10, kClientY + 170) == PositionColour(600, 500); }));
    EXPECT_EQ(BarCorner(), kDark);
    pointer.Move(kClientX + 80, kClientY + 180);
    pointer.Click();
    EXPECT_TRUE(Eventually([&] { return BarCorner() == kLight; }));
}

TEST_F(WindowOnSway, TheCloseBoxHides)
{
    // The close box: 13 x 11 at the caption's right end.
    sway->Pointer().Move(kFrameX + 175 - 5 - 6, kFrameY + 10);
    sway->Pointer().Click();
    EXPECT_TRUE(BackgroundAt(kClientX + 85, kClientY + 85));
    EXPECT_TRUE(picker->Running());
}

TEST_F(WindowOnSway, DraggingTheCaptionMovesTheWindowAlsoOntoTheOtherOutput)
{
    const VirtualPointer& pointer = sway->Pointer();
    const auto drag = [&](int fromX, int fromY, int byX, int byY) {
        pointer.Move(fromX, fromY);
        pointer.Down();
        for (int step = 1; step <= 4; ++step)
            pointer.Move(fromX + byX * step / 4, fromY + byY * step / 4);
        pointer.Up();
    };
    drag(kFrameX + 40, kFrameY + 8, 100, 80);
    EXPECT_TRUE(ShownAt(kClientX + 100, kClientY + 80));
    EXPECT_EQ(sway->PixelAt(kFrameX + 100, kFrameY + 80), kFace);
    EXPECT_TRUE(BackgroundAt(kClientX + 20, kClientY + 20));

    // Onto the second output (from 1024,100): the window goes over to it at the release.
    drag(kFrameX + 140, kFrameY + 88, 1000, 200);
    const int clientX = kClientX + 1100, clientY = kClientY + 280;
    EXPECT_TRUE(ShownAt(clientX, clientY));
    EXPECT_EQ(sway->PixelAt(kFrameX + 1100, kFrameY + 280), kFace);

    // Readings from the window's new place are exact: a drag from its bar onto the first output.
    pointer.Move(clientX + 80, clientY + 180);
    pointer.Down();
    pointer.Move(700, 300);
    EXPECT_TRUE(Eventually([&] { return sway->PixelAt(clientX + 10, clientY + 170) == PositionColour(700, 300); }));
    pointer.Up();
}

TEST_F(WindowOnSway, TheProgramEndsOnSigtermAndWhenTheCompositorGoes)
{
    // SIGTERM ends it as a double click on its icon does.
    kill(picker->Pid(), SIGTERM);
    EXPECT_EQ(picker->WaitFor(std::chrono::seconds(20)), 0);

    // A compositor that goes away ends it, with one line of why, rather than leave it spinning
    // or crash it. Its log outlives the session's folder, to be read once it ended.
    const TemporaryDirectory logs;
    const std::string log = logs.Path() + "/huepick.log";
    picker = sway->Start({HUEPICK_BINARY}, {}, log);
    ASSERT_TRUE(ShownAt(kClientX, kClientY));
    // Mid-drag, with captures in flight.
    sway->Pointer().Move(kClientX + 80, kClientY + 180);
    sway->Pointer().Down();
    sway->Pointer().Move(600, 500);
    EXPECT_TRUE(Eventually([&] { return sway->PixelAt(kClientX + 10, kClientY + 170) == PositionColour(600, 500); }));
    sway.reset();
    EXPECT_EQ(picker->WaitFor(std::chrono::seconds(20)), 1);
    std::ifstream in(log);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "The Wayland connection broke. Did the Wayland compositor die?\n");
    ExpectNoSanitizerReport(logs.Path());
}

// DISPLAY set beside a compositor that lets the picker read the screen: the window is on the
// compositor, not on the X server.
class WindowOnSwayWithDisplaySet : public WindowOnSway {
protected:
    void SetUp() override { StartPicker({{"DISPLAY", x.Display()}}); }
    XSession x{{.windowManager = false}};
};

TEST_F(WindowOnSwayWithDisplaySet, TheWaylandPathIsTaken) { EXPECT_TRUE(picker->Running()); }

TEST(OnSway, APlaceOnNoOutputIsTakenOnTheFirstOne)
{
    std::string why;
    auto sway = SwaySession::Start({.outputs = {{1024, 768, 500, 300}}}, why);
    if (!sway)
        GTEST_SKIP() << why;
    auto picker = sway->Start({HUEPICK_BINARY}, {}, sway->Path("huepick.log"));
    const int clientX = 500 + kClientX, clientY = 300 + kClientY;
    ASSERT_TRUE(Eventually([&] { return sway->PixelAt(clientX + 85, clientY + 85) == kFace; }, 15000));
    // The pointer's place counts from there too.
    sway->Pointer().Move(clientX + 80, clientY + 180);
    sway->Pointer().Down();
    sway->Pointer().Move(1200, 900);
    const auto swatch = [&] { return sway->PixelAt(clientX + 10, clientY + 170); };
    EXPECT_TRUE(Eventually([&] { return swatch() == PositionColour(1200, 900); }))
        << "the swatch shows the pixel of " << PositionOf(swatch()).x << "," << PositionOf(swatch()).y;
    sway->Pointer().Up();
}

TEST(OnSway, SigtermEndsTheProgramWhileTheCompositorAnswersNothing)
{
    // A compositor stopped (alive, its sockets open) answers none of the program's requests.
    struct Case {
        const char* when;
        bool read;     // dragged from the bar until the swatch shows the pixel under the pointer
        bool release;  // and released
    };
    const Case cases[] = {
        {"at rest, after a reading", true, true},
        {"mid-drag, with captures in flight", true, false},
        // The press reaches the program, whose first reading connects to the compositor for the
        // screen: it stops before it answers that.
        {"at the first reading", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        // Stopped right after the press, sway may not have passed it on yet: the program then
        // starts no capture, which shows as no capture thread, and the case is run again.
        bool ran = false;
        for (int attempt = 0; attempt < 5 && !ran; ++attempt) {
            std::string why;
            auto sway = SwaySession::Start({}, why);
            if (!sway)
                GTEST_SKIP() << why;
            auto picker = sway->Start({HUEPICK_BINARY}, {}, sway->Path("huepick.log"));
            ASSERT_TRUE(Eventually([&] { return sway->PixelAt(kClientX + 85, kClientY + 85) == kFace; }, 15000));
            sway->Pointer().Move(kClientX + 80, kClientY + 180);
            sway->Pointer().Down();
            if (c.read) {
                sway->Pointer().Move(600, 500);
                ASSERT_TRUE(
                    Eventually([&] { return sway->PixelAt(kClientX + 10, kClientY + 170) == PositionColour(600, 500); }));
            }
            if (c.release) {
                sway->Pointer().Up();
                ASSERT_TRUE(Eventually([&] { return sway->PixelAt(kClientX + 8, kClientY + 168) == kLight; }));
            }
            const auto stopped = sway->StopCompositor();
            ran = Eventually([&] { return Wakeups(picker->Pid(), "huepick-screen") >= 0; });
            if (ran) {
                kill(picker->Pid(), SIGTERM);
                EXPECT_EQ(picker->WaitFor(std::chrono::seconds(20)), 0) << WhyNoWindow(*picker);
            }
        }
        EXPECT_TRUE(ran) << "the program never started its capture";
    }
}

TEST(OnSway, QtsX11PlatformChosenWhereNoXServerAnswersIsSetAside)
{
    std::string why;
    auto sway = SwaySession::Start({}, why);
    if (!sway)
        GTEST_SKIP() << why;
    // No X server to open: the window is on the compositor.
    auto picker = sway->Start({HUEPICK_BINARY}, {{"QT_QPA_PLATFORM", "xcb"}}, sway->Path("huepick.log"));
    EXPECT_TRUE(Eventually([&] { return sway->PixelAt(kClientX + 85, kClientY + 85) == kFace; }, 15000));
    EXPECT_TRUE(picker->Running());
}

// Without Qt's Wayland platform (an empty folder mounted over Qt's platforms, in a mount
// namespace of the program's own) it names the package in one line and ends, where Qt would abort.
TEST(OnSway, WithoutQtsWaylandPlatformItNamesThePackageToInstall)
{
    std::string why;
    auto sway = SwaySession::Start({}, why);
    if (!sway)
        GTEST_SKIP() << why;
    const std::string platforms = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms";
    const auto hidden = [&](const std::string& program) {
        return std::vector<std::string>{"unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                                        "mount -t tmpfs none \"$0\" && exec \"$1\"", platforms, program};
    };
    auto probe = sway->Start(hidden("true"));
    if (probe->WaitFor(std::chrono::seconds(20)) != 0)
        GTEST_SKIP() << "no mount namespace of its own for a program here";

    auto picker = sway->Start(hidden(HUEPICK_BINARY), {}, sway->Path("huepick.log"));
    EXPECT_EQ(picker->WaitFor(std::chrono::seconds(20)), 1);
    std::ifstream log(sway->Path("huepick.log"));
    const std::string said{std::istreambuf_iterator<char>(log), {}};
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("install the package qt6-wayland"), std::string::npos) << said;
}

}  // namespace
