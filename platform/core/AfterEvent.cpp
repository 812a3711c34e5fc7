#include "AfterEvent.h"

#include "Backend.h"
#include "Dispatch.h"

#include <utility>
#include <vector>

namespace vcl {

namespace {

std::vector<std::function<void()>> pending;
bool posted = false;

void RunPending()
{
    struct Done {
        ~Done() { posted = false; }
    } done;
    while (!pending.empty()) {
        const std::vector<std::function<void()>> jobs = std::exchange(pending, {});
        for (const auto& job : jobs)
            dispatch::Call(job);
    }
}

}  // namespace

void AfterEvent(std::function<void()> job)
{
    pending.push_back(std::move(job));
    if (posted)
        return;
    posted = true;
    backend::Post(RunPending);
}

}  // namespace vcl
