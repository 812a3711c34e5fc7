// What the backend makes for a font is made once per font shape: a colour of its own is drawn
// with the same face. The Windows build checks its GDI fonts the same way.
#include "qt/QtConvert.h"

#include <gtest/gtest.h>

TEST(FontTable, OneFacePerShapeWhateverItsColour)
{
    vcl::TFont black, red, larger;
    red.Color = vcl::clRed;
    larger.Height = -14;
    EXPECT_EQ(&vcl::qt::FaceOf(black), &vcl::qt::FaceOf(red));
    EXPECT_EQ(&vcl::qt::GlyphsOf(black), &vcl::qt::GlyphsOf(red));
    EXPECT_NE(&vcl::qt::FaceOf(black), &vcl::qt::FaceOf(larger));
}
