// What a Wayland compositor offers its clients, and what HUEPICK says where that is not enough.
#pragma once

#include <string>
#include <vector>

namespace vcl::qt {

// The interface names of the globals of the compositor WAYLAND_DISPLAY names; none where no
// compositor answers.
std::vector<std::string> OfferedGlobals();

// Why HUEPICK cannot run on a compositor that offers these globals: what it does not let
// programs do, and the protocols it lacks by name.
std::string WhatTheCompositorLacks(const std::vector<std::string>& offered);

}  // namespace vcl::qt
