// The tests' hands and eyes on mutter: a remote-desktop session of mutter's own (no dialog)
// whose pointer moves and presses, and a screen-cast stream of its monitor without the cursor,
// read with libpipewire. Takes one command a line on the socket and answers each:
//   move X Y | down BUTTON | up BUTTON | key KEYSYM  -> ok
//   capture X Y WIDTH HEIGHT                    -> ok, then WIDTH*HEIGHT pixels 0x00RRGGBB
//                                                  (host order), off the monitor black
//   remote_desktop FD
#include "support/CommandLine.h"

#include <gio/gio.h>
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/type-info.h>
#include <spa/pod/builder.h>


#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Drives mutter over D-Bus and keeps a copy of its monitor's picture, serving both to a test
// through one descriptor. The Session constructor obtains the PipeWire node id that Connect needs,
// so main builds it first. From then on the main thread reads and answers commands, while
// PipeWire's loop thread runs Process, which refills the Frame that Cut reads under the same
// mutex. A failed step on the main thread throws; main then tears down the stream, reports the
// error and exits with 1.
void Check(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error(what);
}

struct Unref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
    void operator()(GDBusConnection* c) const { g_object_unref(c); }
};
using Variant = std::unique_ptr<GVariant, Unref>;
using Bus = std::unique_ptr<GDBusConnection, Unref>;

// A call on mutter's bus name; its reply, or an exception with the error.
Variant Call(GDBusConnection* bus, const std::string& path, const char* interface, const char* method, GVariant* args,
             const char* replyType = nullptr)
{
    GError* error = nullptr;
    // The bus name follows from the interface's prefix: org.gnome.Mutter.ScreenCast.Session goes
    // to ScreenCast, and whatever does not begin so goes to RemoteDesktop,
    // org.freedesktop.DBus.Properties included. The call blocks for at most 10000 ms.
    GVariant* reply = g_dbus_connection_call_sync(bus, std::string(interface).rfind("org.gnome.Mutter.ScreenCast", 0) == 0
                                                           ? "org.gnome.Mutter.ScreenCast"
                                                           : "org.gnome.Mutter.RemoteDesktop",
                                                  path.c_str(), interface, method, args,
                                                  replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                  10000, nullptr, &error);
    if (!reply) {
        const std::string what = std::string(method) + ": " + (error ? error->message : "failed");
        g_clear_error(&error);
        throw std::runtime_error(what);
    }
    return Variant(reply);
}

std::string PathIn(const Variant& reply)
{
    const char* path = nullptr;
    // &o borrows the text inside reply; the returned std::string copies it while the caller's
    // temporary reply is still alive.
    g_variant_get(reply.get(), "(&o)", &path);
    return path;
}

// The newest frame of the stream, copied whole (the oracle may cost what it likes).
struct Frame {
    std::mutex mutex;
    std::condition_variable arrived;
    int width = 0, height = 0;
    std::uint32_t format = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
    unsigned count = 0;
};

// Null pointers mark what Connect has not made yet. Once connected the object must not move:
// PipeWire holds the addresses of listener and of the Stream itself.
struct Stream {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    spa_video_info_raw info{};
    Frame frame;
};

// p points at one pixel's four bytes in memory order, which the format names from left to right;
// alpha or padding is dropped. BGRx bytes 11 22 33 00 give 0x00332211. The default case relies on
// Connect offering no formats beyond these six.
std::uint32_t ToRgb(std::uint32_t format, const std::uint8_t* p)
{
    switch (format) {
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA: return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    case SPA_VIDEO_FORMAT_xRGB:
    case SPA_VIDEO_FORMAT_ARGB: return (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    default: return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];  // BGRx, BGRA
    }
}

void ParamChanged(void* data, std::uint32_t id, const spa_pod* param)
{
    auto& s = *static_cast<Stream*>(data);
    if (id != SPA_PARAM_Format || !param)
        return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0)
        return;
    s.info = info;
    std::uint8_t buffer[256];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[1];
    // The data types are a bit mask: only memory that Process can read through d.data. The pod is
    // built inside buffer, which has to live until the update call returns.
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
    pw_stream_update_params(s.stream, params, 1);
}

