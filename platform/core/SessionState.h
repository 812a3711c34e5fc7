// What the layer keeps for the length of one PlatformSession, and lets go with it.
#pragma once

#include "ScreenContexts.h"

namespace vcl {

class SessionState {
public:
    SessionState();
    SessionState(const SessionState&) = delete;
    SessionState& operator=(const SessionState&) = delete;
    ~SessionState();

    ScreenContexts screenContexts;
};

// The state of the session that is up; nullptr while none is.
SessionState* CurrentSession();

}  // namespace vcl
