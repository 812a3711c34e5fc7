/*
 * Reads what the X server announced about its screens at connection time, and asks again for a
 * root's current size. ScreensOf walks the screens, finding each root's visual and from it a
 * decodable pixel format, if there is one. ReadSize later refreshes width and height alone.
 */
#include "RootScreen.h"

#include "X11.h"

namespace vcl::qt::x11 {

// The result points into the connection's setup data, so it must not be freed or used after
// disconnecting.
const xcb_visualtype_t* RootVisual(const xcb_screen_t& screen)
{
    for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen.root_visual)
                return v.data;
    return nullptr;
}

namespace {

std::optional<PixelFormat> FormatOf(const xcb_setup_t& setup, const xcb_screen_t& screen)
{
    const xcb_visualtype_t* visual = RootVisual(screen);
    if (!visual || (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR))
        return std::nullopt;
    // The visual gives only the masks; pixel size and row padding come from the pixmap format of
    // the root's depth. The first match decides, even when Decodable then refuses it.
    for (auto f = xcb_setup_pixmap_formats_iterator(&setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth != screen.root_depth)
            continue;
        const PixelFormat format{visual->red_mask, visual->green_mask, visual->blue_mask, f.data->bits_per_pixel,
                                 f.data->scanline_pad, setup.image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST};
        return Decodable(format) ? std::optional(format) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::vector<RootScreen> ScreensOf(xcb_connection_t* c)
{
    std::vector<RootScreen> screens;
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s)) {
        const xcb_visualtype_t* visual = RootVisual(*s.data);
        screens.push_back({s.data->root, s.data->width_in_pixels, s.data->height_in_pixels, s.data->root_depth,
                           visual ? visual->_class : std::uint8_t{}, FormatOf(*setup, *s.data)});
    }
    return screens;
}

bool ReadSize(xcb_connection_t* c, RootScreen& screen)
{
    // Costs one round trip. On failure the old size stays in place.
    const auto reply = Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, screen.root), nullptr));
    if (!reply)
        return false;
    screen.width = reply->width;
    screen.height = reply->height;
    return true;
}

}  // namespace vcl::qt::x11
