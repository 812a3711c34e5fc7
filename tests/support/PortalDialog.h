// The desktop portal's screen-share dialog on a MutterSession, found in the screen's pixels
// (mutter places it where it likes) and answered with the session's pointer, as a person would.
#pragma once

#include "MutterSession.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace testing_support {

struct ScreenBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// The box around every pixel of a whole-screen picture, outside `ignore`, whose colour is the
// dialog's; nothing where that box is smaller than a dialog (something else, or one being drawn).
std::optional<ScreenBox> DialogBox(const std::vector<std::uint32_t>& screen, int width, int height,
                                   const ScreenBox& ignore, bool (*dialogColour)(std::uint32_t), int minWidth,
                                   int minHeight);
// Looks until two looks a moment apart find the same box: the dialog has stopped growing.
std::optional<ScreenBox> SettledDialogBox(const std::function<std::optional<ScreenBox>()>& look, int timeoutMs);

// The dialog's box: where the light greys its window is drawn in lie, outside `ignore` (the
// program's own window, whose magnifier may show the dialog too); nothing while none shows.
std::optional<ScreenBox> FindPortalDialog(const MutterSession& session, const ScreenBox& ignore = {});
// Waits for the dialog and chooses the monitor and Share, or Cancel; then waits until it has
// gone. False where no dialog showed in the time, or it stayed.
bool AnswerPortalDialog(const MutterSession& session, bool share, const ScreenBox& ignore = {}, int timeoutMs = 30000);

}  // namespace testing_support
