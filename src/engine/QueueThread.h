#pragma once
// The queue worker: takes the found files one at a time from its queue, gets their
// text (reading it, or through a document conversion), runs the search items over it
// group by group, writes the per-file output files and reports each file to its
// TEngineReports with a worker code. One thread lives from Baslat to destruction;
// SetActive switches whether it takes files. A worker with an empty queue blocks until
// a file is queued, it is woken (the walk ended) or it is deactivated.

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
#include "engine/FindMatches.h"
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
    int Mode = 1;                                       // the project mode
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

#if PLUREVO_UNICODE
// The text of a file's bytes as the worker searches it: a UTF-16 or UTF-8 byte-order
// mark selects that encoding, else valid UTF-8, else the 8-bit code page; lines end
// with CR LF, the last one too.
void DecodeFileText(const std::string& raw, PString& text);
// The same into storage that is kept from file to file: the text is the first units of
// storage (the returned length); storage only grows.
size_t DecodeFileTextInto(std::string_view raw, PString& storage);
#endif

class TQueueThread {
public:
    TQueueThread();
    ~TQueueThread();  // ends and joins the thread
    TQueueThread(const TQueueThread&) = delete;
    TQueueThread& operator=(const TQueueThread&) = delete;

    // Starts the thread (once) with the receiver of its reports.
    void Baslat(TEngineReports* target);
    // Sets up a run; only while the worker is parked (WaitParked).
    void Configure(TWorkerSetup setup);

    // Nothing happens when value equals Active(), or when value is true and
    // SearchAllowed is clear or Paused is set. Never blocks; any thread.
    void SetActive(bool value);
    bool Active() const { return active_.load(); }

    // Appends an entry unless an identical one is waiting; any thread (QueueLock).
    bool AddToQueue(const TQueueEntry& entry);
    void ClearQueue();
    size_t QueueLength() const;
    // Wakes a worker waiting on an empty queue, so that it reports code 5 again.
    void Wake();
    // Waits until the worker is inactive and between files. False on timeout.
    bool WaitParked(std::chrono::milliseconds timeout);

    std::atomic<bool> SearchAllowed{true};
    std::atomic<bool> Paused{false};
    std::atomic<bool> StopRequested{false};
    std::atomic<bool> WorkerIdle{true};
    std::atomic<int> LastCode{6};

    // The current file's facts. Written by the worker; read by others only while
    // handling a report of this worker (the worker waits meanwhile).
    const PString& CurrentFile() const { return currentFile_; }
    const PString& TextFileName() const { return textFileName_; }
    const PString& CurrentDest() const { return currentDest_; }
    bool ByFileNameFlag() const { return byFileName_; }
    bool Converted() const { return converted_; }
    int32_t FileMatchTotal() const { return fileMatchTotal_; }
    int32_t MatchesLineCount() const { return matchesLines_; }
    int32_t FileNo() const { return fileNo_; }
    int32_t RunNo() const { return setup_.RunNo; }
    // Read-error texts, candidate texts and lines; the same rule. The reader may empty
    // them while handling a report.
    std::vector<PString>& ReadErrors() { return readErrors_; }
    PString& MatchedTexts() { return matchedTexts_; }
    PString& MatchedLines() { return matchedLines_; }

private:
    enum class ReadResult { Ok, Failed, Skipped, Interrupted };
    struct Group {
        int32_t GroupNo = 0;
        std::vector<int> Order;  // item indexes in search order
    };

    void Loop();
    void Step();
    void ProcessEntry(const TQueueEntry& entry, uint64_t epoch);
    bool ProcessFile(uint64_t epoch);  // false when interrupted before completion
    ReadResult ReadText(uint64_t epoch);
    bool Interrupted(uint64_t epoch) const;
    void DeleteFileOutputs();
    void Report(int code);
    void BuildGroups();

    TEngineReports* target_ = nullptr;
    TWorkerSetup setup_;  // changed only while parked
    std::vector<Group> groups_;
    std::vector<bool> expand_;  // item texts that hold "@sv"
    std::unique_ptr<TRegexEngine> regex_;

    std::thread thread_;
    std::atomic<bool> terminate_{false};
    std::atomic<bool> active_{false};  // written under queueLock_
    std::atomic<uint64_t> epoch_{0};   // bumped by every deactivation
    std::atomic<bool> cancel_{false};  // asks a running conversion to give up
    bool selfStopped_ = false;         // worker thread only

    mutable std::mutex queueLock_;      // the QueueLock: guards queue_, keys_, the flags below
    std::condition_variable wake_;      // queue changes, activation, Wake, terminate
    std::condition_variable parkedCv_;  // parked_ changes
    std::deque<TQueueEntry> queue_;     // guarded by queueLock_
    std::unordered_set<PString> keys_;  // guarded by queueLock_: entries waiting
    bool wakeRequested_ = false;        // guarded by queueLock_
    bool parked_ = true;                // guarded by queueLock_

    // Worker-thread state (see the accessors).
    PString currentFile_, textFileName_, currentDest_;
    bool byFileName_ = false;
    bool converted_ = false;
    int32_t fileMatchTotal_ = 0;
    int32_t matchesLines_ = 0;
    int32_t fileNo_ = 0;
    std::vector<PString> readErrors_;
    PString matchedTexts_, matchedLines_;
    // Buffers reused from file to file.
    // The text is the first textLen_ units of text_. Both buffers only grow, so that a
    // file costs no fresh memory unless it is larger than every file before it.
    std::string raw_;
    PString text_;
    size_t textLen_ = 0;
    std::vector<TMatchListRec> matchList_;
    TFindContext findContext_;
};
