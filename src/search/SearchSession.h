#pragma once
// One project's search session, shared by the project window and the command line:
// the project's lists (search items, file sources, removed files), the run controller,
// the result list, the report, the removed files carried from one run to the next, the
// last run's items, settings and start time, and the replace run over its results.
// A front end drives it through these calls and learns what happened through one
// TSessionObserver, which is handed values only.
//
// Threads: every member function is called by the owner (the user-interface thread or
// the command line), except Counters() and the observer calls. Observer calls come from
// the engine threads and the replace thread as they happen; a front end that shows them
// elsewhere hands them over to its own thread and then calls TakeFoundFiles, FinishRun
// or CompleteReplace there.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/AppDefRec.h"
#include "model/SrcFileSelRec.h"
#include "model/WordObj.h"
#include "search/FileMatches.h"
#include "search/ReplaceRun.h"
#include "search/ResultList.h"
#include "search/RunController.h"
#include "search/SearchReport.h"
#include "text/PString.h"

// What a session tells its front end. Every method has an empty default.
class TSessionObserver {
public:
    virtual ~TSessionObserver() = default;

    // ---- The search run: on an engine thread (or the owner's) ----
    // A run is starting (called inside StartSearch).
    virtual void RunStarting(int runNo) { (void)runNo; }
    // A file with matches; its record reaches the result list through TakeFoundFiles.
    // Called while the session holds the record under its lock: it must not call back
    // into the session.
    virtual void FileFound(const TFoundFileResult& result) { (void)result; }
    // A file that could not be read, with its read-error text.
    virtual void FileUnreadable(const TReadError& error) { (void)error; }
    // The status bar text ("Searching in the files...", "Search operation is Completed.").
    virtual void StatusText(const std::string& text) { (void)text; }
    // A worker code other than 3 and 4, with the worker's current file.
    virtual void WorkerProgress(int code, const PString& currentFile) {
        (void)code, (void)currentFile;
    }
    // The walk has ended (its counters are final).
    virtual void WalkEnded() {}
    // An item's search ended early in a file because the expression engine failed.
    virtual void EngineFailure(const PString& fileName, int itemIndex, const std::string& message) {
        (void)fileName, (void)itemIndex, (void)message;
    }
    // The run has ended; the owner then calls FinishRun(summary) (RunToEnd does).
    virtual void RunFinished(const TRunSummary& summary) { (void)summary; }
    // On the owner's thread while RunToEnd waits, once per progress interval.
    virtual void Counters(const TRunCounters& counters) { (void)counters; }

    // ---- The replace run: on the thread that runs it ----
    // Before each file: its index among the total files to replace (0-based).
    virtual void ReplaceProgress(int index, int total, const PString& fileName) {
        (void)index, (void)total, (void)fileName;
    }
    // The run has ended (also a cancelled one). After StartReplace the owner then calls
    // CompleteReplace, which appends reportLines to the report; RunReplace has done so.
    virtual void ReplaceFinished(const TReplaceResult& result,
                                 const std::vector<PString>& reportLines) {
        (void)result, (void)reportLines;
    }
};

class TReplacePreview;

class TSearchSession : private TRunObserver, private TReplaceObserver, private TReplaceWriter {
public:
    explicit TSearchSession(TSessionObserver* observer = nullptr);
    // Cancels a replace and stops a run, waits for their threads and deletes the
    // run's temporary files.
    ~TSearchSession() override;
    TSearchSession(const TSearchSession&) = delete;
    TSearchSession& operator=(const TSearchSession&) = delete;

    // Set while no run and no replace is active.
    void SetObserver(TSessionObserver* observer) { observer_ = observer; }

    // ---- The project's lists ----
    TWordList& Words() { return words_; }
    const TWordList& Words() const { return words_; }
    TSrcFileList& Sources() { return sources_; }
    const TSrcFileList& Sources() const { return sources_; }
    // The removed files of the project: after a run the removed records of its result
    // list, before any run the names given by SetRemovedFiles (the project file's).
    std::vector<PString> RemovedFiles() const;
    void SetRemovedFiles(std::vector<PString> names) { removedNames_ = std::move(names); }

    // Whether found files go into the result list (default true); a run that lists
    // nothing (the command line without exports or replace) turns it off.
    void SetKeepResults(bool keep) { keepResults_ = keep; }

