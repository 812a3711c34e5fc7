#include "Screencopy.h"

#include "../../core/Rects.h"
#include "SharedMemory.h"
#include "ShmPixels.h"
#include "WaylandObjects.h"

#include <wayland-client.h>
#include <wlr-screencopy-unstable-v1-client-protocol.h>
#include <xdg-output-unstable-v1-client-protocol.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace vcl::qt::wayland {

namespace {

// Binds the global `name` into `target`, once, at no higher a version than `version`.
template <class T>
void Bind(Owned<T>& target, wl_registry* registry, std::uint32_t name, const wl_interface* interface,
          std::uint32_t offered, std::uint32_t version)
{
    if (!target)
        target.reset(static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, version))));
}

// A wl_shm buffer a frame is copied into, kept for later frames of the same layout.
class CaptureBuffer {
public:
    CaptureBuffer(wl_shm* shm, const ShmLayout& layout)
        : layout_(layout),
          memory_(SharedMemory::Make("huepick-screencopy",
                                     static_cast<std::size_t>(layout.stride) * static_cast<std::size_t>(layout.height)))
    {
        if (!memory_)
            throw std::runtime_error("no shared memory for a screen capture");
        buffer_ = memory_->Buffer(shm, layout.width, layout.height, layout.stride, layout.format);
    }
    CaptureBuffer(const CaptureBuffer&) = delete;
    CaptureBuffer& operator=(const CaptureBuffer&) = delete;

    bool Fits(const ShmLayout& l) const
    {
        return l.width == layout_.width && l.height == layout_.height && l.stride == layout_.stride && l.format == layout_.format;
    }
    wl_buffer* Buffer() const { return buffer_.get(); }
    const std::uint8_t* Data() const { return memory_->Data(); }
    bool busy = false;

private:
    ShmLayout layout_;
    std::unique_ptr<SharedMemory> memory_;
    Owned<wl_buffer> buffer_;  // goes before the memory under it
};

struct Output {
    std::uint32_t name = 0;
    Owned<wl_output> output;
    Owned<zxdg_output_v1> xdg;
    TRect bounds;  // in the layout, once xdg-output said where
    bool placed = false;
    std::uint32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    TPoint mode;  // the current mode's size, as the output's buffer lies (before the transform)
    bool told = false;  // wl_output said all about it
    std::size_t* changes = nullptr;  // counts what the compositor told of any output

    bool Known() const { return placed && told && mode.X > 0 && mode.Y > 0 && !bounds.IsEmpty(); }
    OutputArea Area() const
    {
        const int deviceWidth = transform & 1 ? mode.Y : mode.X;
        return {bounds, static_cast<double>(deviceWidth) / bounds.Width()};
    }
};

