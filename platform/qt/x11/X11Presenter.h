// Parts of a picture put straight into an X11 window, on the backend's side connection so
// that nothing it does wakes Qt's event thread.
#pragma once

#include "../Presenter.h"
#include "SharedMemory.h"
#include "SideConnection.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

namespace vcl::qt::x11 {

class X11Presenter final : public Presenter {
public:
    // nullptr where the window's pixels are not 32-bit little-endian with a depth of 24. The
    // side connection outlives the presenter.
    static std::unique_ptr<X11Presenter> ForWindow(x11::SideConnection& side, xcb_window_t window);
    ~X11Presenter() override;
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    void Present(const PixelBuffer& picture, const std::vector<TRect>& parts, double ratio) override;

private:
    X11Presenter(x11::SideConnection& side, xcb_window_t window, bool shm);
    // A segment of shared memory the X server reads the pixels from.
    struct Segment {
        x11::SharedMemory memory;
        int width = 0, height = 0;
    };
    bool Fit(int width, int height);
    void Release();
    void AwaitTaken();
    void PutPlain(const PixelBuffer& picture, const TRect& part);
    void Put(const PixelBuffer& pixels, const std::vector<TRect>& parts);

    x11::SideConnection& side_;
    xcb_window_t window_;
    xcb_gcontext_t gc_;
    bool shm_;
    Segment segment_;
    // The server reads the segment until it has handled the last put: a reply to any later
    // request on the connection (the next tick's reading, normally) says so.
    bool putPending_ = false;
    unsigned lastPut_ = 0;
    std::uint32_t maxRequestBytes_ = 0;
    // The picture in device pixels, where they are not the logical ones.
    PixelBuffer scaled_;
};

}  // namespace vcl::qt::x11
