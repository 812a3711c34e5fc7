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
    return DialogBox(screen.pixels, kW, kH, ignore, LightGrey, 300, 200);
}

}  // namespace

std::optional<ScreenBox> DialogBox(const std::vector<std::uint32_t>& screen, int width, int height,
                                   const ScreenBox& ignore, bool (*dialogColour)(std::uint32_t), int minWidth,
                                   int minHeight)
{
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!ignore.Contains(x, y) && dialogColour(screen[static_cast<std::size_t>(y) * width + x])) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right - left < minWidth || bottom - top < minHeight)
        return std::nullopt;
    return ScreenBox{left, top, right - left + 1, bottom - top + 1};
}

std::optional<ScreenBox> SettledDialogBox(const std::function<std::optional<ScreenBox>()>& look, int timeoutMs)
{
    std::optional<ScreenBox> box;
    const bool settled = Eventually([&] {
        const auto now = look();
        const bool same = now && box && now->x == box->x && now->y == box->y && now->width == box->width &&
                          now->height == box->height;
        box = now;
        return same;
    }, timeoutMs);
    return settled ? box : std::nullopt;
}

std::optional<ScreenBox> FindPortalDialog(const MutterSession& session, const ScreenBox& ignore)
{
    return Find(Screen{session.Capture(0, 0, kW, kH)}, ignore);
}

bool AnswerPortalDialog(const MutterSession& session, bool share, const ScreenBox& ignore, int timeoutMs)
{
    Screen screen;
    const auto box = SettledDialogBox([&] {
        screen.pixels = session.Capture(0, 0, kW, kH);
        return Find(screen, ignore);
    }, timeoutMs);
    const bool shown = box.has_value();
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
        session.Pointer().HandClick(middle, y + 20);
        // Share is greyed out until the row is chosen.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        session.Pointer().HandClick(button(right, -1), header);
    } else {
        session.Pointer().HandClick(button(left, 1), header);
    }
    return Eventually([&] { return !FindPortalDialog(session, ignore); }, 10000);
}

}  // namespace testing_support
