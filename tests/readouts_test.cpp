/*
 * Checks how a colour becomes three decimal channel texts, a hex code and a marker colour, and how
 * a point becomes a coordinate line. A table of colours feeds one parameterised test, so each row
 * runs as its own test. The points share one test and loop, where a failure prints the point.
 */
#include <readouts/Readouts.h>

#include <gtest/gtest.h>

#include <climits>

using namespace vcl;
using namespace readouts;

struct ColourCase {
    const char* name;
    TColor color;
    const char* red;
    const char* green;
    const char* blue;
    const char* hex;
    TColor marker;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ColourCase.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class ColourReadouts : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourReadouts, TextsAndMarker)
{
    const ColourCase& c = GetParam();
    const ChannelTexts channels = ChannelTextsOf(c.color);
    EXPECT_EQ(channels.Red, c.red);
    EXPECT_EQ(channels.Green, c.green);
    EXPECT_EQ(channels.Blue, c.blue);
    EXPECT_EQ(HexCode(c.color), c.hex);
    // Each channel becomes 255 minus itself and the top byte is dropped: 0x01EFCDAB has channels
    // 171, 205, 239 and gives 84, 50, 16.
    EXPECT_EQ(MarkerColor(c.color), c.marker);
}

// The row names end up in the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ColourReadouts,
    ::testing::Values(ColourCase{"black", RGB(0, 0, 0), "0", "0", "0", "#000000", RGB(255, 255, 255)},
                      ColourCase{"white", RGB(255, 255, 255), "255", "255", "255", "#FFFFFF", RGB(0, 0, 0)},
                      ColourCase{"red", RGB(255, 0, 0), "255", "0", "0", "#FF0000", RGB(0, 255, 255)},
                      ColourCase{"blue", RGB(0, 0, 255), "0", "0", "255", "#0000FF", RGB(255, 255, 0)},
                      ColourCase{"abcdef", RGB(171, 205, 239), "171", "205", "239", "#ABCDEF", RGB(84, 50, 16)},
                      ColourCase{"short_hex", RGB(11, 10, 0), "11", "10", "0", "#0B0A00", RGB(244, 245, 255)},
                      ColourCase{"grey", RGB(128, 128, 128), "128", "128", "128", "#808080", RGB(127, 127, 127)},
                      // Every bit set: eight hex digits, of which positions 5,6,3,4,1,2 are taken.
                      ColourCase{"all_bits", 0xFFFFFFFFu, "255", "255", "255", "#FFFFFF", RGB(0, 0, 0)},
                      // Seven digits stay seven: "1EFCDAB" read at positions 5,6,3,4,1,2.
                      ColourCase{"seven_digits", 0x01EFCDABu, "171", "205", "239", "#DAFC1E", RGB(84, 50, 16)}),
    [](const auto& info) { return std::string(info.param.name); });

struct PointCase {
    TPoint point;
    const char* text;
};

TEST(CoordinateText, CountsFromOneWithFiveSpaces)
{
    // INT_MAX must come out as 2147483648, which a 32-bit int cannot hold, so the added one needs
    // a wider type.
    const PointCase cases[] = {
        {{0, 0}, "X: 1     Y: 1"},
        {{-5, 1079}, "X: -4     Y: 1080"},
        {{-1, -1}, "X: 0     Y: 0"},
        {{100, 200}, "X: 101     Y: 201"},
        {{INT_MAX, INT_MIN}, "X: 2147483648     Y: -2147483647"},
    };
    for (const PointCase& c : cases)
        EXPECT_EQ(CoordinateText(c.point), c.text) << c.point.X << "," << c.point.Y;
}
