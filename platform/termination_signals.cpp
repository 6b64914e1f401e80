#include "platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace kettrik {

namespace {

int writeEnd = -1;

// Only async-signal-safe calls here: one write, errno kept for the code interrupted.
void OnTerminationSignal(int number) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

int CatchTerminationSignals() {
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
        return -1;
    }
    writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // The first signal asks for an orderly end; the handler then steps aside, so a second
    // one ends the program even if that end hangs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(number, &action, nullptr) != 0) {
            return -1;
        }
    }
    return ends[0];
}

int TakeTerminationSignal(int readEnd) {
    int last = 0;
    unsigned char bytes[16];
    for (;;) {
        const ssize_t got = ::read(readEnd, bytes, sizeof bytes);
        if (got <= 0) {
            return last;
        }
        last = bytes[got - 1];
    }
}

} // namespace kettrik
