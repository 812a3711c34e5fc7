// What the tests' own small Wayland clients share: owning proxies, and the globals they bind.
#pragma once

#include <wayland-client.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace test_clients {

template <auto Destroy>
struct Destroyer {
    template <class T>
    void operator()(T* proxy) const
    {
        Destroy(proxy);
    }
};
template <class T, auto Destroy>
using Owned = std::unique_ptr<T, Destroyer<Destroy>>;

using Display = Owned<wl_display, wl_display_disconnect>;

inline Display Connect()
{
    Display display(wl_display_connect(nullptr));
    if (!display)
        throw std::runtime_error("cannot connect to the Wayland display");
    return display;
}

// Binds the global `name` into `target`, once, at no higher a version than `version`.
template <class Proxy>
void Bind(Proxy& target, wl_registry* registry, std::uint32_t name, const wl_interface* interface,
          std::uint32_t offered, std::uint32_t version)
{
    if (!target)
        target.reset(static_cast<typename Proxy::pointer>(
            wl_registry_bind(registry, name, interface, offered < version ? offered : version)));
}

inline void Check(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error(what);
}

}  // namespace test_clients
