// A client of the desktop portal's screen cast, for checking the rig's handling of its dialog
// apart from the program: asks for a monitor, and prints the answer of the dialog's Start as
// "response N" (0 granted, 1 cancelled) with the number of streams, then keeps the session until it is ended.
//   portal_cast
#include <gio/gio.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

// Walks through the portal's CreateSession, SelectSources and Start, in that order, since the
// later two need the session handle that the first one returns. Each step goes through one helper,
// which subscribes to the request's signal, makes the call and runs the main context until the
// handler has filled in the answer. A failure in the first two steps ends the process with status
// 1, while a refusal at Start is a result to print. The process then sleeps with its bus
// connection open, which keeps the session alive.
struct Unref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
    void operator()(GDBusConnection* c) const { g_object_unref(c); }
};
using Variant = std::unique_ptr<GVariant, Unref>;

// Written by Response and read by Ask on the same thread, so the flag needs no lock.
struct Answer {
    bool came = false;
    // Callers don't see this initial value: Ask throws unless an answer came.
    guint32 code = 2;
    Variant results;
};

void Response(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters, gpointer data)
{
    auto& answer = *static_cast<Answer*>(data);
    GVariant* results = nullptr;
    // The "@" hands over the dictionary as a new reference, which answer.results then owns.
    g_variant_get(parameters, "(u@a{sv})", &answer.code, &results);
    answer.results.reset(results);
    answer.came = true;
}

// The request's path as the portal will name it: the sender's unique name without ':' and
// with '_' for '.', and the token.
std::string RequestPath(GDBusConnection* bus, const std::string& token)
{
    // The + 1 skips the colon: ":1.42" with the token "start" ends in "request/1_42/start".
    std::string sender = g_dbus_connection_get_unique_name(bus) + 1;
    for (char& c : sender)
        if (c == '.')
            c = '_';
    return "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
}

// Calls a ScreenCast method and waits for its request's Response (up to a minute, for a dialog).
Answer Ask(GDBusConnection* bus, const char* method, GVariant* args, const std::string& token)
{
    Answer answer;
    // Subscribed before the call, so that an answer arriving right after the reply isn't missed.
    // The handler writes into the local answer, so each way out from here must unsubscribe first.
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus, "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Request", "Response", RequestPath(bus, token).c_str(),
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, Response, &answer, nullptr);
    GError* error = nullptr;
    // The 10 seconds limit the method's reply, not the user's time at the dialog. The reply itself
    // is dropped, as the request's path is already known.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                  "org.freedesktop.portal.ScreenCast", method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (!reply) {
        g_dbus_connection_signal_unsubscribe(bus, subscription);
        const std::string what = std::string(method) + ": " + (error ? error->message : "failed");
        g_clear_error(&error);
        throw std::runtime_error(what);
    }
    g_variant_unref(reply);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Doesn't block in the iteration, so the deadline is still checked when no event comes; the 2
    // ms sleep keeps the loop from spinning.
    while (!answer.came && std::chrono::steady_clock::now() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE))
            usleep(2000);
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    if (!answer.came)
        throw std::runtime_error(std::string(method) + " was never answered");
    return answer;
}

// The token must be the one given to Ask, or Ask listens on another path until it times out. The
// builder takes over the floating values in more, so each can be used just once.
GVariant* Options(const std::string& token, std::initializer_list<std::pair<const char*, GVariant*>> more = {})
{
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&b, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    for (const auto& [name, value] : more)
        g_variant_builder_add(&b, "{sv}", name, value);
    return g_variant_builder_end(&b);
}

}  // namespace

int main()
try {
    GError* error = nullptr;
    const std::unique_ptr<GDBusConnection, Unref> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus)
        throw std::runtime_error("no session bus");
    const Answer created = Ask(bus.get(), "CreateSession",
                               g_variant_new("(@a{sv})", Options("create", {{"session_handle_token", g_variant_new_string("cast")}})),
                               "create");
    // Points into created.results, so created has to outlive the calls below that pass the handle.
    const char* session = nullptr;
    if (created.code != 0 || !g_variant_lookup(created.results.get(), "session_handle", "&s", &session))
        throw std::runtime_error("the portal made no session");
    const Answer selected = Ask(bus.get(), "SelectSources",
                                g_variant_new("(o@a{sv})", session,
                                              Options("select", {{"types", g_variant_new_uint32(1)},
                                                                 {"cursor_mode", g_variant_new_uint32(1)},
                                                                 {"persist_mode", g_variant_new_uint32(1)}})),
                                "select");
    if (selected.code != 0)
        throw std::runtime_error("the portal took no sources");
    // The code isn't checked for failure: a cancelled dialog prints "response 1 streams 0".
    const Answer started = Ask(bus.get(), "Start", g_variant_new("(os@a{sv})", session, "", Options("start")), "start");
    gsize streams = 0;
    if (started.code == 0) {
        GVariant* list = g_variant_lookup_value(started.results.get(), "streams", nullptr);
        if (list) {
            streams = g_variant_n_children(list);
            g_variant_unref(list);
        }
    }
    std::printf("response %u streams %zu\n", started.code, streams);
    // Output to a pipe or file is buffered, and the pause below would hold the line back from
    // whoever waits for it.
    std::fflush(stdout);
    pause();
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "portal_cast: %s\n", e.what());
    return 1;
}
