#include "XcbScreen.h"

#include "../../core/AreaCopy.h"
#include "../../core/Backend.h"
#include "../../core/Rects.h"
#include "../QtToolkit.h"
#include "X11.h"

#include <algorithm>
#include <utility>
#include <cstdlib>

namespace vcl::qt::x11 {

namespace {

// How far the pointer may stray from where it is expected, at least and at most, and how far
// from the pointer a capture may reach and still be read together with it.
constexpr int kLeastStray = 2, kMostStray = 16, kMostReach = 16;
// The widest area read with the pointer, and what its pixels take at most (4 bytes each).
constexpr int kMostAround = 2 * (kMostReach + kMostStray);
constexpr std::size_t kMostAroundBytes = std::size_t{kMostAround} * kMostAround * 4;
// Pixels read with the pointer stand for the screen only for a moment.
constexpr auto kFresh = std::chrono::milliseconds(5);

// The screen number DISPLAY names (":1.1" is screen 1).
std::size_t DisplayScreen()
{
    char* host = nullptr;
    int display = 0, screen = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        return 0;
    std::free(host);
    return static_cast<std::size_t>(screen);
}

}  // namespace

XcbScreen::XcbScreen(Link link) : qts_(x11::Connection()), sideWanted_(link == Link::Side), leeway_(kMostStray)
{
    // Only where Qt itself runs on X11, and then on the display Qt uses.
    if (!qts_)
        return;
    screens_ = x11::ScreensOf(qts_);
    if (DisplayScreen() < screens_.size())
        current_ = DisplayScreen();
}

xcb_connection_t* XcbScreen::Channel()
{
    if (sideWanted_) {
        sideWanted_ = false;
        side_ = qt::SideConnection();  // where refused, Qt's serves
    }
    return side_ ? side_->Get() : qts_;
}

void XcbScreen::Answered(xcb_connection_t* c, unsigned sequence) const
{
    if (side_ && c == side_->Get())
        side_->Answered(sequence);
}

const x11::RootScreen* XcbScreen::Current() const { return current_ < screens_.size() ? &screens_[current_] : nullptr; }

bool XcbScreen::Capture(const TRect& area, PixelBuffer& out)
{
    if (const x11::RootScreen* screen = Current(); !Connected() || !screen || !screen->format)
        return false;
    // The next reading ahead covers as much around the pointer as this capture asks for.
    reach_ = std::clamp(std::max({pointer_.X - area.Left, area.Right - pointer_.X, pointer_.Y - area.Top,
                                  area.Bottom - pointer_.Y}),
                        0, kMostReach);
    if (TakePrefetched(area, out))
        return true;
    xcb_connection_t* c = Channel();
    x11::RootScreen& screen = screens_[current_];
    // An area reaching past the known size may be on a screen that has grown since.
    bool fresh = false;
    if (area.Right > screen.width || area.Bottom > screen.height) {
        if (!x11::ReadSize(c, screen))
            return false;
        fresh = true;
    }
    for (;;) {
        switch (ReadArea(c, screen, area, out)) {
        case Read::Done: return true;
        case Read::Failed: return false;
        case Read::Refused:
            // A screen that has shrunk refuses what lies past its new edge: once more at its new size.
            if (fresh || !x11::ReadSize(c, screen))
                return false;
            fresh = true;
        }
    }
}

XcbScreen::Read XcbScreen::ReadArea(xcb_connection_t* c, const x11::RootScreen& screen, const TRect& area, PixelBuffer& out)
{
    // Black wherever the area lies off the root, which refuses any request reaching past its edges.
    reading_.Resize(area.Width(), area.Height());
    const TRect on = Intersection(area, {0, 0, screen.width, screen.height});
    if (on != area)
        std::fill(reading_.Pixels.begin(), reading_.Pixels.end(), 0xFF000000u);
    if (!on.IsEmpty()) {
        const auto cookie = Request(c, screen.root, on);
        const Read read = Receive(c, cookie, *screen.format, on, reading_, {on.Left - area.Left, on.Top - area.Top});
        Answered(c, cookie.sequence);
        if (read != Read::Done)
            return read;
    }
    std::swap(out, reading_);
    return Read::Done;
}

xcb_get_image_cookie_t XcbScreen::Request(xcb_connection_t* c, xcb_window_t root, const TRect& on)
{
    return xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(on.Left),
                         static_cast<std::int16_t>(on.Top), static_cast<std::uint16_t>(on.Width()),
                         static_cast<std::uint16_t>(on.Height()), ~0u);
}

XcbScreen::Read XcbScreen::Receive(xcb_connection_t* c, xcb_get_image_cookie_t cookie, const x11::PixelFormat& format,
                                   const TRect& on, PixelBuffer& out, TPoint at)
{
    xcb_generic_error_t* error = nullptr;
    const auto reply = x11::Own(xcb_get_image_reply(c, cookie, &error));
    const auto ownError = x11::Own(error);
    if (error)
        return error->error_code == XCB_MATCH ? Read::Refused : Read::Failed;
    if (!reply || !x11::Decode(format, xcb_get_image_data(reply.get()),
                               static_cast<std::size_t>(xcb_get_image_data_length(reply.get())), on.Width(),
                               on.Height(), out, at))
        return Read::Failed;
    return Read::Done;
}

