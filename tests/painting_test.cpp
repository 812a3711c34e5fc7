// What the controls paint, checked pixel by pixel in memory.
#include "support/PickerFixture.h"
#include "support/MemorySurface.h"

#include <vcl/Forms.h>

#include <gtest/gtest.h>

using namespace vcl;
using testing_support::MemorySurface;

// Paints single controls of the form straight into a memory surface and compares chosen pixels
// with the colours they should have. The surfaces start filled with red or lime, so that places
// left undrawn can be told from painted ones. The system colours are resolved to RGB once, to
// compare with what At returns.
class Painting : public testing_support::PickerTest {
protected:
    const TColor face = ColorToRGB(clBtnFace), light = ColorToRGB(clBtnHighlight), dark = ColorToRGB(clBtnShadow);
};

TEST_F(Painting, MagnifierFrameIsSunkenWithARaisedInnerRing)
{
    MemorySurface s(154, 154, clRed);
    Form1->Panel2->Paint(s);
    struct Pixel {
        int x, y;
        TColor expected;
    };
    // In both rings the right and bottom edges own the shared corners: 153,0 and 0,153 take the
    // outer ring's light, 152,1 and 1,152 the inner one's dark.
    const Pixel pixels[] = {
        {0, 0, dark},     {76, 0, dark},      {0, 76, dark},      {153, 0, light},   // outer ring, lowered
        {153, 76, light}, {76, 153, light},   {0, 153, light},    {153, 153, light},
        {1, 1, light},    {76, 1, light},     {1, 76, light},     {152, 1, dark},    // inner ring, raised
        {152, 76, dark},  {76, 152, dark},    {1, 152, dark},     {152, 152, dark},
        {2, 2, face},     {76, 76, face},     {151, 151, face},                      // the face
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(s.At(p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST_F(Painting, SwatchBarIsRaisedAndShowsItsColourAroundThePicture)
{
    Form1->Panel1->Color = clLime;
    MemorySurface bar(154, 25, clRed);
    Form1->Panel1->Paint(bar);
    EXPECT_EQ(bar.At(0, 0), light);
    EXPECT_EQ(bar.At(153, 24), dark);
    EXPECT_EQ(bar.At(153, 0), dark);
    EXPECT_EQ(bar.At(0, 24), dark);
    EXPECT_EQ(bar.At(1, 1), clLime);
    EXPECT_TRUE(bar.texts.empty());  // the caption is a single space

    // The picture, centred in 152 x 23 at (67, 3), leaves its silver background undrawn.
    MemorySurface image(152, 23, clLime);
    // The 18 x 17 picture lands at (152 - 18) / 2 = 67 and (23 - 17) / 2 = 3.
    Form1->Image1->Paint(image);
    const PixelBuffer& picture = Form1->Image1->Picture->Pixels();
    int drawn = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 18; ++x) {
            const TColor source = ColorOfPixel(picture.At(x, y));
            EXPECT_EQ(image.At(67 + x, 3 + y), source == clSilver ? clLime : source) << x << "," << y;
            drawn += source != clSilver;
        }
    // Guards against a picture that is all silver, for which the loop would pass with nothing
    // drawn.
    EXPECT_GT(drawn, 40);
    // Just outside the picture: column 66 is one left of it and 85 = 67 + 18 one right.
    EXPECT_EQ(image.At(66, 3), clLime);
    EXPECT_EQ(image.At(85, 19), clLime);
}

TEST_F(Painting, LabelsAreOpaqueInTheWindowColour)
{
    MemorySurface s(Form1->HEXLabel->Width, Form1->HEXLabel->Height, clRed);
    Form1->HEXLabel->Paint(s);
    EXPECT_EQ(s.At(0, 0), face);
    EXPECT_EQ(s.texts, std::vector<std::string>{"#000000"});
}

TEST_F(Painting, MagnifierStartsAsThePanelBackground)
{
    MemorySurface s(150, 150, clRed);
    Form1->PaintBox1->Paint(s);
    EXPECT_EQ(s.At(0, 0), face);
    EXPECT_EQ(s.At(149, 149), face);
}
