/*
 * Chooses the screen to read, a replacement or the native one; nested ScopedScreens must end in
 * reverse order, as each restores what it found.
 */
#include "Backend.h"

#include <vcl/ScreenSource.h>

namespace vcl {

namespace {
ScreenSource* replacement = nullptr;
}

ScreenSource& CurrentScreen() { return replacement ? *replacement : backend::NativeScreen(); }

ScopedScreen::ScopedScreen(ScreenSource& screen) : previous_(replacement) { replacement = &screen; }

ScopedScreen::~ScopedScreen() { replacement = previous_; }

}  // namespace vcl