    // ---- The search run ----
    // The checks before a search from the window: "" when the items may run, else the
    // message to show.
    // After the items, the file source list must not be empty.
    std::string CheckSearch(int projectMode, const TAppDefRec& settings) const;
    // The file sources (folders with a trailing "/", single files by their full name) that
    // do not exist now, in list order.
    std::vector<PString> MissingSources() const;
    // One message naming every missing source, "" when there is none: the window's
    // question (search anyway or cancel) and the command line's error line.
    std::string MissingSourcesQuestion() const;
    std::string MissingSourcesError() const;
    // Starts a run over the project's lists. The previous result list goes; the files
    // removed from it stay removed in the new one. withRunHeader: the report names the
    // operation and the file sources. False with *error set when the controller refuses
    // (an empty list, an invalid expression); false without a message while a run or a
    // replace is active or after Close.
    bool StartSearch(int projectMode, const TAppDefRec& settings, bool withRunHeader,
                     std::string* error = nullptr);
    void StopSearch();
    bool Running() const { return controller_ && controller_->Running(); }
    // Moves the files found so far into the result list (files removed in the previous
    // run are marked removed); returns how many records it added.
    int TakeFoundFiles();
    // Completes the run that ended with summary: takes the last files, the matched texts
    // and lines, writes the summary into the report and marks the carried removed files.
    // Returns how many records it marked removed.
    int FinishRun(const TRunSummary& summary);
    // On the owner's thread: waits for the run to end, calling the observer's Counters
    // once per interval, then finishes it as FinishRun does. Returns the summary.
    TRunSummary RunToEnd(std::chrono::milliseconds interval);

    // True once a run has started (its result list replaces the removed names).
    bool HasRun() const { return hasRun_; }
    // True once a finished run has been completed by FinishRun and no run is active.
    bool HasResults() const { return hasRun_ && runFinished_ && !Running(); }
    TRunCounters Counters() const;
    // The last finished run's problems, as the report names them: files and folders
    // that could not be read, and search items cut short in a file by the expression
    // engine's limits.
    struct TRunProblems {
        std::vector<TReadError> Unreadable;
        int EngineFailures = 0;
    };
    TRunProblems Problems() const;

    TResultList& Results() { return results_; }
    const TResultList& Results() const { return results_; }
    TSearchReport& Report() { return report_; }
    const TSearchReport& Report() const { return report_; }
    // The items of the last run: the numbers of its temporary files follow this list.
    const TWordList& RunWords() const { return runWords_; }
    // The last run's distinct matched texts and lines in the order first seen; listed
    // when first asked for.
    const std::vector<PString>& MatchedWords();
    const std::vector<PString>& MatchedLines();
    // The matches of result record index of the last run, from its text and the match
    // record files the run wrote (Controller().SetWriteMatchFiles). False with *error
    // set when the text cannot be read.
    bool FileMatchesOf(int index, TFileMatches& out, std::string* error = nullptr) const;
    // The setup of a replace over the last run's results: its items, its start time and
    // the expression options of its settings.
    TReplaceSetup ReplaceSetup() const;

    // The run controller (pause, process viewer links, temporary files); valid until Close.
    TRunController& Controller() { return *controller_; }
    const TRunController& Controller() const { return *controller_; }

    // ---- The replace run ----
    // "" when a replace may start now, else the refusal to show.
    std::string ReplaceRefusal() const;
    // The records a replace would work on (those not removed).
    int ReplaceFileCount() const;
    // Starts the replace on the session's own thread. False with *refusal set (or empty
    // while a replace is active).
    bool StartReplace(std::string* refusal = nullptr);
    // Runs the replace on the caller's thread and appends its lines to the report; a
    // list without a file to replace gives an empty replace. False with *refusal set
    // while a search runs or before a finished one.
    bool RunReplace(TReplaceResult& result, std::string* refusal = nullptr);
    // Sees every file the following replaces are about to write (a preview, a journal);
    // null for none. Set while no replace is active; the writer outlives the replaces.
    void SetReplaceWriter(TReplaceWriter* writer) { replaceWriter_ = writer; }
    // The listed files (by name) that the following replaces leave alone: skipped as
    // left out. A new search clears them.
    void SetReplaceLeftOut(std::set<PString> fileNames) { leftOut_ = std::move(fileNames); }
    const std::set<PString>& ReplaceLeftOut() const { return leftOut_; }
    // Runs the replace as a preview on the caller's thread: nothing is written, preview
    // gets every file the replace would write, the report stays as it is. False with
    // *refusal set as RunReplace.
    bool PreviewReplace(TReplacePreview& preview, TReplaceResult* result = nullptr,
                        std::string* refusal = nullptr);
    // The replace ends before its next file.
    void CancelReplace() { replaceCancel_ = true; }
    // True from StartReplace until CompleteReplace: the result list must not change.
    bool ReplaceRunning() const { return replaceActive_; }
    // After ReplaceFinished of a StartReplace: joins its thread, appends its lines to the
    // report and returns its result.
    TReplaceResult CompleteReplace();

