/*
 * Tracks the session state constructed last, without owning it, until a destructor clears the
 * pointer.
 */
#include "SessionState.h"

namespace vcl {

namespace {
SessionState* current = nullptr;
}

SessionState::SessionState() { current = this; }

SessionState::~SessionState() { current = nullptr; }

SessionState* CurrentSession() { return current; }

}  // namespace vcl
