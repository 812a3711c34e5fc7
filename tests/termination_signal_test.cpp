// SIGTERM reaches the event loop as a readable descriptor, through signalfd or, where that
// cannot be had, a pipe; the signal mask and handler are as they were afterwards. The test
// command runs this once more on a system without signalfd.
#include "qt/TerminationSignal.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>

namespace {

bool TermBlocked()
{
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGTERM) == 1;
}

bool TermHasDefaultAction()
{
    struct sigaction action{};
    sigaction(SIGTERM, nullptr, &action);
    return action.sa_handler == SIG_DFL;
}

bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 5000) == 1;
}

}  // namespace

TEST(TerminationSignal, ArrivesAsADescriptorAndLeavesTheProcessAsItWas)
{
    for (const bool blockedBefore : {false, true}) {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        pthread_sigmask(blockedBefore ? SIG_BLOCK : SIG_UNBLOCK, &term, nullptr);
        {
            const vcl::qt::TerminationSignal signal;
            ASSERT_GE(signal.Descriptor(), 0);
            for (int i = 0; i < 2; ++i) {  // once read away, a second one arrives the same way
                kill(getpid(), SIGTERM);
                EXPECT_TRUE(Readable(signal.Descriptor())) << "blocked before: " << blockedBefore;
                signal.Consume();
                pollfd p{signal.Descriptor(), POLLIN, 0};
                EXPECT_EQ(poll(&p, 1, 0), 0) << "nothing left after Consume";
            }
        }
        EXPECT_EQ(TermBlocked(), blockedBefore);
        EXPECT_TRUE(TermHasDefaultAction());
        pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
    }
}
