#include "WaylandScreen.h"

#include "../../core/Rects.h"
#include "Screencopy.h"
#include "WaylandObjects.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vcl::qt {

namespace {

using Clock = std::chrono::steady_clock;

// The region to capture for an ask: the area, where it goes if it moves on as it last moved,
// and some leeway around both.
TRect Around(const TRect& area, const TRect& previous)
{
    int dx = area.Left - previous.Left, dy = area.Top - previous.Top;
    if (previous.IsEmpty() || std::abs(dx) > 256 || std::abs(dy) > 256)
        dx = dy = 0;
    const int k = WaylandScreen::kLeeway;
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
    TRect region;
    PixelBuffer pixels;
};

}  // namespace

struct WaylandScreen::Worker {
    wayland::Owned<wl_display> display;
    EventFd wake;
    std::mutex mutex;
    // Under the mutex:
    bool stop = false;
    bool broken = false;
    std::optional<TRect> wanted;  // the last area asked for, while asked
    Clock::time_point asked;
    std::optional<Finished> newest;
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
        wayland::Screencopy copy(d, [this](const TRect& region, PixelBuffer&& pixels) {
            std::lock_guard lock(mutex);
            if (wanted)  // one that finishes after the pause is too old for the next ask
                newest = Finished{region, std::move(pixels)};
        });
        TRect previous;
        // A capture that failed is tried again at the next ask, not at once: a compositor that
        // fails every one would otherwise be asked as fast as it answers.
        std::size_t failures = 0;
        Clock::time_point failedAsk;
        for (;;) {
            std::optional<TRect> want;
            Clock::time_point when;
            bool dead;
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
                (copy.InFlight() == 0 || (!copy.Covers(*want) && copy.InFlight() < 3))) {
                copy.Begin(Around(*want, previous));
                previous = *want;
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
        const auto& newest = worker_->newest;
        found = newest && Holds(newest->region, area);
        // A worker at rest, or one whose captures miss the area, starts on it at once.
        wake = !worker_->wanted || !found;
        worker_->wanted = area;
        worker_->asked = Clock::now();
        if (found) {
            out.Resize(area.Width(), area.Height());
            const PixelBuffer& from = newest->pixels;
            for (int y = 0; y < area.Height(); ++y)
                std::copy_n(from.Pixels.begin() +
                                static_cast<std::ptrdiff_t>(area.Top - newest->region.Top + y) * from.Width +
                                (area.Left - newest->region.Left),
                            area.Width(), &out.At(0, y));
        }
    }
    if (wake)
        worker_->wake.Signal();
    return found;
}

TPoint WaylandScreen::CursorPos()
{
    if (const auto p = pointer_ ? pointer_() : std::nullopt)
        last_ = *p;
    return last_;
}

}  // namespace vcl::qt
