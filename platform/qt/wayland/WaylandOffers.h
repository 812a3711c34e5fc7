// What a Wayland compositor offers its clients, and what HUEPICK says where that is not enough.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vcl::qt::wayland {

// The interface names of the globals of the compositor WAYLAND_DISPLAY names (wayland-0 where
// unset); none where no compositor answers.
std::vector<std::string> OfferedGlobals();

// Whether these globals let programs read the screen (screencopy).
bool ReadsTheScreen(const std::vector<std::string>& offered);

// What a compositor offering these globals lacks for HUEPICK, as its start-up box says it: what
// it does not let programs do, and the protocols by name; nothing where it lacks nothing or
// offers nothing at all (no compositor answered).
std::optional<std::string> WhatTheCompositorLacks(const std::vector<std::string>& offered);

}  // namespace vcl::qt::wayland
