/*
 * Draws a picture into an X window over a connection of its own, so that its completion events
 * stay out of Qt's queue. Present takes the changed parts, enlarges them when the device ratio is
 * not 1, and passes them to Put. Put copies them into a shared memory segment and has the server
 * read from there, or sends the pixels inside the requests when shared memory cannot be had. The
 * segment belongs to the server from a put until its completion, so AwaitCompletion must run
 * before the segment is written again or released.
 */
#include "X11Presenter.h"

#include "X11.h"

#include <algorithm>
#include <cmath>
#include <vector>


namespace vcl::qt {

namespace {

// The one window depth served; ForWindow refuses any other.
constexpr std::uint8_t kDepth = 24;

// Whether a picture's 32-bit words can go to the server as they are. The depth alone does not
// tell: a server may pack depth 24 into 24 bits a pixel, and one with the other byte order would
// swap the channels.
bool Has32BitPixels(const xcb_setup_t* setup)
{
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == kDepth)
            return f.data->bits_per_pixel == 32;
    return false;
}

}  // namespace

// Null when the server or the window does not suit, and the caller has to draw in another way. The
// connection is closed on each of those paths; once the presenter is built, it owns the connection
// and fail must not be called any more.
std::unique_ptr<X11Presenter> X11Presenter::ForWindow(xcb_window_t window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const auto fail = [c] {
        xcb_disconnect(c);
        return nullptr;
    };
    // The error check comes first because a broken connection has no setup to inspect. xcb_connect
    // returns an object even on failure, so fail can disconnect it.
    if (xcb_connection_has_error(c) || !Has32BitPixels(xcb_get_setup(c)))
        return fail();
    // A null reply means the window does not exist or the connection broke.
    const auto geometry = x11::Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry || geometry->depth != kDepth)
        return fail();
    const bool shm = x11::OffersSharedMemory(c);
    auto presenter = std::unique_ptr<X11Presenter>(new X11Presenter(c, window, shm));
    // Extensions get their event numbers from the server at run time, so the completion's number
    // is this server's base plus the fixed offset.
    if (shm)
        presenter->completionEvent_ =
            static_cast<std::uint8_t>(xcb_get_extension_data(c, &xcb_shm_id)->first_event + XCB_SHM_COMPLETION);
    return presenter;
}

X11Presenter::X11Presenter(xcb_connection_t* connection, xcb_window_t window, bool shm)
    : connection_(connection, &xcb_disconnect), window_(window), gc_(xcb_generate_id(connection)), shm_(shm)
{
    // Keeps GraphicsExpose and NoExpose events from being sent to this connection on behalf of
    // this context.
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    // The server states the limit in units of four bytes: 65535 units are 262140 bytes.
    maxRequestBytes_ = xcb_get_maximum_request_length(connection) * 4;
}

X11Presenter::~X11Presenter()
{
    // First, because waiting for a pending put needs the live connection.
    Release();
    xcb_free_gc(connection_.get(), gc_);
    xcb_flush(connection_.get());
}

