#pragma once
// Writes, renames and deletes the temporary files of the runs on a thread of its own,
// in the order the jobs were handed over, so that the searching threads and the window
// never wait for the file system. A reader of these files first waits until the writer
// is idle (WaitIdle): then every file handed over is complete, or absent when it could
// not be written.
//
// Threads: the jobs may be handed over from any thread; WaitIdle from any thread but
// the writer's. The destructor does every job still pending before it returns.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class TOutputWriter {
public:
    // Jobs wait in memory up to about maxPendingBytes of file content; beyond it a
    // thread that hands over more content waits until the writer has caught up.
    explicit TOutputWriter(size_t maxPendingBytes = size_t{64} << 20);
    ~TOutputWriter();
    TOutputWriter(const TOutputWriter&) = delete;
    TOutputWriter& operator=(const TOutputWriter&) = delete;

    // Creates (or truncates) name with bytes as its whole content; a file that cannot
    // be written whole is removed.
    void Write(std::filesystem::path name, std::string bytes);
    // Renames from to to, replacing to; nothing happens when from is missing.
    void Rename(std::filesystem::path from, std::filesystem::path to);
    void Remove(std::filesystem::path name);
    // Any other work on the files, in its turn (deleting a finished run's files).
    void Call(std::function<void()> job);

    // Waits until every job handed over is done; false on timeout.
    bool WaitIdle(std::chrono::milliseconds timeout) const;

private:
    struct TJob {
        enum class Kind { Write, Rename, Remove, Call } What = Kind::Call;
        std::filesystem::path Name, To;
        std::string Bytes;
        std::function<void()> Job;
    };
    void Post(TJob job);
    void Loop();
    static void Do(const TJob& job);

    const size_t maxPendingBytes_;
    mutable std::mutex mutex_;  // guards the five below
    mutable std::condition_variable cv_;
    std::deque<TJob> jobs_;
    size_t pendingBytes_ = 0;
    bool busy_ = false;  // a job is being done
    bool quit_ = false;
    std::thread thread_;  // started with the first job
};
