#include "WaylandScreen.h"

#include "../../core/AreaCopy.h"
#include "../../core/Rects.h"
#include "Screencopy.h"
#include "WaylandObjects.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vcl::qt::wayland {

namespace {

using Clock = std::chrono::steady_clock;

// What a tick asks for: an area of device pixels.
struct Ask {
    wayland::DeviceGrid grid;
    TRect area;
};

// The region to capture for an ask: the area, where it goes if it moves on as it last moved,
// and some leeway around both.
TRect Around(const Ask& ask, const std::optional<Ask>& previous)
{
    const TRect& area = ask.area;
    int dx = 0, dy = 0;
    if (previous && previous->grid == ask.grid) {
        dx = area.Left - previous->area.Left;
        dy = area.Top - previous->area.Top;
    }
    if (std::abs(dx) > 256 || std::abs(dy) > 256)
        dx = dy = 0;
    const int k = static_cast<int>(std::ceil(WaylandScreen::kLeeway * ask.grid.scale));
    return {std::min(area.Left, area.Left + dx) - k, std::min(area.Top, area.Top + dy) - k,
            std::max(area.Right, area.Right + dx) + k, std::max(area.Bottom, area.Bottom + dy) + k};
}

class EventFd {
public:
    EventFd() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;
    ~EventFd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    int Fd() const { return fd_; }
    void Signal() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(fd_, &one, sizeof one);
    }
    void Clear() const
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto got = read(fd_, &count, sizeof count);
    }

private:
    int fd_;
};

struct Finished {
    wayland::DeviceGrid grid;
    TRect region;
    PixelBuffer pixels;
};

// The ask for an area placed against the pointer: in the device pixels of the output the
// pointer is on (else the first), the pointer's own device pixel where `anchor` is.
std::optional<Ask> DeviceAsk(const std::vector<wayland::OutputArea>& outputs, const TRect& area, TPoint anchor,
                             wayland::LayoutPoint exact)
{
    if (outputs.empty())
        return std::nullopt;
    const auto on = std::find_if(outputs.begin(), outputs.end(), [&](const auto& o) { return o.logical.Contains(anchor); });
    const wayland::OutputArea& o = on != outputs.end() ? *on : outputs.front();
    const wayland::DeviceGrid grid{{o.logical.Left, o.logical.Top}, o.scale};
    const TPoint device{static_cast<int>(std::floor((exact.x - grid.origin.X) * grid.scale)),
                        static_cast<int>(std::floor((exact.y - grid.origin.Y) * grid.scale))};
    return Ask{grid, Offset(area, {device.X - anchor.X, device.Y - anchor.Y})};
}

}  // namespace

struct WaylandScreen::Worker {
    wayland::Owned<wl_display> display;
    EventFd wake;
    std::mutex mutex;
    // Under the mutex:
    bool stop = false;
    bool broken = false;
    std::optional<Ask> wanted;  // the last area asked for, while asked
    Clock::time_point asked;
    std::optional<Finished> newest;
    std::vector<wayland::OutputArea> outputs;  // as the compositor last told them
    std::jthread thread;  // last: it goes first, before what it uses