void Position(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y)
{
    auto& o = *static_cast<Output*>(data);
    o.bounds = Bounds(x, y, o.bounds.Width(), o.bounds.Height());
}
void Size(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height)
{
    auto& o = *static_cast<Output*>(data);
    o.bounds = Bounds(o.bounds.Left, o.bounds.Top, width, height);
}
void Placed(void* data, zxdg_output_v1*)
{
    auto& o = *static_cast<Output*>(data);
    o.placed = true;
    ++*o.changes;
}
void Text(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutput = {Position, Size, Placed, Text, Text};

const wl_output_listener kOutput = {
    .geometry = [](void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   const char*, const char*, std::int32_t transform) {
        static_cast<Output*>(data)->transform = static_cast<std::uint32_t>(transform);
    },
    .mode = [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
        if (flags & WL_OUTPUT_MODE_CURRENT)
            static_cast<Output*>(data)->mode = {width, height};
    },
    .done = [](void* data, wl_output*) {
        auto& o = *static_cast<Output*>(data);
        o.told = true;
        ++*o.changes;
    },
    .scale = [](void*, wl_output*, std::int32_t) {},
    .name = nullptr,  // not sent below version 4
    .description = nullptr,
};

// Which of a region's columns (or rows) of device pixels lie on an output, along one axis: for
// each, the output's own device pixel under its centre, counted from the start of the span
// captured (-1 where off the output); the span is in the output's layout pixels.
struct Cover {
    std::vector<int> device;
    int first = 0, last = 0;  // layout pixels, from the output's edge, at both ends inclusive
    int deviceFirst = 0, deviceEnd = 0;
    bool IsEmpty() const { return last < first; }
};

// The fewest layout pixels that are a whole number of the output's device pixels (2 at 1.5):
// a capture that begins and ends on them holds whole device pixels.
int Alignment(double scale)
{
    for (int q = 1; q <= 8; ++q)
        if (std::abs(q * scale - std::round(q * scale)) < 1e-6)
            return q;
    return 1;
}

// `mirrored`: the span reaches as far from the output's other edge too, so that it lies the same
// way whichever way round the compositor turns a region (wlroots 0.15 turns it the wrong way on
// an output turned a quarter).
Cover CoverOf(int from, int count, int gridOrigin, double gridScale, int outputStart, int outputSize, double outputScale,
              bool mirrored)
{
    Cover c;
    c.device.assign(static_cast<std::size_t>(count), -1);
    c.first = outputSize;
    c.last = -1;
    for (int k = 0; k < count; ++k) {
        const double centre = gridOrigin - outputStart + (from + k + 0.5) / gridScale;
        if (centre < 0 || centre >= outputSize)
            continue;
        c.device[static_cast<std::size_t>(k)] = static_cast<int>(std::floor(centre * outputScale));
        c.first = std::min(c.first, static_cast<int>(std::floor(centre)));
        c.last = std::max(c.last, static_cast<int>(std::floor(centre)));
    }
    if (c.IsEmpty())
        return c;
    if (mirrored) {
        const int first = c.first;
        c.first = std::min(first, outputSize - 1 - c.last);
        c.last = std::max(c.last, outputSize - 1 - first);
    }
    const int q = Alignment(outputScale);
    c.first = c.first / q * q;
    c.last = std::min((c.last / q + 1) * q, outputSize) - 1;
    c.deviceFirst = static_cast<int>(std::lround(c.first * outputScale));
    c.deviceEnd = static_cast<int>(std::lround((c.last + 1) * outputScale));
    for (int& device : c.device)
        if (device >= 0)
            device = std::clamp(device - c.deviceFirst, 0, c.deviceEnd - c.deviceFirst - 1);
    return c;
}

}  // namespace

struct Screencopy::Globals {
    wl_display* display = nullptr;
    Owned<wl_registry> registry;
    Owned<wl_callback> told;  // answered once every global was announced
    bool ready = false;
    Owned<wl_shm> shm;
    Owned<zwlr_screencopy_manager_v1> manager;
    Owned<zxdg_output_manager_v1> outputManager;
    std::list<Output> outputs;
    std::size_t outputChanges = 0;
    std::list<std::unique_ptr<CaptureBuffer>> buffers;

    void Place(Output& o)
    {
        if (outputManager && !o.xdg) {
            o.xdg.reset(zxdg_output_manager_v1_get_xdg_output(outputManager.get(), o.output.get()));
            zxdg_output_v1_add_listener(o.xdg.get(), &kXdgOutput, &o);
        }
    }
    // A free buffer of this layout; a new one where there is none.
    CaptureBuffer& Buffer(const ShmLayout& layout)
    {
        for (auto& b : buffers)
            if (!b->busy && b->Fits(layout))
                return *b;
        // Layouts come and go with the region's size: the free ones of old layouts go first.
        if (buffers.size() >= 8)
            if (auto old = std::find_if(buffers.begin(), buffers.end(), [](const auto& b) { return !b->busy; });
                old != buffers.end())
                buffers.erase(old);
        return *buffers.emplace_back(std::make_unique<CaptureBuffer>(shm.get(), layout));
    }
};

