// A place in the compositor's output layout, to a fraction of a layout pixel: on a scaled
// output the pointer moves by device pixels, which are smaller.
#pragma once

namespace vcl::qt::wayland {

struct LayoutPoint {
    double x = 0, y = 0;
};

}  // namespace vcl::qt::wayland
