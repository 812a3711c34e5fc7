// What the layer keeps for the length of one PlatformSession, and lets go with it.
#pragma once

#include "ScreenContexts.h"

#include <vcl/WinApi.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace vcl {

class SessionState {
public:
    SessionState();
    SessionState(const SessionState&) = delete;
    SessionState& operator=(const SessionState&) = delete;
    ~SessionState();

    ScreenContexts screenContexts;
    // Cursor resources as LoadCursorA loaded them, by module and name.
    std::map<std::pair<HINSTANCE, std::string>, std::shared_ptr<HCURSOR__>> cursors;
};

// The state of the session that is up; nullptr while none is.
SessionState* CurrentSession();

}  // namespace vcl
