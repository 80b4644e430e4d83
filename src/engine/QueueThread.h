#pragma once
// The queue worker: takes the found files one at a time from its queue, gets their
// text (reading it, or through a document conversion), has its TFileSearcher run the
// search items over it, writes the per-file output files and reports each file to its
// TEngineReports as one value (a file with matches, or a file that could not be read).
// One thread lives from Baslat to destruction; Activate and Deactivate switch whether it
// takes files. A worker with an empty queue blocks until a file is queued, it is woken
// (the walk ended) or it is deactivated.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/EngineReports.h"
#include "engine/FileSearcher.h"
#include "engine/FindMatches.h"
#include "engine/Prefilter.h"
#include "engine/RegexEngine.h"
#include "model/WordObj.h"
#include "text/PString.h"

// Converts a document into a text file: code 7 (Word kinds), 8 (Excel kinds) or 9
// (PDF); source and textFile are file-system names (UTF-8). A set cancel flag asks it
// to give up. Returns success; on failure the caller deletes textFile.
using TConvertHook =
    std::function<bool(int code, const std::string& source, const std::string& textFile,
                       const std::atomic<bool>& cancel)>;

// The conversion code a file needs (7, 8, 9) by its extension and the two settings,
// or 0 for none.
int ConversionCode(PStringView fileName, bool usePdfFiles, bool useOleAutomation);

// Everything a run hands to the worker. Set only while the worker is inactive.
struct TWorkerSetup {
    std::vector<TWordObj> Items;                        // the run's search items, in list order
    int RunNo = 1;                                      // numbers the temporary files
    TDateTime StartTime = 0;                            // for the "@sv" date and time tokens
    std::filesystem::path TempDir;                      // where the temporary files go
    const std::atomic<int32_t>* ResultCount = nullptr;  // result list size = file number
    bool UsePDFFiles = false;
    bool UseOLEAutomation = false;
    int32_t GenMaxFileSize = 0;  // megabytes; 8-bit program only
    TRegexOptions Regex;
    TConvertHook Convert;  // null: every conversion fails
    // False: no match record and matches files are written (a headless run that
    // needs only the counts); the files' line counts are then 0.
    bool WriteMatchFiles = true;
    // False: the candidates' texts and lines are not gathered (nobody lists them).
    bool CollectMatchedTexts = true;
};

class TQueueThread {
public:
    TQueueThread();
    ~TQueueThread();  // ends and joins the thread
    TQueueThread(const TQueueThread&) = delete;
    TQueueThread& operator=(const TQueueThread&) = delete;

    // Starts the thread (once) with the receiver of its reports. Owner thread.
    void Baslat(TEngineReports* target);
    // Sets up a run; only while the worker is parked (WaitParked). Owner thread.
    void Configure(TWorkerSetup setup);

    // Lets the worker take files from its queue; no effect while it is active. Never
    // blocks; any thread.
    void Activate();
    // Stops the worker from taking files: a file it is in is abandoned at its next
    // check (its outputs deleted) and taken again after the next Activate, unless it
    // was reported already. No effect while inactive. Never blocks; any thread.
    void Deactivate();
    bool Active() const { return active_.load(); }

    // Appends an entry unless an identical one is waiting; any thread (QueueLock).
    bool AddToQueue(const TQueueEntry& entry);
    void ClearQueue();
    size_t QueueLength() const;
    // Wakes a worker waiting on an empty queue, so that it reports code 5 again.
    void Wake();
    // Waits until the worker is inactive and between files. False on timeout.
    bool WaitParked(std::chrono::milliseconds timeout);

private:
    // NoMatch: the prefilter ruled the file out; its text was not decoded.
    enum class ReadResult { Ok, NoMatch, Failed, Skipped, Interrupted };

    void Loop();
    void Step();
    void ProcessEntry(const TQueueEntry& entry, uint64_t epoch);
    bool ProcessFile(uint64_t epoch);  // false when interrupted before completion
    ReadResult ReadText(uint64_t epoch, PString& reason);
    bool Interrupted(uint64_t epoch) const;
    void DeleteFileOutputs();
    void Progress(int code);
    // Reports the file being processed (done or failed): at most once per queue entry.
    void NoteFileReported();
    bool OnWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    TEngineReports* target_ = nullptr;
    TWorkerSetup setup_;  // changed only while parked
    TFileSearcher searcher_;
    std::unique_ptr<TRegexEngine> regex_;
    std::unique_ptr<TPrefilter> prefilter_;  // built by Configure from the searcher's items
    TPrefilter::TScratch prefilterScratch_;   // worker only

    std::thread thread_;
    std::atomic<bool> terminate_{false};
    std::atomic<bool> active_{false};  // written under queueLock_
    std::atomic<uint64_t> epoch_{0};   // bumped by every deactivation
    std::atomic<bool> cancel_{false};  // asks a running conversion to give up
    // Guarded by queueLock_ (set by the worker, reset by Configure): a stopping item
    // matched, so the worker empties its queue and stops itself ...
    bool stopRequested_ = false;
    bool selfStopped_ = false;  // ... and reports that (code 6) once it has; worker only.

    mutable std::mutex queueLock_;      // the QueueLock: guards queue_, keys_, the flags below
    std::condition_variable wake_;      // queue changes, activation, Wake, terminate
    std::condition_variable parkedCv_;  // parked_ changes
    std::deque<TQueueEntry> queue_;     // guarded by queueLock_
    std::unordered_set<PString> keys_;  // guarded by queueLock_: entries waiting
    bool wakeRequested_ = false;        // guarded by queueLock_
    bool parked_ = true;                // guarded by queueLock_
    uint64_t taken_ = 0;                // guarded by queueLock_: entries done and dequeued

    // Worker-thread state. done_ is the file being processed; its candidate texts are
    // emptied once reported.
    TFileDone done_;
    uint64_t reportedAt_ = UINT64_MAX;  // taken_ when a file was last reported
    // Buffers reused from file to file.
    // The text is the first textLen_ units of text_. Both buffers only grow, so that a
    // file costs no fresh memory unless it is larger than every file before it.
    std::string raw_;
    PString text_;
    size_t textLen_ = 0;
    std::vector<TMatchListRec> matchList_;
    TFindContext findContext_;
};
