#include "PortalDialog.h"

#include "XSession.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace testing_support {

namespace {

constexpr int kW = MutterSession::kWidth, kH = MutterSession::kHeight;

// The dialog's window is drawn in neutral light greys and white; no pixel of the test pattern
// is one (its red byte is x / 16, under 0x50 on this screen).
bool LightGrey(std::uint32_t rgb)
{
    const std::uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r == g && g == b && r >= 0xD0;
}

struct Screen {
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * kW + x]; }
};

std::optional<ScreenBox> Find(const Screen& screen, const ScreenBox& ignore)
{
    int left = kW, top = kH, right = -1, bottom = -1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (!ignore.Contains(x, y) && LightGrey(screen.At(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Smaller than the dialog: something else, or the dialog still being drawn.
    if (right - left < 300 || bottom - top < 200)
        return std::nullopt;
    return ScreenBox{left, top, right - left + 1, bottom - top + 1};
}

// As a hand clicks: the pointer there first, the button down a moment (the dialog's list took
// no click whose press and release came at once).
void Click(const MutterSession& session, int x, int y)
{
    session.Pointer().Move(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    session.Pointer().Down();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    session.Pointer().Up();
}

}  // namespace

std::optional<ScreenBox> FindPortalDialog(const MutterSession& session, const ScreenBox& ignore)
{
    return Find(Screen{session.Capture(0, 0, kW, kH)}, ignore);
}

bool AnswerPortalDialog(const MutterSession& session, bool share, const ScreenBox& ignore, int timeoutMs)
{
    std::optional<ScreenBox> box;
    Screen screen;
    // Found once two looks a moment apart agree: the dialog has stopped growing.
    const bool shown = Eventually([&] {
        screen.pixels = session.Capture(0, 0, kW, kH);
        const auto now = Find(screen, ignore);
        const bool settled = now && box && now->x == box->x && now->y == box->y && now->width == box->width &&
                             now->height == box->height;
        box = now;
        return settled;
    }, timeoutMs);
    SavePixels(session.Path(shown ? "portal-dialog.png" : "no-portal-dialog.png"), screen.pixels, kW, kH);
    if (!shown)
        return false;
    // The header bar: Cancel the first button from its left end, Share the first from its
    // right end; each a run of pixels other than the bar's own grey, which its ends show.
    const int header = box->y + 20, left = box->x + 3, right = box->x + box->width - 4;
    const std::uint32_t bar = screen.At(left, header);
    const auto button = [&](int from, int step) {
        int x = from;
        while (x >= left && x <= right && screen.At(x, header) == bar)
            x += step;
        const int start = x;
        // The button ends where the bar's grey holds again for a while (its label has gaps).
        for (int same = 0; same < 8 && x >= left && x <= right; x += step)
            same = screen.At(x, header) == bar ? same + 1 : 0;
        return (start + x - 8 * step) / 2;
    };
    if (share) {
        // The monitor's row: the first run of white down the dialog's middle, below the header.
        const int middle = box->x + box->width / 2;
        int y = header;
        while (y < box->y + box->height && screen.At(middle, y) != 0xFFFFFF)
            ++y;
        if (y == box->y + box->height)
            return false;
        Click(session, middle, y + 20);
        // Share is greyed out until the row is chosen.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Click(session, button(right, -1), header);
    } else {
        Click(session, button(left, 1), header);
    }
    return Eventually([&] { return !FindPortalDialog(session, ignore); }, 10000);
}

}  // namespace testing_support
