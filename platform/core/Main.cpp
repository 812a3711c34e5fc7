// The process entry on platforms whose toolkit wants main(): bring the platform up, run the
// program's own entry, and take everything down in order.
#include <vcl/Forms.h>
#include <vcl/Platform.h>
#include <vcl/ProgramEntry.h>


int main()
{
    vcl::PlatformSession session;
    int code = 1;
    vcl::Application->Deliver([&code] { code = WinMain(vcl::HInstance, nullptr, const_cast<char*>(""), 1); });
    return code;
}
