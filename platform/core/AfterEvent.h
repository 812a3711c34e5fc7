// Work for when the current event is done, such as repainting what it changed: it runs in
// the order asked, with whatever it asks for meanwhile, as the event the platform handed the
// program ends; asked for outside any event, one posted call runs it.
#pragma once

#include <functional>

namespace vcl {

void AfterEvent(std::function<void()> job);

// An event being handled: while one lives, AfterEvent only queues the work, which runs as
// the event ends.
class EventScope {
public:
    EventScope();
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;
    ~EventScope();
};

}  // namespace vcl