    explicit Worker(wl_display* d) : display(d)
    {
        thread = std::jthread([this] { Run(); });
        pthread_setname_np(thread.native_handle(), "huepick-screen");
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker()
    {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.Signal();
    }

    void Fail()
    {
        std::lock_guard lock(mutex);
        broken = true;
        newest.reset();
    }

    void Run()
    {
        try {
            Loop();
        } catch (const std::exception&) {
            Fail();  // the screen reads nothing from then on, rather than end the program
        }
    }

    void Loop()
    {
        wl_display* d = display.get();
        wayland::Screencopy copy(d, [this](const wayland::DeviceGrid& grid, const TRect& region, PixelBuffer&& pixels) {
            std::lock_guard lock(mutex);
            if (wanted)  // one that finishes after the pause is too old for the next ask
                newest = Finished{grid, region, std::move(pixels)};
        });
        std::optional<Ask> previous;
        std::size_t outputChanges = 0;
        // A capture that failed is tried again at the next ask, not at once: a compositor that
        // fails every one would otherwise be asked as fast as it answers.
        std::size_t failures = 0;
        Clock::time_point failedAsk;
        for (;;) {
            std::optional<Ask> want;
            Clock::time_point when;
            bool dead;
            if (copy.OutputChanges() != outputChanges) {
                outputChanges = copy.OutputChanges();
                auto known = copy.Outputs();
                std::lock_guard lock(mutex);
                outputs = std::move(known);
            }
            {
                std::lock_guard lock(mutex);
                if (stop)
                    return;
                want = wanted;
                when = asked;
                dead = broken;
            }
            if (!dead && copy.Ready() && !copy.Usable()) {
                Fail();
                dead = true;
            }
            if (copy.Failures() != failures) {
                failures = copy.Failures();
                failedAsk = when;
            }
            const auto now = Clock::now();
            const bool busy = want && !dead && now - when < kIdleAfter;
            if (busy && when != failedAsk &&
                (copy.InFlight() == 0 || (!copy.Covers(want->grid, want->area) && copy.InFlight() < 3))) {
                copy.Begin(want->grid, Around(*want, previous));
                previous = want;
            } else if (want && !busy) {
                // Asked no more: nothing captured before the pause is shown after it.
                std::lock_guard lock(mutex);
                if (wanted && Clock::now() - asked >= kIdleAfter) {
                    wanted.reset();
                    newest.reset();
                }
            }
            while (!dead && wl_display_prepare_read(d) != 0)
                wl_display_dispatch_pending(d);
            if (!dead)
                wl_display_flush(d);
            pollfd fds[2] = {{dead ? -1 : wl_display_get_fd(d), POLLIN, 0}, {wake.Fd(), POLLIN, 0}};
            const int timeout =
                busy ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(when + kIdleAfter - now).count()) : -1;
            poll(fds, 2, timeout);
            if (!dead) {
                if (fds[0].revents & POLLIN)
                    wl_display_read_events(d);
                else
                    wl_display_cancel_read(d);
                if ((fds[0].revents & (POLLERR | POLLHUP)) || wl_display_dispatch_pending(d) < 0)
                    Fail();
            }
            if (fds[1].revents & POLLIN)
                wake.Clear();
        }
    }
};

WaylandScreen::WaylandScreen(PointerSource pointer) : pointer_(std::move(pointer))
{
    if (wl_display* display = wl_display_connect(nullptr))
        worker_ = std::make_unique<Worker>(display);
}

WaylandScreen::~WaylandScreen() = default;

bool WaylandScreen::Connected() const { return worker_ != nullptr; }

bool WaylandScreen::Capture(const TRect& area, PixelBuffer& out)
{
    if (!worker_)
        return false;
    bool wake = false, found = false;
    {
        std::lock_guard lock(worker_->mutex);
        if (worker_->broken)
            return false;
        const auto ask = DeviceAsk(worker_->outputs, area, last_, exact_);
        const auto& newest = worker_->newest;
        found = ask && newest && newest->grid == ask->grid && Holds(newest->region, ask->area);
        // A worker at rest, or one whose captures miss the area, starts on it at once.
        wake = !worker_->wanted || !found;
        if (ask) {
            worker_->wanted = ask;
            worker_->asked = Clock::now();
        }
        if (found)
            CopyArea(newest->pixels, {newest->region.Left, newest->region.Top}, ask->area, out);
    }
    if (wake)
        worker_->wake.Signal();
    return found;
}

TPoint WaylandScreen::CursorPos()
{
    if (const auto p = pointer_ ? pointer_() : std::nullopt) {
        exact_ = *p;
        last_ = {static_cast<int>(std::floor(p->x)), static_cast<int>(std::floor(p->y))};
    }
    return last_;
}

}  // namespace vcl::qt::wayland
