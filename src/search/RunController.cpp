#include "search/RunController.h"

#include <cassert>
#include <utility>

#include "engine/OutputFiles.h"
#include "engine/RegexEngine.h"
#include "engine/TempFolder.h"
#include "text/Encoding.h"
#include "text/RepLib.h"

namespace fs = std::filesystem;

namespace {

std::atomic<int> gRunCounter{0};

// A batch of the walker's files is handed on at the latest when it holds this many found
// files or considered files: the worker starts early, the counters move on.
constexpr size_t kFoundBatch = 64;
constexpr int32_t kScannedBatch = 256;

}  // namespace

TRegexOptions RegexOptionsOf(const TAppDefRec& s) {
    TRegexOptions o;
    o.Greedy = s.RegExGreedyChk;
    o.MultiLine = s.RegExMultiLineChk;
    o.SingleLine = s.RegExSingleLineChk;
    o.Extended = s.RegExExtendedChk;
    return o;
}

TRunController::TRunController(TRunObserver* observer)
    : observer_(observer), runNo_(++gRunCounter), tempFolder_(TempDirPath()), fileSearch_(this) {
    worker_.Baslat(this);
}

TRunController::~TRunController() {
    {
        // Reports still under way find the run over and are dropped.
        std::lock_guard<std::mutex> lock(mutex_);
        if (IsRunning(state_.load())) state_ = TRunState::Finished;
        SweepPreviousRun();  // done by the writer before it ends
    }
    fileSearch_.Stop();
    worker_.Deactivate();
    finishedCv_.notify_all();
}

std::string TRunController::CheckItems(const TWordList& items, const TAppDefRec& settings) {
    if (items.Empty()) return "This operation Can not start. Because word list is empty.";
    const TRegexOptions options = RegexOptionsOf(settings);
    for (int i = 0; i < items.Count(); ++i) {
        const TWordObj& item = items[i];
        auto check = [&](const PString& pattern, const char* what) -> std::string {
            std::string err = TRegexEngine::Validate(pattern, !item.CaseSensitive, options);
            if (err.empty()) return err;
            return "Search item " + std::to_string(i + 1) + ": the " + what + " \"" +
                   ToUtf8(pattern) + "\" is not a valid regular expression: " + err;
        };
        if (item.RegularExpression && !item.SearchText.empty()) {
            std::string err = check(item.SearchText, "search text");
            if (!err.empty()) return err;
        }
        // The sub-match text is always used as a regular expression.
        if (!item.SubMatchText.empty()) {
            std::string err = check(item.SubMatchText, "sub-match text");
            if (!err.empty()) return err;
        }
    }
    return {};
}

bool TRunController::Start(int projectMode, const TWordList& items, const TSrcFileList& sources,
                           const TAppDefRec& settings, std::string* error) {
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    if (Running()) return fail("A search is already running.");
    std::string message = CheckItems(items, settings);
    if (!message.empty()) return fail(message);

    // The previous run's threads must be idle before anything is reset: a stopped
    // worker may still be leaving the file it was in.
    fileSearch_.Prepare(projectMode);
    if (!worker_.WaitParked(std::chrono::seconds(30)))
        return fail("The previous search is still ending.");

    std::lock_guard<std::mutex> lock(mutex_);
    scannedCount_ = 0;
    patternMatchCount_ = 0;
    filesWithMatches_ = 0;
    totalMatches_ = 0;
    unreadableCount_ = 0;
    startTime_ = NowDateTime();
    startClock_ = std::chrono::steady_clock::now();
    matchedWords_.Clear();
    matchedLines_.Clear();
    laterTexts_.clear();
    readErrors_.clear();
    {
        std::lock_guard<std::mutex> progress(progressMutex_);
        currentFile_.clear();
    }
    // Left by a walk that was stopped; its thread has ended (Prepare).
    foundCount_ = 0;
    scannedBatch_ = 0;
    DeletePreviousTempFiles();
    if (ranBefore_) runNo_ = ++gRunCounter;
    ranBefore_ = true;
    anyConverted_ = false;
    if (observer_) observer_->RunStarting(runNo_);

    TWorkerSetup setup;
    for (int i = 0; i < items.Count(); ++i) setup.Items.push_back(items[i]);
    itemCount_ = items.Count();
    setup.RunNo = runNo_;
    setup.StartTime = startTime_;
    setup.TempDir = tempFolder_;
    setup.ResultCount = &filesWithMatches_;
    setup.UsePDFFiles = settings.UsePDFFiles;
    setup.UseOLEAutomation = settings.UseOLEAutomation;
    setup.GenMaxFileSize = settings.GenMaxFileSize;
    setup.Regex = RegexOptionsOf(settings);
    setup.Convert = convert_;
    setup.WriteMatchFiles = writeMatchFiles_;
    setup.HoldMatchFiles = holdMatchFiles_;
    setup.DeferMatchFiles = deferMatchFiles_;
    setup.ReportSizeAndTime = reportSizeAndTime_;
    setup.CollectMatchedTexts = collectMatchedTexts_;
    setup.Workers = WorkerCount(settings.SearchWorkers);
    setup.ManyWalks = sources.Count() > 1;
    setup.DestinationsMatter = IsReplaceMode(projectMode);
    workers_ = setup.Workers;
    worker_.Configure(std::move(setup));
    worker_.ClearQueue();
    stopped_ = false;
    paused_ = false;
    lastWorkerCode_ = wcInactive;
    Status("Starting search progress...");

    SetState(TRunState::Walking);
    std::vector<TSrcFileSelRec> copy;
    for (int i = 0; i < sources.Count(); ++i) copy.push_back(sources[i]);
    fileSearch_.Run(copy);
    Status("Searching in the files...");
    worker_.Activate();
    return true;
}