namespace {

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto& g = *static_cast<Screencopy::Globals*>(data);
    if (!std::strcmp(interface, wl_shm_interface.name))
        Bind(g.shm, registry, name, &wl_shm_interface, version, 1);
    else if (!std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name))
        Bind(g.manager, registry, name, &zwlr_screencopy_manager_v1_interface, version, 3);
    else if (!std::strcmp(interface, zxdg_output_manager_v1_interface.name))
        Bind(g.outputManager, registry, name, &zxdg_output_manager_v1_interface, version, 2);
    else if (!std::strcmp(interface, wl_output_interface.name)) {
        Output& o = g.outputs.emplace_back();
        o.changes = &g.outputChanges;
        o.name = name;
        Bind(o.output, registry, name, &wl_output_interface, version, 2);
        wl_output_add_listener(o.output.get(), &kOutput, &o);
        g.Place(o);
    }
}
void GlobalRemove(void* data, wl_registry*, std::uint32_t name)
{
    auto& g = *static_cast<Screencopy::Globals*>(data);
    g.outputs.remove_if([name](const Output& o) { return o.name == name; });
    ++g.outputChanges;
}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

// The globals are known: outputs announced before the output manager are placed now.
void Told(void* data, wl_callback*, std::uint32_t)
{
    auto& g = *static_cast<Screencopy::Globals*>(data);
    g.told.reset();
    g.ready = true;
    for (Output& o : g.outputs)
        g.Place(o);
}
const wl_callback_listener kTold = {Told};

}  // namespace

struct ScreencopyPart {
    Screencopy::Shot* shot = nullptr;
    Owned<zwlr_screencopy_frame_v1> frame;
    // For each of the shot's columns and rows, the captured device pixel it shows (-1: none).
    std::vector<int> columns, rows;
    TPoint size;  // of the captured device pixels, upright
    std::uint32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    ShmLayout layout;
    bool offered = false;  // a decodable wl_shm buffer was offered
    CaptureBuffer* buffer = nullptr;
};

struct Screencopy::Shot {
    Screencopy* owner = nullptr;
    DeviceGrid grid;
    TRect region;
    PixelBuffer pixels;
    std::list<ScreencopyPart> parts;
    std::size_t pending = 0;
    bool failed = false;
};

// The frame's events: a buffer offered, copied into, then ready or failed.
struct ScreencopyFrameEvents {
    static void Settle(ScreencopyPart& part, bool ok)
    {
        if (part.buffer)
            part.buffer->busy = false;
        part.buffer = nullptr;
        part.frame.reset();
        Screencopy::Shot& shot = *part.shot;
        shot.failed = shot.failed || !ok;
        if (--shot.pending == 0)
            shot.owner->Done(shot);
    }
    static void Copy(ScreencopyPart& part)
    {
        // A buffer of another size than the output's pixels asked for: the output changed since.
        part.layout.transform = part.transform;
        if (!part.offered || ScreenSize(part.layout) != part.size)
            return Settle(part, false);
        try {
            part.buffer = &part.shot->owner->globals_->Buffer(part.layout);
        } catch (const std::runtime_error&) {
            return Settle(part, false);
        }
        part.buffer->busy = true;
        zwlr_screencopy_frame_v1_copy(part.frame.get(), part.buffer->Buffer());
    }
    static void Buffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format, std::uint32_t width,
                       std::uint32_t height, std::uint32_t stride)
    {
        auto& part = *static_cast<ScreencopyPart*>(data);
        const ShmLayout offer = {static_cast<int>(width), static_cast<int>(height), static_cast<int>(stride), format, false};
        if (!part.offered && Readable(offer)) {
            part.layout = offer;
            part.offered = true;
        }
        // Before version 3 the one offer is all there is.
        if (zwlr_screencopy_frame_v1_get_version(frame) < 3)
            Copy(part);
    }
    static void Flags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags)
    {
        static_cast<ScreencopyPart*>(data)->layout.yInvert = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
    }
    static void Ready(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t)
    {
        auto& part = *static_cast<ScreencopyPart*>(data);
        const bool ok = part.buffer &&
                        CopyShmPixels(part.buffer->Data(), part.layout, part.columns, part.rows, part.shot->pixels);
        Settle(part, ok);
    }
    static void Failed(void* data, zwlr_screencopy_frame_v1*) { Settle(*static_cast<ScreencopyPart*>(data), false); }
    static void Damage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
    static void Dmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}
    static void BufferDone(void* data, zwlr_screencopy_frame_v1*) { Copy(*static_cast<ScreencopyPart*>(data)); }
};

