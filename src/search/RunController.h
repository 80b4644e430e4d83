#pragma once
// The search run controller: owns the file walker and the queue worker of one project
// (window or command line), turns their reports into the queue, counters, per-file
// results and the end of the run, and tells a TRunObserver what happens.
//
// Threads: Start, StopSearch, PauseOrContinue, WaitFinished and the destructor are
// called by the owner (the user-interface thread or the command line). Reports of the
// engine threads are handled under one lock, one at a time, each completely before its
// sender goes on; the walker's found and considered files are first gathered on its own
// thread and taken under the lock in batches. Observer calls happen under that lock, on
// the thread that caused them (an engine thread or the owner); an observer must not
// block on a thread that may call the controller (a window posts them to its own
// thread). Counters may be read from any thread at any time.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/EngineReports.h"
#include "engine/FileSearch.h"
#include "engine/OutputFiles.h"
#include "engine/QueueThread.h"
#include "engine/RegexEngine.h"
#include "model/AppDefRec.h"
#include "model/SrcFileSelRec.h"
#include "model/WordObj.h"
#include "search/DistinctTexts.h"
#include "text/PString.h"

// One file with matches, as the result list takes it.
struct TFoundFileResult {
    PString FileName;  // full path of the file
    PString TextPath;  // the text that was searched (the file, or its converted text)
    bool MatchedByName = false;
    bool Converted = false;  // the text came from a document conversion
    PString DestDir;         // destination directory (ends in "/")
    int32_t LineCount = 0;   // lines of the file's matches file
    int32_t MatchCount = 0;
    int32_t FileNo = 0;  // numbers the file's temporary files
    int32_t RunNo = 0;
    // Its match files made when first read (LineCount -1: the count is Later's).
    std::shared_ptr<const TLaterOutputs> Later;
    // Its size and modify time as the worker found them (see TFileDone).
    bool HasSizeAndTime = false;
    int64_t FileSize = 0;
    TDateTime ModifyDate = 0;
};

// Adds the candidates of the files of later (made now where they were not yet), in
// order, to words and lines, and empties later.
void FoldLaterTexts(std::vector<std::shared_ptr<const TLaterOutputs>>& later, TDistinctTexts& words,
                    TDistinctTexts& lines);

// A copy of the run's counters.
struct TRunCounters {
    int32_t ScannedCount = 0;       // files the walker considered
    int32_t PatternMatchCount = 0;  // files that passed a source's filters
    int32_t FilesWithMatches = 0;   // files added to the result list
    int64_t TotalMatches = 0;
    int32_t UnreadableCount = 0;
    int32_t QueueLength = 0;
};

// How a run ended.
struct TRunSummary {
    TRunCounters Counters;
    TDateTime StartTime = 0;
    bool Stopped = false;  // ended by StopSearch (also after a stopping item matched)
    double Seconds = 0;    // wall time of the run
};

// What a window or the command line shows. Every method has an empty default.
class TRunObserver {
public:
    virtual ~TRunObserver() = default;
    // A run is starting: the previous result list may be discarded.
    virtual void RunStarting(int runNo) { (void)runNo; }
    // A file with matches; returns whether the result list added it. The observer may
    // take over the result's texts.
    virtual bool FileMatched(TFoundFileResult&& result) {
        (void)result;
        return true;
    }
    // A file that could not be read: its path and why (ReadErrorText makes the
    // report's line of it).
    virtual void FileUnreadable(const TReadError& error) { (void)error; }
    // The status bar text ("Searching in the files...", "Search operation is Completed.").
    virtual void StatusText(const std::string& text) { (void)text; }
    // A worker code other than 3 and 4, with the worker's current file (codes 0, 1, 7-9).
    virtual void WorkerProgress(int code, const PString& currentFile) {
        (void)code, (void)currentFile;
    }
    // The walk has ended (its counters are final).
    virtual void WalkEnded() {}
    // An item's search ended early in a file because the expression engine failed.
    virtual void EngineFailure(const PString& fileName, int itemIndex, const std::string& message) {
        (void)fileName, (void)itemIndex, (void)message;
    }
    // The run has ended (completed or stopped); the summary holds the final counters.
    virtual void RunFinished(const TRunSummary& summary) { (void)summary; }
};

// The expression options of the settings.
TRegexOptions RegexOptionsOf(const TAppDefRec& settings);

class TRunController : private TEngineReports {
public:
    explicit TRunController(TRunObserver* observer = nullptr);
    ~TRunController() override;
    TRunController(const TRunController&) = delete;
    TRunController& operator=(const TRunController&) = delete;

