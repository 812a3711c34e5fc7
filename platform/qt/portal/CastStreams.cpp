/*
 * Receives the monitors' video streams from PipeWire and keeps the newest frame of each for
 * Capture to cut from. PipeWire's own thread runs the callbacks: ParamChanged notes the agreed
 * layout, Process swaps in new buffers, and the error and state callbacks report the end of the
 * share. Capture runs on the caller's side and meets them under the frames mutex, held for the
 * whole copy so that no buffer goes back to the desktop while it is read. PipeWire objects are
 * made and destroyed under the thread loop's lock instead.
 */
#include "CastStreams.h"

#include "CastFrames.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

#include <unistd.h>

namespace vcl::qt::portal {

namespace {

// In order of preference; each must have a case in ShmFormatOf, or the agreed format would yield
// no layout.
constexpr std::uint32_t kFormats[] = {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_BGRA,
                                      SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB};

// Raw video in one of the byte orders the frames are decoded in; no modifier, so the desktop
// hands shared memory, never GPU buffers.
const spa_pod* FormatsWanted(spa_pod_builder& b)
{
    // The pod is built inside the caller's memory, which must outlive its use.
    spa_pod_frame object, choice;
    spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_add(&b, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
                        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), 0);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Enum, 0);
    // The first value of an enum choice is the default and the alternatives follow, so this format
    // is written twice.
    spa_pod_builder_id(&b, kFormats[0]);
    for (const std::uint32_t f : kFormats)
        spa_pod_builder_id(&b, f);
    spa_pod_builder_pop(&b, &choice);
    const spa_rectangle size{1920, 1080}, least{1, 1}, most{16384, 16384};
    // The slowest rate, 0/1, admits streams of variable rate, which send a frame when something
    // changes.
    const spa_fraction rate{60, 1}, slowest{0, 1}, fastest{1000, 1};
    spa_pod_builder_add(&b, SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &least, &most),
                        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &slowest, &fastest), 0);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &object));
}

// Buffers the processor can read: memfd or plain memory.
const spa_pod* BuffersWanted(spa_pod_builder& b)
{
    // Asks for four buffers but accepts 2 to 16. One is held here as the newest frame, so with
    // fewer than two the desktop would have none to fill.
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(4, 2, 16), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
}

}  // namespace

// Lock order: callbacks already run with the loop's lock held and then take the frames mutex.
// Taking the loop's lock while holding the mutex could therefore deadlock.
struct CastStreams::Loop {
    struct Reader {
        Loop* loop = nullptr;
        pw_stream* stream = nullptr;
        spa_hook listener{};
        // Under the loop's frames mutex:
        TRect place;
        // Empty until a decodable format is agreed; Capture treats the stream as having no frame
        // until then.
        std::optional<wayland::ShmLayout> layout;  // from the format agreed on
        pw_buffer* newest = nullptr;               // held until a newer one comes
    };

    std::function<void()> ended;
    // Atomic because the PipeWire thread sets it while Capture reads it without a lock. It is not
    // reset.
    std::atomic<bool> over = false;
    std::mutex frames;
    pw_thread_loop* thread = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener{};
    std::vector<std::unique_ptr<Reader>> readers;
    // The captures' own, kept so that a tick allocates nothing.
    std::vector<PlacedStream> placed;
    CutMaps maps;

    // Several streams may report the same end; the exchange lets just the first one call ended.
    // The call comes on the PipeWire thread.
    void End()
    {
        if (!over.exchange(true) && ended)
            ended();
    }

    // Only errors on the core itself end the share; an error on another object is ignored here.
    static void CoreError(void* data, std::uint32_t id, int, int, const char*)
    {
        if (id == PW_ID_CORE)
            static_cast<Loop*>(data)->End();
    }

