// A screen of known pixels for tests: every on-screen pixel has a colour of its own, the rest
// is black; the pointer goes where the test puts it.
#pragma once

#include <vcl/Graphics.h>
#include <vcl/ScreenSource.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace testing_support {

class FakeScreen final : public vcl::ScreenSource {
public:
    static constexpr int kWidth = 1920, kHeight = 1080;

    // Unique for every pixel of the screen, and never black.
    static vcl::TColor PatternAt(int x, int y)
    {
        return vcl::RGB(x % 256, y % 256, 0x80 + (x / 256) * 8 + y / 256);
    }
    vcl::TColor ColorAt(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            return vcl::clBlack;
        return overlay ? overlay(x, y).value_or(PatternAt(x, y)) : PatternAt(x, y);
    }

    bool Capture(const vcl::TRect& area, vcl::PixelBuffer& out) override
    {
        ++captures;
        if (failCaptures)
            throw std::runtime_error("capture failed");
        if (unreadable)
            return false;
        out = vcl::PixelBuffer(area.Width(), area.Height());
        for (int y = 0; y < out.Height; ++y)
            for (int x = 0; x < out.Width; ++x)
                out.At(x, y) = vcl::PixelOf(ColorAt(area.Left + x, area.Top + y));
        return true;
    }
    vcl::TPoint CursorPos() override { return pointer; }

    vcl::TPoint pointer{100, 200};
    bool failCaptures = false;  // a capture that throws
    bool unreadable = false;    // a capture that reports it could not read the screen
    int captures = 0;
    // Something shown on top of the pattern (a window), where it returns a colour.
    std::function<std::optional<vcl::TColor>(int, int)> overlay;
};

}  // namespace testing_support