    // The number in the current (or last) run's temporary file names: each run takes a
    // new one from a process-wide counter, so that its files never share a name with
    // those of the run before, which are deleted in the background meanwhile.
    int RunNo() const { return runNo_.load(); }
    // The match record and matches files are written, and earlier runs' files deleted,
    // on a thread of their own. A reader of them waits here first (WaitIdle waits too);
    // false on timeout. Any thread.
    bool WaitFilesWritten(std::chrono::milliseconds timeout) const {
        return worker_.Outputs().WaitIdle(timeout);
    }
    // Whether the current (or last) run wrote a match file to disk (not all of them held
    // in memory): where a deletion of its files has to look. Final once the run ended.
    bool MatchFilesOnDisk() const { return worker_.MatchFilesOnDisk(); }
    // Where the temporary files go; default: this process's TempDirPath().
    void SetTempFolder(const std::filesystem::path& folder) { tempFolder_ = folder; }
    const std::filesystem::path& TempFolder() const { return tempFolder_; }
    // Converts documents for the worker (called on the worker's thread, outside the
    // controller's lock). The default fails every conversion.
    void SetConvertHook(TConvertHook hook) { convert_ = std::move(hook); }
    // Whether runs write the match record and matches files (default true); a run
    // that shows no matches (the command line without a replace) turns them off.
    void SetWriteMatchFiles(bool write) { writeMatchFiles_ = write; }
    // Whether those files are held in memory (HeldRunFiles, up to its bound) rather than
    // written to disk (default false); read them with ReadRunFile / ReadMatchRecords.
    void SetHoldMatchFiles(bool hold) { holdMatchFiles_ = hold; }
    // Whether runs that hold those files make them, where they can, only when first read
    // (TWorkerSetup::DeferMatchFiles; default false).
    void SetDeferMatchFiles(bool defer) { deferMatchFiles_ = defer; }
    // Whether a found file is reported with its size and modify time, asked on the
    // descriptor it was read from (default false).
    void SetReportSizeAndTime(bool report) { reportSizeAndTime_ = report; }
    // Whether runs gather the distinct matched texts and lines for MatchedWordsList and
    // MatchedLinesList (default true); a run that never lists them turns it off.
    void SetCollectMatchedTexts(bool collect) { collectMatchedTexts_ = collect; }
    // The threads that search files in the current or last run (the setting resolved).
    int Workers() const { return workers_; }

    // Checks the items (not empty, every regular expression valid) and starts a run
    // over copies of the two lists. False with a message (nothing started) when a
    // check fails or a run is active.
    bool Start(int projectMode, const TWordList& items, const TSrcFileList& sources,
               const TAppDefRec& settings, std::string* error = nullptr);
    // Ends the run with the files processed so far; the run still finishes normally.
    void StopSearch();
    // The process viewer's "Pause" / "Continue" button.
    void PauseOrContinue();
    // True while "Continue" (not "Pause") is the button to show.
    bool PauseShown() const { return paused_.load(); }

    bool Running() const { return IsRunning(state_.load()); }
    bool EnumerationRunning() const { return state_.load() == TRunState::Walking; }
    // Waits until the run has finished; false on timeout.
    bool WaitFinished(std::chrono::milliseconds timeout);
    // Waits until the engine threads are idle (after a stop the worker may still be
    // leaving the file it was in); false on timeout.
    bool WaitIdle(std::chrono::milliseconds timeout);
    // The same, but the writer of the temporary files may still be at work.
    bool WaitStopped(std::chrono::milliseconds timeout);
    // Reports nothing more to its observer; only while the engine threads are idle
    // (WaitStopped), before the controller is handed to another thread to be freed.
    void DetachObserver();

    TRunCounters Counters() const;
    PString CurrentFolder() const;  // the folder being walked
    PString CurrentFile() const;    // the file being read
    int LastWorkerCode() const { return lastWorkerCode_.load(); }
    TDateTime StartTime() const { return startTime_; }

    // Lists of the last run; read when no run is active (or under their own copy).
    std::vector<PString> MatchedWordsList();
    std::vector<PString> MatchedLinesList();
    // The run's distinct matched texts and lines, taken away (their look-ups not yet
    // made: the taker makes them when it lists them). Once the run has finished.
    TDistinctTexts TakeMatchedWords();
    TDistinctTexts TakeMatchedLines();
    // The files whose candidates are made when first read (a run that defers its match
    // files), in the order of their reports, taken away: their texts come after those
    // of TakeMatchedWords and TakeMatchedLines (FoldLaterTexts).
    std::vector<std::shared_ptr<const TLaterOutputs>> TakeLaterTexts();
    std::vector<TReadError> ReadErrors() const;