    // A stream that streamed and is paused lost its source: the desktop stopped the share.
    static void StateChanged(void* data, pw_stream_state old, pw_stream_state state, const char*)
    {
        // Paused alone is no end: a stream also passes through that state before its first frame.
        if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED ||
            (old == PW_STREAM_STATE_STREAMING && state == PW_STREAM_STATE_PAUSED))
            static_cast<Reader*>(data)->loop->End();
    }

    static void ParamChanged(void* data, std::uint32_t id, const spa_pod* param)
    {
        auto* r = static_cast<Reader*>(data);
        if (id != SPA_PARAM_Format || !param)
            return;
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0)
            return;
        {
            std::lock_guard lock(r->loop->frames);
            // Cleared first, so that frames of the new format are not read with the old layout.
            r->layout.reset();  // a format it cannot decode reads nothing
            // A desktop that gave no size for the monitor: its frames' own.
            if (r->place.IsEmpty())
                r->place = Bounds(r->place.Left, r->place.Top, static_cast<int>(info.size.width),
                                  static_cast<int>(info.size.height));
            // The stride assumes rows without padding, 1920 pixels giving 7680 bytes; Capture
            // replaces it when a frame states its own.
            if (const auto format = ShmFormatOf(info.format))
                r->layout = wayland::ShmLayout{static_cast<int>(info.size.width), static_cast<int>(info.size.height),
                                               static_cast<int>(info.size.width * 4), *format, false};
        }
        std::uint8_t memory[256];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(memory, sizeof memory);
        const spa_pod* params[] = {BuffersWanted(b)};
        // Buffers are settled after the format, so this answer is what lets the stream go on to
        // send frames.
        pw_stream_update_params(r->stream, params, 1);
    }

    // PipeWire frees the buffer after this call. Waiting for the mutex lets a running Capture
    // finish with it, and the cleared pointer keeps the next one away.
    static void RemoveBuffer(void* data, pw_buffer* buffer)
    {
        auto* r = static_cast<Reader*>(data);
        std::lock_guard lock(r->loop->frames);
        if (r->newest == buffer)
            r->newest = nullptr;
    }

    // Keeps the newest frame that holds pixels and gives every other back at once.
    static void Process(void* data)
    {
        auto* r = static_cast<Reader*>(data);
        pw_buffer* newest = nullptr;
        // Several frames may have queued up; each older one is returned as soon as a newer one
        // turns up.
        while (pw_buffer* b = pw_stream_dequeue_buffer(r->stream)) {
            if (newest)
                pw_stream_queue_buffer(r->stream, newest);
            newest = b;
        }
        if (!newest)
            return;
        const spa_data& d = newest->buffer->datas[0];
        if (newest->buffer->n_datas < 1 || !d.data || !d.chunk || d.chunk->size == 0 ||
            (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)) {
            pw_stream_queue_buffer(r->stream, newest);  // no pixels in it: the last frame stands
            return;
        }
        {
            std::lock_guard lock(r->loop->frames);
            // After the swap the local name holds the previous frame, null the first time. It is
            // returned outside the mutex, when Capture can no longer reach it.
            std::swap(r->newest, newest);
        }
        if (newest)
            pw_stream_queue_buffer(r->stream, newest);
    }

    // PipeWire keeps a pointer to the table, so it must outlive the listener; callbacks left null
    // are not called.
    static constexpr pw_core_events kCoreEvents = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.error = CoreError;
        return e;
    }();
    static constexpr pw_stream_events kStreamEvents = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = StateChanged;
        e.param_changed = ParamChanged;
        e.remove_buffer = RemoveBuffer;
        e.process = Process;
        return e;
    }();

    // A failure throws nothing: it sets over, after which Capture returns false. What was built up
    // to then is left for the destructor.
    Loop(int fd, const std::vector<Stream>& streams, std::function<void()> onEnd) : ended(std::move(onEnd))
    {
        pw_init(nullptr, nullptr);
        thread = pw_thread_loop_new("huepick-cast", nullptr);
        if (thread)
            context = pw_context_new(pw_thread_loop_get_loop(thread), nullptr, 0);
        if (!context || pw_thread_loop_start(thread) < 0) {
            // Nobody has taken the descriptor yet, so it is closed here; after the connect call
            // below it is PipeWire's.
            close(fd);
            over = true;
            return;
        }
        // The thread is already running, so the lock keeps callbacks from seeing half-built
        // readers.
        pw_thread_loop_lock(thread);
        core = pw_context_connect_fd(context, fd, nullptr, 0);  // takes the descriptor, also on failure
        if (!core)
            over = true;
        else
            pw_core_add_listener(core, &coreListener, &kCoreEvents, this);
        for (const Stream& s : streams) {
            if (!core)
                break;
            // Allocated singly because PipeWire keeps pointers to the reader and its hook, which
            // must not move when the vector grows.
            auto r = std::make_unique<Reader>();
            r->loop = this;
            r->place = s.place;
            r->stream = pw_stream_new(core, "huepick",
                                      pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                        PW_KEY_MEDIA_ROLE, "Screen", nullptr));
            if (!r->stream) {
                over = true;
                break;
            }
            pw_stream_add_listener(r->stream, &r->listener, &kStreamEvents, r.get());
            std::uint8_t memory[1024];
            spa_pod_builder b = SPA_POD_BUILDER_INIT(memory, sizeof memory);
            const spa_pod* params[] = {FormatsWanted(b)};
            // MAP_BUFFERS makes memfd buffers readable through their data pointer. DONT_RECONNECT
            // keeps a stream whose monitor has gone from being linked to some other source.
            if (pw_stream_connect(r->stream, PW_DIRECTION_INPUT, s.node,
                                  static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                               PW_STREAM_FLAG_DONT_RECONNECT),
                                  params, 1) < 0)
                over = true;
            // Kept even when connecting failed, so that the destructor removes its listener and
            // destroys the stream.
            readers.push_back(std::move(r));
        }
        pw_thread_loop_unlock(thread);
    }

    ~Loop()
    {
        if (thread) {
            pw_thread_loop_lock(thread);
            for (auto& r : readers) {
                {
                    std::lock_guard lock(frames);
                    r->newest = nullptr;  // the stream takes its buffers back as it goes
                }
                // Before the stream goes, or its change to unconnected would call End and tell the
                // owner of an end it caused itself.
                spa_hook_remove(&r->listener);
                pw_stream_destroy(r->stream);
            }
            if (core) {
                spa_hook_remove(&coreListener);
                pw_core_disconnect(core);
            }
            pw_thread_loop_unlock(thread);
            // Stopping waits for the thread to finish, and the thread needs the lock to do so; it
            // must be released first.
            pw_thread_loop_stop(thread);
        }
        // The context works on the loop, so it goes before the loop does.
        if (context)
            pw_context_destroy(context);
        if (thread)
            pw_thread_loop_destroy(thread);
        pw_deinit();
    }

    // True when there are no streams at all. It asks for a frame only, not for a decodable format,
    // so Capture may still fail afterwards.
    bool EveryFrameArrived()
    {
        std::lock_guard lock(frames);
        return std::all_of(readers.begin(), readers.end(), [](const auto& r) { return r->newest != nullptr; });
    }

    bool Capture(const TRect& area, PixelBuffer& out)
    {
        if (over)
            return false;
        std::lock_guard lock(frames);
        placed.clear();
        for (const auto& r : readers) {
            PlacedStream p{r->place, std::nullopt};
            if (r->newest && r->layout) {
                const spa_data& d = r->newest->buffer->datas[0];
                wayland::ShmLayout layout = *r->layout;
                // Desktops may pad their rows, so the frame's own stride wins over the one worked
                // out from the width.
                if (d.chunk->stride > 0)
                    layout.stride = d.chunk->stride;
                // The bound is the size of the mapped memory, which Readable checks the offset and
                // all rows against.
                p.frame = Frame{static_cast<const std::uint8_t*>(d.data), d.maxsize, d.chunk->offset, layout};
            }
            placed.push_back(p);
        }
        return CutArea(placed, area, out, maps);
    }
};

CastStreams::CastStreams(int remoteFd, std::vector<Stream> streams, std::function<void()> ended)
    : loop_(std::make_unique<Loop>(remoteFd, streams, std::move(ended)))
{
}

// Defined here because deleting a Loop needs its full type.
CastStreams::~CastStreams() = default;

bool CastStreams::Capture(const TRect& area, PixelBuffer& out) { return loop_->Capture(area, out); }

bool CastStreams::EveryFrameArrived() const { return loop_->EveryFrameArrived(); }

}  // namespace vcl::qt::portal