void TRunController::StopSearch() {
    std::lock_guard<std::mutex> lock(mutex_);
    StopSearchLocked();
}

void TRunController::PauseOrContinue() {
    std::lock_guard<std::mutex> lock(mutex_);
    const TRunState state = state_.load();
    if (!IsRunning(state)) return;
    if (state == TRunState::Walking) {
        if (fileSearch_.Paused()) {
            paused_ = false;
            worker_.Wake();
            fileSearch_.Resume();
        } else {
            // Ends the walk early (it still reports its end); the worker keeps taking
            // the files already queued.
            fileSearch_.Pause();
            paused_ = true;
            worker_.Wake();
        }
        return;
    }
    if (worker_.QueueLength() == 0) return;
    if (paused_.load()) {
        paused_ = false;
        worker_.Activate();
    } else {
        paused_ = true;
        worker_.Deactivate();
    }
}

bool TRunController::WaitFinished(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return finishedCv_.wait_for(lock, timeout, [this] { return !Running(); });
}

bool TRunController::WaitIdle(std::chrono::milliseconds timeout) {
    return WaitStopped(timeout) && worker_.Outputs().WaitIdle(timeout);
}

bool TRunController::WaitStopped(std::chrono::milliseconds timeout) {
    if (!WaitFinished(timeout)) return false;
    fileSearch_.Wait();
    return worker_.WaitParked(timeout);
}

void TRunController::DetachObserver() {
    std::scoped_lock lock(mutex_, progressMutex_);
    assert(!Running());
    observer_ = nullptr;
}

TRunCounters TRunController::Counters() const {
    TRunCounters c;
    c.ScannedCount = scannedCount_.load();
    c.PatternMatchCount = patternMatchCount_.load();
    c.FilesWithMatches = filesWithMatches_.load();
    c.TotalMatches = totalMatches_.load();
    c.UnreadableCount = unreadableCount_.load();
    c.QueueLength = static_cast<int32_t>(worker_.QueueLength());
    return c;
}

PString TRunController::CurrentFolder() const { return fileSearch_.CurrentFolder(); }

PString TRunController::CurrentFile() const {
    std::lock_guard<std::mutex> lock(progressMutex_);
    return currentFile_;
}

std::vector<PString> TRunController::MatchedWordsList() {
    std::lock_guard<std::mutex> lock(mutex_);
    FoldLaterTexts(laterTexts_, matchedWords_, matchedLines_);
    return matchedWords_.List();
}

std::vector<PString> TRunController::MatchedLinesList() {
    std::lock_guard<std::mutex> lock(mutex_);
    FoldLaterTexts(laterTexts_, matchedWords_, matchedLines_);
    return matchedLines_.List();
}

