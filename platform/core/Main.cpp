// The process entry on every backend: bring the platform up, make sure the screen can be read,
// run the program's own entry, and take everything down in order.
#include <vcl/Forms.h>
#include <vcl/Platform.h>
#include <vcl/ProgramEntry.h>

#include <cstdio>
#include <memory>

int main()
{
    std::unique_ptr<vcl::PlatformSession> session;
    try {
        session = std::make_unique<vcl::PlatformSession>(vcl::Displays::TheDesktops);
    } catch (const vcl::NoDisplay& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // A picker that cannot read the screen says so once, rather than showing black readings.
    if (!vcl::ScreenReadable())
        return 1;
    int code = 1;
    vcl::Application->Deliver([&code] { code = WinMain(vcl::HInstance, nullptr, const_cast<char*>(""), 1); });
    return code;
}
