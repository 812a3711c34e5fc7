// The program on headless GNOME (mutter with its Xwayland, pipewire and the desktop portal):
// its window at its place above Wayland windows, the portal's dialog once a run, exact readings
// of a Wayland window and an X11 one as mutter's own screen cast sees them, a refusal, faults in
// the middle of a drag, nothing running or written while idle, and the close box where no tray
// exists. Each test has a mutter of its own.
#include "support/Desktop.h"
#include "support/MagnifierCheck.h"
#include "support/MutterSession.h"
#include "support/PickerOnGnome.h"
#include "support/PositionColour.h"
#include "support/PortalDialog.h"
#include "support/ProcFiles.h"
#include "support/SessionFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <regex>
#include <thread>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// A pattern of its own in an X11 window: Xwayland holds its pixels, the screen shows them.
constexpr ScreenBox kX11Pattern = {900, 100, 200, 200};
std::uint32_t X11Pattern(int x, int y) { return PositionColour(x, y) ^ 0x800080; }

// The window's pixels but the swatch bar's rows (164 .. 195): the magnifier and the readouts,
// which hold the whole reading.
std::vector<std::uint32_t> WithoutTheBar(std::vector<std::uint32_t> pixels, int width)
{
    pixels.erase(pixels.begin() + 164 * width, pixels.begin() + 196 * width);
    return pixels;
}

// Where two pictures of the window differ, for a failure's message.
std::string Changes(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after, int width)
{
    if (before.size() != after.size())
        return "the window's size changed";
    int count = 0, left = width, top = 1 << 20, right = -1, bottom = -1;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) {
            const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    return std::to_string(count) + " pixels changed between " + std::to_string(left) + "," + std::to_string(top) +
           " and " + std::to_string(right) + "," + std::to_string(bottom);
}

struct Spot {
    const char* where;
    int x, y;
};
const Spot kSpots[] = {
    {"on the Wayland window", 700, 500},
    {"on the X11 window", 1000, 200},
    {"the screen's last pixel", MutterSession::kWidth - 1, MutterSession::kHeight - 1},
};

class PickerOnGnomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        mutter = MutterSession::Start({}, why);
        if (!mutter)
            GTEST_SKIP() << why;
        mutter->X().ShowPattern(kX11Pattern.x, kX11Pattern.y, kX11Pattern.width, kX11Pattern.height,
                                [](int x, int y) { return X11Pattern(kX11Pattern.x + x, kX11Pattern.y + y); });
        const int cx = kX11Pattern.x + kX11Pattern.width / 2, cy = kX11Pattern.y + kX11Pattern.height / 2;
        ASSERT_TRUE(Eventually([&] { return mutter->PixelAt(cx, cy) == X11Pattern(cx, cy); }, 10000));
        picker = std::make_unique<PickerOnGnome>(*mutter);
    }

    // The first press of a run, held until the dialog shows however long the program takes to
    // ask, then let go: the dialog is approved (or cancelled).
    void Consent(bool share = true) const
    {
        picker->Focus();
        ASSERT_TRUE(AskWhileHeld()) << "no dialog";
        ASSERT_TRUE(AnswerPortalDialog(*mutter, share, picker->Box())) << "the dialog could not be answered";
    }
    bool AskWhileHeld() const
    {
        picker->PressOnBar();
        const bool shown = Eventually([&] { return FindPortalDialog(*mutter, picker->Box()).has_value(); }, 30000);
        mutter->Pointer().Up();
        return shown;
    }
    // The swatch is the pointer's pixel as mutter's screen cast shows it, and the magnifier the
    // 18 x 18 around it but for the marker.
    void ExpectReading(const Spot& s) const
    {
        std::uint32_t seen = 0;
        EXPECT_TRUE(Eventually([&] { return (seen = picker->Swatch()) == mutter->PixelAt(s.x, s.y); }, 5000))
            << s.where << ": the swatch shows " << std::hex << seen << ", the screen " << mutter->PixelAt(s.x, s.y);
        int wrong = 0;
        EXPECT_TRUE(Eventually([&] {
            wrong = WrongMagnifierPixels(picker->Magnifier(), mutter->Capture(s.x - 9, s.y - 9, 18, 18));
            return wrong == 0;
        }, 5000)) << s.where << ": " << wrong << " magnifier pixels are not the screen's";
    }
    void DragAndRead(const Spot& s) const
    {
        picker->DragTo(s.x, s.y);
        ExpectReading(s);
    }
    // No dialog shows for a while.
    bool NoDialogFor(std::chrono::milliseconds time) const
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
            if (FindPortalDialog(*mutter, picker->Box()))
                return false;
        return true;
    }

    std::unique_ptr<MutterSession> mutter;
    std::unique_ptr<PickerOnGnome> picker;
};