std::vector<std::shared_ptr<const TLaterOutputs>> TRunController::TakeLaterTexts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(laterTexts_, {});
}

void FoldLaterTexts(std::vector<std::shared_ptr<const TLaterOutputs>>& later, TDistinctTexts& words,
                    TDistinctTexts& lines) {
    PString texts, textLines;
    for (const auto& file : later) {
        texts.clear();
        textLines.clear();
        file->TakeTexts(texts, textLines);
        words.AddLines(texts);
        lines.AddLines(textLines);
    }
    later.clear();
}

TDistinctTexts TRunController::TakeMatchedWords() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(matchedWords_, TDistinctTexts());
}

TDistinctTexts TRunController::TakeMatchedLines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(matchedLines_, TDistinctTexts());
}

std::vector<TReadError> TRunController::ReadErrors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return readErrors_;
}

// ---------------------------------------------------------------------------------
// Reports of the engine threads

void TRunController::FileFound(const TQueueEntry& entry) {
    if (entry.FileName.empty()) return;
    if (foundCount_ == foundBatch_.size()) foundBatch_.emplace_back();
    TQueueEntry& slot = foundBatch_[foundCount_++];
    slot.FileName = entry.FileName;  // into the memory the slot holds
    slot.DestDir = entry.DestDir;
    slot.ByFileName = entry.ByFileName;
    slot.Folder = entry.Folder;
    if (foundCount_ >= kFoundBatch) FolderDone();
}

void TRunController::FileScanned() {
    if (++scannedBatch_ >= kScannedBatch) FolderDone();
}

void TRunController::FolderDone() {
    if (foundCount_ == 0 && scannedBatch_ == 0) return;
    // The walk does not run far ahead of the search: the queue's memory stays bounded, and
    // the entries it reuses are still in the processor's caches when the files are taken.
    // (Waited for before the lock: the worker takes it to report a file.)
    while (Running() && !worker_.WaitForRoom(std::chrono::milliseconds(100), foundCount_)) {
    }
    std::lock_guard<std::mutex> lock(mutex_);
    FlushFoundLocked();
}

void TRunController::SourceStarted() {
    FolderDone();  // the files of the walk before are of another origin
    ++walkOrigin_;
}

void TRunController::FlushFoundLocked() {
    if (Running()) {
        scannedCount_ += scannedBatch_;
        patternMatchCount_ += static_cast<int32_t>(foundCount_);
        // An entry already waiting is counted, not queued again.
        worker_.AddToQueue(std::span(foundBatch_.data(), foundCount_), walkOrigin_);
    }
    // The entries not queued let go of their folders.
    for (size_t i = 0; i < foundCount_; ++i) foundBatch_[i].Folder.reset();
    foundCount_ = 0;
    scannedBatch_ = 0;
}

void TRunController::ScanCounter(int32_t) {
    // The counters are read by whoever shows them, at their own pace.
}

void TRunController::WalkReady() {
    std::lock_guard<std::mutex> lock(mutex_);
    FlushFoundLocked();
    if (state_.load() != TRunState::Walking) return;
    SetState(TRunState::Draining);
    fileSearch_.Stop();
    if (observer_) observer_->WalkEnded();
    // A worker waiting on an empty queue wakes up and reports it, which completes the run.
    worker_.Wake();
}

void TRunController::WorkerProgress(int code, const PString& file) {
    if (code != wcQueueEmpty && code != wcInactive) {
        // 0 and 1 (once or more per file) and the conversion requests 7, 8, 9: the file
        // in hand, under progressMutex_ (the walk holds mutex_ while it queues a batch).
        assert(code == wcTakeFile || code == wcBlockRead || code == wcConvertWord ||
               code == wcConvertExcel || code == wcConvertPdf);
        std::lock_guard<std::mutex> lock(progressMutex_);
        if (!Running()) return;
        lastWorkerCode_ = code;
        if (code >= wcConvertWord) anyConverted_ = true;
        currentFile_ = file;
        if (observer_) observer_->WorkerProgress(code, currentFile_);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Running()) return;
    lastWorkerCode_ = code;
    if (code == wcQueueEmpty) {
        CompletionCheck();
    } else {
        // The worker stopped itself after a stopping item matched in a file that was
        // not added (else that file's report ended the run already): the run ends.
        Status("Ready");
        FinishRun();
    }
}

