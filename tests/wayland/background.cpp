// The tests' screen background: a layer surface under everything on each output whose every
// pixel holds its own global position (support/PositionColour.h). Over it the pointer shows no
// cursor, so the compositor draws none into what is read of the screen. Runs until its outputs
// or the compositor go.
#include "ShmBuffer.h"
#include "WaylandClient.h"
#include "support/PositionColour.h"

// The protocol names an argument `namespace`.
#define namespace layer_namespace
#include <wlr-layer-shell-unstable-v1-client-protocol.h>
#undef namespace
#include <xdg-output-unstable-v1-client-protocol.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <list>
#include <memory>

using namespace test_clients;

namespace {

struct Output {
    Owned<wl_output, wl_output_destroy> output;
    Owned<zxdg_output_v1, zxdg_output_v1_destroy> xdg;
    int x = 0, y = 0;
    Owned<wl_surface, wl_surface_destroy> surface;
    Owned<zwlr_layer_surface_v1, zwlr_layer_surface_v1_destroy> layer;
    std::unique_ptr<ShmBuffer> buffer;
};

struct Client {
    Display display = Connect();
    Owned<wl_registry, wl_registry_destroy> registry;
    Owned<wl_compositor, wl_compositor_destroy> compositor;
    Owned<wl_shm, wl_shm_destroy> shm;
    Owned<zwlr_layer_shell_v1, zwlr_layer_shell_v1_destroy> layerShell;
    Owned<zxdg_output_manager_v1, zxdg_output_manager_v1_destroy> outputManager;
    Owned<wl_seat, wl_seat_destroy> seat;
    Owned<wl_pointer, wl_pointer_destroy> pointer;
    std::list<Output> outputs;
    bool closed = false;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto& c = *static_cast<Client*>(data);
    const Offer offer{registry, name, interface, version};
    Output candidate;
    if (offer.Take(candidate.output, wl_output_interface, 2))
        c.outputs.push_back(std::move(candidate));
    else
        offer.Take(c.compositor, wl_compositor_interface, 4) || offer.Take(c.shm, wl_shm_interface, 1) ||
            offer.Take(c.layerShell, zwlr_layer_shell_v1_interface, 1) ||
            offer.Take(c.outputManager, zxdg_output_manager_v1_interface, 2) || offer.Take(c.seat, wl_seat_interface, 1);
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

void Position(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y)
{
    auto& o = *static_cast<Output*>(data);
    o.x = x;
    o.y = y;
}
void Ignore(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void IgnoreDone(void*, zxdg_output_v1*) {}
void IgnoreText(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutput = {Position, Ignore, IgnoreDone, IgnoreText, IgnoreText};

struct Configured {
    Client* client;
    Output* output;
};

void Configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width, std::uint32_t height)
{
    auto& [c, o] = *static_cast<Configured*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (!o->buffer || o->buffer->Width() != w || o->buffer->Height() != h) {
        o->buffer = std::make_unique<ShmBuffer>(c->shm.get(), w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                o->buffer->Row(y)[x] = testing_support::PositionColour(o->x + x, o->y + y);
    }
    wl_surface_attach(o->surface.get(), o->buffer->Buffer(), 0, 0);
    wl_surface_damage(o->surface.get(), 0, 0, w, h);
    wl_surface_commit(o->surface.get());
}
void Closed(void* data, zwlr_layer_surface_v1*) { static_cast<Configured*>(data)->client->closed = true; }
const zwlr_layer_surface_v1_listener kLayer = {Configure, Closed};

// No cursor over the background: what the tests read of the screen is the background's own.
void Enter(void*, wl_pointer* pointer, std::uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t)
{
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
void Leave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void Motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void Button(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void Axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
const wl_pointer_listener kPointer = {Enter, Leave, Motion, Button, Axis};

void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities)
{
    auto& c = *static_cast<Client*>(data);
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !c.pointer) {
        c.pointer.reset(wl_seat_get_pointer(seat));
        wl_pointer_add_listener(c.pointer.get(), &kPointer, nullptr);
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
    Check(c.compositor && c.shm && c.layerShell && c.outputManager && !c.outputs.empty(),
          "the compositor lacks wl_compositor, wl_shm, layer shell, xdg-output or an output");
    if (c.seat)
        wl_seat_add_listener(c.seat.get(), &kSeat, &c);
    for (Output& o : c.outputs) {
        o.xdg.reset(zxdg_output_manager_v1_get_xdg_output(c.outputManager.get(), o.output.get()));
        zxdg_output_v1_add_listener(o.xdg.get(), &kXdgOutput, &o);
    }
    wl_display_roundtrip(c.display.get());
    std::list<Configured> configured;
    for (Output& o : c.outputs) {
        o.surface.reset(wl_compositor_create_surface(c.compositor.get()));
        o.layer.reset(zwlr_layer_shell_v1_get_layer_surface(c.layerShell.get(), o.surface.get(), o.output.get(),
                                                            ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "huepick-test-background"));
        zwlr_layer_surface_v1_add_listener(o.layer.get(), &kLayer, &configured.emplace_back(Configured{&c, &o}));
        zwlr_layer_surface_v1_set_anchor(o.layer.get(), ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                            ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_exclusive_zone(o.layer.get(), -1);
        wl_surface_commit(o.surface.get());
    }
    while (!c.closed && wl_display_dispatch(c.display.get()) != -1) {
    }
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "background: %s\n", e.what());
    return 1;
}