TEST_F(PickerOnGnomeTest, StartsAtItsPlaceAboveAWaylandWindowRaisedLater)
{
    const auto extents = mutter->X().FrameExtents(picker->window);
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_EQ(picker->g.x - static_cast<int>(extents[0]), 293);
    EXPECT_EQ(picker->g.y - static_cast<int>(extents[2]), 133);
    EXPECT_EQ(picker->g.width, 169);
    EXPECT_EQ(picker->g.height, 253);
    EXPECT_TRUE(picker->Boxes().empty());

    // mutter stacks a window that asked for no activation just under the focused one: the
    // program's, once focused. A click on the new window then raises it.
    picker->Focus();
    const auto window = mutter->Start({WAYLAND_TEST_WINDOW, "0x336699", "maximized"}, {}, mutter->Path("window.log"));
    ASSERT_TRUE(Eventually([&] { return mutter->PixelAt(20, 600) == 0x336699; }, 10000)) << "the Wayland window never showed";
    mutter->Pointer().Move(20, 600);
    mutter->Pointer().Click();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(picker->At(85, 85), PickerOnGnome::kFace);
    EXPECT_EQ(picker->At(8, 168), PickerOnGnome::kLight);
    EXPECT_TRUE(picker->Boxes().empty());
}

TEST_F(PickerOnGnomeTest, TheFirstPressAsksOnceThenEveryDragReadsTheScreenExactly)
{
    Consent();
    picker->PressOnBar();
    for (const Spot& s : kSpots)
        DragAndRead(s);
    mutter->Pointer().Up();
    ASSERT_TRUE(Eventually([&] { return picker->At(8, 168) == PickerOnGnome::kLight; }));
    const auto frozen = picker->Magnifier();
    const std::uint32_t swatch = picker->Swatch();
    mutter->Pointer().Move(600, 700);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(picker->Swatch(), swatch) << "the release did not freeze the reading";
    EXPECT_EQ(picker->Magnifier(), frozen);

    // The grant lives on in the run: no dialog, and the first reading comes at once.
    picker->PressOnBar();
    const auto pressed = std::chrono::steady_clock::now();
    picker->DragTo(kSpots[0].x, kSpots[0].y);
    ASSERT_TRUE(Eventually([&] { return picker->Swatch() == mutter->PixelAt(kSpots[0].x, kSpots[0].y); }, 5000));
    std::printf("press to the first reading, the grant given: %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - pressed).count()));
    ExpectReading(kSpots[0]);
    EXPECT_TRUE(NoDialogFor(2s));
    DragAndRead(kSpots[1]);
    mutter->Pointer().Up();
    EXPECT_TRUE(picker->Boxes().empty());
}

// The first press where another window has the focus, as when the user worked in it last: the
// dialog must show above it, not under it.
TEST_F(PickerOnGnomeTest, TheDialogShowsAboveTheWindowThatHasTheFocus)
{
    mutter->Pointer().Move(700, 700);
    mutter->Pointer().Click();
    EXPECT_TRUE(AskWhileHeld()) << "no dialog on the screen";
}

TEST_F(PickerOnGnomeTest, ACancelledDialogShowsOneBoxAndTheNextPressAsksAgain)
{
    const auto before = picker->OwnPixels();
    Consent(false);
    std::vector<xcb_window_t> boxes;
    ASSERT_TRUE(Eventually([&] { return (boxes = picker->Boxes()).size() == 1; }, 10000)) << boxes.size() << " boxes";
    EXPECT_EQ(mutter->X().Text(boxes[0], "_NET_WM_NAME"), "HUEPICK");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(picker->Boxes().size(), 1u);
    const auto after = picker->OwnPixels();
    EXPECT_TRUE(after == before) << "something was sampled: " << Changes(before, after, picker->g.width);
    EXPECT_TRUE(picker->process->Running());

    // The box closed, the program goes on and asks again.
    mutter->X().RequestClose(boxes[0]);
    ASSERT_TRUE(Eventually([&] { return picker->Boxes().empty(); }, 10000)) << "the box stayed";
    ASSERT_TRUE(picker->process->Running());
    Consent();
    picker->PressOnBar();
    DragAndRead(kSpots[0]);
    mutter->Pointer().Up();
}

// In the middle of a drag: PipeWire killed (the reading fails honestly, nothing crashes, SIGTERM
// still ends it cleanly), mutter killed (the program ends with 1), SIGTERM (it ends with 0).
TEST_F(PickerOnGnomeTest, FaultsInTheMiddleOfADrag)
{
    mutter.reset();
    picker.reset();
    enum class Fault { PipeWire, Compositor, Terminate };
    const struct {
        const char* what;
        Fault fault;
        int exitCode;
    } cases[] = {{"pipewire killed", Fault::PipeWire, 0}, {"mutter killed", Fault::Compositor, 1},
                 {"SIGTERM", Fault::Terminate, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Consent();
        if (HasFatalFailure())
            return;
        picker->PressOnBar();
        DragAndRead(kSpots[0]);
        switch (c.fault) {
        case Fault::PipeWire: {
            // The readouts keep the last real reading, the button still held (mutter's remote
            // desktop, the rig's hands, ends with PipeWire); the window's own pixels, since the
            // screen cast that shows them went too.
            // The bar's own look may change: the button went up with the hands.
            const auto reading = [&] { return WithoutTheBar(picker->OwnPixels(), picker->g.width); };
            const auto last = reading();
            kill(mutter->PipeWire().Pid(), SIGKILL);
            mutter->PipeWire().WaitFor(5s);
            std::this_thread::sleep_for(1s);
            ASSERT_TRUE(picker->process->Running()) << "it ended when PipeWire went";
            const auto now = reading();
            EXPECT_TRUE(now == last) << "the window changed after PipeWire went: " << Changes(last, now, picker->g.width);
            kill(picker->process->Pid(), SIGTERM);
            break;
        }
        case Fault::Compositor: mutter->KillCompositor(); break;
        case Fault::Terminate: kill(picker->process->Pid(), SIGTERM); break;
        }
        EXPECT_EQ(picker->process->WaitFor(10s), std::optional<int>(c.exitCode));
        picker.reset();
        mutter.reset();
    }
}

TEST_F(PickerOnGnomeTest, IdleAfterTheReleaseRunsNoStreamWakesNeverAndWritesNothing)
{
    Consent();
    picker->PressOnBar();
    DragAndRead(kSpots[0]);
    // The graph shows the program's stream while the button is held ...
    EXPECT_GE(mutter->PipeWireNodesOf(picker->process->Pid()), 1) << "pw-dump shows no stream of the program's";
    mutter->Pointer().Up();
    ASSERT_TRUE(Eventually([&] { return picker->At(8, 168) == PickerOnGnome::kLight; }));
    // ... and none once it is up.
    EXPECT_TRUE(Eventually([&] { return mutter->PipeWireNodesOf(picker->process->Pid()) == 0; }, 5000))
        << "a stream of the program's runs while idle";
    std::this_thread::sleep_for(1s);
    const long wakeups = UsageOf(picker->process->Pid()).wakeups;
    std::this_thread::sleep_for(5s);
    EXPECT_EQ(UsageOf(picker->process->Pid()).wakeups - wakeups, 0) << "wake-ups over 5 s while idle";
    EXPECT_EQ(picker->HomeContents(), std::vector<std::string>{});
}

TEST_F(PickerOnGnomeTest, WithoutATrayTheCloseBoxEndsTheProgram)
{
    mutter->X().RequestClose(picker->window);
    EXPECT_EQ(picker->process->WaitFor(10s), std::optional<int>(0));
}

// With a StatusNotifier watcher (lxqt-panel's, on the same bus) the close box hides the window,
// and the item the program put there shows it again.
TEST_F(PickerOnGnomeTest, WithAStatusNotifierWatcherTheCloseBoxHidesAndTheItemShowsTheWindow)
{
    picker.reset();
    Panel panel(PanelKind::Lxqt, mutter->X(), mutter->Bus(), mutter->Path("panel"));
    panel.Start();
    picker = std::make_unique<PickerOnGnome>(*mutter);
    const auto items = [&] {
        return Output({"dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                       "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                       "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems"},
                      mutter->Env());
    };
    std::smatch item;
    const std::regex service("string \"([^\"/]+)(/[^\"]*)\"");
    std::string listed;
    ASSERT_TRUE(Eventually([&] { return std::regex_search(listed = items(), item, service); }, 10000))
        << "the program put no item in: " << items();
    const std::string name = item[1], path = item[2];

    mutter->X().RequestClose(picker->window);
    ASSERT_TRUE(Eventually([&] { return !mutter->X().IsViewable(picker->window); }, 10000)) << "the window did not hide";
    EXPECT_TRUE(picker->process->Running());
    EXPECT_EQ(testing_support::Run({"dbus-send", "--session", "--print-reply", "--dest=" + name, path, "org.kde.StatusNotifierItem.Activate",
                   "int32:0", "int32:0"},
                  mutter->Env()),
              0);
    EXPECT_TRUE(Eventually([&] { return mutter->X().IsViewable(picker->window); }, 10000)) << "the item did not show it";
}

}  // namespace