namespace {
const zwlr_screencopy_frame_v1_listener kFrame = {ScreencopyFrameEvents::Buffer, ScreencopyFrameEvents::Flags,  ScreencopyFrameEvents::Ready,
                                                  ScreencopyFrameEvents::Failed, ScreencopyFrameEvents::Damage, ScreencopyFrameEvents::Dmabuf,
                                                  ScreencopyFrameEvents::BufferDone};
}  // namespace

Screencopy::Screencopy(wl_display* display, Finished finished)
    : globals_(std::make_unique<Globals>()), finished_(std::move(finished))
{
    globals_->display = display;
    globals_->registry.reset(wl_display_get_registry(display));
    wl_registry_add_listener(globals_->registry.get(), &kRegistry, globals_.get());
    globals_->told.reset(wl_display_sync(display));
    wl_callback_add_listener(globals_->told.get(), &kTold, globals_.get());
}

Screencopy::~Screencopy() = default;

bool Screencopy::Ready() const { return globals_->ready; }

bool Screencopy::Usable() const { return globals_->shm && globals_->manager && globals_->outputManager; }

std::size_t Screencopy::OutputChanges() const { return globals_->outputChanges; }

std::vector<OutputArea> Screencopy::Outputs() const
{
    std::vector<OutputArea> areas;
    for (const Output& o : globals_->outputs)
        if (o.Known())
            areas.push_back(o.Area());
    return areas;
}

void Screencopy::Begin(const DeviceGrid& grid, const TRect& region)
{
    // An output not yet known would read as black: nothing is captured until each is.
    const auto& outputs = globals_->outputs;
    if (!Ready() || !Usable() || std::any_of(outputs.begin(), outputs.end(), [](const Output& o) { return !o.Known(); }))
        return;
    auto shot = std::make_unique<Shot>();
    shot->owner = this;
    shot->grid = grid;
    shot->region = region;
    shot->pixels = PixelBuffer(region.Width(), region.Height());
    for (const Output& o : globals_->outputs) {
        const OutputArea area = o.Area();
        const TRect& b = area.logical;
        const bool quarter = o.transform & 1;
        Cover across = CoverOf(region.Left, region.Width(), grid.origin.X, grid.scale, b.Left, b.Width(), area.scale, quarter);
        Cover down = CoverOf(region.Top, region.Height(), grid.origin.Y, grid.scale, b.Top, b.Height(), area.scale, quarter);
        if (across.IsEmpty() || down.IsEmpty())
            continue;
        ScreencopyPart& part = shot->parts.emplace_back();
        part.shot = shot.get();
        part.columns = std::move(across.device);
        part.rows = std::move(down.device);
        part.size = {across.deviceEnd - across.deviceFirst, down.deviceEnd - down.deviceFirst};
        part.transform = o.transform;
        part.frame.reset(zwlr_screencopy_manager_v1_capture_output_region(
            globals_->manager.get(), 0, o.output.get(), across.first, down.first, across.last + 1 - across.first,
            down.last + 1 - down.first));
        zwlr_screencopy_frame_v1_add_listener(part.frame.get(), &kFrame, &part);
    }
    shot->pending = shot->parts.size();
    if (shot->pending == 0)  // on no output: all black at once
        return finished_(shot->grid, shot->region, std::move(shot->pixels));
    shots_.push_back(std::move(shot));
}

bool Screencopy::Covers(const DeviceGrid& grid, const TRect& area) const
{
    return std::any_of(shots_.begin(), shots_.end(),
                       [&](const auto& s) { return s->grid == grid && Holds(s->region, area); });
}

void Screencopy::Done(Shot& shot)
{
    if (!shot.failed)
        finished_(shot.grid, shot.region, std::move(shot.pixels));
    else
        ++failures_;
    shots_.remove_if([&](const auto& s) { return s.get() == &shot; });
}

}  // namespace vcl::qt::wayland
