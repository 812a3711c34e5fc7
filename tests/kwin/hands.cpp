// The tests' hands and eyes on kwin: its fake input (open to any client where kwin runs with
// KWIN_WAYLAND_NO_PERMISSION_CHECKS) and its ScreenShot2 service (KWIN_SCREENSHOT_NO_PERMISSION_CHECKS),
// neither of them HUEPICK's path. Takes one command a line on the socket and answers each:
//   move X Y | down BUTTON | up BUTTON          -> ok
//   capture X Y WIDTH HEIGHT                    -> ok, then WIDTH*HEIGHT pixels 0x00RRGGBB
//                                                  (host order), no cursor
//   hands FD
#include "support/CommandLine.h"
#include "wayland/WaylandClient.h"

#include <fake-input-client-protocol.h>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>


#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace test_clients;

namespace {

// Connects to the compositor as a Wayland client and to the session bus, then serves commands from
// an inherited descriptor one at a time until no line is left. Pointer commands go out through the
// fake input object that the registry callback fills in, and are answered after a roundtrip.
// Captures go over D-Bus instead, and their pixels come back through a pipe made for that one
// call. An exception anywhere ends the process with status 1, so a failed command gets no "ok".
struct Client {
    // Declared first so that it is destroyed last: the registry and the input belong to this
    // connection.
    Display display = Connect();
    Owned<wl_registry, wl_registry_destroy> registry;
    Owned<org_kde_kwin_fake_input, org_kde_kwin_fake_input_destroy> input;
};

// Runs during main's first roundtrip, with the Client given to wl_registry_add_listener as data.
void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto& c = *static_cast<Client*>(data);
    Offer{registry, name, interface, version}.Take(c.input, org_kde_kwin_fake_input_interface, 4);
}
// Does nothing but must exist: libwayland aborts on an event whose listener entry is null.
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

// Closes the reading end on each way out of Capture, the throwing ones included.
struct Closer {
    int fd;
    ~Closer() { close(fd); }
};

// The area's pixels from kwin's screenshot service, which writes a raw QImage into a pipe.
std::vector<std::uint32_t> Capture(GDBusConnection* bus, int x, int y, int width, int height)
{
    int pipeFds[2];
    Check(pipe2(pipeFds, O_CLOEXEC) == 0, "pipe failed");
    Closer reader{pipeFds[0]};
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&pipeFds[1], 1);  // takes the writing end
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "include-cursor", g_variant_new_boolean(FALSE));
    g_variant_builder_add(&options, "{sv}", "native-resolution", g_variant_new_boolean(TRUE));
    GError* error = nullptr;
    // The last argument, 0, is the index of the pipe in fds, not a descriptor number. Passing the
    // builder ends it, so it needs no clearing.
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus, "org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureArea",
        g_variant_new("(iiuua{sv}h)", x, y, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                      &options, 0),
        G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, 10000, fds, nullptr, nullptr, &error);
    // Closes this process's copy of the writing end. While it stayed open, the read loop below
    // would never see the end of the pipe and would hang on a short picture.
    g_object_unref(fds);
    if (!reply) {
        const std::string what = std::string("CaptureArea: ") + (error ? error->message : "failed");
        g_clear_error(&error);
        throw std::runtime_error(what);
    }
    GVariant* results = g_variant_get_child_value(reply, 0);
    // A lookup that finds no such key leaves its variable alone, so a missing entry stays 0 and
    // fails the size check.
    std::uint32_t w = 0, h = 0, stride = 0;
    g_variant_lookup(results, "width", "u", &w);
    g_variant_lookup(results, "height", "u", &h);
    g_variant_lookup(results, "stride", "u", &stride);
    g_variant_unref(results);
    g_variant_unref(reply);
    Check(w == static_cast<std::uint32_t>(width) && h == static_cast<std::uint32_t>(height) && stride >= 4 * w,
          "the screenshot has another size");
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(stride) * h);
    std::size_t got = 0;
    // A pipe hands over the picture in pieces, so reads go on until stride * h bytes are in.
    while (got < raw.size()) {
        const ssize_t n = read(reader.fd, raw.data() + got, raw.size() - got);
        Check(n > 0, "the screenshot ended early");
        got += static_cast<std::size_t>(n);
    }
    // 32-bit QImage formats hold 0xAARRGGBB words.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            std::uint32_t word;
            // Rows are found by stride, which may exceed 4 * width: with width 3 and stride 16,
            // row 1 starts at byte 16, not 12.
            std::memcpy(&word, raw.data() + static_cast<std::size_t>(row) * stride + 4 * col, 4);
            // Drops the alpha byte: 0xFF336699 becomes 0x336699.
            pixels[static_cast<std::size_t>(row) * width + col] = word & 0xFFFFFF;
        }
    return pixels;
}

}  // namespace

int main(int argc, char** argv)
try {
    Check(argc == 2, "usage: hands FD");
    const int fd = std::atoi(argv[1]);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    Check(bus != nullptr, "no session bus");
    Client c;
    c.registry.reset(wl_display_get_registry(c.display.get()));
    wl_registry_add_listener(c.registry.get(), &kRegistry, &c);
    // The globals are announced during this roundtrip; before it c.input is still null.
    wl_display_roundtrip(c.display.get());
    Check(c.input != nullptr, "kwin offers no fake input");
    org_kde_kwin_fake_input_authenticate(c.input.get(), "HUEPICK tests", "the tests' pointer");
    for (std::string line; testing_support::ReadLine(fd, line);) {
        std::istringstream words(line);
        std::string verb;
        int a = 0, b = 0, w = 0, h = 0;
        // Numbers not given stay 0: "down 1" sets a to 1 and leaves b, w and h at 0.
        words >> verb >> a >> b >> w >> h;
        if (verb == "capture") {
            // Captured before "ok" is written, so that a failure can't leave the reader waiting
            // for pixels after an "ok".
            const auto pixels = Capture(bus, a, b, w, h);
            testing_support::WriteAll(fd, "ok\n", 3);
            testing_support::WriteAll(fd, pixels.data(), pixels.size() * sizeof pixels[0]);
            continue;
        }
        if (verb == "move")  // to the pixel's centre, which no rounding moves onto its neighbour
            org_kde_kwin_fake_input_pointer_motion_absolute(c.input.get(), wl_fixed_from_double(a + 0.5),
                                                            wl_fixed_from_double(b + 0.5));
        else if (verb == "down" || verb == "up")
            org_kde_kwin_fake_input_button(c.input.get(), testing_support::ButtonCode(a),
                                           verb == "down" ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        else
            Check(false, "unknown command: " + line);
        // Sends the buffered request and waits until kwin has handled it, so "ok" means the event
        // has arrived and not just been queued.
        Check(wl_display_roundtrip(c.display.get()) != -1, "kwin went away");
        testing_support::WriteAll(fd, "ok\n", 3);
    }
    g_object_unref(bus);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "hands: %s\n", e.what());
    return 1;
}
