// The process entry on platforms whose toolkit wants main(): bring the platform up, make sure
// the screen can be read, run the program's own entry, and take everything down in order.
#include <vcl/Forms.h>
#include <vcl/Platform.h>
#include <vcl/ProgramEntry.h>

#include <cstdio>
#include <cstdlib>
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
    // It then leaves at once: it holds nothing the system does not take back, and Qt 6.4's
    // Wayland client can hang taking itself down (its event thread waits on the compositor).
    if (!vcl::ScreenReadable()) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
    int code = 1;
    vcl::Application->Deliver([&code] { code = WinMain(vcl::HInstance, nullptr, const_cast<char*>(""), 1); });
    return code;
}
