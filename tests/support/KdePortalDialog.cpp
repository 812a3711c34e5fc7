#include "KdePortalDialog.h"

#include "XSession.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace testing_support {

namespace {

constexpr int kW = KwinSession::kWidth, kH = KwinSession::kHeight;

// Breeze draws the dialog's window in light greys; kwin's empty desktop is black.
bool DialogGrey(std::uint32_t rgb)
{
    const int r = static_cast<int>(rgb >> 16), g = static_cast<int>((rgb >> 8) & 0xFF), b = static_cast<int>(rgb & 0xFF);
    return std::max({r, g, b}) - std::min({r, g, b}) <= 8 && r >= 0xD0;
}

std::optional<ScreenBox> Find(const std::vector<std::uint32_t>& screen, const ScreenBox& ignore)
{
    int left = kW, top = kH, right = -1, bottom = -1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (!ignore.Contains(x, y) && DialogGrey(screen[static_cast<std::size_t>(y) * kW + x])) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right - left < 200 || bottom - top < 150)
        return std::nullopt;
    return ScreenBox{left, top, right - left + 1, bottom - top + 1};
}

// As a hand clicks: the pointer there first, the button down a moment.
void Click(const KwinSession& session, int x, int y)
{
    session.Pointer().Move(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    session.Pointer().Down();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    session.Pointer().Up();
}

}  // namespace

bool AnswerKdePortalDialog(const KwinSession& session, const ScreenBox& ignore, int timeoutMs)
{
    std::optional<ScreenBox> box;
    std::vector<std::uint32_t> screen;
    const bool shown = Eventually([&] {
        screen = session.Capture(0, 0, kW, kH);
        const auto now = Find(screen, ignore);
        const bool settled = now && box && now->x == box->x && now->y == box->y && now->width == box->width &&
                             now->height == box->height;
        box = now;
        return settled;
    }, timeoutMs);
    SavePixels(session.Path(shown ? "portal-dialog.png" : "no-portal-dialog.png"), screen, kW, kH);
    if (!shown)
        return false;
    // The screen's card, right of the one that would make a new virtual output, then Share,
    // greyed out until a card is chosen, left of Cancel in the bottom right corner.
    Click(session, box->x + box->width * 3 / 4, box->y + box->height * 11 / 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Click(session, box->x + box->width - 140, box->y + box->height - 25);
    return Eventually([&] { return !Find(session.Capture(0, 0, kW, kH), ignore); }, 10000);
}

}  // namespace testing_support
