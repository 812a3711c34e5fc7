// The texts the picker shows for a sampled colour and pointer position, and the marker colour.
#pragma once

#include <vcl/Types.h>

#include <string>

namespace readouts {

struct ChannelTexts {
    std::string Red;
    std::string Green;
    std::string Blue;
};

// Decimal red, green and blue of the low three bytes.
ChannelTexts ChannelTextsOf(vcl::TColor color);

// "#RRGGBB", taken from the upper-case hex of all 32 bits padded to at least six digits.
std::string HexCode(vcl::TColor color);

// "X: x+1     Y: y+1": users count pixels from 1.
std::string CoordinateText(vcl::TPoint point);

// The inverse of the sampled colour, with a zero top byte.
vcl::TColor MarkerColor(vcl::TColor color);

}  // namespace readouts