void Process(void* data)
{
    auto& s = *static_cast<Stream*>(data);
    pw_buffer* newest = nullptr;
    // Drains the queue and keeps the last buffer: with A, B and C waiting, A and B go straight
    // back and C is read. A buffer never queued again would be lost to the stream.
    while (pw_buffer* b = pw_stream_dequeue_buffer(s.stream)) {
        if (newest)
            pw_stream_queue_buffer(s.stream, newest);
        newest = b;
    }
    if (!newest)
        return;
    const spa_data& d = newest->buffer->datas[0];
    const int width = static_cast<int>(s.info.size.width), height = static_cast<int>(s.info.size.height);
    const auto* header = static_cast<spa_meta_header*>(spa_buffer_find_meta_data(newest->buffer, SPA_META_Header, sizeof(spa_meta_header)));
    const bool corrupted = header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED);
    if (d.data && d.chunk->size > 0 && !corrupted && width > 0 && height > 0) {
        // Without a stride the rows are taken as tightly packed; the formats on offer all have
        // four bytes a pixel.
        const int stride = d.chunk->stride > 0 ? d.chunk->stride : width * 4;
        const auto* base = static_cast<const std::uint8_t*>(d.data) + d.chunk->offset;
        // The last row counts only its pixels, since padding after it may be absent: 1280 x 1024
        // with a stride of 5376 needs 5376 * 1023 + 5120 = 5504768 bytes.
        if (static_cast<std::size_t>(stride) * (height - 1) + width * 4 <= d.maxsize - d.chunk->offset) {
            // Held over size and pixels together, so that Cut cannot pair a new width with old
            // rows.
            std::lock_guard lock(s.frame.mutex);
            s.frame.width = width;
            s.frame.height = height;
            s.frame.pixels.resize(static_cast<std::size_t>(width) * height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    s.frame.pixels[static_cast<std::size_t>(y) * width + x] = ToRgb(s.info.format, base + y * stride + x * 4);
            ++s.frame.count;
            s.frame.arrived.notify_all();
        }
    }
    pw_stream_queue_buffer(s.stream, newest);
}

// Lives as long as the program, because the listener keeps a pointer to it rather than a copy.
// Callbacks left null are not called.
const pw_stream_events kStreamEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.param_changed = ParamChanged;
    e.process = Process;
    return e;
}();

void Connect(Stream& s, std::uint32_t node)
{
    s.loop = pw_thread_loop_new("oracle", nullptr);
    Check(s.loop != nullptr, "no PipeWire loop");
    s.context = pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0);
    Check(s.context != nullptr, "no PipeWire context");
    Check(pw_thread_loop_start(s.loop) == 0, "cannot start the PipeWire loop");
    // The loop's thread is running by now, so core and stream may be touched only under its lock;
    // this also holds the callbacks back until the setup is done.
    pw_thread_loop_lock(s.loop);
    s.core = pw_context_connect(s.context, nullptr, 0);
    if (!s.core) {
        // Unlocked before the throw because Disconnect stops the loop, which waits for its thread,
        // and that thread needs the lock to finish.
        pw_thread_loop_unlock(s.loop);
        throw std::runtime_error("cannot connect to PipeWire");
    }
    s.stream = pw_stream_new(s.core, "huepick-test-oracle",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                               PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    pw_stream_add_listener(s.stream, &s.listener, &kStreamEvents, &s);
    std::uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_rectangle smallest{1, 1}, start{1280, 1024}, largest{8192, 8192};
    const spa_fraction none{0, 1}, rate{30, 1}, fastest{1000, 1};
    const spa_pod* params[1];
    // The enum's count of 7 is the default plus six alternatives, which is why BGRx appears twice.
    // A format added here needs its byte order in ToRgb too.
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(7, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx,
                               SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB, SPA_VIDEO_FORMAT_ARGB),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&start, &smallest, &largest), SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&rate, &none, &fastest)));
    const int r = pw_stream_connect(s.stream, PW_DIRECTION_INPUT, node,
                                    static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                                    params, 1);
    pw_thread_loop_unlock(s.loop);
    Check(r == 0, "cannot connect the stream");
}

// Stops the thread first, so that no callback runs during the teardown; then each object goes
// before the one it was made from. The pointers are not cleared, so call it once per Stream.
void Disconnect(Stream& s)
{
    if (s.loop)
        pw_thread_loop_stop(s.loop);
    if (s.stream)
        pw_stream_destroy(s.stream);
    if (s.core)
        pw_core_disconnect(s.core);
    if (s.context)
        pw_context_destroy(s.context);
    if (s.loop)
        pw_thread_loop_destroy(s.loop);
}

// data is the address of Session::node. GLib calls this from the main context iterated in
// Session's constructor, on the same thread, so the write needs no lock.
void StreamAdded(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters, gpointer data)
{
    g_variant_get(parameters, "(u)", static_cast<std::uint32_t*>(data));
}

// mutter's session, its stream of the monitor, and the node it streams on.
struct Session {
    Bus bus;
    std::string remote, stream;
    std::uint32_t node = 0;

