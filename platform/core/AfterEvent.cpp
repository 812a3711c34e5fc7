#include "AfterEvent.h"

#include "Backend.h"
#include "Dispatch.h"

#include <utility>
#include <vector>

namespace vcl {

namespace {

std::vector<std::function<void()>> pending;
int eventsRunning = 0;
bool posted = false;
bool running = false;

void RunPending()
{
    if (running)
        return;  // the loop below takes what a job asks for
    running = true;
    while (!pending.empty()) {
        const std::vector<std::function<void()>> jobs = std::exchange(pending, {});
        for (const auto& job : jobs)
            dispatch::Call(job);
    }
    running = false;
}

}  // namespace

void AfterEvent(std::function<void()> job)
{
    pending.push_back(std::move(job));
    if (eventsRunning > 0 || running || posted)
        return;
    posted = true;
    backend::Post([] {
        posted = false;
        RunPending();
    });
}

EventScope::EventScope() { ++eventsRunning; }

EventScope::~EventScope()
{
    // Also an event inside another (a modal loop's) ends as itself: the outer one may wait.
    --eventsRunning;
    RunPending();
}

}  // namespace vcl
