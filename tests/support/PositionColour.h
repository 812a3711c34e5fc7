// The colour of the test background at a global position, and back: 12 bits of x, then 12 of y,
// so any pixel of a capture tells where on the screen it was taken.
#pragma once

#include <cstdint>

namespace testing_support {

struct ScreenPoint {
    int x = 0, y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// 0xRRGGBB for x and y in 0 .. 4095.
constexpr std::uint32_t PositionColour(int x, int y)
{
    return (static_cast<std::uint32_t>(x & 0xFFF) << 12) | static_cast<std::uint32_t>(y & 0xFFF);
}

constexpr ScreenPoint PositionOf(std::uint32_t rgb)
{
    return {static_cast<int>((rgb >> 12) & 0xFFF), static_cast<int>(rgb & 0xFFF)};
}

}  // namespace testing_support
