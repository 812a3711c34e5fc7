// What the start-up box says of a Wayland compositor the picker cannot run on, from the
// globals it offers.
#include "qt/wayland/WaylandOffers.h"

#include <gtest/gtest.h>

using vcl::qt::wayland::WhatTheCompositorLacks;

TEST(WaylandOffers, TheBoxNamesWhatTheCompositorLacks)
{
    // The globals each compositor offered here (weston 10, cage 0.1.4, kwin 5.27), cut to what
    // matters, and one that lacks only the outputs' places.
    const std::vector<std::string> base = {"wl_compositor", "wl_subcompositor", "wl_shm", "wl_seat", "wl_output",
                                           "xdg_wm_base"};
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.end(), base.begin(), base.end());
        return more;
    };
    struct Case {
        const char* compositor;
        std::vector<std::string> offered;
        const char* reason;
    };
    const Case cases[] = {
        {"cage", with({"zwlr_screencopy_manager_v1", "zxdg_output_manager_v1", "zwlr_export_dmabuf_manager_v1"}),
         "This Wayland compositor does not let programs keep a window above the others at a place of its own: it "
         "offers no zwlr_layer_shell_v1."},
        {"weston", with({"zxdg_output_manager_v1", "weston_desktop_shell", "weston_screenshooter"}),
         "This Wayland compositor does not let programs read the screen or keep a window above the others at a place "
         "of its own: it offers no zwlr_screencopy_manager_v1 and no zwlr_layer_shell_v1."},
        {"kwin", with({"zwlr_layer_shell_v1", "org_kde_plasma_shell", "zxdg_output_manager_v1"}),
         "This Wayland compositor does not let programs read the screen: it offers no zwlr_screencopy_manager_v1."},
        {"no outputs' places", with({"zwlr_layer_shell_v1", "zwlr_screencopy_manager_v1"}),
         "This Wayland compositor does not let programs know where each output lies: it offers no "
         "zxdg_output_manager_v1."},
        {"bare", {"wl_compositor"},
         "This Wayland compositor does not let programs share pixels in memory, read the screen, keep a window above "
         "the others at a place of its own or know where each output lies: it offers no wl_shm, no "
         "zwlr_screencopy_manager_v1, no zwlr_layer_shell_v1 and no zxdg_output_manager_v1."},
        // None answered, or it offered all: nothing to name.
        {"none answered", {}, nullptr},
        {"everything offered", with({"zwlr_layer_shell_v1", "zwlr_screencopy_manager_v1", "zxdg_output_manager_v1"}),
         nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WhatTheCompositorLacks(c.offered), c.reason ? std::optional<std::string>(c.reason) : std::nullopt)
            << c.compositor;
}
