// The sampling tick and the eyedropper gesture against a screen of known pixels.
#include "support/PickerFixture.h"
#include "support/FakeScreen.h"
#include "support/ModalBoxes.h"
#include "support/ShownReading.h"

#include "readouts/Readouts.h"

#include <vcl/Forms.h>

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace vcl;
using testing_support::FakeScreen;
using testing_support::ModalBoxes;
using testing_support::FirstOtherThan;
using testing_support::NoteEveryTick;
using testing_support::ShownReading;

namespace {

bool OnMarker(int x, int y)
{
    const bool inside = x >= 75 && x <= 83 && y >= 75 && y <= 83;
    return inside && (x == 75 || x == 83 || y == 75 || y == 83);
}

// A point of a control's client area in its form's, where the platform reports the mouse.
TPoint OnForm(const TControl& control, TPoint point)
{
    const TPoint at = control.ClientToScreen(point), origin = Form1->ClientToScreen({});
    return {at.X - origin.X, at.Y - origin.Y};
}

TColor Magnified(int x, int y) { return ColorOfPixel(Form1->PaintBox1->Image().At(x, y)); }

void SpinEventLoop(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the loop until the condition holds, for at most `ms`: a busy machine delivers the 10 ms
// ticks late.
void SpinUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

class Sampling : public testing_support::PickerTest {
protected:
    // The whole magnifier against the nearest-neighbour image of the 18 x 18 source whose
    // pixel (sx, sy) has colour source(sx, sy), the marker outline excepted.
    template <class Source>
    void ExpectMagnified(Source source)
    {
        int mismatches = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 150; ++x)
                if (!OnMarker(x, y) && Magnified(x, y) != source(x * 18 / 150, y * 18 / 150) && ++mismatches < 5)
                    ADD_FAILURE() << "magnifier pixel " << x << "," << y;
        EXPECT_EQ(mismatches, 0);
    }

    void ExpectReadings(TPoint p, TColor c)
    {
        const auto channels = readouts::ChannelTextsOf(c);
        EXPECT_EQ(Form1->Panel1->Color, c);
        EXPECT_EQ(Form1->CoordLabel->Caption, readouts::CoordinateText(p));
        EXPECT_EQ(Form1->RLabel->Caption, channels.Red);
        EXPECT_EQ(Form1->GLabel->Caption, channels.Green);
        EXPECT_EQ(Form1->BLabel->Caption, channels.Blue);
        EXPECT_EQ(Form1->HEXLabel->Caption, readouts::HexCode(c));
        for (int i = 75; i <= 83; ++i)
            for (const auto& [x, y] : {std::pair{i, 75}, {i, 83}, {75, i}, {83, i}})
                EXPECT_EQ(Magnified(x, y), readouts::MarkerColor(c)) << "marker at " << x << "," << y;
    }

    FakeScreen screen;
    ScopedScreen useFake{screen};
};

}  // namespace

TEST_F(Sampling, TickMagnifiesTheAreaAroundThePointerAndReadsItsPixel)
{
    screen.pointer = {100, 200};
    Form1->Timer1Timer(Form1->Timer1);
    ExpectMagnified([](int sx, int sy) { return FakeScreen::PatternAt(91 + sx, 191 + sy); });
    ExpectReadings({100, 200}, FakeScreen::PatternAt(100, 200));
    EXPECT_EQ(Form1->CoordLabel->Caption, "X: 101     Y: 201");

    // Where 150 / 18 leaves a remainder the block edges fall: destination d shows floor(d * 18 / 150).
    const std::pair<int, int> columns[] = {{0, 0}, {8, 0}, {9, 1}, {74, 8}, {76, 9}, {84, 10}, {149, 17}};
    for (const auto& [d, s] : columns)
        EXPECT_EQ(Magnified(d, 100), FakeScreen::PatternAt(91 + s, 191 + 12)) << "column " << d;

    // A second tick at another place overwrites the old marker before reading.
    screen.pointer = {101, 200};
    Form1->Timer1Timer(Form1->Timer1);
    ExpectReadings({101, 200}, FakeScreen::PatternAt(101, 200));
    EXPECT_EQ(LiveDeviceContexts(), 0);
}

TEST_F(Sampling, AtTheScreenCornersWhatLiesOffScreenIsBlack)
{
    struct Corner {
        TPoint p;
        const char* text;
    };
    for (const Corner c : {Corner{{0, 0}, "X: 1     Y: 1"}, Corner{{1919, 1079}, "X: 1920     Y: 1080"}}) {
        screen.pointer = c.p;
        Form1->Timer1Timer(Form1->Timer1);
        ExpectMagnified([&](int sx, int sy) { return screen.ColorAt(c.p.X - 9 + sx, c.p.Y - 9 + sy); });
        ExpectReadings(c.p, FakeScreen::PatternAt(c.p.X, c.p.Y));
        EXPECT_EQ(Form1->CoordLabel->Caption, c.text);
    }
    EXPECT_EQ(Magnified(149, 149), clBlack);  // the far corner's outside
}

