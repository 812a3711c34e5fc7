// KDE's screen-share dialog on a KwinSession, found in the screen's pixels and answered with
// kwin's fake pointer, as a person would.
#pragma once

#include "KwinSession.h"
#include "PortalDialog.h"

namespace testing_support {

// Waits for the dialog, outside `ignore`, and chooses the screen and Share; then waits until it
// has gone. False where no dialog showed in the time, or it stayed.
bool AnswerKdePortalDialog(const KwinSession& session, const ScreenBox& ignore, int timeoutMs = 30000);

}  // namespace testing_support
