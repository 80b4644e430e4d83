/*
 * Records the first stop signal and wakes waiting code through a pipe. Handler and program share
 * only gReceived and gPipe. The pipe is opened before the handlers are installed, because the
 * handler writes to it unchecked; if opening fails, no handler is installed.
 */
#include "text/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "text/AtomicFile.h"

namespace {

std::atomic<int> gReceived{0};
int gPipe[2] = {-1, -1};
static_assert(std::atomic<int>::is_always_lock_free);

void OnStopSignal(int signal) {
    // write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    int expected = 0;
    // Succeeds only while the value is 0, so a repeat of the same signal also falls through to the
    // exit.
    if (gReceived.compare_exchange_strong(expected, signal)) {
        const char byte = 1;
        // The pipe is non-blocking and never drained: one byte wakes every watcher.
        const ssize_t written = ::write(gPipe[1], &byte, 1);
        (void)written;
        errno = savedErrno;
        return;
    }
    RemoveLiveTemporaries();
    ::_exit(128 + signal);
}

}  // namespace

void InstallStopSignals() {
    if (gPipe[0] >= 0) return;
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Each of the three waits while the handler runs for another.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &action, nullptr);
}

int StopSignalReceived() { return gReceived.load(); }

int StopSignalDescriptor() { return gPipe[0]; }
