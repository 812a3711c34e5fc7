// An ordinary window for the tests: an xdg-shell toplevel of one solid colour, or with each
// pixel the colour of its own place in the window (support/PositionColour.h), at whatever size
// the compositor gives it, maximised on request. Runs until it is closed or the compositor goes.
//   window 0xRRGGBB|pattern [maximized]
#include "ShmBuffer.h"
#include "WaylandClient.h"
#include "support/PositionColour.h"

#include <xdg-shell-client-protocol.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

using namespace test_clients;

namespace {

// Shows one toplevel and repaints it whenever the compositor configures it. main binds the
// globals, builds the surface and its roles, commits once without a buffer and then only
// dispatches events. Size records the size offered, and the Configure that follows paints and
// commits at that size. Close sets the flag that ends the loop. The callbacks that need state
// share the one Client passed as listener data.
struct Client {
    Display display = Connect();
    Owned<wl_registry, wl_registry_destroy> registry;
    Owned<wl_compositor, wl_compositor_destroy> compositor;
    Owned<wl_shm, wl_shm_destroy> shm;
    Owned<xdg_wm_base, xdg_wm_base_destroy> shell;
    Owned<wl_surface, wl_surface_destroy> surface;
    Owned<xdg_surface, xdg_surface_destroy> xdgSurface;
    // Members are destroyed in reverse order, so the toplevel goes before its xdg_surface, that
    // before the wl_surface, and the display last, as xdg-shell requires of role objects.
    Owned<xdg_toplevel, xdg_toplevel_destroy> toplevel;
    std::unique_ptr<ShmBuffer> buffer;
    std::uint32_t colour = 0;
    bool pattern = false;
    int width = 400, height = 300;
    bool closed = false;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto& c = *static_cast<Client*>(data);
    const Offer offer{registry, name, interface, version};
    offer.Take(c.compositor, wl_compositor_interface, 4) || offer.Take(c.shm, wl_shm_interface, 1) ||
        offer.Take(c.shell, xdg_wm_base_interface, 1);
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

void Ping(void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShell = {Ping};

// A zero width or height leaves the choice to the client, so the last size stands: a first
// configure of 0 x 0 gives 400 x 300.
void Size(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*)
{
    auto& c = *static_cast<Client*>(data);
    if (width > 0 && height > 0) {
        c.width = width;
        c.height = height;
    }
}
void Close(void* data, xdg_toplevel*) { static_cast<Client*>(data)->closed = true; }
const xdg_toplevel_listener kToplevel = {Size, Close};

void Configure(void* data, xdg_surface* surface, std::uint32_t serial)
{
    auto& c = *static_cast<Client*>(data);
    // The ack has to come before the commit that answers this configure.
    xdg_surface_ack_configure(surface, serial);
    // The pixels depend only on size, position and the fixed arguments, so a configure at an
    // unchanged size attaches the same buffer again.
    if (!c.buffer || c.buffer->Width() != c.width || c.buffer->Height() != c.height) {
        c.buffer = std::make_unique<ShmBuffer>(c.shm.get(), c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                c.buffer->Row(y)[x] = c.pattern ? testing_support::PositionColour(x, y) : c.colour;
    }
    wl_surface_attach(c.surface.get(), c.buffer->Buffer(), 0, 0);
    wl_surface_damage(c.surface.get(), 0, 0, c.width, c.height);
    wl_surface_commit(c.surface.get());
}
const xdg_surface_listener kSurface = {Configure};

}  // namespace

int main(int argc, char** argv)
try {
    Check(argc == 2 || (argc == 3 && std::strcmp(argv[2], "maximized") == 0), "usage: window 0xRRGGBB|pattern [maximized]");
    Client c;
    c.pattern = std::strcmp(argv[1], "pattern") == 0;
    // Base 16 accepts the 0x prefix: "0x336699" gives 0x336699. For "pattern" it gives 0, which
    // Configure never reads.
    c.colour = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 16));
    c.registry.reset(wl_display_get_registry(c.display.get()));
    wl_registry_add_listener(c.registry.get(), &kRegistry, &c);
    // The registry announces its globals before this round trip ends, so the check below sees all
    // those present at start.
    wl_display_roundtrip(c.display.get());
    Check(c.compositor && c.shm && c.shell, "the compositor lacks wl_compositor, wl_shm or xdg-shell");
    xdg_wm_base_add_listener(c.shell.get(), &kShell, nullptr);
    c.surface.reset(wl_compositor_create_surface(c.compositor.get()));
    c.xdgSurface.reset(xdg_wm_base_get_xdg_surface(c.shell.get(), c.surface.get()));
    xdg_surface_add_listener(c.xdgSurface.get(), &kSurface, &c);
    c.toplevel.reset(xdg_surface_get_toplevel(c.xdgSurface.get()));
    xdg_toplevel_add_listener(c.toplevel.get(), &kToplevel, &c);
    xdg_toplevel_set_title(c.toplevel.get(), "ordinary window");
    if (argc == 3)
        xdg_toplevel_set_maximized(c.toplevel.get());
    // xdg-shell forbids attaching a buffer before the first configure; this empty commit asks for
    // it, after the maximize request so that the first size can already honour it.
    wl_surface_commit(c.surface.get());
    // A lost connection makes dispatch return -1, and the program then exits with 0, just as when
    // closed.
    while (!c.closed && wl_display_dispatch(c.display.get()) != -1) {
    }
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "window: %s\n", e.what());
    return 1;
}
