#pragma once
// An open folder shared by the walk that listed it and the searches of the files found
// in it: a file is opened relative to its folder's descriptor, so neither its path nor
// its folder's path is looked up again. The descriptor is closed when the last holder
// lets go. Only so many are open at once (MostOpen): past that, Adopt gives nothing and
// the caller closes the descriptor itself (the files are then opened by their paths).

#include <atomic>
#include <chrono>
#include <memory>

class TFolderHandle {
public:
    // Takes fd over, or returns null (fd stays the caller's) when MostOpen are open.
    static std::shared_ptr<const TFolderHandle> Adopt(int fd);
    // The most handles open at once: a share of the descriptors the process may open.
    static int MostOpen();
    // The handles open now.
    static int OpenCount() { return open_.load(std::memory_order_relaxed); }
    // Waits until no handle is open (true), or until the timeout (false).
    static bool WaitNoneOpen(std::chrono::milliseconds timeout);
    // Grows the process's table of descriptors to hold the handles and the files beside
    // them. Called at the start, while the process has one thread: growing the table of
    // a process with several threads waits for every processor to pass a quiet point
    // (milliseconds on a virtual machine), each time it doubles.
    static void ReserveDescriptors();

    explicit TFolderHandle(int fd) : fd_(fd) {}
    ~TFolderHandle();
    TFolderHandle(const TFolderHandle&) = delete;
    TFolderHandle& operator=(const TFolderHandle&) = delete;

    int Fd() const { return fd_; }

private:
    int fd_;
    static std::atomic<int> open_;
};