    Session()
    {
        GError* error = nullptr;
        bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
        Check(bus != nullptr, "no session bus");
        remote = PathIn(Call(bus.get(), "/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                             "CreateSession", nullptr, "(o)"));
        // Get wraps the value in a variant, hence the second unpacking below. The id ties the
        // screen cast to the remote session, so that one Start covers both and pointer positions
        // can refer to the stream.
        const Variant id = Call(bus.get(), remote, "org.freedesktop.DBus.Properties", "Get",
                                g_variant_new("(ss)", "org.gnome.Mutter.RemoteDesktop.Session", "SessionId"), "(v)");
        GVariant* value = nullptr;
        g_variant_get(id.get(), "(v)", &value);
        const Variant inner(value);
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "remote-desktop-session-id", g_variant_new_string(g_variant_get_string(inner.get(), nullptr)));
        const std::string cast = PathIn(Call(bus.get(), "/org/gnome/Mutter/ScreenCast", "org.gnome.Mutter.ScreenCast",
                                             "CreateSession", g_variant_new("(a{sv})", &options), "(o)"));
        GVariantBuilder record;
        g_variant_builder_init(&record, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&record, "{sv}", "cursor-mode", g_variant_new_uint32(0));  // hidden
        stream = PathIn(Call(bus.get(), cast, "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
                             g_variant_new("(sa{sv})", "", &record), "(o)"));
        // Subscribed before Start, because a signal sent earlier than that would be lost and the
        // wait below would run out.
        const guint subscription = g_dbus_connection_signal_subscribe(
            bus.get(), nullptr, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded", stream.c_str(), nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, StreamAdded, &node, nullptr);
        Call(bus.get(), remote, "org.gnome.Mutter.RemoteDesktop.Session", "Start", nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // The handler runs only when the context is iterated here. Iterating without blocking,
        // with a sleep of 1 ms when idle, keeps the 15 second deadline in force even if no event
        // comes.
        while (node == 0 && std::chrono::steady_clock::now() < deadline)
            if (!g_main_context_iteration(nullptr, FALSE))
                usleep(1000);
        // Before the check, so that no subscription holding the address of node outlives a
        // constructor that throws.
        g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
        Check(node != 0, "mutter's stream never reached PipeWire");
    }
    ~Session()
    {
        try {
            Call(bus.get(), remote, "org.gnome.Mutter.RemoteDesktop.Session", "Stop", nullptr);
        } catch (const std::exception&) {
            // mutter gone: nothing to stop.
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Move(double x, double y) const
    {
        Call(bus.get(), remote, "org.gnome.Mutter.RemoteDesktop.Session", "NotifyPointerMotionAbsolute",
             g_variant_new("(sdd)", stream.c_str(), x, y));
    }
    void Key(unsigned keysym) const
    {
        for (const gboolean down : {gboolean{TRUE}, gboolean{FALSE}})
            Call(bus.get(), remote, "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeysym",
                 g_variant_new("(ub)", keysym, down));
    }
    void Button(int button, bool down) const
    {
        const int code = static_cast<int>(testing_support::ButtonCode(button));
        Call(bus.get(), remote, "org.gnome.Mutter.RemoteDesktop.Session", "NotifyPointerButton",
             g_variant_new("(ib)", code, down ? TRUE : FALSE));
    }
};

std::vector<std::uint32_t> Cut(Frame& frame, int x, int y, int width, int height)
{
    std::unique_lock lock(frame.mutex);
    // Waits for the first frame only, giving up the mutex so that Process can store it. Later
    // calls take the newest frame at once, so a test that expects a change has to capture again
    // until it shows.
    frame.arrived.wait_for(lock, std::chrono::seconds(10), [&] { return frame.count > 0; });
    Check(frame.count > 0, "mutter's stream sent no frame");
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height, 0);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const int sx = x + col, sy = y + row;
            // Pixels off the frame keep the zero from out's construction: on 1280 x 1024, a 4 x 4
            // cut at 1278,1022 copies only columns and rows 0 and 1.
            if (sx >= 0 && sy >= 0 && sx < frame.width && sy < frame.height)
                out[static_cast<std::size_t>(row) * width + col] = frame.pixels[static_cast<std::size_t>(sy) * frame.width + sx];
        }
    return out;
}

}  // namespace

int main(int argc, char** argv)
try {
    Check(argc == 2, "usage: remote_desktop FD");
    const int fd = std::atoi(argv[1]);
    pw_init(&argc, &argv);
    // Outlives the stream's use: its destructor stops the session after Disconnect, on the failing
    // path too.
    Session session;
    Stream stream;
    try {
        Connect(stream, session.node);
        for (std::string line; testing_support::ReadLine(fd, line);) {
            std::istringstream words(line);
            std::string verb;
            int a = 0, b = 0, w = 0, h = 0;
            // Arguments a command lacks stay 0. Numbers are read as decimal, so a keysym sent as
            // 0xff1b would stop at the x and give 0, whereas 65307 is read whole.
            words >> verb >> a >> b >> w >> h;
            if (verb == "move") {
                session.Move(a, b);
            } else if (verb == "down" || verb == "up") {
                session.Button(a, verb == "down");
            } else if (verb == "key") {
                session.Key(static_cast<unsigned>(a));
            } else if (verb == "capture") {
                const auto pixels = Cut(stream.frame, a, b, w, h);
                testing_support::WriteAll(fd, "ok\n", 3);
                testing_support::WriteAll(fd, pixels.data(), pixels.size() * sizeof pixels[0]);
                continue;
            } else {
                Check(false, "unknown command: " + line);
            }
            testing_support::WriteAll(fd, "ok\n", 3);
        }
    } catch (...) {
        Disconnect(stream);
        throw;
    }
    Disconnect(stream);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "remote_desktop: %s\n", e.what());
    return 1;
}
