// The window's pixels as the layer paints them, for a table of readings, against pictures of
// the same readings made by Qt's widget painting before the layer painted its windows itself.
#include "support/PickerFixture.h"

#include <vcl/Forms.h>
#include <vcl/ScreenSource.h>

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

using namespace vcl;

namespace {

// A screen of any size whose pixels follow a function.
class DrawnScreen final : public ScreenSource {
public:
    DrawnScreen(TPoint pointer, std::function<TColor(int, int)> colour) : pointer_(pointer), colour_(std::move(colour)) {}
    // The function is asked for screen coordinates, not buffer ones: buffer pixel (2, 3) of an
    // area at (91, 191) takes the colour of (93, 194). It reports success for any area, so these
    // pictures never cover a failed capture.
    bool Capture(const TRect& area, PixelBuffer& out) override
    {
        out = PixelBuffer(area.Width(), area.Height());
        for (int y = 0; y < out.Height; ++y)
            for (int x = 0; x < out.Width; ++x)
                out.At(x, y) = PixelOf(colour_(area.Left + x, area.Top + y));
        return true;
    }
    TPoint CursorPos() override { return pointer_; }

private:
    TPoint pointer_;
    std::function<TColor(int, int)> colour_;
};

// Captures the colour by value because the returned function outlives this call.
std::function<TColor(int, int)> Solid(TColor c)
{
    return [c](int, int) { return c; };
}

// Red and green repeat every 256 pixels and blue tells the repeats apart: (300, 520) gives RGB(44,
// 8, 138). Colours are unique for x below 4096 and y below 2048, so a picture sampled from a wrong
// place differs.
TColor Pattern(int x, int y) { return RGB(x % 256, y % 256, 0x80 + (x / 256) * 8 + y / 256); }

void ExpectPictureIs(const std::string& golden)
{
    // Several passes, because handling one event can post another.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();  // the repaint once the event is done
    // A file that fails to load gives a null image of width 0, which the size checks below catch.
    const QImage expected = QImage(QString::fromStdString(std::string(GOLDEN_DIR) + "/" + golden + ".png"))
                                .convertToFormat(QImage::Format_RGB32);
    const PixelBuffer& picture = Form1->Picture();
    // Equal sizes keep the pixel loop inside both images. A failed ASSERT leaves only this helper,
    // so the caller goes on to its next reading.
    ASSERT_EQ(expected.width(), picture.Width) << golden;
    ASSERT_EQ(expected.height(), picture.Height) << golden;
    int mismatches = 0;
    // The top byte is forced on both sides, so only the colour counts. Every mismatch is counted,
    // but only the first five are printed.
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            if ((picture.At(x, y) | 0xFF000000u) != (expected.pixel(x, y) | 0xFF000000u) && ++mismatches <= 5)
                ADD_FAILURE() << golden << ": pixel " << x << "," << y << " is " << std::hex << picture.At(x, y)
                              << ", was " << expected.pixel(x, y);
    EXPECT_EQ(mismatches, 0) << golden;
}

}  // namespace

using WindowPixels = testing_support::PickerTest;

TEST_F(WindowPixels, EveryReadingLooksAsItDidWhenQtPaintedTheControls)
{
    struct Reading {
        const char* golden;
        TPoint pointer;
        std::function<TColor(int, int)> screen;
        bool released;
    };
    // Order matters: rows without a release leave the button down for the next row's press.
    const Reading readings[] = {
        {"origin-black", {0, 0}, Solid(clBlack), false},
        {"far-white", {16383, 16383}, Solid(clWhite), false},
        {"red", {99, 199}, Solid(RGB(255, 0, 0)), false},
        {"green-released", {1234, 56}, Solid(RGB(0, 255, 0)), true},
        {"blue", {9, 99}, Solid(RGB(0, 0, 255)), false},
        {"mid-grey", {999, 9999}, Solid(RGB(128, 128, 128)), false},
        {"hex-letters", {4095, 12}, Solid(RGB(0xAB, 0xCD, 0xEF)), false},
        {"pattern", {100, 200}, Pattern, false},
        {"light-pattern", {1919, 1079}, [](int x, int y) { return RGB(200 + x % 56, 220 + y % 36, 250); }, true},
    };
    Form1->Show();
    ExpectPictureIs("start");
    // One after another on the same window, as ticks come.
    for (const Reading& r : readings) {
        // Declared before the scope that uses it, so it is destroyed after it.
        DrawnScreen screen(r.pointer, r.screen);
        ScopedScreen use(screen);
        // Calling the handlers directly takes a reading without waiting for the timer.
        Form1->Panel1MouseDown(Form1->Panel1, mbLeft, 0, 10, 10);
        Form1->Timer1Timer(Form1->Timer1);
        if (r.released)
            Form1->Panel1MouseUp(Form1->Panel1, mbLeft, 0, 10, 10);
        ExpectPictureIs(r.golden);
    }
}
