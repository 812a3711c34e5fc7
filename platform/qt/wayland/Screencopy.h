// Screencopy on a Wayland connection: the outputs, where they lie in the layout (xdg-output),
// how each is turned and how many device pixels it has, and captures of a region of device
// pixels, taken from each output it reaches, turned upright and composed, with what lies on no
// output black. Used from one thread only, the one that reads the connection's events.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <vector>

struct wl_display;

namespace vcl::qt::wayland {

// The device pixels of one output, `scale` of them to a layout pixel each way, counted from its
// top-left corner at `origin` in the layout. Where a region reaches onto another output, that
// output's pixels are taken at the same density: each device pixel shows what lies under its
// centre.
struct DeviceGrid {
    TPoint origin;
    double scale = 1;
    friend bool operator==(const DeviceGrid&, const DeviceGrid&) = default;
};

// An output once the compositor told all about it: its place in the layout and its device
// pixels to a layout pixel.
struct OutputArea {
    TRect logical;
    double scale = 1;
};

class Screencopy {
public:
    // Called with each capture that finished whole; failed ones are dropped.
    using Finished = std::function<void(const DeviceGrid& grid, const TRect& region, PixelBuffer&& pixels)>;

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
    // The outputs the compositor told all about.
    std::vector<OutputArea> Outputs() const;
    // How often the compositor told something of an output: Outputs() is the same until it grows.
    std::size_t OutputChanges() const;
    // Asks for the pixels of the region of the grid, without the cursor; nothing before the
    // compositor told all about every output.
    void Begin(const DeviceGrid& grid, const TRect& region);
    std::size_t InFlight() const { return shots_.size(); }
    // How many captures failed so far.
    std::size_t Failures() const { return failures_; }
    // Whether a capture in flight will hold the area of the grid.
    bool Covers(const DeviceGrid& grid, const TRect& area) const;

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