    // Ends everything for good: cancels a replace, stops a run (waiting at most timeout
    // for the engine threads), frees the controller and deletes the temporary files.
    // False (nothing freed) when the engine threads are still busy.
    bool Close(std::chrono::milliseconds timeout);
    // Close for a window that goes at once: the engine is freed and the temporary files
    // deleted on BackgroundFiles() (all before the process ends), not on this thread.
    // Waits at most timeout for the engine threads, not for the file writer. False
    // (nothing freed) when the engine threads are still busy.
    bool CloseInBackground(std::chrono::milliseconds timeout);
    bool Closed() const { return !controller_; }

private:
    // Lists the last run's matched texts and lines, once, after the run has finished.
    void ListMatched();
    // TRunObserver, on the engine threads.
    void RunStarting(int runNo) override;
    bool FileMatched(TFoundFileResult&& result) override;
    void FileUnreadable(const TReadError& error) override;
    void StatusText(const std::string& text) override;
    void WorkerProgress(int code, const PString& currentFile) override;
    void WalkEnded() override;
    void EngineFailure(const PString& fileName, int itemIndex, const std::string& message) override;
    void RunFinished(const TRunSummary& summary) override;
    // TReplaceObserver, on the replace thread.
    void ReplaceProgress(int index, int total, PStringView fileName) override;
    bool ReplaceCancelled() override { return replaceCancel_; }
    // TReplaceWriter, on the replace thread: skips the left-out files and hands the
    // others to the writer of SetReplaceWriter.
    Action BeforeWrite(const TReplaceFileNote& note, const std::filesystem::path& target,
                       std::string_view original, std::string_view replaced,
                       PString* reason) override;
    void AfterWrite(const std::filesystem::path& target, bool written) override;
    bool WritesNothing() const override {
        return replaceWriter_ && replaceWriter_->WritesNothing();
    }

    void JoinReplace();
    // The refusals of a replace that depend on the search run, "" when there are none.
    std::string RunStateRefusal() const;
    // Frees the controller (its threads end) and deletes the run's temporary files.
    void FreeController();
    // writer: sees the files before they are written (null: this session's own).
    TReplaceResult ReplaceOnThisThread(TReplaceWriter* writer = nullptr);
    // The report lines of a replace (a preview's say "would write").
    std::vector<PString> ReplaceLinesOf(const TReplaceResult& result) const;

    TSessionObserver* observer_;
    TWordList words_;
    TSrcFileList sources_;
    std::vector<PString> removedNames_;  // carried into the next run's result list
    bool keepResults_ = true;

    TResultList results_;
    TSearchReport report_;
    TWordList runWords_;      // the items of the last run, numbered as its files are
    TRegexOptions runRegex_;  // the expression options of the last run
    // The run's matched texts and lines until they are first listed, then the lists.
    TDistinctTexts matchedWords_, matchedLines_;
    // The files whose candidates are made when the lists are first asked for.
    std::vector<std::shared_ptr<const TLaterOutputs>> laterTexts_;
    std::vector<PString> matchedWordsList_, matchedLinesList_;
    bool matchedListed_ = false;
    bool hasRun_ = false;
    bool runFinished_ = false;  // FinishRun has completed the last run

    mutable std::mutex foundMutex_;  // guards the four below against the engine threads
    std::vector<TFoundFileResult> found_;
    TRunSummary lastSummary_;
    std::vector<TReadError> unreadable_;  // the run's unreadable files and folders
    std::vector<PString> engineFailures_;  // the report's lines of the run's engine failures

    TReplaceWriter* replaceWriter_ = nullptr;
    std::set<PString> leftOut_;  // listed files the replace leaves alone
    std::thread replaceThread_;
    std::atomic<bool> replaceCancel_{false};  // set by the owner, read by the replace
    std::atomic<bool> replaceActive_{false};
    std::mutex replaceMutex_;  // guards the two below against the replace thread
    TReplaceResult replaceResult_;
    std::vector<PString> replaceLines_;

    // Last among the run's state: its threads end before the lists they fill go away.
    std::unique_ptr<TRunController> controller_;
};
