/*
 * Puts a picture, or just its changed parts, into an X window over the side connection. Present
 * scales the parts to device pixels where needed, and Put sends them through a shared segment the
 * size of the picture, or through the socket when no segment can be had. The server reads the
 * segment some time after the request is sent, so AwaitTaken must come before the segment is
 * written again or released. The side connection must outlive the presenter.
 */
#include "X11Presenter.h"

#include "X11.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vcl::qt::x11 {

namespace {

constexpr std::uint8_t kDepth = 24;

bool Has32BitPixels(const xcb_setup_t* setup)
{
    // Pixels are sent as 32-bit values without conversion, so the server must take exactly that
    // layout, low byte first.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == kDepth)
            return f.data->bits_per_pixel == 32;
    return false;
}

}  // namespace

std::unique_ptr<X11Presenter> X11Presenter::ForWindow(x11::SideConnection& side, xcb_window_t window)
{
    xcb_connection_t* c = side.Get();
    if (!Has32BitPixels(xcb_get_setup(c)))
        return nullptr;
    const auto cookie = xcb_get_geometry(c, window);
    const auto geometry = x11::Own(xcb_get_geometry_reply(c, cookie, nullptr));
    // Reply or error, the request has been dealt with, so later waits on earlier requests can
    // return at once.
    side.Answered(cookie.sequence);
    if (!geometry || geometry->depth != kDepth)
        return nullptr;
    return std::unique_ptr<X11Presenter>(new X11Presenter(side, window, x11::OffersSharedMemory(c)));
}

