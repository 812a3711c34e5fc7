// The tests' screen background: a layer surface under everything on each output, those that
// come later too, whose every device pixel holds its own position (support/PositionColour.h):
// on an output at x, y with s device pixels to a layout pixel, the device pixel i, j is that
// of x * s + i, y * s + j, so at a scale of 1 the layout position. It draws a buffer of the
// output's device pixels, shown at the layout size (wp_viewporter), so a scaled output shows
// each of its pixels apart. Over it the pointer shows no cursor, so the compositor draws none
// into what is read of the screen. Runs until the compositor goes.
#include "ShmBuffer.h"
#include "WaylandClient.h"
#include "support/PositionColour.h"

// The protocol names an argument `namespace`.
#define namespace layer_namespace
#include <wlr-layer-shell-unstable-v1-client-protocol.h>
#undef namespace
#include <viewporter-client-protocol.h>
#include <xdg-output-unstable-v1-client-protocol.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <list>
#include <memory>

using namespace test_clients;

namespace {

struct Client;

struct Output {
    Client* client = nullptr;
    std::uint32_t name = 0;
    Owned<wl_output, wl_output_destroy> output;
    Owned<zxdg_output_v1, zxdg_output_v1_destroy> xdg;
    int x = 0, y = 0;
    int modeWidth = 0, modeHeight = 0, transform = 0;
    int width = 0, height = 0;  // as the layer was configured, in layout pixels
    Owned<wl_surface, wl_surface_destroy> surface;
    Owned<wp_viewport, wp_viewport_destroy> viewport;
    Owned<zwlr_layer_surface_v1, zwlr_layer_surface_v1_destroy> layer;
    std::unique_ptr<ShmBuffer> buffer;
    int drawnX = -1, drawnY = -1;
};

struct Client {
    Display display = Connect();
    Owned<wl_registry, wl_registry_destroy> registry;
    Owned<wl_compositor, wl_compositor_destroy> compositor;
    Owned<wl_shm, wl_shm_destroy> shm;
    Owned<zwlr_layer_shell_v1, zwlr_layer_shell_v1_destroy> layerShell;
    Owned<zxdg_output_manager_v1, zxdg_output_manager_v1_destroy> outputManager;
    Owned<wp_viewporter, wp_viewporter_destroy> viewporter;
    Owned<wl_seat, wl_seat_destroy> seat;
    Owned<wl_pointer, wl_pointer_destroy> pointer;
    std::uint32_t enterSerial = 0;
    bool entered = false;
    std::list<Output> outputs;
    bool started = false;  // outputs that come from now on are set up at once
};

// Draws the output's device pixels once the compositor told its size, place and mode, and
// again whenever one of them changed.
void Draw(Output& o)
{
    if (o.width <= 0 || o.height <= 0 || o.modeWidth <= 0)
        return;
    const bool turned = o.transform & 1;
    const int w = turned ? o.modeHeight : o.modeWidth, h = turned ? o.modeWidth : o.modeHeight;
    const int left = static_cast<int>(std::lround(o.x * static_cast<double>(w) / o.width));
    const int top = static_cast<int>(std::lround(o.y * static_cast<double>(h) / o.height));
    if (!o.buffer || o.buffer->Width() != w || o.buffer->Height() != h || o.drawnX != left || o.drawnY != top) {
        o.buffer = std::make_unique<ShmBuffer>(o.client->shm.get(), w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                o.buffer->Row(y)[x] = testing_support::PositionColour(left + x, top + y);
        o.drawnX = left;
        o.drawnY = top;
    }
    wp_viewport_set_destination(o.viewport.get(), o.width, o.height);
    wl_surface_attach(o.surface.get(), o.buffer->Buffer(), 0, 0);
    wl_surface_damage(o.surface.get(), 0, 0, o.width, o.height);
    wl_surface_commit(o.surface.get());
}

void Position(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y)
{
    auto& o = *static_cast<Output*>(data);
    o.x = x;
    o.y = y;
}
void Ignore(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void XdgDone(void* data, zxdg_output_v1*) { Draw(*static_cast<Output*>(data)); }
void IgnoreText(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutput = {Position, Ignore, XdgDone, IgnoreText, IgnoreText};

const wl_output_listener kOutput = {
    .geometry = [](void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   const char*, const char*, std::int32_t transform) { static_cast<Output*>(data)->transform = transform; },
    .mode = [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
        auto& o = *static_cast<Output*>(data);
        if (flags & WL_OUTPUT_MODE_CURRENT) {
            o.modeWidth = width;
            o.modeHeight = height;
        }
    },
    .done = [](void* data, wl_output*) {
        auto& o = *static_cast<Output*>(data);
        Draw(o);
        // Sway shows its own cursor again when an output changes: none again.
        if (o.client->entered)
            wl_pointer_set_cursor(o.client->pointer.get(), o.client->enterSerial, nullptr, 0, 0);
    },
    .scale = [](void*, wl_output*, std::int32_t) {},
    .name = nullptr,
    .description = nullptr,
};

void Configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width, std::uint32_t height)
{
    auto& o = *static_cast<Output*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    o.width = static_cast<int>(width);
    o.height = static_cast<int>(height);
    Draw(o);
}
void Closed(void* data, zwlr_layer_surface_v1*)
{
    auto& o = *static_cast<Output*>(data);
    o.layer.reset();
    o.viewport.reset();
    o.surface.reset();
}
const zwlr_layer_surface_v1_listener kLayer = {Configure, Closed};

void SetUp(Client& c, Output& o)
{
    o.client = &c;
    wl_output_add_listener(o.output.get(), &kOutput, &o);
    o.xdg.reset(zxdg_output_manager_v1_get_xdg_output(c.outputManager.get(), o.output.get()));
    zxdg_output_v1_add_listener(o.xdg.get(), &kXdgOutput, &o);
    o.surface.reset(wl_compositor_create_surface(c.compositor.get()));
    o.viewport.reset(wp_viewporter_get_viewport(c.viewporter.get(), o.surface.get()));
    o.layer.reset(zwlr_layer_shell_v1_get_layer_surface(c.layerShell.get(), o.surface.get(), o.output.get(),
                                                        ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "huepick-test-background"));
    zwlr_layer_surface_v1_add_listener(o.layer.get(), &kLayer, &o);
    zwlr_layer_surface_v1_set_anchor(o.layer.get(), ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                        ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(o.layer.get(), -1);
    wl_surface_commit(o.surface.get());
}

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto& c = *static_cast<Client*>(data);
    const Offer offer{registry, name, interface, version};
    Output candidate;
    if (offer.Take(candidate.output, wl_output_interface, 2)) {
        Output& o = c.outputs.emplace_back(std::move(candidate));
        o.name = name;
        if (c.started)
            SetUp(c, o);
    } else {
        offer.Take(c.compositor, wl_compositor_interface, 4) || offer.Take(c.shm, wl_shm_interface, 1) ||
            offer.Take(c.layerShell, zwlr_layer_shell_v1_interface, 1) ||
            offer.Take(c.outputManager, zxdg_output_manager_v1_interface, 2) ||
            offer.Take(c.viewporter, wp_viewporter_interface, 1) || offer.Take(c.seat, wl_seat_interface, 1);
    }
}
void GlobalRemove(void* data, wl_registry*, std::uint32_t name)
{
    static_cast<Client*>(data)->outputs.remove_if([name](const Output& o) { return o.name == name; });
}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

// No cursor over the background: what the tests read of the screen is the background's own.
void Enter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t)
{
    auto& c = *static_cast<Client*>(data);
    c.enterSerial = serial;
    c.entered = true;
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
void Leave(void* data, wl_pointer*, std::uint32_t, wl_surface*) { static_cast<Client*>(data)->entered = false; }
void Motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void Button(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void Axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
const wl_pointer_listener kPointer = {Enter, Leave, Motion, Button, Axis};

void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities)
{
    auto& c = *static_cast<Client*>(data);
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !c.pointer) {
        c.pointer.reset(wl_seat_get_pointer(seat));
        wl_pointer_add_listener(c.pointer.get(), &kPointer, &c);
    }
}
const wl_seat_listener kSeat = {Capabilities};

}  // namespace

int main()
try {
    Client c;
    c.registry.reset(wl_display_get_registry(c.display.get()));
    wl_registry_add_listener(c.registry.get(), &kRegistry, &c);
    wl_display_roundtrip(c.display.get());
    Check(c.compositor && c.shm && c.layerShell && c.outputManager && c.viewporter && !c.outputs.empty(),
          "the compositor lacks wl_compositor, wl_shm, layer shell, xdg-output, viewporter or an output");
    if (c.seat)
        wl_seat_add_listener(c.seat.get(), &kSeat, &c);
    for (Output& o : c.outputs)
        SetUp(c, o);
    c.started = true;
    while (wl_display_dispatch(c.display.get()) != -1) {
    }
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "background: %s\n", e.what());
    return 1;
}
