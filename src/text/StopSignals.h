#pragma once
// SIGINT, SIGTERM and SIGHUP as a request to stop: the first one is recorded and
// announced on a pipe, so that the program ends its run, removes its temporary files
// and exits with 128 + the signal; a second one (the user insists) removes the
// temporaries being written at once and ends the process with that status.

// Installs the handlers (once; later calls do nothing). Main thread, at start-up.
void InstallStopSignals();

// The first stop signal received, 0 while none. Any thread.
int StopSignalReceived();

// A descriptor that becomes readable when a stop signal arrives (for poll or a socket
// notifier); -1 before InstallStopSignals. Its byte is never read away.
int StopSignalDescriptor();

// The exit status for signal: 128 + signal.
inline int StopSignalExitStatus(int signal) { return 128 + signal; }
