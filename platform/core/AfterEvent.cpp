#include "AfterEvent.h"

#include "Backend.h"
#include "Dispatch.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vcl {

namespace {

// Jobs asked for, and those of the round running now; both keep their memory from event to
// event. A job withdrawn meanwhile leaves a null in its place.
std::vector<AfterEventJob*> pending;
std::vector<AfterEventJob*> runningNow;
int eventsRunning = 0;
bool posted = false;
bool running = false;

}  // namespace

void RunAfterEventJobs()
{
    if (running)
        return;  // the loop below takes what a job asks for
    running = true;
    while (!pending.empty()) {
        std::swap(pending, runningNow);
        for (std::size_t i = 0; i < runningNow.size(); ++i) {
            AfterEventJob* job = std::exchange(runningNow[i], nullptr);
            if (!job)
                continue;
            job->waiting_ = false;
            dispatch::Call(job->work_);
        }
        runningNow.clear();
    }
    running = false;
}

void AfterEventJob::Ask()
{
    if (waiting_)
        return;
    pending.push_back(this);
    waiting_ = true;
    if (eventsRunning > 0 || running || posted)
        return;
    posted = true;
    backend::Post([] {
        posted = false;
        RunAfterEventJobs();
    });
}

AfterEventJob::~AfterEventJob()
{
    if (!waiting_)
        return;
    for (std::vector<AfterEventJob*>* jobs : {&pending, &runningNow})
        std::replace(jobs->begin(), jobs->end(), this, static_cast<AfterEventJob*>(nullptr));
}

EventScope::EventScope() { ++eventsRunning; }

EventScope::~EventScope()
{
    // Also an event inside another (a modal loop's) ends as itself: the outer one may wait.
    --eventsRunning;
    RunAfterEventJobs();
}

}  // namespace vcl
