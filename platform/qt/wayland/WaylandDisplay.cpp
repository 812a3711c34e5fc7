/*
 * Sets up the connection in two round trips: the first collects the globals, the second brings in
 * what was asked of the outputs and the seat. Listeners hold raw pointers to the Display and to
 * its list entries, so both must keep their addresses while events can arrive. After Watch, a
 * socket notifier drives reading and dispatching, and the same handlers then follow outputs that
 * come and go. Requests leave in a flush after reading or just before the event loop blocks.
 */
#include "WaylandDisplay.h"

#include "WaylandPointer.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

#include <algorithm>
#include <cstring>

namespace vcl::qt::wayland {

namespace {

// Forwards to static members, which can reach the Display's private state through `data`.
const wl_registry_listener registryListener = {
    .global = [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        Display::Global(data, registry, name, interface, version);
    },
    .global_remove = [](void* data, wl_registry* registry, std::uint32_t name) {
        Display::GlobalRemoved(data, registry, name);
    },
};

void Ignore() {}

// Only the logical area of an output matters: where it lies in the layout and how big it is.
const zxdg_output_v1_listener xdgOutputListener = {
    .logical_position =
        [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
            // Position and size come as separate events, so each handler replaces its own half and
            // keeps the other.
            auto& area = static_cast<Output*>(data)->logical;
            area = Bounds(x, y, area.Width(), area.Height());
        },
    .logical_size =
        [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
            auto& area = static_cast<Output*>(data)->logical;
            area = Bounds(area.Left, area.Top, width, height);
        },
    .done = [](void*, zxdg_output_v1*) { Ignore(); },
    .name = [](void*, zxdg_output_v1*, const char*) { Ignore(); },
    .description = [](void*, zxdg_output_v1*, const char*) { Ignore(); },
};

// Any output's change ends with done: the cursor is set again after it.
const wl_output_listener outputListener = {
    .geometry = [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
                   const char*, std::int32_t) { Ignore(); },
    .mode = [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) { Ignore(); },
    .done = [](void* data, wl_output*) { static_cast<Display*>(data)->OutputChanged(); },
    .scale = [](void*, wl_output*, std::int32_t) { Ignore(); },
    .name = nullptr,  // not sent below version 4
    .description = nullptr,
};

template <class T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface, std::uint32_t version)
{
    // The version must not exceed what the compositor announced, or the bind is a protocol error;
    // callers cap it with std::min or ask for 1.
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, version));
}

}  // namespace

// Defined here, where Pointer and QSocketNotifier are complete types; the header only declares
// them, and the unique_ptr members need more than that.
Display::Display() = default;

Display::~Display()
{
    // The dispatcher can outlive this object, and its slot captures `this`; it is cut first so
    // that no flush runs on a closed connection. The notifier follows before its descriptor
    // closes. On a Display that never watched, both steps do nothing.
    QObject::disconnect(flushBeforeSleep_);
    notifier_.reset();
    // Everything bound goes before the connection.
    pointer_.reset();
    relativePointers_.reset();
    outputs_.clear();
    outputManager_.reset();
    layerShell_.reset();
    shm_.reset();
    compositor_.reset();
    registry_.reset();
}

std::unique_ptr<Display> Display::ConnectWlroots()
{
    // Every early return below destroys this half-built Display, which releases whatever was bound
    // so far.
    std::unique_ptr<Display> display(new Display);
    display->display_.reset(wl_display_connect(nullptr));
    if (!display->display_)
        return nullptr;
    display->registry_.reset(wl_display_get_registry(display->Handle()));
    wl_registry_add_listener(display->registry_.get(), &registryListener, display.get());
    // The globals first, then what each output says of itself.
    if (wl_display_roundtrip(display->Handle()) < 0)
        return nullptr;
    // Relative pointers are not required here: without them the Pointer gets a null manager.
    if (!display->compositor_ || !display->shm_ || !display->layerShell_ || !display->outputManager_ ||
        !display->screencopy_)
        return nullptr;
    // Outputs announced before the output manager could not be described on arrival; those already
    // described return at once.
    for (Output& output : display->outputs_)
        display->Describe(output);
    display->pointer_ =
        std::make_unique<Pointer>(display->Compositor(), display->Shm(), display->relativePointers_.get());
    // Zero stands for no seat seen.
    if (display->seatName_)
        display->pointer_->BindSeat(display->registry_.get(), display->seatName_, display->seatVersion_);
    // Brings the outputs' logical areas, so OutputAt has real rectangles to search once this
    // returns.
    if (wl_display_roundtrip(display->Handle()) < 0)
        return nullptr;
    return display;
}

