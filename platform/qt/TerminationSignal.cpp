#include "TerminationSignal.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace vcl::qt {

namespace {

// Where the handler writes; a signal handler has no other way to find it.
std::atomic<int> handlerPipe{-1};

void NoteSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    if (const int fd = handlerPipe.load(); fd >= 0)
        static_cast<void>(!write(fd, &byte, 1));
    errno = savedErrno;
}

sigset_t TermOnly()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

TerminationSignal::TerminationSignal()
{
    const sigset_t term = TermOnly();
    pthread_sigmask(SIG_BLOCK, &term, &oldMask_);
    readFd_ = signalfd(-1, &term, SFD_NONBLOCK | SFD_CLOEXEC);
    if (readFd_ >= 0)
        return;
    // No signalfd (an old or restricted kernel): a blocked SIGTERM would wait for ever, so it
    // is let through to a handler that wakes the loop through a pipe.
    if (int fds[2]; pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        readFd_ = fds[0];
        pipeWriteFd_ = fds[1];
        handlerPipe = pipeWriteFd_;
        struct sigaction action{};
        action.sa_handler = NoteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, &oldAction_);
    }
    pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    if (pipeWriteFd_ >= 0) {
        sigaction(SIGTERM, &oldAction_, nullptr);
        handlerPipe = -1;
        close(pipeWriteFd_);
    }
    if (readFd_ >= 0)
        close(readFd_);
    pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
}

void TerminationSignal::Consume() const
{
    // Big enough for one signalfd record, which must be read whole; a pipe gives bytes.
    char buffer[sizeof(signalfd_siginfo)];
    while (read(readFd_, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace vcl::qt
