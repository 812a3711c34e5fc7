// The backend's own connection to a wlroots compositor: the globals HUEPICK's window needs,
// the outputs and where each lies in the layout, and the pointer. Its events are read on
// Qt's loop, and what was asked for is flushed before the loop sleeps.
#pragma once

#include "WaylandObjects.h"

#include <vcl/Types.h>

#include <QObject>

#include <wayland-client.h>

#include <cstdint>
#include <list>
#include <memory>

class QSocketNotifier;

namespace vcl::qt::wayland {

class Pointer;

struct Output {
    std::uint32_t name = 0;
    Owned<wl_output> output;
    Owned<zxdg_output_v1> xdg;
    TRect logical;  // in the output layout
};

class Display {
public:
    // Connects to the compositor WAYLAND_DISPLAY names; nullptr where none answers or where it
    // lacks the layer shell, screencopy or xdg-output.
    static std::unique_ptr<Display> ConnectWlroots();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Reads events on Qt's loop from now on: once the application object is up.
    void Watch();

    wl_display* Handle() const { return display_.get(); }
    wl_compositor* Compositor() const { return compositor_.get(); }
    wl_shm* Shm() const { return shm_.get(); }
    zwlr_layer_shell_v1* LayerShell() const { return layerShell_.get(); }
    Pointer& ThePointer() const { return *pointer_; }
    // The output whose logical area holds the point, else the first; nullptr without outputs.
    const Output* OutputAt(TPoint point) const;
    const Output* OutputNamed(std::uint32_t name) const;

    // The registry's events.
    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void GlobalRemoved(void* data, wl_registry* registry, std::uint32_t name);
    // An output came or changed: sway then shows its own cursor.
    void OutputChanged();

private:
    Display();
    void Describe(Output& output);
    void ReadEvents();

    Owned<wl_display> display_;
    Owned<wl_registry> registry_;
    Owned<wl_compositor> compositor_;
    Owned<wl_shm> shm_;
    Owned<zwlr_layer_shell_v1> layerShell_;
    Owned<zxdg_output_manager_v1> outputManager_;
    Owned<zwp_relative_pointer_manager_v1> relativePointers_;  // where the compositor has them
    bool screencopy_ = false;
    std::uint32_t seatName_ = 0, seatVersion_ = 0;
    std::list<Output> outputs_;
    std::unique_ptr<Pointer> pointer_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QMetaObject::Connection flushBeforeSleep_;
};

}  // namespace vcl::qt::wayland
