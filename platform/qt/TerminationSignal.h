// SIGTERM, as a desktop session sends at its end, as a readable descriptor for the event loop
// instead of the default action. Made before Qt starts its threads, so that they inherit the
// mask it sets.
#pragma once

#include <csignal>

namespace vcl::qt {

class TerminationSignal {
public:
    // Blocks SIGTERM and reads it through signalfd; where signalfd cannot be had, a handler
    // writes into a pipe instead. Should neither be had, SIGTERM keeps its default action.
    TerminationSignal();
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;
    // Puts back the signal mask and the handler it found.
    ~TerminationSignal();

    // Readable once SIGTERM came; -1 if SIGTERM is left to its default action.
    int Descriptor() const { return readFd_; }
    // Reads away what SIGTERM left on the descriptor.
    void Consume() const;

private:
    sigset_t oldMask_{};
    struct sigaction oldAction_{};
    int readFd_ = -1;
    int pipeWriteFd_ = -1;  // the pipe's other end, when the handler stands in for signalfd
};

}  // namespace vcl::qt
