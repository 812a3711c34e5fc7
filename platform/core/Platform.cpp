#include "Backend.h"

#include <vcl/Forms.h>
#include <vcl/Platform.h>

namespace vcl {

PlatformSession::PlatformSession() : toolkit_(backend::StartToolkit())
{
    Application = new TApplication;
    Screen = new TScreen;
}

PlatformSession::~PlatformSession()
{
    // The forms go first, while the toolkit that shows them is still up.
    delete Screen;
    Screen = nullptr;
    delete Application;
    Application = nullptr;
}

}  // namespace vcl
