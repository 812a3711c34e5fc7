/*
 * Owns the toolkit, screen and application for as long as the session lives, publishing the last
 * two as globals, and shows the reason when the backend reports that the screen cannot be read.
 */
#include "Backend.h"
#include "MessageBox.h"
#include "ProgramName.h"
#include "SessionState.h"

#include <vcl/Forms.h>
#include <vcl/Platform.h>

namespace vcl {

bool ScreenReadable()
{
    const auto why = backend::WhyScreenCannotBeRead();
    if (why)
        OpenMessageBox(kProgramName, *why, mtError);
    return !why;
}

PlatformSession::PlatformSession(Displays displays)
    : state_(std::make_unique<SessionState>()),
      toolkit_(backend::StartToolkit(displays)),
      screen_(std::make_unique<TScreen>()),
      application_(std::make_unique<TApplication>())
{
    Screen = screen_.get();
    Application = application_.get();
}

PlatformSession::~PlatformSession()
{
    // Application stays reachable while its forms go, for them to sign off.
    application_.reset();
    Application = nullptr;
    // Going after the application, the screen is still there while forms are destroyed.
    screen_.reset();
    Screen = nullptr;
}

}  // namespace vcl
