// Work for when the current event is done, such as repainting what it changed: one posted
// call runs all of it, in the order asked, with whatever it asks for meanwhile.
#pragma once

#include <functional>

namespace vcl {

void AfterEvent(std::function<void()> job);

}  // namespace vcl
