#include "engine/FolderHandle.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

std::atomic<int> TFolderHandle::open_{0};

namespace {
// Told when the last open handle is closed.
std::mutex gNoneOpenMutex;
std::condition_variable gNoneOpen;
}  // namespace

int TFolderHandle::MostOpen() {
    // Half of what the process may open (the rest for the files searched, written and
    // shown), at most 512.
    static const int most = [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 512;
        return static_cast<int>(std::clamp<rlim_t>(limit.rlim_cur / 2, 0, 512));
    }();
    return most;
}

std::shared_ptr<const TFolderHandle> TFolderHandle::Adopt(int fd) {
    if (fd < 0) return nullptr;
    if (open_.fetch_add(1, std::memory_order_relaxed) >= MostOpen()) {
        open_.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    return std::make_shared<const TFolderHandle>(fd);
}

TFolderHandle::~TFolderHandle() {
    ::close(fd_);
    if (open_.fetch_sub(1, std::memory_order_relaxed) == 1) {
        std::lock_guard<std::mutex> lock(gNoneOpenMutex);
        gNoneOpen.notify_all();
    }
}

bool TFolderHandle::WaitNoneOpen(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(gNoneOpenMutex);
    return gNoneOpen.wait_for(lock, timeout, [] { return OpenCount() == 0; });
}

void TFolderHandle::ReserveDescriptors() {
    // A descriptor put at the highest number wanted grows the table once; the table keeps
    // its size when it is closed. (Beyond the limit the call fails and nothing changes.)
    for (const int from : {STDERR_FILENO, STDOUT_FILENO, STDIN_FILENO}) {
        const int fd = ::fcntl(from, F_DUPFD_CLOEXEC, MostOpen() + 64);
        if (fd >= 0) {
            ::close(fd);
            return;
        }
    }
}
