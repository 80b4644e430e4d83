#pragma once
// The queue worker: takes the found files one at a time from its queue, gets their
// text (reading it, or through a document conversion), has its TFileSearcher run the
// search items over it, writes the per-file output files and reports each file to its
// TEngineReports as one value (a file with matches, or a file that could not be read).
// One thread lives from Baslat to destruction; Activate and Deactivate switch whether it
// takes files. A worker with an empty queue blocks until a file is queued, it is woken
// (the walk ended) or it is deactivated.
//
// With more than one worker (TWorkerSetup::Workers), helper threads search the files
// behind the queue's front ahead of their turn, at most a window of them, each file's
// outputs under a number of its own; the worker thread reports every file in queue
// order as before, so that the reports, the file numbers and a stopping item's effect
// are those of one worker. A pause drops the files being searched; finished ones wait
// for their turn.

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/EngineReports.h"
#include "engine/FileSearcher.h"
#include "engine/FindMatches.h"
#include "engine/HeldFiles.h"
#include "engine/OutputWriter.h"
#include "engine/PageBuffer.h"
#include "engine/Prefilter.h"
#include "engine/RegexEngine.h"
#include "engine/ReuseRing.h"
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
    // True: those files are held in memory (HeldRunFiles) as far as its bound allows,
    // the rest written to disk.
    bool HoldMatchFiles = false;
    // True (with HoldMatchFiles and CollectMatchedTexts): where a file can be counted in
    // its bytes as a run that keeps only counts does, it is, and its match files and
    // candidates are made when first read (TLaterOutputs, held as TFileDone::Later).
    // Taken up only by items whose every candidate is an accepted match (no whole
    // words, scope, starter, stopper or requirement), so that no file without a
    // counted match ever has candidates to hand on.
    bool DeferMatchFiles = false;
    // True: a file with matches is reported with its size and modify time (TFileDone).
    bool ReportSizeAndTime = false;
    // False: the candidates' texts and lines are not gathered (nobody lists them).
    bool CollectMatchedTexts = true;
    // Threads that search files: the worker and Workers - 1 helpers.
    int Workers = 1;
    // The longest text a file may give, in units (what a 32-bit position counts); a
    // file of more bytes is not read, one whose text comes out longer is not searched.
    uint64_t MaxTextUnits = INT32_MAX;
    // True: the run walks several sources, which may overlap: an entry is queued only
    // once in the whole run, not only while an identical one waits (a file found again
    // after it was searched would be reported, and replaced, twice). Without
    // DestinationsMatter (a search) a file is one entry whatever destination its source
    // gives it; with it (a replace), a file goes once to each destination.
    bool ManyWalks = false;
    bool DestinationsMatter = true;
};

// The number of workers a setting asks for: the setting when it is 1 or more, else one
// per processor core.
int WorkerCount(int32_t setting);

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
    // Appends the entries in their order, each unless an identical one is waiting, with
    // one wake-up for all. The strings of a queued entry are swapped with those of an
    // entry that has left the queue: afterwards the batch's entries hold unspecified
    // values, and their memory serves the caller's next batch (no allocation per entry).
    // origin, when not 0, names a producer whose entries all differ from one another (the
    // walk of one source): while only its entries wait, a new one of it is not looked up.
    // Returns how many were queued. Any thread (QueueLock).
    size_t AddToQueue(std::span<TQueueEntry> batch, uint64_t origin = 0);
    void ClearQueue();
    size_t QueueLength() const;
    // For a producer that must not run far ahead, about to add up to adding entries: true
    // at once while they fit in QueueRoom() with the entries waiting; else waits until
    // they fit in half of it and returns true, or until the timeout and returns false.
    // (The queue's memory then never grows past the room.) Also true once the worker is
    // inactive, stopping itself or ending: nothing then takes entries. Any thread but the
    // worker's; never call it holding a lock the worker may wait for.
    bool WaitForRoom(std::chrono::milliseconds timeout, size_t adding = 1);
    // The threads in WaitForRoom now.
    size_t RoomWaiters() const;
    // The queue length at which WaitForRoom waits: some files for each searching thread
    // beyond those it may search ahead of their turn.
    size_t QueueRoom() const;
    // Wakes a worker waiting on an empty queue, so that it reports code 5 again.
    void Wake();
    // Waits until the worker is inactive and between files. False on timeout.
    bool WaitParked(std::chrono::milliseconds timeout);
    // The thread that writes, renames and deletes the match record and matches files:
    // the searching threads hand their files to it and go on. Readers of those files
    // wait for it (WaitIdle) first. Any thread.
    TOutputWriter& Outputs() { return outputs_; }
    const TOutputWriter& Outputs() const { return outputs_; }
    // Whether the current (or last) run wrote a match file to disk rather than holding
    // it in memory. Any thread; final once the run has ended.
    bool MatchFilesOnDisk() const { return matchFilesOnDisk_.load(std::memory_order_relaxed); }

