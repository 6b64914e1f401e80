// The signals that ask a program to end (SIGTERM at log-out or from kill, SIGINT from the
// terminal, SIGHUP when the terminal goes away) turned into something an event loop can
// wait for: a byte on a pipe. The program then ends in order, as its own Exit does, and its
// temporary files go with it. A second signal of the kind ends it at once, the usual way,
// should the orderly end itself get stuck.
#pragma once

namespace kettrik {

// Installs the handlers; returns the pipe's read end (non-blocking, close-on-exec), or -1
// when they could not be installed. Call once.
int CatchTerminationSignals();

// Reads what the signals wrote; the number of the last signal, or 0 when none came.
int TakeTerminationSignal(int readEnd);

} // namespace kettrik
