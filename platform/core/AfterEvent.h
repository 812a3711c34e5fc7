// Work for when the current event is done, such as repainting what it changed: it runs in
// the order asked, with whatever it asks for meanwhile, as the event the platform handed the
// program ends; asked for outside any event, one posted call runs it.
#pragma once

#include <functional>

namespace vcl {

// One piece of such work, kept by the object it belongs to: asking again before it ran adds
// nothing, and it is withdrawn when its owner goes. Asking costs no allocation.
class AfterEventJob {
public:
    explicit AfterEventJob(std::function<void()> work) : work_(std::move(work)) {}
    AfterEventJob(const AfterEventJob&) = delete;
    AfterEventJob& operator=(const AfterEventJob&) = delete;
    ~AfterEventJob();

    void Ask();
    // Asked for and not yet run.
    bool Waiting() const { return waiting_; }

private:
    friend void RunAfterEventJobs();
    std::function<void()> work_;
    bool waiting_ = false;
};

// An event being handled: while one lives, asked jobs only queue, and run as the event ends.
class EventScope {
public:
    EventScope();
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;
    ~EventScope();
};

}  // namespace vcl
