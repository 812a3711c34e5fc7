// The monitors' screen-cast streams, read with libpipewire on a thread of its own so that a
// tick never waits for them: each stream keeps its newest frame, and a capture copies only
// the area it asks for out of those.
#pragma once

#include <vcl/PixelBuffer.h>
#include <vcl/Types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vcl::qt::portal {

class CastStreams {
public:
    struct Stream {
        std::uint32_t node = 0;  // the PipeWire node the desktop named
        TRect place;             // where its monitor lies on the screen
    };
    // Connects to the PipeWire remote behind remoteFd (taken over) and asks each stream for
    // frames in shared memory. `ended` runs on the streams' thread, once, when PipeWire or a
    // stream goes away, or a stream's source stops.
    CastStreams(int remoteFd, std::vector<Stream> streams, std::function<void()> ended);
    ~CastStreams();
    CastStreams(const CastStreams&) = delete;
    CastStreams& operator=(const CastStreams&) = delete;

    // The area out of the newest frames; false until each stream the area touches has sent
    // one, and after the streams ended.
    bool Capture(const TRect& area, PixelBuffer& out);
    // Whether each stream has sent a frame with pixels.
    bool EveryFrameArrived() const;

private:
    struct Loop;
    std::unique_ptr<Loop> loop_;
};

}  // namespace vcl::qt::portal
