// The tests' pointer: a zwlr_virtual_pointer_v1 driven by lines on a socket, answered with
// "ok" once the compositor has had them, so one pointer makes a whole drag.
//   pointer FD LEFT TOP WIDTH HEIGHT [SEAT]   (the output layout's box; the compositor's seat
//                                              of that name, else its default one)
//   move X Y | down B | up B           (global position; B: 1 left, 2 middle, 3 right)
//   box LEFT TOP WIDTH HEIGHT          (the layout's box, where it changed)
#include "WaylandClient.h"
#include "support/CommandLine.h"

#include <wlr-virtual-pointer-unstable-v1-client-protocol.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <list>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace test_clients;

namespace {

struct Seat {
    Owned<wl_seat, wl_seat_destroy> seat;
    std::string name;
};

struct Client {
    Display display = Connect();
    Owned<wl_registry, wl_registry_destroy> registry;
    Owned<zwlr_virtual_pointer_manager_v1, zwlr_virtual_pointer_manager_v1_destroy> manager;
    std::list<Seat> seats;
};

const wl_seat_listener kSeat = {
    .capabilities = [](void*, wl_seat*, std::uint32_t) {},
    .name = [](void* data, wl_seat*, const char* name) { static_cast<Seat*>(data)->name = name; },
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto& c = *static_cast<Client*>(data);
    const Offer offer{registry, name, interface, version};
    if (offer.Take(c.manager, zwlr_virtual_pointer_manager_v1_interface, 1))
        return;
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && version >= 2) {  // version 2 tells the name
        Seat& seat = c.seats.emplace_back();
        offer.Take(seat.seat, wl_seat_interface, 2);
        wl_seat_add_listener(seat.seat.get(), &kSeat, &seat);
    }
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

std::uint32_t Now()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

int main(int argc, char** argv)
try {
    Check(argc == 6 || argc == 7, "usage: pointer FD LEFT TOP WIDTH HEIGHT [SEAT]");
    const int fd = std::atoi(argv[1]);
    int left = std::atoi(argv[2]), top = std::atoi(argv[3]);
    auto width = static_cast<std::uint32_t>(std::atoi(argv[4])), height = static_cast<std::uint32_t>(std::atoi(argv[5]));
    Client c;
    c.registry.reset(wl_display_get_registry(c.display.get()));
    wl_registry_add_listener(c.registry.get(), &kRegistry, &c);
    wl_display_roundtrip(c.display.get());
    wl_display_roundtrip(c.display.get());  // the seats' names
    Check(c.manager != nullptr, "the compositor offers no virtual pointer");
    wl_seat* seat = nullptr;
    if (argc == 7) {
        for (const Seat& s : c.seats)
            if (s.name == argv[6])
                seat = s.seat.get();
        Check(seat != nullptr, std::string("no seat named ") + argv[6]);
    }
    Owned<zwlr_virtual_pointer_v1, zwlr_virtual_pointer_v1_destroy> pointer(
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(c.manager.get(), seat));
    for (std::string line; testing_support::ReadLine(fd, line);) {
        std::istringstream words(line);
        std::string verb;
        int a = 0, b = 0, w = 0, h = 0;
        words >> verb >> a >> b >> w >> h;
        if (verb == "box") {
            left = a, top = b;
            width = static_cast<std::uint32_t>(w), height = static_cast<std::uint32_t>(h);
            Check(write(fd, "ok\n", 3) == 3, "cannot answer");
            continue;
        }
        if (verb == "move")  // to the pixel's centre, which no rounding moves onto its neighbour
            zwlr_virtual_pointer_v1_motion_absolute(pointer.get(), Now(), static_cast<std::uint32_t>(2 * (a - left) + 1),
                                                    static_cast<std::uint32_t>(2 * (b - top) + 1), 2 * width, 2 * height);
        else if (verb == "down" || verb == "up")
            zwlr_virtual_pointer_v1_button(pointer.get(), Now(), testing_support::ButtonCode(a),
                                           verb == "down" ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        else
            Check(false, "unknown command: " + line);
        zwlr_virtual_pointer_v1_frame(pointer.get());
        Check(wl_display_roundtrip(c.display.get()) != -1, "the compositor went away");
        Check(write(fd, "ok\n", 3) == 3, "cannot answer");
    }
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "pointer: %s\n", e.what());
    return 1;
}