void TRunController::FileDone(const TFileDone& done) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Running()) return;
    lastWorkerCode_ = wcFileMatched;
    assert(done.MatchTotal > 0 && done.RunNo == runNo_);
    matchedWords_.AddLines(done.MatchedTexts);
    matchedLines_.AddLines(done.MatchedLines);
    if (done.Later) laterTexts_.push_back(done.Later);
    TFoundFileResult r;
    r.FileName = done.FileName;
    r.TextPath = done.TextPath;
    r.MatchedByName = done.ByFileName;
    r.Converted = done.Converted;
    r.DestDir = done.DestDir;
    r.LineCount = done.MatchesLineCount;
    r.MatchCount = done.MatchTotal;
    r.FileNo = done.FileNo;
    r.RunNo = done.RunNo;
    if (done.MatchesLineCount < 0) r.Later = done.Later;
    r.HasSizeAndTime = done.HasSizeAndTime;
    r.FileSize = done.FileSize;
    r.ModifyDate = done.ModifyDate;
    const bool added = observer_ ? observer_->FileMatched(std::move(r)) : true;
    if (added) {
        ++filesWithMatches_;
        totalMatches_ += done.MatchTotal;
        if (done.StopsRun) StopSearchLocked();
    }
}

void TRunController::FileFailed(const TReadError& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Running()) return;
    lastWorkerCode_ = wcReadError;
    ++unreadableCount_;
    readErrors_.push_back(error);
    if (observer_) observer_->FileUnreadable(error);
}

void TRunController::EngineFailure(PStringView fileName, int itemIndex,
                                   const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Running() && observer_) observer_->EngineFailure(PString(fileName), itemIndex, message);
}

void TRunController::SetState(TRunState next) {
    const TRunState now = state_.load();
    // The transitions of TRunState; nothing else.
    assert((next == TRunState::Walking && !IsRunning(now)) ||
           (next == TRunState::Draining && now == TRunState::Walking) ||
           (next == TRunState::Finished && IsRunning(now)));
    (void)now;
    state_ = next;
}

void TRunController::CompletionCheck() {
    if (worker_.QueueLength() == 0 && state_.load() == TRunState::Draining) FinishRun();
}

void TRunController::StopSearchLocked() {
    if (!Running()) return;
    stopped_ = true;
    lastWorkerCode_ = wcQueueEmpty;
    FinishRun();
}

void TRunController::FinishRun() {
    worker_.Deactivate();
    fileSearch_.Stop();
    worker_.ClearQueue();
    paused_ = false;
    previousFiles_ = filesWithMatches_.load();
    TRunSummary summary;
    summary.Counters.ScannedCount = scannedCount_.load();
    summary.Counters.PatternMatchCount = patternMatchCount_.load();
    summary.Counters.FilesWithMatches = filesWithMatches_.load();
    summary.Counters.TotalMatches = totalMatches_.load();
    summary.Counters.UnreadableCount = unreadableCount_.load();
    summary.StartTime = startTime_;
    summary.Stopped = stopped_;
    summary.Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startClock_).count();
    SetState(TRunState::Finished);
    SweepPreviousRun();
    Status("Search operation is Completed.");
    if (observer_) observer_->RunFinished(summary);
    finishedCv_.notify_all();
}

void TRunController::Status(const std::string& text) {
    if (observer_) observer_->StatusText(text);
}

void TRunController::DeletePreviousTempFiles() {
    // The new run writes under a new number: the old names go once it has ended (the
    // deletions would take the processor from the search), after the writes still
    // pending for them.
    SweepPreviousRun();  // none is left over, but none may be lost either
    previousRun_.Folder = tempFolder_;
    previousRun_.RunNo = runNo_;
    previousRun_.FileCount = previousFiles_;
    previousRun_.ItemCount = itemCount_;
    previousRun_.Converted = anyConverted_;
    previousRun_.MatchFilesOnDisk = worker_.MatchFilesOnDisk();
    previousFiles_ = 0;
}

void TRunController::SweepPreviousRun() {
    if (previousRun_.FileCount > 0)
        worker_.Outputs().Call([files = previousRun_] { DeleteRunFiles(files); });
    previousRun_.FileCount = 0;
}
