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

// A global the registry announces; Take binds it into `target` where it is of that interface
// and `target` is still empty, at no higher a version than `version`.
struct Offer {
    wl_registry* registry;
    std::uint32_t name;
    const char* interface;
    std::uint32_t version;

    template <class Proxy>
    bool Take(Proxy& target, const wl_interface& wanted, std::uint32_t highest) const
    {
        if (target || std::string(interface) != wanted.name)
            return false;
        target.reset(static_cast<typename Proxy::pointer>(
            wl_registry_bind(registry, name, &wanted, version < highest ? version : highest)));
        return true;
    }
};

inline void Check(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error(what);
}

}  // namespace test_clients