// Makes the segment exactly as large as the picture, since Put uses the picture's width as the row
// length in both. A new segment needs no first fill: only parts just copied into it are shown.
bool X11Presenter::Fit(int width, int height)
{
    if (segment_.memory && segment_.width == width && segment_.height == height)
        return true;
    Release();
    x11::SharedMemory memory(connection_.get(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Turns shared memory off for good, so that later calls go straight to PutPlain instead of
    // failing here each time.
    if (!memory)
        return shm_ = false;
    segment_ = {std::move(memory), width, height};
    return true;
}

void X11Presenter::Release()
{
    if (!segment_.memory)
        return;
    AwaitCompletion();  // the server reads the segment until then
    segment_ = {};
}

// Blocks until the server is done with the last put, and returns at once when none is pending.
// Other events and errors read on the way are dropped.
void X11Presenter::AwaitCompletion()
{
    // The completion event was on its way since the put; it is read here, never by Qt.
    while (putPending_) {
        const auto event = x11::Own(xcb_wait_for_event(connection_.get()));
        // The top bit only marks events sent by another client and is masked off. Type 0 is an
        // error, which is matched by sequence number so that an error from another request does
        // not end the wait.
        const std::uint8_t type = event ? event->response_type & 0x7F : 0;
        // Done when it arrives, or when the server refused that put (the window is gone), or
        // when the connection broke.
        if (!event || type == completionEvent_ || (type == 0 && event->full_sequence == lastPut_))
            putPending_ = false;
    }
}

namespace {

// Rounds up so that neighbouring parts meet without gap or overlap. At ratio 1.5 the logical edges
// 0, 1, 2 become 0, 2, 3: logical pixel 0 gets device pixels 0 and 1, and pixel 1 gets device
// pixel 2.
int DeviceEdge(int logical, double ratio) { return static_cast<int>(std::ceil(logical * ratio)); }

// The part in device pixels, each showing the picture's pixel floor(device / ratio).
TRect Scale(const PixelBuffer& picture, const TRect& part, double ratio, PixelBuffer& scaled)
{
    const TRect device{DeviceEdge(part.Left, ratio), DeviceEdge(part.Top, ratio), DeviceEdge(part.Right, ratio),
                       DeviceEdge(part.Bottom, ratio)};
    for (int y = device.Top; y < device.Bottom; ++y) {
        // The upper bound keeps a rounded division at the last row from reading past the picture;
        // the columns are bounded likewise.
        const int sy = std::min(static_cast<int>(y / ratio), picture.Height - 1);
        for (int x = device.Left; x < device.Right; ++x)
            scaled.At(x, y) = picture.At(std::min(static_cast<int>(x / ratio), picture.Width - 1), sy);
    }
    return device;
}

}  // namespace

// Parts are in the picture's own pixels and must lie within it.
void X11Presenter::Present(const PixelBuffer& picture, const std::vector<TRect>& parts, double ratio)
{
    if (ratio == 1) {
        Put(picture, parts);
        return;
    }
    const int width = DeviceEdge(picture.Width, ratio), height = DeviceEdge(picture.Height, ratio);
    // The buffer is kept between calls, so just the changed parts are scaled again. After a change
    // of size it starts anew, and the pixels outside the parts hold no picture yet; they are not
    // sent either.
    if (scaled_.Width != width || scaled_.Height != height)
        scaled_ = PixelBuffer(width, height);
    std::vector<TRect> device;
    for (const TRect& part : parts)
        device.push_back(Scale(picture, part, ratio, scaled_));
    Put(scaled_, device);
}

// Here picture and parts share one scale, that of the window's device pixels. Without parts
// nothing is put and no completion becomes pending.
void X11Presenter::Put(const PixelBuffer& picture, const std::vector<TRect>& parts)
{
    xcb_connection_t* c = connection_.get();
    if (shm_ && Fit(picture.Width, picture.Height)) {
        // The server may still be reading the previous picture; writing now could show a mixture
        // of both.
        AwaitCompletion();
        auto* pixels = reinterpret_cast<std::uint32_t*>(segment_.memory.Data());
        for (const TRect& part : parts)
            for (int y = part.Top; y < part.Bottom; ++y)
                std::copy_n(picture.Pixels.data() + static_cast<std::size_t>(y) * picture.Width + part.Left, part.Width(),
                            pixels + static_cast<std::size_t>(y) * picture.Width + part.Left);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const TRect& p = parts[i];
            // Only the last put reports back: the server handles them in order.
            const bool last = i + 1 == parts.size();
            // The whole segment is described as the image and the part as a cut from it, so the
            // source and window positions are the same.
            const auto cookie = xcb_shm_put_image(
                c, window_, gc_, static_cast<std::uint16_t>(picture.Width), static_cast<std::uint16_t>(picture.Height),
                static_cast<std::uint16_t>(p.Left), static_cast<std::uint16_t>(p.Top),
                static_cast<std::uint16_t>(p.Width()), static_cast<std::uint16_t>(p.Height()),
                static_cast<std::int16_t>(p.Left), static_cast<std::int16_t>(p.Top), kDepth, XCB_IMAGE_FORMAT_Z_PIXMAP,
                last ? 1 : 0, segment_.memory.Id(), 0);
            if (last) {
                // The sequence number lets AwaitCompletion recognise the error if the server
                // refuses this put, in which case no completion would come.
                lastPut_ = cookie.sequence;
                putPending_ = true;
            }
        }
    } else {
        for (const TRect& part : parts)
            PutPlain(picture, part);
    }
    xcb_flush(c);
}

// The way without shared memory: the pixels travel in the request, so nothing is left pending and
// the buffer may be reused at once.
void X11Presenter::PutPlain(const PixelBuffer& picture, const TRect& part)
{
    // As many rows a request as the server takes.
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(part.Width()) * 4;
    // The 64 bytes leave room for the request's header. With a limit of 262140 bytes and a part
    // 1000 pixels wide, (262140 - 64) / 4000 gives 65 rows, so a part of 200 rows goes out as 65,
    // 65, 65 and 5. At least one row keeps the loop moving.
    const int rowsPerRequest = std::max(1, static_cast<int>((maxRequestBytes_ - 64) / rowBytes));
    std::vector<std::uint32_t> rows;
    for (int top = part.Top; top < part.Bottom; top += rowsPerRequest) {
        const int count = std::min(rowsPerRequest, part.Bottom - top);
        rows.clear();
        for (int y = top; y < top + count; ++y)
            {
            // The rows are packed one behind the other because the request has no field for a row
            // stride.
            const std::uint32_t* row = picture.Pixels.data() + static_cast<std::size_t>(y) * picture.Width + part.Left;
            rows.insert(rows.end(), row, row + part.Width());
        }
        xcb_put_image(connection_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(part.Width()),
                      static_cast<std::uint16_t>(count), static_cast<std::int16_t>(part.Left),
                      static_cast<std::int16_t>(top), 0, kDepth, static_cast<std::uint32_t>(rows.size() * 4),
                      reinterpret_cast<const std::uint8_t*>(rows.data()));
    }
}

}  // namespace vcl::qt
