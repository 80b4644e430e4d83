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

    // The names are whole paths (a std::filesystem::path converts to one).
    // Creates (or truncates) name with bytes as its whole content; a file that cannot
    // be written whole is removed.
    void Write(std::string name, std::string bytes);
    // Renames from to to, replacing to; nothing happens when from is missing.
    void Rename(std::string from, std::string to);
    void Remove(std::string name);
    // Any other work on the files, in its turn (deleting a finished run's files).
    void Call(std::function<void()> job);

    // Waits until every job handed over is done; false on timeout.
    bool WaitIdle(std::chrono::milliseconds timeout) const;

private:
    struct TJob {
        enum class Kind { Write, Rename, Remove, Call } What = Kind::Call;
        std::string Name, To;
        std::string Bytes;
        std::function<void()> Job;
    };
    // The folder of the jobs being done and a descriptor of it, so that each file is
    // opened by its name in the folder rather than by its whole path. Writer thread only.
    struct TFolder {
        std::string Path;  // with its closing '/'
        int Fd = -1;
        ~TFolder();
        // The descriptor for the folder of path (-1 when it cannot be opened) and, in
        // *name, the name in it.
        int Of(const std::string& path, const char** name);
        void Close();
    };
    void Post(TJob job);
    void Loop();
    static void Do(const TJob& job, TFolder& folder);

    const size_t maxPendingBytes_;
    mutable std::mutex mutex_;  // guards the members below
    // The writer sleeps on work_ until a batch of jobs is ready (or a reader waits, or a
    // short while has passed): one wake-up for many small files. Readers and the threads
    // held back by the bound sleep on done_, told only when what they wait for has come.
    mutable std::condition_variable work_, done_;
    std::deque<TJob> jobs_;
    size_t pendingBytes_ = 0;
    bool busy_ = false;  // a job is being done
    bool quit_ = false;
    bool writerWaiting_ = false;   // the writer sleeps on work_
    mutable int idleWaiters_ = 0;  // threads sleeping on done_ in WaitIdle
    int boundWaiters_ = 0;         // threads sleeping on done_ until under the bound
    mutable bool flush_ = false;   // a reader waits: the writer goes on at once
    std::thread thread_;  // started with the first job
};

// The process's writer for the file work that outlives its owner (freeing a closed
// window's engine and deleting its temporary files). It finishes every job before the
// process's temporary folder is removed at exit. Any thread.
TOutputWriter& BackgroundFiles();
