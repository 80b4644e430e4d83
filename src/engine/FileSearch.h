#pragma once
// The file walker: TMainFileSearch owns one TFileSearchThread that walks a run's file
// sources breadth-first, applies each source's patterns, size and date bounds, and
// reports every file that passes ("FileFound"), every file considered ("FileScanned",
// "scCounter" on every tenth), the end of each folder and the end of a pass ("Ready") to
// its TEngineReports.
// It never reads file contents and never opens files (FIFOs and devices are skipped).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineReports.h"
#include "model/SrcFileSelRec.h"
#include "text/PString.h"

// The date bounds a source applies, as date-time values in UTC (0 = no bound).
// Choices 1 to 6 ("Within an hour" .. "This Year") are taken relative to now (local
// calendar days); other choices use the source's own two bounds.
struct TDateBounds {
    TDateTime After = 0;
    TDateTime Before = 0;
};
TDateBounds SourceDateBounds(const TSrcFileSelRec& source, double nowUnixSeconds);

// One walker thread. Created by TMainFileSearch::Prepare; all members but the thread
// body are called on the owner's thread.
class TFileSearchThread {
public:
    TFileSearchThread(int mode, TEngineReports* target);
    ~TFileSearchThread();  // asks the thread to end and joins it
    TFileSearchThread(const TFileSearchThread&) = delete;
    TFileSearchThread& operator=(const TFileSearchThread&) = delete;

    void SetSources(std::vector<TSrcFileSelRec> sources);
    // Starts the thread; no effect while one is running. onEnded runs on the thread
    // when it has finished its work.
    void Start(std::function<void()> onEnded);
    // Asks the thread to end (the walk returns at its next check).
    void Terminate();
    void Join();
    bool ThreadRunning() const { return threadRunning_.load(); }

    // Holds the walk: a pass in progress returns at its next check and no new pass
    // starts until AllowWalk. Owner thread (also inside a report).
    void HoldWalk() { stopWalk_ = true; }
    void AllowWalk() { stopWalk_ = false; }
    PString CurrentFolder() const;

private:
    struct Pending {
        std::string native;  // directory as the file system knows it (no trailing "/")
        PString dir;         // the same in the core's text (no trailing "/")
        PString dest;        // destination (no trailing "/")
        bool listedAsFolder = false;  // found as a folder by its parent's listing
        // The device of the folder that listed it (known only then): a folder on its
        // parent's device is on the parent's kind of file system.
        dev_t parentDev = 0;
        bool parentKnown = false;
    };
    struct SourceWalk;

    void Body();
    void Pass();
    void WalkSource(const TSrcFileSelRec& source, const PString& sourceDir, const PString& dest,
                    double now);
    // Lists one directory; fills the sub-directory list. False when the walk must end.
    void WalkDirectory(SourceWalk& walk, const Pending& entry);
    void ConsiderSingleFile(SourceWalk& walk, const Pending& entry);
    bool Terminated() const { return terminate_.load(std::memory_order_relaxed); }
    bool Stopped() const { return stopWalk_.load(std::memory_order_relaxed); }
    void CountFile();
    void SetCurrentFolder(const PString& folder);
    bool WaitForEnd(int milliseconds);  // condition wait; true when asked to end

    const int mode_;
    TEngineReports* const target_;
    std::vector<TSrcFileSelRec> sources_;  // set before the thread starts
    bool haveSources_ = false;
    int32_t fileCount_ = 0;  // walker thread only: files considered in this thread's life

    std::thread thread_;
    std::atomic<bool> stopWalk_{true};     // written by the owner, polled by the walk
    std::atomic<bool> threadRunning_{false};
    std::atomic<bool> terminate_{false};
    std::function<void()> onEnded_;
    std::unique_ptr<char[]> listing_;  // walker thread only: the folder listing's buffer

    mutable std::mutex mutex_;      // guards currentFolder_ and the waits
    std::condition_variable wake_;  // signalled by Terminate
    PString currentFolder_;         // guarded by mutex_
};

// The walker component: owner-thread operations over one TFileSearchThread.
class TMainFileSearch {
public:
    explicit TMainFileSearch(TEngineReports* target) : target_(target) {}
    ~TMainFileSearch();
    TMainFileSearch(const TMainFileSearch&) = delete;
    TMainFileSearch& operator=(const TMainFileSearch&) = delete;

    // Ends and frees a previous walker (waiting for its thread), then creates a new,
    // idle one. Must not be called while a report of that walker is being handled.
    void Prepare(int mode);
    // Starts walking the given sources (copied).
    void Run(const std::vector<TSrcFileSelRec>& sources);
    void Resume();
    // Ends the walk early: the remaining directories are passed over without listing
    // and the pass still ends with "Ready".
    void Pause();
    // Ends the walk without "Ready". Never blocks; may be called inside a report.
    void Stop();
    // Waits until the walker's thread has ended.
    void Wait();
    PString CurrentFolder() const;

    bool Running() const { return running_.load(); }
    bool Paused() const { return paused_.load(); }

private:
    void OnEnded();

    TEngineReports* const target_;
    std::unique_ptr<TFileSearchThread> walker_;  // owner thread only
    std::atomic<bool> running_{false};
    std::atomic<bool> paused_{false};
};
