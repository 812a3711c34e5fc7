// The desktop's session bus, for the tray icon alone.
#pragma once

#include <string>

namespace vcl::qt {

// Takes the session bus address from the environment and leaves none that libdbus could use
// or autolaunch a daemon for: Qt's own users of the bus (its tray, the platform theme, the
// accessibility bridge) then find no bus, where the environment named none or where it did.
// Called before the application object exists; returns the address the desktop gave, or
// empty: then the program talks to no bus at all.
std::string ReserveSessionBus();

}  // namespace vcl::qt
