// What the picker window shows of a reading: the magnifier, the swatch and the colour
// readouts; and a record of it at every tick of a hold.
#pragma once

#include "Unit1.h"

#include <vcl/Graphics.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct ShownReading {
    std::vector<std::uint32_t> magnifier;
    vcl::TColor swatch;
    std::string red, green, blue, hex;
    bool operator==(const ShownReading&) const = default;

    static ShownReading Now()
    {
        return {Form1->PaintBox1->Image().Pixels, Form1->Panel1->Color, Form1->RLabel->Caption,
                Form1->GLabel->Caption, Form1->BLabel->Caption, Form1->HEXLabel->Caption};
    }
};

// Notes, as each of Form1's ticks starts, what the ticks before it left on show; `before`
// runs then too (a test moves the pointer there).
inline void NoteEveryTick(std::vector<ShownReading>& seen, std::function<void()> before = {})
{
    Form1->Timer1->OnTimer = [&seen, before, tick = Form1->Timer1->OnTimer](vcl::TObject* sender) {
        seen.push_back(ShownReading::Now());
        if (before)
            before();
        tick(sender);
    };
}

// The first of the readings that differs from `expected`, or nothing.
inline const ShownReading* FirstOtherThan(const std::vector<ShownReading>& seen, const ShownReading& expected)
{
    for (const ShownReading& shown : seen)
        if (shown != expected)
            return &shown;
    return nullptr;
}

}  // namespace testing_support
