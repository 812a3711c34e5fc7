#include "Readouts.h"

#include <cstdio>

namespace readouts {

using vcl::TColor;

ChannelTexts ChannelTextsOf(TColor color)
{
    return {std::to_string(vcl::GetRValue(color)), std::to_string(vcl::GetGValue(color)),
            std::to_string(vcl::GetBValue(color))};
}

std::string HexCode(TColor color)
{
    char digits[9];
    std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(color));
    std::string s = digits;
    if (s.size() < 6)
        s.insert(0, 6 - s.size(), '0');
    // s reads BBGGRR for a plain colour; positions 5,6,3,4,1,2 (from 1) turn it into RRGGBB.
    return {'#', s[4], s[5], s[2], s[3], s[0], s[1]};
}

std::string CoordinateText(vcl::TPoint point)
{
    // Widened so that a point at the edge of the int range still reads correctly.
    return "X: " + std::to_string(static_cast<long long>(point.X) + 1) +
           "     Y: " + std::to_string(static_cast<long long>(point.Y) + 1);
}

TColor MarkerColor(TColor color)
{
    return vcl::RGB(255 - vcl::GetRValue(color), 255 - vcl::GetGValue(color), 255 - vcl::GetBValue(color));
}

}  // namespace readouts