private:
    // NoMatch: the prefilter ruled the file out; its text was not decoded. Ascii: the
    // bytes hold only ASCII and the run counts only (asciiCounts_), or they are UTF-8
    // and the items can be counted in it (utf8Counts_), or they have no byte-order mark
    // and the items can be counted in any such bytes (bytesCounts_): they were not
    // decoded either, and are searched as they are. Bytes: the bytes hold ASCII or UTF-8 that the
    // searcher takes as they are for every output (asciiBytes_, utf8Bytes_).
    enum class ReadResult { Ok, NoMatch, Ascii, Bytes, Failed, Skipped, Interrupted };

    // The entries waiting in the queue, found by a hash of their path: an open-addressing
    // table of (hash, number) pairs, so that a new entry costs no memory of its own and
    // is compared in full only with the waiting entries of the same hash. Entries leave
    // the queue only at its front, in number order, so a cell whose number is below the
    // front's is free again without being removed. Guarded by queueLock_.
    class TWaitingEntries {
    public:
        // Adds entry number seq unless same(n) is true for a waiting entry n (n >= front,
        // the number of the queue's front entry) of the same hash.
        template <class Same>
        bool Insert(uint64_t hash, uint64_t seq, uint64_t front, Same same);
        // Gives back the memory of a table that a long queue grew.
        void Shrink();

    private:
        struct TCell {
            uint64_t Hash = 0;  // 0: empty (a hash of 0 is stored as 1)
            uint64_t Seq = 0;
        };
        void Rehash(uint64_t front);
        std::vector<TCell> cells_;  // a power of two in size, at most half of it in use
        size_t used_ = 0;           // cells not empty (waiting or left)
    };
    static uint64_t EntryHash(const TQueueEntry& entry);
    // Every entry queued in a run of many walks (ManyWalks), by two independent hashes of
    // the whole entry.
    struct TEntryKey {
        uint64_t A = 0, B = 0;
        bool operator==(const TEntryKey&) const = default;
    };
    struct TEntryKeyHash {
        size_t operator()(const TEntryKey& k) const { return static_cast<size_t>(k.A); }
    };
    static TEntryKey EntryKey(const TQueueEntry& entry, bool withDestination);

    // A few entry numbers, one per searching thread at most: a short vector.
    class TSeqSet {
    public:
        bool Has(uint64_t seq) const {
            return std::find(seqs_.begin(), seqs_.end(), seq) != seqs_.end();
        }
        void Add(uint64_t seq) { seqs_.push_back(seq); }
        void Remove(uint64_t seq) {
            if (auto it = std::find(seqs_.begin(), seqs_.end(), seq); it != seqs_.end()) {
                *it = seqs_.back();
                seqs_.pop_back();
            }
        }

    private:
        std::vector<uint64_t> seqs_;
    };
    // Appends one entry unless an identical one waits, swapping its strings with those of
    // the queue's new element; queueLock_ held.
    bool AddLocked(TQueueEntry& entry, uint64_t origin);

    // A folder the file opens go through, so that a folder's files cost one path lookup
    // together: the last folder a searching thread read a file of. Closed when the
    // thread goes idle, so that no folder stays held between runs.
    struct TOpenFolder {
        PString Name;  // the folder's path, ending in "/"
        int Fd = -1;   // O_PATH descriptor of it, or -1
        TOpenFolder() = default;
        TOpenFolder(const TOpenFolder&) = delete;
        TOpenFolder& operator=(const TOpenFolder&) = delete;
        ~TOpenFolder() { Close(); }
        void Close();
    };

    // One file as searched by whichever thread took it, before it is reported.
    struct TComputed {
        enum class Kind { NoMatch, Matched, Failed, Skipped };
        Kind What = Kind::NoMatch;
        PString Reason;  // Failed
        PString TextPath;  // the converted text; empty when the file itself was searched
        bool Converted = false;
        int32_t FileNo = 0;  // the number its outputs were written under
        int32_t MatchTotal = 0;
        int32_t MatchesLineCount = 0;
        bool StopRun = false;
        // The searcher ran with match files on: it may have left record files. A file
        // the prefilter passed over has none, so nothing is deleted for it.
        bool Searched = false;
        // The content of its match record files (item number, bytes) and of its matches
        // file (empty: none), handed to the writer when the file is reported, under the
        // number it is reported with: a file searched ahead is never written under a
        // number of its own first.
        std::vector<std::pair<int, std::string>> RecordFiles;
        std::string MatchesFile;
        // Or, for a file held in memory, what its matches file is made from when read.
        std::shared_ptr<const TDeferredFile> DeferredMatches;
        // A run that defers its match files (DeferMatchFiles): the file's candidates, and
        // when OutputsLater its match files too, made when first read.
        std::shared_ptr<const TLaterOutputs> Later;
        bool OutputsLater = false;
        PString MatchedTexts, MatchedLines;  // this file's candidates
        std::vector<TFileOutcome::TEngineFailure> EngineFailures;
        bool HasSizeAndTime = false;  // see TFileDone
        int64_t FileSize = 0;
        TDateTime ModifyDate = 0;
    };
    // The results searched ahead that wait for their turn, one cell per entry of the
    // window, found by the entry's number: the window's entries never share a cell, so
    // that keeping a result costs no allocation. Guarded by queueLock_.
    class TAheadResults {
    public:
        // Room for the entries of a window of this size; the results kept stay.
        void Fit(size_t window);
        bool Has(uint64_t seq) const {
            return !cells_.empty() && cells_[seq & (cells_.size() - 1)].Seq == seq;
        }
        // Keeps c as the result of entry seq (of the window), which has none.
        void Put(uint64_t seq, TComputed&& c);
        TComputed Take(uint64_t seq);
        // Calls f(result) for every result kept, then forgets them all.
        template <class F>
        void Drain(F f);

    private:
        struct TCell {
            uint64_t Seq = UINT64_MAX;  // UINT64_MAX: empty
            TComputed Result;
        };
        std::vector<TCell> cells_;  // a power of two in size
    };
    // What one searching thread keeps from file to file. The text is the first
    // TextLen units of Text. Both buffers only grow, so that a file costs no fresh
    // memory unless it is larger than every file before it.
    struct TSlot {
        std::unique_ptr<TRegexEngine> Regex;
        TPageBuffer Raw;    // the file's bytes; never cleared
        size_t RawLen = 0;  // the bytes read into Raw
        // The file's status, asked after its bytes passed the prefilter (when the setup
        // asks for sizes and times); StatDone false when it was not asked or failed.
        struct stat Stat {};
        bool StatDone = false;
        PString Text;
        size_t TextLen = 0;
        std::vector<TMatchListRec> MatchList;
        PString MatchesText;               // the matches file's lines of the file being built
        std::vector<size_t> RecordPlaces;  // per item, while its record files are built
        TFindContext FindContext;
        TPrefilter::TScratch PrefilterScratch;
        TOpenFolder Folder;
        std::string NativeName;  // the name of the file opened in Folder (memory reused)
        TQueueEntry Entry;       // the entry being searched ahead (its strings reused)
    };
    struct THelper {
        int Index = 0;
        TSlot Slot;
        std::thread Thread;
        uint64_t From = 0;  // where its part of the window was last searched from
    };

    void Loop();
    // One turn of the worker: reports or searches the front file, or waits. queueLock_
    // held by lock on entry and exit.
    void Step(std::unique_lock<std::mutex>& lock);
    // Gives the memory of a slot's buffers back when they have grown past what ordinary
    // files need (one huge file must not keep its size of memory after the run) and
    // closes its folder; called by the slot's own thread when it goes idle.
    static void ReleaseIdleSlot(TSlot& slot);
    static bool HoldsIdleResources(const TSlot& slot);
    // Opens a file of the file system for reading: through the folder the walk shared with
    // the entry, else through the slot's folder.
    static int OpenInFolder(TSlot& slot, const TQueueEntry& entry, int flags);
    // Lets go of the entry's folder after it was searched (queueLock_ held by lock): the
    // last holder closes it with the lock let go meanwhile.
    static void LetGoOfFolder(TQueueEntry& entry, std::unique_lock<std::mutex>& lock);
    void HelperLoop(THelper& helper);
    // Whether entry seq waits for a thread to search it: none has taken it and it has no
    // result yet; queueLock_ held.
    bool IsOpen(uint64_t seq) const;
    // The first open entry of the window; queueLock_ held.
    bool FindWork(uint64_t& seq) const;
    // The first open entry of the helper's part of the window, else of the whole window.
    // Helper k of n takes its files from k/(n+1) of the window on: the threads search
    // files apart from one another, which share no cache lines of the queue or the
    // results and seldom a folder. queueLock_ held.
    bool FindHelperWork(THelper& helper, uint64_t& seq) const;
    // Entry seq, taken, is open again (a search cut short); queueLock_ held.
    void Reopened(uint64_t seq);
    // Whether a waiting helper is woken for work: there is some, and either a batch of
    // it (a wake-up per file costs more than a small file's search) or the rest of the
    // queue lies within the window; queueLock_ held.
    bool HelperWork(uint64_t& seq) const;
    bool WakesHelper() const;
    // Searches entry seq ahead of its turn and keeps its result; queueLock_ held by lock
    // on entry and exit, released while searching.
    void RunAhead(TSlot& slot, uint64_t seq, std::unique_lock<std::mutex>& lock);
    // Reports entry seq, searching it first unless ready holds its result. queueLock_ held
    // by lock on entry and exit, released while the file is searched and reported.
    void ProcessEntry(const TQueueEntry& entry, uint64_t seq, uint64_t epoch, TComputed* ready,
                      std::unique_lock<std::mutex>& lock);
    // Gets and searches one file; false when interrupted (its outputs deleted).
    bool Compute(TSlot& slot, const TQueueEntry& entry, int32_t fileNo, uint64_t epoch,
                 TComputed& out);
    // Reports a searched file as file number fileNo; worker thread only. False when
    // interrupted (its outputs deleted).
    bool Commit(TComputed& c, int32_t fileNo, uint64_t epoch);
    // A file larger than the buffer, looked at by the prefilter in parts read into the
    // buffer's first kFirstRead bytes (TakesParts: where it can), got bytes of its start
    // in buf already, up to byte end: whether it may match (then it is read whole).
    // readOn: the bytes read past got (0: buf still holds the file's first got bytes).
    enum class TPartsOutcome { NoMatch, MayMatch, Interrupted, Failed };
    bool TakesParts(size_t capacity) const;
    TPartsOutcome LookInParts(TSlot& slot, const TQueueEntry& entry, int fd, char* buf, size_t got,
                              size_t end, uint64_t epoch, size_t& readOn, PString& reason);
    // Reads the text of entry, or the converted text at convertedPath when not empty.
    ReadResult ReadText(TSlot& slot, const TQueueEntry& entry, const PString& convertedPath,
                        uint64_t epoch, PString& reason);
    // Decodes the bytes read into slot.Raw into slot.Text: Ok, or Failed with reason.
    // notUtf8: the bytes were found to be no well-formed UTF-8 (DecodeFileTextInto).
    ReadResult DecodeText(TSlot& slot, PString& reason, bool notUtf8 = false);
    bool Interrupted(uint64_t epoch) const;
    // Deletes every output a file may have under fileNo (a search cut short). The
    // converted text goes at once (a conversion under that number may follow); the match
    // files in the writer's order, after their writes.
    void DeleteFileOutputs(int32_t fileNo);
    // Deletes the outputs c was computed with that exist already (its converted text).
    void DeleteFileOutputs(const TComputed& c);
    // Makes the content of the match record files and the matches file of the file just
    // searched (its matches in slot.MatchList) in out. bytes: the file's bytes when they
    // were searched as they are (text is not decoded then).
    void BuildOutputs(TSlot& slot, PStringView text, std::string_view bytes, TComputed& out);
    // Hands the files of BuildOutputs to the writer under the number fileNo.
    void WriteOutputs(TComputed& c, int32_t fileNo);
    // Gives the outputs c has on disk (its converted text) the number to; no name under
    // to is in use.
    void MoveFileOutputs(const TComputed& c, int32_t to);
    // Empties the queue and drops the results waiting in it; queueLock_ held.
    void ClearQueueLocked();
    // Gives back the memory of an empty queue that grew long; queueLock_ held.
    void ReleaseLongQueue();
    void Progress(int code, const PString& file);
    // Reports the file being processed (done or failed): at most once per queue entry.
    void NoteFileReported();
    bool OnWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    TEngineReports* target_ = nullptr;
    TWorkerSetup setup_;  // changed only while parked
    TFileSearcher searcher_;
    std::unique_ptr<TPrefilter> prefilter_;  // built by Configure from the searcher's items
    // Set by Configure: nothing but the counts is wanted and the searcher can count in
    // ASCII bytes, so files of ASCII bytes are not decoded.
    bool asciiCounts_ = false;
    // Set by Configure: the same for files of UTF-8 (TFileSearcher::CountsInUtf8).
    bool utf8Counts_ = false;
    // Set by Configure: the same for every file without a byte-order mark
    // (TFileSearcher::CountsInAnyBytes): no look at what its bytes hold.
    bool bytesCounts_ = false;
    // Set by Configure: the searcher takes files of ASCII / of UTF-8 as they are for all
    // it gives (TFileSearcher::SearchesInBytes), so they are not decoded.
    bool asciiBytes_ = false;
    bool utf8Bytes_ = false;
    // Set by Configure: the run wants nothing but counts.
    bool countsOnly_ = false;
    // Set by Configure: the run defers its files' outputs (DeferMatchFiles, taken up),
    // made by outputsMaker_.
    bool later_ = false;
    std::shared_ptr<const TOutputsMaker> outputsMaker_;

    TOutputWriter outputs_;  // before the threads that hand it jobs
    std::atomic<bool> matchFilesOnDisk_{true};  // see MatchFilesOnDisk
    std::thread thread_;
    std::atomic<bool> terminate_{false};
    std::atomic<bool> active_{false};  // written under queueLock_
    std::atomic<uint64_t> epoch_{0};   // bumped by every deactivation
    std::atomic<bool> cancel_{false};  // asks a running conversion to give up
    // Guarded by queueLock_ (set by the worker, reset by Configure): a stopping item
    // matched, so the worker empties its queue and stops itself ...
    bool stopRequested_ = false;
    bool selfStopped_ = false;  // ... and reports that (code 6) once it has; worker only.

    mutable std::mutex queueLock_;      // the QueueLock: guards queue_, waiting_, the fields below
    std::condition_variable wake_;      // queue, activation, Wake, terminate, a result kept
    std::condition_variable parkedCv_;  // parked_ and helpersBusy_ change
    std::condition_variable helperCv_;  // work for the helpers: queue, window, activation
    std::condition_variable roomCv_;    // the queue got short, or nothing takes entries
    size_t roomWaiters_ = 0;            // guarded by queueLock_: threads in WaitForRoom
    size_t roomAt_ = 0;                 // the queue length at which one of them may go on
    size_t RoomLocked() const;          // QueueRoom under queueLock_
    // Guarded by queueLock_. Entries that leave keep their strings' memory for the next.
    TReuseRing<TQueueEntry> queue_;
    // Guarded by queueLock_: the entries of queue_, kept (indexed_) once entries of more
    // than one origin wait at a time; until then every waiting entry is of plainOrigin_.
    TWaitingEntries waiting_;
    bool indexed_ = false;
    std::unordered_set<TEntryKey, TEntryKeyHash> runEntries_;  // guarded by queueLock_
    uint64_t plainOrigin_ = 0;
    bool wakeRequested_ = false;        // guarded by queueLock_
    bool parked_ = true;                // guarded by queueLock_
    // Guarded by queueLock_, written by the worker thread only: entries done and dequeued.
    uint64_t taken_ = 0;
    // Guarded by queueLock_: the number of the queue's front entry (entries are numbered
    // in the order they were queued), the entries a thread is searching, the results
    // waiting for their turn, the helpers at work, how many helpers this run uses and
    // how far past the front they may go.
    uint64_t frontSeq_ = 0;
    // No entry below it is open (taken, searched or gone), so that a thread looking for
    // work does not go through the whole window each time.
    mutable uint64_t openFrom_ = 0;
    TSeqSet inFlight_;
    TAheadResults results_;
    int helpersBusy_ = 0;
    int helperCount_ = 0;
    int helpersWaiting_ = 0;
    size_t window_ = 1;
    std::vector<std::unique_ptr<THelper>> helpers_;  // grown by Configure only

    // Worker-thread state. done_ is the file being reported; its candidate texts are
    // emptied once reported.
    TFileDone done_;
    TQueueEntry current_;               // the entry being processed (its strings reused)
    bool helperWakeDue_ = false;        // helpers are to be told of work at the next unlock
    uint64_t reportedAt_ = UINT64_MAX;  // taken_ when a file was last reported
    TSlot slot_;  // the worker thread's own buffers
};
