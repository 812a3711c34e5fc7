#include "QtSessionBus.h"

#include <cstdlib>

namespace vcl::qt {

std::string ReserveSessionBus()
{
    const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string address = given ? given : "";
    // An address of no known transport: a connection fails at once, and "autolaunch:", which
    // libdbus falls back to without an address, is never tried.
    setenv("DBUS_SESSION_BUS_ADDRESS", "none:", 1);
    return address;
}

}  // namespace vcl::qt
