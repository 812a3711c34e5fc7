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
    return DialogBox(screen, kW, kH, ignore, DialogGrey, 200, 150);
}

}  // namespace

bool AnswerKdePortalDialog(const KwinSession& session, const ScreenBox& ignore, int timeoutMs)
{
    std::vector<std::uint32_t> screen;
    const auto box = SettledDialogBox([&] {
        screen = session.Capture(0, 0, kW, kH);
        return Find(screen, ignore);
    }, timeoutMs);
    const bool shown = box.has_value();
    SavePixels(session.Path(shown ? "portal-dialog.png" : "no-portal-dialog.png"), screen, kW, kH);
    if (!shown)
        return false;
    // The screen's card, right of the one that would make a new virtual output, then Share,
    // greyed out until a card is chosen, left of Cancel in the bottom right corner.
    session.Pointer().HandClick(box->x + box->width * 3 / 4, box->y + box->height * 11 / 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    session.Pointer().HandClick(box->x + box->width - 140, box->y + box->height - 25);
    return Eventually([&] { return !Find(session.Capture(0, 0, kW, kH), ignore); }, 10000);
}

}  // namespace testing_support