    // The checks Start makes on the items: "" when they may run, else the message.
    static std::string CheckItems(const TWordList& items, const TAppDefRec& settings);

private:
    // Where a run is. Idle (no run yet) or Finished -> Walking (Start); Walking ->
    // Draining (the walk ended, the worker empties its queue); Walking or Draining ->
    // Finished (the queue ran empty after the walk, a stop, a stopping item).
    enum class TRunState { Idle, Walking, Draining, Finished };
    static bool IsRunning(TRunState s) {
        return s == TRunState::Walking || s == TRunState::Draining;
    }

    // TEngineReports, called on the engine threads.
    void FileFound(const TQueueEntry& entry) override;
    void FileScanned() override;
    void ScanCounter(int32_t fileCount) override;
    void WalkReady() override;
    void FolderDone() override;
    void SourceStarted() override;
    void WorkerProgress(int code, const PString& file) override;
    void FileDone(const TFileDone& done) override;
    void FileFailed(const TReadError& error) override;
    void EngineFailure(PStringView fileName, int itemIndex, const std::string& message) override;

    // The rest runs under mutex_.
    // Hands the walker's gathered files to the queue and its counts to the counters.
    void FlushFoundLocked();
    void SetState(TRunState next);
    void CompletionCheck();
    void StopSearchLocked();
    void FinishRun();
    void Status(const std::string& text);
    // Notes the previous run's files for deletion; SweepPreviousRun hands them to the
    // writer when the new run has ended.
    void DeletePreviousTempFiles();
    void SweepPreviousRun();
    TRunObserver* observer_;  // set at construction; cleared only while idle
    std::atomic<int> runNo_;  // written by Start under mutex_
    std::filesystem::path tempFolder_;
    TConvertHook convert_;
    bool writeMatchFiles_ = true;
    bool holdMatchFiles_ = false;
    bool deferMatchFiles_ = false;
    bool reportSizeAndTime_ = false;
    bool collectMatchedTexts_ = true;
    int workers_ = 0;  // owner's thread only

    mutable std::mutex mutex_;            // serialises reports and owner commands
    std::condition_variable finishedCv_;  // the run left Walking / Draining
    // Written under mutex_; read from any thread.
    std::atomic<TRunState> state_{TRunState::Idle};
    std::atomic<bool> paused_{false};  // the user's pause ("Continue" shown)
    std::atomic<int> lastWorkerCode_{wcInactive};
    // Counters: written under mutex_ (the result count also read by the worker), read
    // from any thread.
    std::atomic<int32_t> scannedCount_{0};
    std::atomic<int32_t> patternMatchCount_{0};
    std::atomic<int32_t> filesWithMatches_{0};  // also the result list size (file numbers)
    std::atomic<int64_t> totalMatches_{0};
    std::atomic<int32_t> unreadableCount_{0};

    TDateTime startTime_ = 0;  // set by Start (owner thread) before the engine starts
    std::chrono::steady_clock::time_point startClock_;  // the same

    // Guarded by mutex_.
    bool stopped_ = false;  // the run was ended by a stop
    int itemCount_ = 0;
    int previousFiles_ = 0;  // files of the previous run
    TRunFiles previousRun_;  // the files of the run before the current one, to delete
    std::atomic<bool> anyConverted_{false};  // the run searched a converted document
    bool ranBefore_ = false;     // a run was started: the next one takes a new number
    // The file the worker took last, and the observer's calls of the worker's codes that
    // name a file, under a lock of their own: the walk holds mutex_ while it queues a batch.
    mutable std::mutex progressMutex_;
    PString currentFile_;  // guarded by progressMutex_
    TDistinctTexts matchedWords_, matchedLines_;
    std::vector<std::shared_ptr<const TLaterOutputs>> laterTexts_;  // guarded by mutex_
    std::vector<TReadError> readErrors_;

    // The walker's files found and considered since the last hand-over: the queue and
    // the counters take them in batches (at a folder's end, the walk's end, or when
    // enough have gathered), one lock and one wake-up for many files. Walker thread only,
    // and Start while no walker thread runs; flushed under mutex_. The first foundCount_
    // entries are the batch; the rest hold memory for the next ones (the queue hands back
    // the memory of the entries it takes).
    std::vector<TQueueEntry> foundBatch_;
    size_t foundCount_ = 0;
    int32_t scannedBatch_ = 0;
    // Numbers the walks of sources, whose files differ from one another (the queue's
    // origin of foundBatch_); never reused.
    uint64_t walkOrigin_ = 0;

    // Last, so that their threads end before the state above goes away.
    TMainFileSearch fileSearch_;
    TQueueThread worker_;
};
