// Screencopy on a Wayland connection: the outputs and where they lie in the layout
// (xdg-output), and captures of a region of the layout, clipped to each output and composed,
// with what lies on no output black. Used from one thread only, the one that reads the
// connection's events.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <cstddef>
#include <functional>
#include <list>
#include <memory>

struct wl_display;

namespace vcl::qt::wayland {

class Screencopy {
public:
    // Called with each capture that finished whole; failed ones are dropped.
    using Finished = std::function<void(const TRect& region, PixelBuffer&& pixels)>;

    // Asks for the globals and waits for nothing: they come with the connection's events,
    // which the caller reads (a compositor that never answers must not hold its thread).
    Screencopy(wl_display* display, Finished finished);
    ~Screencopy();
    Screencopy(const Screencopy&) = delete;
    Screencopy& operator=(const Screencopy&) = delete;

    // Whether the compositor has told its globals.
    bool Ready() const;
    // Once ready: whether the compositor offers screencopy, xdg-output and shared memory.
    bool Usable() const;
    // Asks for the pixels of the region, without the cursor; nothing before the compositor
    // told where every output lies.
    void Begin(const TRect& region);
    std::size_t InFlight() const { return shots_.size(); }
    // How many captures failed so far.
    std::size_t Failures() const { return failures_; }
    // Whether a capture in flight will hold the area.
    bool Covers(const TRect& area) const;

    struct Globals;
    struct Shot;

private:
    friend struct ScreencopyFrameEvents;
    void Done(Shot& shot);

    std::unique_ptr<Globals> globals_;
    std::list<std::unique_ptr<Shot>> shots_;
    Finished finished_;
    std::size_t failures_ = 0;
};

}  // namespace vcl::qt::wayland