TPoint XcbScreen::CursorPos()
{
    // The pointer says which screen it is on; that screen is the one captured from then on.
    // Asked for in the same round trip: the pixels around where the pointer is expected, moving
    // on as it moved since the last time.
    prefetch_.valid = false;
    const x11::RootScreen* screen = Current();
    if (!screen)
        return pointer_;
    xcb_connection_t* c = Channel();
    const TPoint expected{2 * pointer_.X - previous_.X, 2 * pointer_.Y - previous_.Y};
    const int reach = reach_ + leeway_;
    const TRect around = Intersection({expected.X - reach, expected.Y - reach, expected.X + reach, expected.Y + reach},
                                      {0, 0, screen->width, screen->height});
    std::optional<xcb_get_image_cookie_t> imageCookie;
    std::optional<xcb_shm_get_image_cookie_t> sharedCookie;
    if (screen->format && reach_ > 0 && !around.IsEmpty()) {
        if (SharedPixels(c))
            sharedCookie = xcb_shm_get_image(c, screen->root, static_cast<std::int16_t>(around.Left),
                                             static_cast<std::int16_t>(around.Top),
                                             static_cast<std::uint16_t>(around.Width()),
                                             static_cast<std::uint16_t>(around.Height()), ~0u,
                                             XCB_IMAGE_FORMAT_Z_PIXMAP, shared_.Id(), 0);
        else
            imageCookie = Request(c, screen->root, around);
    }
    // The server sends each reply as soon as it is made: asked for last, the pointer's comes
    // right after the pixels, rather than waking the tick once more while they are read.
    const auto pointerCookie = xcb_query_pointer(c, screen->root);
    const auto reply = x11::Own(xcb_query_pointer_reply(c, pointerCookie, nullptr));
    Answered(c, pointerCookie.sequence);
    if (imageCookie || sharedCookie) {
        prefetch_.pixels.Resize(around.Width(), around.Height());
        if (sharedCookie ? ReceiveShared(c, *sharedCookie, *screen->format, around, prefetch_.pixels)
                         : Receive(c, *imageCookie, *screen->format, around, prefetch_.pixels, {0, 0}) == Read::Done) {
            prefetch_.valid = true;
            prefetch_.screen = current_;
            prefetch_.area = around;
            prefetch_.taken = std::chrono::steady_clock::now();
        }
    }
    if (!reply)
        return pointer_;
    for (std::size_t i = 0; i < screens_.size(); ++i)
        if (screens_[i].root == reply->root)
            current_ = i;
    previous_ = pointer_;
    pointer_ = {reply->root_x, reply->root_y};
    const int strayed = std::max(std::abs(pointer_.X - expected.X), std::abs(pointer_.Y - expected.Y));
    leeway_ = std::clamp(std::max(strayed + kLeastStray, leeway_ - 1), kLeastStray, kMostStray);
    return pointer_;
}

bool XcbScreen::SharedPixels(xcb_connection_t* c)
{
    if (sharedWanted_) {
        sharedWanted_ = false;
        if (x11::OffersSharedMemory(c))
            shared_ = x11::SharedMemory(c, kMostAroundBytes);
    }
    return static_cast<bool>(shared_);
}

bool XcbScreen::ReceiveShared(xcb_connection_t* c, xcb_shm_get_image_cookie_t cookie, const x11::PixelFormat& format,
                              const TRect& on, PixelBuffer& out) const
{
    xcb_generic_error_t* error = nullptr;
    const auto reply = x11::Own(xcb_shm_get_image_reply(c, cookie, &error));
    const auto ownError = x11::Own(error);
    return reply && !error &&
           x11::Decode(format, shared_.Data(), std::min<std::size_t>(reply->size, shared_.Size()), on.Width(),
                       on.Height(), out, {0, 0});
}

bool XcbScreen::TakePrefetched(const TRect& area, PixelBuffer& out)
{
    // Pixels of another screen than the pointer's are of no use.
    if (!std::exchange(prefetch_.valid, false) || prefetch_.screen != current_ || std::chrono::steady_clock::now() - prefetch_.taken > kFresh)
        return false;
    // An area reaching past the known size goes the long way: the screen may have grown.
    const x11::RootScreen& screen = screens_[current_];
    if (area.Right > screen.width || area.Bottom > screen.height)
        return false;
    const TRect on{std::max(area.Left, 0), std::max(area.Top, 0), area.Right, area.Bottom};
    const TRect& have = prefetch_.area;
    if (!Holds(have, on))
        return false;
    // Black wherever the area lies off the root, as a reading of its own gives.
    CopyArea(prefetch_.pixels, {have.Left, have.Top}, area, out);
    return true;
}

}  // namespace vcl::qt::x11
