// The program's name as the layer writes it in titles and messages.
#pragma once

#include <string>

namespace vcl {

inline const std::string kProgramName = "HUEPICK";

}  // namespace vcl
