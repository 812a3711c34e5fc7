// Straight-alpha ARGB to the premultiplied form cursors are handed over in, on X and Wayland.
#pragma once

#include <cstdint>

namespace vcl::qt {

// Each colour channel scaled by the pixel's alpha, rounded down.
constexpr std::uint32_t Premultiplied(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    const auto scaled = [&](int shift) { return ((argb >> shift & 0xFFu) * a / 255u) << shift; };
    return a << 24 | scaled(16) | scaled(8) | scaled(0);
}

}  // namespace vcl::qt
