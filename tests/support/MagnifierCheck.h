// What the magnifier must show around a reading: each of its 150 x 150 pixels the screen's pixel
// of the 18 x 18 around the sample that it enlarges, but on the marker's ring.
#pragma once

#include <cstdint>
#include <vector>

namespace testing_support {

// The source column or row a magnifier column or row shows: floor(m * 18 / 150).
constexpr int SourceOf(int m) { return m * 18 / 150; }
// The marker: the ring 75 .. 83 round the centre block.
constexpr bool OnMarker(int mx, int my)
{
    const bool inside = mx >= 75 && mx <= 83 && my >= 75 && my <= 83;
    return inside && (mx == 75 || mx == 83 || my == 75 || my == 83);
}

// The magnifier's pixels off the marker that are not the screen's (18 x 18, row by row).
inline int WrongMagnifierPixels(const std::vector<std::uint32_t>& shown, const std::vector<std::uint32_t>& screen)
{
    int wrong = 0;
    for (int my = 0; my < 150; ++my)
        for (int mx = 0; mx < 150; ++mx)
            wrong += !OnMarker(mx, my) && shown[my * 150 + mx] != screen[SourceOf(my) * 18 + SourceOf(mx)];
    return wrong;
}

}  // namespace testing_support