TEST_F(Sampling, OverTheMagnifierThePictureRepeatsInwards)
{
    // The magnifier is shown on the screen at (500, 300).
    const TPoint at{500, 300};
    screen.overlay = [&](int x, int y) -> std::optional<TColor> {
        if (x < at.X || y < at.Y || x >= at.X + 150 || y >= at.Y + 150)
            return std::nullopt;
        return Magnified(x - at.X, y - at.Y);
    };
    screen.pointer = {at.X + 40, at.Y + 40};  // first a view of the pattern's edge and the box
    Form1->Timer1Timer(Form1->Timer1);
    screen.pointer = {at.X + 79, at.Y + 79};  // then the centre of the magnifier itself
    for (int tick = 0; tick < 3; ++tick) {
        const PixelBuffer before = Form1->PaintBox1->Image();
        Form1->Timer1Timer(Form1->Timer1);
        ExpectMagnified([&](int sx, int sy) { return ColorOfPixel(before.At(79 - 9 + sx, 79 - 9 + sy)); });
        const TColor reading = ColorOfPixel(before.At(79, 79));
        EXPECT_EQ(Form1->Panel1->Color, reading);
    }
}

TEST_F(Sampling, OverAnUnchangedScreenTheMagnifierIsAFreshCopyAgain)
{
    // Whatever was drawn on the magnifier since the last tick, a tick over the same pixels
    // leaves the plain copy with its marker, as a tick over new pixels does.
    struct Case {
        const char* name;
        std::function<void()> drawOver;
    };
    const Case cases[] = {
        {"only the marker", [] {}},
        {"lines across the magnifier",
         [] {
             TCanvas& canvas = *Form1->PaintBox1->Canvas;
             canvas.Pen->Color = clWhite;
             canvas.MoveTo(0, 0);
             canvas.LineTo(149, 149);
             canvas.MoveTo(0, 140);
             canvas.LineTo(149, 140);
         }},
        {"the picture replaced by a resize and back",
         [] {
             Form1->Panel2->Width = 100;
             Form1->Panel2->Width = 154;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen.pointer = {100, 200};
        Form1->Timer1Timer(Form1->Timer1);
        c.drawOver();
        Form1->Timer1Timer(Form1->Timer1);
        ExpectMagnified([](int sx, int sy) { return FakeScreen::PatternAt(91 + sx, 191 + sy); });
        ExpectReadings({100, 200}, FakeScreen::PatternAt(100, 200));
    }
}

TEST_F(Sampling, AFailingStepStillReleasesTheDeviceContext)
{
    screen.pointer = {100, 200};
    Form1->Timer1Timer(Form1->Timer1);
    screen.failCaptures = true;
    screen.pointer = {300, 400};
    EXPECT_THROW(Form1->Timer1Timer(Form1->Timer1), std::runtime_error);
    EXPECT_EQ(LiveDeviceContexts(), 0);
    ExpectReadings({100, 200}, FakeScreen::PatternAt(100, 200));  // nothing after the failing step ran

    screen.failCaptures = false;
    Form1->Timer1Timer(Form1->Timer1);
    ExpectReadings({300, 400}, FakeScreen::PatternAt(300, 400));
    EXPECT_EQ(LiveDeviceContexts(), 0);
}

TEST_F(Sampling, AScreenThatCannotBeReadDrawsNothing)
{
    screen.pointer = {100, 200};
    Form1->Timer1Timer(Form1->Timer1);
    const PixelBuffer shown = Form1->PaintBox1->Image();
    screen.unreadable = true;
    screen.pointer = {300, 400};
    Form1->Timer1Timer(Form1->Timer1);
    // The copy fails as a whole: no black over the magnifier, and the reading stays.
    EXPECT_EQ(Form1->PaintBox1->Image().Pixels, shown.Pixels);
    const auto channels = readouts::ChannelTextsOf(FakeScreen::PatternAt(100, 200));
    EXPECT_EQ(Form1->Panel1->Color, FakeScreen::PatternAt(100, 200));
    EXPECT_EQ(Form1->RLabel->Caption, channels.Red);
    EXPECT_EQ(Form1->HEXLabel->Caption, readouts::HexCode(FakeScreen::PatternAt(100, 200)));
    EXPECT_EQ(LiveDeviceContexts(), 0);

    screen.unreadable = false;
    Form1->Timer1Timer(Form1->Timer1);
    ExpectReadings({300, 400}, FakeScreen::PatternAt(300, 400));
}

TEST_F(Sampling, TicksThatCannotReadTheScreenShowNothingNew)
{
    const auto press = [] { Form1->Panel1->MousePressed(mbLeft, ssLeft, {5, 5}); };
    const auto release = [] { Form1->Panel1->MouseReleased(mbLeft, 0, {5, 5}); };
    const auto ticksFor = [&](int captures) {
        const int until = screen.captures + captures;
        SpinUntil([&] { return screen.captures >= until; }, 10000);
    };

    struct Case {
        const char* before;
        std::function<void()> upToTheFailure;  // ends with the button held
    };
    const Case cases[] = {
        {"no reading ever", press},
        {"a reading in an earlier hold",
         [&] {
             press();
             ticksFor(3);
             release();
             screen.unreadable = true;
             press();
         }},
        {"a reading earlier in the same hold",
         [&] {
             press();
             ticksFor(3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        delete Form1;
        Application->CreateForm(Form1);
        // A drag that moves on at every tick.
        std::vector<ShownReading> seen;
        NoteEveryTick(seen, [&] { screen.pointer = {300 + screen.captures, 400}; });
        ModalBoxes boxes({ModalBoxes::Ok});
        screen.unreadable = false;
        c.upToTheFailure();
        screen.unreadable = true;
        const ShownReading before = ShownReading::Now();
        seen.clear();
        ticksFor(30);
        release();
        seen.push_back(ShownReading::Now());

        EXPECT_GE(seen.size(), 30u);
        if (const ShownReading* other = FirstOtherThan(seen, before))
            ADD_FAILURE() << "a failed tick left the swatch " << std::hex << other->swatch << " and the readouts "
                          << other->hex << ", where " << before.swatch << " and " << before.hex << " were shown";
        EXPECT_EQ(boxes.Opened(), 0) << "a screen that cannot be read is no error to show";
        EXPECT_EQ(LiveDeviceContexts(), 0);

        // Readable again, the next hold reads the screen.
        screen.unreadable = false;
        press();
        ticksFor(2);
        release();
        ExpectReadings(screen.pointer, FakeScreen::PatternAt(screen.pointer.X, screen.pointer.Y));
    }
}

TEST_F(Sampling, PressStartsAndReleaseAnywhereStops)
{
    ASSERT_NE(static_cast<HCURSOR>(Screen->Cursors[crPipette]), nullptr);  // registered by FormCreate
    for (TControl* pressed : {static_cast<TControl*>(Form1->Panel1), static_cast<TControl*>(Form1->Image1)}) {
        Form1->PointerPressed(mbLeft, ssLeft, OnForm(*pressed, {5, 5}));
        EXPECT_EQ(Screen->Cursor, crPipette);
        EXPECT_EQ(Form1->Panel1->BevelOuter, bvLowered);
        EXPECT_TRUE(Form1->Timer1->Enabled);
        // A second press changes nothing.
        Form1->PointerPressed(mbLeft, ssLeft | ssDouble, OnForm(*pressed, {6, 6}));
        EXPECT_TRUE(Form1->Timer1->Enabled);

        // The left button holds the mouse: released far outside the window, it still stops.
        Form1->PointerReleased(mbLeft, 0, {-700, 900});
        EXPECT_EQ(Screen->Cursor, crDefault);
        EXPECT_EQ(Form1->Panel1->BevelOuter, bvRaised);
        EXPECT_FALSE(Form1->Timer1->Enabled);
        // A release while idle changes nothing.
        Form1->PointerReleased(mbLeft, 0, OnForm(*pressed, {5, 5}));
        EXPECT_FALSE(Form1->Timer1->Enabled);
        EXPECT_EQ(Form1->Panel1->BevelOuter, bvRaised);
    }
}

TEST_F(Sampling, OtherButtonsDoNotHoldTheMouse)
{
    Form1->PointerPressed(mbRight, ssRight, OnForm(*Form1->Image1, {5, 5}));
    EXPECT_TRUE(Form1->Timer1->Enabled);
    Form1->PointerReleased(mbRight, 0, {500, 500});  // away from the window: not seen
    EXPECT_TRUE(Form1->Timer1->Enabled);
    // Over the bar's bevel, left of the picture: the bar's own release.
    Form1->PointerReleased(mbMiddle, 0, OnForm(*Form1->Image1, {-1, 10}));
    EXPECT_FALSE(Form1->Timer1->Enabled);
}

TEST_F(Sampling, OnlyTicksChangeTheReadingAndOnlyWhileHeld)
{
    screen.pointer = {100, 200};
    // A press shorter than one interval: no tick, no reading.
    Form1->Panel1->MousePressed(mbLeft, ssLeft, {5, 5});
    Form1->Panel1->MouseReleased(mbLeft, 0, {5, 5});
    SpinEventLoop(50);
    EXPECT_EQ(screen.captures, 0);
    EXPECT_EQ(Form1->HEXLabel->Caption, "#000000");
    EXPECT_EQ(Form1->CoordLabel->Caption, "X: 0      Y: 0");

    Form1->Panel1->MousePressed(mbLeft, ssLeft, {5, 5});
    SpinUntil([&] { return screen.captures > 2; }, 5000);
    EXPECT_GT(screen.captures, 2);
    ExpectReadings({100, 200}, FakeScreen::PatternAt(100, 200));
    Form1->Panel1->MouseReleased(mbLeft, 0, {5, 5});

    // After the release the screen may change: the reading stays.
    const int captures = screen.captures;
    screen.pointer = {700, 800};
    SpinEventLoop(60);
    EXPECT_EQ(screen.captures, captures);
    ExpectReadings({100, 200}, FakeScreen::PatternAt(100, 200));
}