X11Presenter::X11Presenter(x11::SideConnection& side, xcb_window_t window, bool shm)
    : side_(side), window_(window), gc_(xcb_generate_id(side.Get())), shm_(shm)
{
    // Keeps this graphics context from causing GraphicsExpose and NoExpose events, which nobody
    // here handles.
    const std::uint32_t noExposures = 0;
    xcb_create_gc(side.Get(), gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    // xcb gives the limit in units of four bytes.
    maxRequestBytes_ = xcb_get_maximum_request_length(side.Get()) * 4;
}

X11Presenter::~X11Presenter()
{
    // Releasing may wait for the server, and the flush sends the buffered free request.
    Release();
    xcb_free_gc(side_.Get(), gc_);
    xcb_flush(side_.Get());
}

bool X11Presenter::Fit(int width, int height)
{
    if (segment_.memory && segment_.width == width && segment_.height == height)
        return true;
    Release();
    x11::SharedMemory memory(side_.Get(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // One refusal turns shared memory off for this presenter's lifetime; Put then falls back to
    // PutPlain, also for the current picture.
    if (!memory)
        return shm_ = false;
    segment_ = {std::move(memory), width, height};
    return true;
}

void X11Presenter::Release()
{
    if (!segment_.memory)
        return;
    AwaitTaken();  // the server reads the segment until then
    segment_ = {};
}

void X11Presenter::AwaitTaken()
{
    // Without a put under way there is nothing to wait for, which saves the round trip.
    if (putPending_)
        side_.AwaitHandled(lastPut_);
    putPending_ = false;
}

namespace {

// Rounding up finds the first device pixel that shows a logical one. At ratio 1.5, logical 3
// starts at device 5: 5 / 1.5 floors to 3, while 4 / 1.5 floors to 2. Neighbouring parts share an
// edge, so they leave no gap and no overlap.
int DeviceEdge(int logical, double ratio) { return static_cast<int>(std::ceil(logical * ratio)); }

// The part in device pixels, each showing the picture's pixel floor(device / ratio).
TRect Scale(const PixelBuffer& picture, const TRect& part, double ratio, PixelBuffer& scaled)
{
    const TRect device{DeviceEdge(part.Left, ratio), DeviceEdge(part.Top, ratio), DeviceEdge(part.Right, ratio),
                       DeviceEdge(part.Bottom, ratio)};
    for (int y = device.Top; y < device.Bottom; ++y) {
        // The clamp keeps the read inside the picture at its bottom edge; the inner loop does the
        // same at the right.
        const int sy = std::min(static_cast<int>(y / ratio), picture.Height - 1);
        for (int x = device.Left; x < device.Right; ++x)
            scaled.At(x, y) = picture.At(std::min(static_cast<int>(x / ratio), picture.Width - 1), sy);
    }
    return device;
}

}  // namespace

void X11Presenter::Present(const PixelBuffer& picture, const std::vector<TRect>& parts, double ratio)
{
    if (ratio == 1) {
        Put(picture, parts);
        return;
    }
    const int width = DeviceEdge(picture.Width, ratio), height = DeviceEdge(picture.Height, ratio);
    // The scaled picture is kept between calls, so only the given parts need scaling again.
    if (scaled_.Width != width || scaled_.Height != height)
        scaled_ = PixelBuffer(width, height);
    std::vector<TRect> device;
    for (const TRect& part : parts)
        device.push_back(Scale(picture, part, ratio, scaled_));
    Put(scaled_, device);
}

void X11Presenter::Put(const PixelBuffer& picture, const std::vector<TRect>& parts)
{
    xcb_connection_t* c = side_.Get();
    if (shm_ && Fit(picture.Width, picture.Height)) {
        // The server may still be reading the previous picture; writing now could mix the two on
        // screen.
        AwaitTaken();
        auto* pixels = reinterpret_cast<std::uint32_t*>(segment_.memory.Data());
        // The segment has the picture's width and row layout, so one offset serves both sides, and
        // the puts below use the same position for source and target.
        for (const TRect& part : parts)
            for (int y = part.Top; y < part.Bottom; ++y)
                std::copy_n(picture.Pixels.data() + static_cast<std::size_t>(y) * picture.Width + part.Left, part.Width(),
                            pixels + static_cast<std::size_t>(y) * picture.Width + part.Left);
        for (const TRect& p : parts) {
            // No completion event: the server handles the puts in order, before what follows.
            const auto cookie = xcb_shm_put_image(
                c, window_, gc_, static_cast<std::uint16_t>(picture.Width), static_cast<std::uint16_t>(picture.Height),
                static_cast<std::uint16_t>(p.Left), static_cast<std::uint16_t>(p.Top),
                static_cast<std::uint16_t>(p.Width()), static_cast<std::uint16_t>(p.Height()),
                static_cast<std::int16_t>(p.Left), static_cast<std::int16_t>(p.Top), kDepth, XCB_IMAGE_FORMAT_Z_PIXMAP,
                0, segment_.memory.Id(), 0);
            // Requests are handled in order, so waiting for the last put covers the ones before
            // it.
            lastPut_ = cookie.sequence;
            putPending_ = true;
        }
    } else {
        for (const TRect& part : parts)
            PutPlain(picture, part);
    }
    xcb_flush(c);
}

void X11Presenter::PutPlain(const PixelBuffer& picture, const TRect& part)
{
    // As many rows a request as the server takes.
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(part.Width()) * 4;
    // Leaves 64 bytes for the request's own fields. With a limit of 262140 bytes and rows of 4000,
    // 65 rows fit. The part must be at least one pixel wide, as rowBytes divides here.
    const int rowsPerRequest = std::max(1, static_cast<int>((maxRequestBytes_ - 64) / rowBytes));
    std::vector<std::uint32_t> rows;
    for (int top = part.Top; top < part.Bottom; top += rowsPerRequest) {
        const int count = std::min(rowsPerRequest, part.Bottom - top);
        rows.clear();
        for (int y = top; y < top + count; ++y)
            {
            const std::uint32_t* row = picture.Pixels.data() + static_cast<std::size_t>(y) * picture.Width + part.Left;
            rows.insert(rows.end(), row, row + part.Width());
        }
        // xcb has copied or written the data by the time it returns, so rows can be refilled for
        // the next strip.
        xcb_put_image(side_.Get(), XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(part.Width()),
                      static_cast<std::uint16_t>(count), static_cast<std::int16_t>(part.Left),
                      static_cast<std::int16_t>(top), 0, kDepth, static_cast<std::uint32_t>(rows.size() * 4),
                      reinterpret_cast<const std::uint8_t*>(rows.data()));
    }
}

}  // namespace vcl::qt::x11
