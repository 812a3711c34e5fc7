/*
 * Lists the globals a compositor announces over a short connection of its own, then checks such a
 * list against a table of needs to word a message. The checks work on plain names, so they need no
 * connection.
 */
#include "WaylandOffers.h"

#include "WaylandObjects.h"

#include <algorithm>

namespace vcl::qt::wayland {

namespace {

const wl_registry_listener namesListener = {
    .global = [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
        // The name is copied, as the event's string lasts only for the call.
        static_cast<std::vector<std::string>*>(data)->emplace_back(interface);
    },
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

// What the picker's Wayland path binds, and what each lets it do.
struct Need {
    const wl_interface& interface;
    const char* lets;
};
// Table order is also the order in which the message names what is lacking.
const Need needs[] = {
    {wl_compositor_interface, "show a window"},
    {wl_shm_interface, "share pixels in memory"},
    {zwlr_screencopy_manager_v1_interface, "read the screen"},
    {zwlr_layer_shell_v1_interface, "keep a window above the others at a place of its own"},
    {zxdg_output_manager_v1_interface, "know where each output lies"},
};

// "a", "a or b", "a, b or c" (with " or " as the last joint).
std::string Listed(const std::vector<std::string>& items, const std::string& last)
{
    std::string text;
    // The first item is tested before the last, so a single item gets no joint; of two, the second
    // gets `last`.
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
    return text;
}

bool Offers(const std::vector<std::string>& offered, const wl_interface& interface)
{
    return std::find(offered.begin(), offered.end(), interface.name) != offered.end();
}

}  // namespace

std::vector<std::string> OfferedGlobals()
{
    std::vector<std::string> names;
    // Declared after `names` and before the registry, so the registry goes first and the list
    // outlives both.
    const wayland::Owned<wl_display> display(wl_display_connect(nullptr));
    if (!display)
        return names;
    const wayland::Owned<wl_registry> registry(wl_display_get_registry(display.get()));
    wl_registry_add_listener(registry.get(), &namesListener, &names);
    // A partial list would make present globals look lacking, so failure gives the same empty
    // result as no compositor.
    if (wl_display_roundtrip(display.get()) < 0)
        names.clear();
    return names;
}

bool ReadsTheScreen(const std::vector<std::string>& offered)
{
    return Offers(offered, zwlr_screencopy_manager_v1_interface);
}

std::optional<std::string> WhatTheCompositorLacks(const std::vector<std::string>& offered)
{
    std::vector<std::string> cannot, lacking;
    for (const Need& need : needs)
        if (!Offers(offered, need.interface)) {
            // Both lists grow together and stay in step, so testing one for emptiness is enough.
            cannot.emplace_back(need.lets);
            lacking.push_back(std::string("no ") + need.interface.name);
        }
    // An empty offer would otherwise report every need as lacking.
    if (offered.empty() || lacking.empty())
        return std::nullopt;
    // With only the screencopy manager absent, this ends in "read the screen: it offers no
    // zwlr_screencopy_manager_v1."
    return "This Wayland compositor does not let programs " + Listed(cannot, " or ") + ": it offers " +
           Listed(lacking, " and ") + ".";
}

}  // namespace vcl::qt::wayland