void Display::Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version)
{
    auto& self = *static_cast<Display*>(data);
    const auto is = [interface](const wl_interface& wanted) { return std::strcmp(interface, wanted.name) == 0; };
    // For singletons the first announcement wins; the check for an empty member keeps a second one
    // from replacing an object in use.
    if (is(wl_compositor_interface) && !self.compositor_) {
        self.compositor_.reset(Bind<wl_compositor>(registry, name, wl_compositor_interface, std::min(version, 4u)));
    } else if (is(wl_shm_interface) && !self.shm_) {
        self.shm_.reset(Bind<wl_shm>(registry, name, wl_shm_interface, 1));
    } else if (is(zwlr_layer_shell_v1_interface) && !self.layerShell_) {
        self.layerShell_.reset(
            Bind<zwlr_layer_shell_v1>(registry, name, zwlr_layer_shell_v1_interface, std::min(version, 4u)));
    } else if (is(zxdg_output_manager_v1_interface) && !self.outputManager_) {
        self.outputManager_.reset(
            Bind<zxdg_output_manager_v1>(registry, name, zxdg_output_manager_v1_interface, std::min(version, 3u)));
    } else if (is(zwp_relative_pointer_manager_v1_interface) && !self.relativePointers_) {
        self.relativePointers_.reset(Bind<zwp_relative_pointer_manager_v1>(
            registry, name, zwp_relative_pointer_manager_v1_interface, 1));
    } else if (std::strcmp(interface, "zwlr_screencopy_manager_v1") == 0) {
        self.screencopy_ = true;  // the screen's capture binds it on a connection of its own
    } else if (is(wl_output_interface)) {
        // The entry is built in place in a std::list, whose elements do not move when others are
        // added or removed; the xdg listener relies on that address.
        Output& output = self.outputs_.emplace_back();
        output.name = name;
        output.output.reset(Bind<wl_output>(registry, name, wl_output_interface, std::min(version, 2u)));
        wl_output_add_listener(output.output.get(), &outputListener, &self);
        // Covers outputs plugged in later, and those announced after the manager during start-up.
        if (self.outputManager_)
            self.Describe(output);
    } else if (is(wl_seat_interface) && !self.seatName_) {
        self.seatName_ = name;  // bound once the compositor and shared memory are known
        self.seatVersion_ = version;
    }
}

void Display::GlobalRemoved(void* data, wl_registry*, std::uint32_t name)
{
    // Erasing the entry destroys its xdg object and then its wl_output. Pointers from OutputAt or
    // OutputNamed to it dangle from here on. The name of any other kind of global matches nothing.
    static_cast<Display*>(data)->outputs_.remove_if([name](const Output& output) { return output.name == name; });
}

void Display::OutputChanged()
{
    // Outputs can report done during the first round trip, before the pointer exists.
    if (pointer_)
        pointer_->SetCursorAgain();
}

void Display::Describe(Output& output)
{
    // A second call would add another xdg object for the same output.
    if (output.xdg)
        return;
    output.xdg.reset(zxdg_output_manager_v1_get_xdg_output(outputManager_.get(), output.output.get()));
    zxdg_output_v1_add_listener(output.xdg.get(), &xdgOutputListener, &output);
}

void Display::Watch()
{
    // The notifier doubles as the sign that watching has begun, so a repeated call connects
    // nothing twice.
    if (notifier_)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(Handle()), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
    // Requests made while handling any event go out before the loop sleeps.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        flushBeforeSleep_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                             [this] { wl_display_flush(Handle()); });
    // Events the round trips already read into the queue would not make the socket readable again,
    // so they are handled now.
    wl_display_dispatch_pending(Handle());
    wl_display_flush(Handle());
}

void Display::ReadEvents()
{
    wl_display* d = Handle();
    // Preparing fails while events are still queued, so the queue is emptied first. Once it
    // succeeds, the read below must follow to complete it.
    while (wl_display_prepare_read(d) != 0)
        wl_display_dispatch_pending(d);
    // Reading only queues the events; dispatching runs their handlers. On failure the notifier is
    // switched off, since a closed socket stays readable and would fire without end.
    if (wl_display_read_events(d) != 0 || wl_display_dispatch_pending(d) < 0) {
        // The compositor is gone: nothing more will come on this connection.
        notifier_->setEnabled(false);
        return;
    }
    wl_display_flush(d);
}

const Output* Display::OutputAt(TPoint point) const
{
    // Where logical areas overlap, as with mirrored outputs, the earliest in the list wins.
    for (const Output& output : outputs_)
        if (output.logical.Contains(point))
            return &output;
    // A point in a gap between outputs or beyond them still gets an output to work with.
    return outputs_.empty() ? nullptr : &outputs_.front();
}

const Output* Display::OutputNamed(std::uint32_t name) const
{
    // Registry names identify an output only while it exists; null tells the caller that it has
    // gone.
    for (const Output& output : outputs_)
        if (output.name == name)
            return &output;
    return nullptr;
}

}  // namespace vcl::qt::wayland
