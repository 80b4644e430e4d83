/*
 * Waits on a thread of its own for either a stop signal or the destructor's byte in a pipe, and
 * calls onStop only for the signal.
 */
#include "cli/StopWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "text/StopSignals.h"

TStopWatcher::TStopWatcher(std::function<void()> onStop) {
    if (::pipe2(quit_, O_CLOEXEC) != 0) quit_[0] = quit_[1] = -1;
    const int signalFd = StopSignalDescriptor();
    const int quitFd = quit_[0];
    thread_ = std::thread([signalFd, quitFd, onStop = std::move(onStop)] {
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {quitFd, POLLIN, 0}};
        for (;;) {
            // A signal that came before the thread started is seen here too.
            if (StopSignalReceived() != 0) {
                onStop();
                return;
            }
            const int r = ::poll(fds, 2, -1);
            // An interrupted poll goes round again, so the signal is checked anew.
            if (r < 0 && errno != EINTR) return;
            // If both descriptors are ready, quitting wins and onStop is not called.
            if (fds[1].revents != 0) return;
        }
    });
}

TStopWatcher::~TStopWatcher() {
    if (quit_[1] >= 0) {
        const char byte = 1;
        const ssize_t written = ::write(quit_[1], &byte, 1);
        (void)written;
    }
    // Joining comes before closing, as the thread still polls the pipe.
    if (thread_.joinable()) thread_.join();
    for (int fd : quit_)
        if (fd >= 0) ::close(fd);
}
