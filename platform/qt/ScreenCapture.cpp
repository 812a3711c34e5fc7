/*
 * Reads screen pixels and the pointer position in two ways: by requests on an X connection of its
 * own, or through Qt. Both captures start with a fresh buffer of the size asked for, fetch only
 * what lies on a screen and let Blit put it in place, so the rest keeps the buffer's initial
 * content. NativeScreen takes the X way when its constructor found a usable display and pixel
 * format, and Qt's otherwise.
 */
#include "ScreenCapture.h"

#include "../core/Backend.h"
#include "X11.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace vcl::qt {

namespace {

// Copies the part of `image` (whose top-left is at `origin`) that overlaps `out`'s area.
void Blit(const QImage& image, TPoint origin, const TRect& area, PixelBuffer& out)
{
    for (int y = 0; y < image.height(); ++y) {
        // Goes from image to screen to buffer coordinates: with origin.Y 0 and area.Top -10, image
        // row 0 lands in buffer row 10. Rows and columns outside the buffer are skipped.
        const int oy = origin.Y + y - area.Top;
        if (oy < 0 || oy >= out.Height)
            continue;
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int ox = origin.X + x - area.Left;
            // The top byte of these pixels carries no colour and may hold anything, so alpha is
            // forced to opaque.
            if (ox >= 0 && ox < out.Width)
                out.At(ox, oy) = line[x] | 0xFF000000u;
        }
    }
}

}  // namespace

XcbScreen::XcbScreen() : connection_(nullptr, &xcb_disconnect)
{
    // Only where Qt itself runs on X11, and then on the display Qt uses.
    if (!x11::Connection())
        return;
    connection_.reset(xcb_connect(nullptr, nullptr));
    // xcb_connect returns an object even when it fails; the failure shows only in this check.
    if (xcb_connection_has_error(connection_.get())) {
        connection_.reset();
        return;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection_.get());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    root_ = screen->root;
    width_ = screen->width_in_pixels;
    height_ = screen->height_in_pixels;
    bool bits32 = false;
    // A server may store depth 24 in 24 or 32 bits per pixel. Blit reads whole 32-bit words, so
    // the format listed for the root's depth decides.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth)
            bits32 = f.data->bits_per_pixel == 32;
    // Dropping the connection is what makes Usable() return false.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || screen->root_depth < 24 || !bits32)
        connection_.reset();
}

bool XcbScreen::Usable() const { return connection_ != nullptr; }

// Needs Usable() to be true, as the connection is not checked again here. A request that fails
// leaves the buffer as it was created.
void XcbScreen::Capture(const TRect& area, PixelBuffer& out)
{
    out = PixelBuffer(area.Width(), area.Height());
    // The root window refuses a request reaching past its edges: ask only for the overlap.
    const int left = std::max(area.Left, 0), top = std::max(area.Top, 0);
    const int right = std::min(area.Right, width_), bottom = std::min(area.Bottom, height_);
    if (right <= left || bottom <= top)
        return;
    xcb_connection_t* c = connection_.get();
    const auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(left),
                                      static_cast<std::int16_t>(top), static_cast<std::uint16_t>(right - left),
                                      static_cast<std::uint16_t>(bottom - top), ~0u);
    const auto reply = x11::Own(xcb_get_image_reply(c, cookie, nullptr));
    if (!reply)
        return;
    // The QImage only wraps the reply's memory, so the reply must live until Blit is done. At 32
    // bits per pixel rows have no padding, hence a stride of width times 4.
    const QImage image(xcb_get_image_data(reply.get()), right - left, bottom - top, (right - left) * 4,
                       QImage::Format_RGB32);
    Blit(image, {left, top}, area, out);
}

TPoint XcbScreen::CursorPos()
{
    xcb_connection_t* c = connection_.get();
    const auto reply = x11::Own(xcb_query_pointer_reply(c, xcb_query_pointer(c, root_), nullptr));
    return reply ? TPoint{reply->root_x, reply->root_y} : TPoint{};
}

void QtGrabScreen::Capture(const TRect& area, PixelBuffer& out)
{
    out = PixelBuffer(area.Width(), area.Height());
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const QRect part = g.intersected(QRect(area.Left, area.Top, area.Width(), area.Height()));
        if (part.isEmpty())
            continue;
        // grabWindow takes offsets from the screen's own corner: with g.x() 1920 and part.x() 2000
        // it gets 80. An area across two screens is put together from one grab of each.
        const QImage image = screen->grabWindow(0, part.x() - g.x(), part.y() - g.y(), part.width(), part.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        Blit(image, {part.x(), part.y()}, area, out);
    }
}

TPoint QtGrabScreen::CursorPos()
{
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

}  // namespace vcl::qt

namespace vcl::backend {

ScreenSource& NativeScreen()
{
    // Measured faster than Qt's grab (three round trips a call), so used wherever it can be.
    static qt::XcbScreen xcb;
    // Both statics are built on the first call and kept, so the X check runs once and the choice
    // stays the same.
    static qt::QtGrabScreen grab;
    return xcb.Usable() ? static_cast<ScreenSource&>(xcb) : grab;
}

}  // namespace vcl::backend
