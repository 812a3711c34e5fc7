// Qt's own messages on their way to standard error.
#pragma once

namespace vcl::qt {

// From the first call on, for the rest of the process, the line saying that the display
// connection broke goes out once: Qt's threads may each find the connection gone and say so
// as the process ends.
void TellBrokenConnectionOnce();

}  // namespace vcl::qt
