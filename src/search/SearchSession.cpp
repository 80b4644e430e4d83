/*
 * Drives one search and the replace that may follow it, standing between the engine's run
 * controller and a front end's observer. Engine threads report into found_, unreadable_,
 * engineFailures_ and lastSummary_, which foundMutex_ guards; the owner moves found files into
 * results_ with TakeFoundFiles and closes the run with FinishRun. results_ and report_ have no
 * lock here, so the owner's calls must not overlap. A replace needs a finished search; one begun
 * with StartReplace works on its own thread and stays active until CompleteReplace. Closing ends
 * the replace first, then the controller, then the run's temporary files.
 */
#include "search/SearchSession.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <system_error>

#include "engine/DocumentConverter.h"
#include "engine/HeldFiles.h"
#include "engine/OutputWriter.h"
#include "search/ReplacePreview.h"
#include "search/SearchReport.h"
#include "text/Encoding.h"
#include "text/RepLib.h"

namespace {

// Maps a worker's conversion code to a document kind. An unknown code gives None, which the
// convert hook answers with false without trying a conversion.
TDocKind DocKindOfCode(int code) {
    switch (code) {
        case wcConvertWord:
            return TDocKind::Word;
        case wcConvertExcel:
            return TDocKind::Excel;
        case wcConvertPdf:
            return TDocKind::Pdf;
        default:
            return TDocKind::None;
    }
}

}  // namespace

TSearchSession::TSearchSession(TSessionObserver* observer)
    : observer_(observer),
      controller_(std::make_unique<TRunController>(static_cast<TRunObserver*>(this))) {
    // Conversions run on the worker's thread, so the owner never waits for them.
    controller_->SetConvertHook([](int code, const std::string& source,
                                   const std::string& textFile, const std::atomic<bool>& cancel) {
        const TDocKind kind = DocKindOfCode(code);
        return kind != TDocKind::None && ConvertDocument(kind, source, textFile, &cancel, nullptr);
    });
}

// Close returns false only when the wait ran out, and then controller_ is still held, as
// FreeController needs. After an earlier successful close it returns true at once.
TSearchSession::~TSearchSession() {
    // The engine threads end before the lists they report into go away, also when they
    // did not become idle in time.
    if (!Close(std::chrono::seconds(10))) FreeController();
}

// Before the first run the names come from removedNames_; from then on the Removed marks in the
// result list are the record.
std::vector<PString> TSearchSession::RemovedFiles() const {
    if (!hasRun_) return removedNames_;
    std::vector<PString> names;
    results_.CollectRemovedNames(names);
    return names;
}

// ---- The search run ----

std::string TSearchSession::CheckSearch(int projectMode, const TAppDefRec& settings) const {
    // The empty test comes first because words_[0] needs an item. In single mode the item must
    // also have a search text; in the other modes the list only has to hold something. The first
    // problem found is returned, and an empty string means the search can start.
    if (IsSingleMode(projectMode) && (words_.Empty() || words_[0].SearchText.empty()))
        return " this operation Can not start. Because \"Search Text\" is empty.";
    if (!IsSingleMode(projectMode) && words_.Empty())
        return "This operation Can not start. Because word list is empty.";
    // An item the engine cannot run (an invalid regular expression) stops the start too.
    std::string items = TRunController::CheckItems(words_, settings);
    if (!items.empty()) return items;
    if (sources_.Empty()) return "This operation Can not start. Because file source list is empty.";
    return std::string();
}

namespace {

// Whether a file source names a file that is there. Its name is a pattern: a ";" of the
// real name is stored as "?", so a name with wildcards is looked for in its folder.
bool FileSourceExists(const TSrcFileSelRec& s) {
    namespace fs = std::filesystem;
    // The error_code overloads report a missing or unreadable folder without throwing; the loop
    // below is then not entered and the answer is false.
    std::error_code ec;
    if (fs::is_regular_file(ToPath(s.SourceDir + s.IncludeMask), ec)) return true;
    // Without a wildcard the exact lookup above has already settled it, so the folder is not
    // scanned.
    if (s.IncludeMask.find_first_of(PL("*?")) == PString::npos) return false;
    for (fs::directory_iterator it(ToPath(AddBackslash(s.SourceDir, true)), ec), end;
         !ec && it != end; it.increment(ec)) {
        // A real file "a;b.txt", stored as "a?b.txt", fails the exact lookup and is found here by
        // its pattern.
        if (it->is_regular_file(ec) &&
            MatchesMaskList(FromPath(it->path().filename()), s.IncludeMask))
            return true;
    }
    return false;
}

}  // namespace

// Looks at the disk on each call and keeps the order of the sources; two sources with the same
// missing path give two entries.
std::vector<PString> TSearchSession::MissingSources() const {
    std::vector<PString> missing;
    for (int i = 0; i < sources_.Count(); ++i) {
        const TSrcFileSelRec& s = sources_[i];
        if (s.SourceKind == 'F') {
            if (!FileSourceExists(s)) missing.push_back(s.SourceDir + s.IncludeMask);
        } else {
            const PString folder = AddBackslash(s.SourceDir, true);
            std::error_code ec;
            if (!std::filesystem::is_directory(ToPath(folder), ec)) missing.push_back(folder);
        }
    }
    return missing;
}

// An empty string means nothing is missing, so there is nothing to ask.
std::string TSearchSession::MissingSourcesQuestion() const {
    const std::vector<PString> missing = MissingSources();
    if (missing.empty()) return std::string();
    std::string text = missing.size() == 1 ? "This file source does not exist:\n"
                                           : "These file sources do not exist:\n";
    for (const PString& name : missing) text += ToUtf8(name) + "\n";
    return text + "\nSearch anyway?";
}

// The same list as a single line of text, for example: file sources do not exist: "/a/", "/b/".
std::string TSearchSession::MissingSourcesError() const {
    const std::vector<PString> missing = MissingSources();
    if (missing.empty()) return std::string();
    std::string text =
        missing.size() == 1 ? "file source does not exist: " : "file sources do not exist: ";
    for (size_t i = 0; i < missing.size(); ++i)
        text += (i == 0 ? "\"" : ", \"") + ToUtf8(missing[i]) + "\"";
    return text;
}

// Returns false without filling error when the controller is gone, a search is running or a
// replace has not been completed. The old results are dropped before the controller starts, so a
// start that it refuses leaves the result list empty.
bool TSearchSession::StartSearch(int projectMode, const TAppDefRec& settings, bool withRunHeader,
                                 std::string* error) {
    if (!controller_ || Running() || replaceActive_) return false;
    // The previous result list goes; its removed files stay removed in the next one.
    if (hasRun_) results_.CollectRemovedNames(removedNames_);
    {
        // Emptied before Start, because engine threads may report as soon as the run begins and a
        // later clear could lose their first files.
        std::lock_guard<std::mutex> lock(foundMutex_);
        found_.clear();
        unreadable_.clear();
        engineFailures_.clear();
    }
    results_.Clear();
    results_.NoteViewUpdated(TResultList::Clock::now());
    matchedWords_.Clear();
    matchedLines_.Clear();
    laterTexts_.clear();
    matchedWordsList_.clear();
    matchedLinesList_.clear();
    matchedListed_ = false;
    leftOut_.clear();
    hasRun_ = true;
    runFinished_ = false;
    // The options and words are copied for this run. FileMatchesOf and ReplaceSetup use the
    // copies, so a later edit of words_ does not change how these results are read or replaced.
    runRegex_ = RegexOptionsOf(settings);
    runWords_.Clear();
    for (int i = 0; i < words_.Count(); ++i) runWords_.Add(words_[i], projectMode);

    // The result list takes a found file's size and time from the worker that read it.
    controller_->SetReportSizeAndTime(keepResults_);
    if (!controller_->Start(projectMode, words_, sources_, settings, error)) return false;
    // Cleared only after a successful start, so a refused one keeps the previous report.
    report_.Clear();
    report_.AddStartLine(controller_->StartTime());
    if (withRunHeader) report_.AddRunHeader(projectMode, sources_);
    report_.AddSearchItems(projectMode, words_, settings);
    return true;
}

void TSearchSession::StopSearch() {
    if (controller_) controller_->StopSearch();
}

// Moves the files found so far into the result list and returns how many were added. It can be
// called repeatedly during a run, and FinishRun calls it a last time for the rest.
int TSearchSession::TakeFoundFiles() {
    std::vector<TFoundFileResult> found;
    {
        std::lock_guard<std::mutex> lock(foundMutex_);
        // Swapping keeps the lock short: engine threads can go on reporting while the records are
        // added below.
        found.swap(found_);
    }
    int added = 0;
    for (TFoundFileResult& r : found) {
        // A record the list does not accept is not counted, and must not reach the code below,
        // which takes the last record to be the new one.
        if (!results_.AddFoundFile(std::move(r))) continue;
        ++added;
        // A file removed in the previous run is removed before it is ever shown.
        TFoundFileRec& rec = results_[results_.Count() - 1];
        if (std::find(removedNames_.begin(), removedNames_.end(), rec.FileName) !=
            removedNames_.end())
            rec.Removed = true;
    }
    return added;
}

// Call it once for each run, after its RunFinished: another call would append the closing lines
// again. Returns the count that ApplyRemovedNames gives for the names carried over from earlier
// runs.
int TSearchSession::FinishRun(const TRunSummary& summary) {
    if (!controller_) return 0;
    // Files still waiting in found_ must be in the list before the removed names are applied to
    // it.
    TakeFoundFiles();
    runFinished_ = true;
    matchedWords_ = controller_->TakeMatchedWords();
    matchedLines_ = controller_->TakeMatchedLines();
    laterTexts_ = controller_->TakeLaterTexts();

    TSearchCounters counters;
    counters.ScannedCount = summary.Counters.ScannedCount;
    counters.PatternMatchCount = summary.Counters.PatternMatchCount;
    counters.FilesWithMatches = summary.Counters.FilesWithMatches;
    counters.TotalMatches = summary.Counters.TotalMatches;
    counters.UnreadableCount = summary.Counters.UnreadableCount;
    {
        // Every file and folder that could not be read, and every item cut short in a
        // file, is named before the counters.
        std::lock_guard<std::mutex> lock(foundMutex_);
        for (const TReadError& error : unreadable_) report_.Append(ReadErrorText(error));
        for (const PString& line : engineFailures_) report_.Append(line);
    }
    report_.AddSummary(counters, summary.StartTime, NowDateTime());

    const int marked = results_.ApplyRemovedNames(removedNames_);
    // The marks in results_ now carry this information, and the next StartSearch collects the
    // names from there.
    removedNames_.clear();
    return marked;
}

// Returns copies made under the lock, so a caller can read them while engine threads go on adding.
TSearchSession::TRunProblems TSearchSession::Problems() const {
    std::lock_guard<std::mutex> lock(foundMutex_);
    return {unreadable_, static_cast<int>(engineFailures_.size())};
}

// Blocks until the run is over, for a caller without an event loop. Each wait that runs out sends
// the counters once, so an interval of 200 ms gives about five updates a second.
TRunSummary TSearchSession::RunToEnd(std::chrono::milliseconds interval) {
    if (!controller_) return {};
    while (!controller_->WaitFinished(interval))
        if (observer_) observer_->Counters(controller_->Counters());
    // The worker may still be closing the last file's records.
    controller_->WaitIdle(std::chrono::seconds(60));
    TRunSummary summary;
    {
        // The lock is released before FinishRun, which takes the same non-recursive mutex and
        // would otherwise deadlock.
        std::lock_guard<std::mutex> lock(foundMutex_);
        summary = lastSummary_;
    }
    FinishRun(summary);
    return summary;
}

TRunCounters TSearchSession::Counters() const {
    return controller_ ? controller_->Counters() : TRunCounters{};
}

bool TSearchSession::FileMatchesOf(int index, TFileMatches& out, std::string* error) const {
    // A closed session or an index outside the list gives false and leaves error untouched.
    if (!controller_ || index < 0 || index >= results_.Count()) return false;
    // Matches are read back from what the run has written, so this waits for the writing first.
    // The outcome of the wait is not checked: after two minutes the read is tried anyway.
    controller_->WaitFilesWritten(std::chrono::minutes(2));
    return ReadFileMatches(results_[index], controller_->TempFolder(), controller_->RunNo(),
                           runWords_.Count(), out, error);
}

TReplaceSetup TSearchSession::ReplaceSetup() const {
    return MakeReplaceSetup(runWords_, controller_ ? controller_->StartTime() : 0, runRegex_);
}

const std::vector<PString>& TSearchSession::MatchedWords() {
    ListMatched();
    return matchedWordsList_;
}

const std::vector<PString>& TSearchSession::MatchedLines() {
    ListMatched();
    return matchedLinesList_;
}

// Builds both lists on first request and keeps them, so a run whose words nobody asks for saves
// the work. Before FinishRun it does nothing and the callers get empty lists.
void TSearchSession::ListMatched() {
    if (matchedListed_ || !runFinished_) return;
    // The later texts have to be folded in before List() is taken, or they would be absent from
    // both lists.
    FoldLaterTexts(laterTexts_, matchedWords_, matchedLines_);
    matchedWordsList_ = matchedWords_.List();
    matchedLinesList_ = matchedLines_.List();
    // The sets are released once listed. matchedListed_ then keeps a second call from replacing
    // the lists with empty ones.
    matchedWords_.Clear();
    matchedLines_.Clear();
    matchedListed_ = true;
}

int TSearchSession::ReplaceFileCount() const {
    int n = 0;
    for (int i = 0; i < results_.Count(); ++i)
        if (!results_[i].Removed) ++n;
    return n;
}

// ---- What the controller reports, on the engine threads ----

void TSearchSession::RunStarting(int runNo) {
    if (observer_) observer_->RunStarting(runNo);
}

// Runs on an engine thread. A result without a file name is refused with false; when results are
// not kept, the observer is the only one to get it.
bool TSearchSession::FileMatched(TFoundFileResult&& result) {
    if (result.FileName.empty()) return false;
    if (!keepResults_) {
        if (observer_) observer_->FileFound(result);
        return true;
    }
    // The record is held before the front end hears of it, and cannot be taken away
    // while it does.
    std::lock_guard<std::mutex> lock(foundMutex_);
    found_.push_back(std::move(result));
    // The observer is called with foundMutex_ held, so it must not call TakeFoundFiles, Problems
    // or FinishRun from here, which would lock it again. The reference it gets is good only during
    // the call.
    if (observer_) observer_->FileFound(found_.back());
    return true;
}

// The one way an unreadable file takes from the engine to the front ends.
void TSearchSession::FileUnreadable(const TReadError& error) {
    {
        std::lock_guard<std::mutex> lock(foundMutex_);
        unreadable_.push_back(error);
    }
    // Called after the lock is released, unlike in FileMatched, so the observer may ask for
    // Problems() here.
    if (observer_) observer_->FileUnreadable(error);
}

void TSearchSession::StatusText(const std::string& text) {
    if (observer_) observer_->StatusText(text);
}

void TSearchSession::WorkerProgress(int code, const PString& currentFile) {
    if (observer_) observer_->WorkerProgress(code, currentFile);
}

void TSearchSession::WalkEnded() {
    if (observer_) observer_->WalkEnded();
}

void TSearchSession::EngineFailure(const PString& fileName, int itemIndex,
                                   const std::string& message) {
    {
        std::lock_guard<std::mutex> lock(foundMutex_);
        // itemIndex counts from 0 and the report from 1, so index 0 reads "Search item 1",
        // matching the numbers of the item blocks. The line waits here until FinishRun adds it to
        // the report.
        engineFailures_.push_back(PL("Search item ") + FromAscii(std::to_string(itemIndex + 1)) +
                                  PL(" stopped early in \"") + fileName + PL("\": ") +
                                  FromUtf8(message) + PL("."));
    }
    if (observer_) observer_->EngineFailure(fileName, itemIndex, message);
}

void TSearchSession::RunFinished(const TRunSummary& summary) {
    {
        std::lock_guard<std::mutex> lock(foundMutex_);
        // Stored before the observer hears of the end, because RunToEnd picks the summary up from
        // here.
        lastSummary_ = summary;
    }
    if (observer_) observer_->RunFinished(summary);
}

// ---- The replace run ----

std::string TSearchSession::RunStateRefusal() const {
    if (Running()) return "Replace operation can not start while the search operation is running.";
    if (!HasResults()) return "Replace operation can not start. Because there is no finished search.";
    return {};
}

// Adds the test for files to replace to the run state test. StartReplace uses this stricter form,
// RunReplace and PreviewReplace the other.
std::string TSearchSession::ReplaceRefusal() const {
    if (std::string why = RunStateRefusal(); !why.empty()) return why;
    if (ReplaceFileCount() == 0)
        return "Replace operation can not start. Because the file list has no file to replace.";
    return {};
}

// Starts the replace on its own thread and returns at once. False with refusal untouched means a
// replace is still active or the session is closed; otherwise refusal gets the reason.
bool TSearchSession::StartReplace(std::string* refusal) {
    if (replaceActive_ || !controller_) return false;
    const std::string why = ReplaceRefusal();
    if (!why.empty()) {
        if (refusal) *refusal = why;
        return false;
    }
    // Assigning to a std::thread that is still joinable ends the program, so an earlier thread is
    // joined first.
    JoinReplace();
    replaceCancel_ = false;
    // Set before the thread exists, so no second replace or search can begin meanwhile. It stays
    // set after the thread has finished, until CompleteReplace clears it.
    replaceActive_ = true;
    replaceThread_ = std::thread([this] {
        TReplaceResult result = ReplaceOnThisThread();
        std::vector<PString> lines = ReplaceLinesOf(result);
        {
            std::lock_guard<std::mutex> lock(replaceMutex_);
            // Copied, not moved, because the observer still gets result and lines below. They are
            // stored before that call, so they are ready when the owner reacts with
            // CompleteReplace.
            replaceResult_ = result;
            replaceLines_ = lines;
        }
        if (observer_) observer_->ReplaceFinished(result, lines);
    });
    return true;
}

// Replaces on the calling thread and adds the report lines itself, so no CompleteReplace is needed
// afterwards.
bool TSearchSession::RunReplace(TReplaceResult& result, std::string* refusal) {
    if (replaceActive_ || !controller_) return false;
    // A list without a file to replace still gives a replace (and its report lines).
    const std::string why = RunStateRefusal();
    if (!why.empty()) {
        if (refusal) *refusal = why;
        return false;
    }
    replaceCancel_ = false;
    replaceActive_ = true;
    result = ReplaceOnThisThread();
    const std::vector<PString> lines = ReplaceLinesOf(result);
    for (const PString& line : lines) report_.Append(line);
    // Cleared before the observer is told, so a new search or replace can be started from that
    // call.
    replaceActive_ = false;
    if (observer_) observer_->ReplaceFinished(result, lines);
    return true;
}

// A writer that writes nothing gets the preview wording, so the report does not claim changes to
// files.
std::vector<PString> TSearchSession::ReplaceLinesOf(const TReplaceResult& result) const {
    return replaceWriter_ && replaceWriter_->WritesNothing() ? PreviewReportLines(result)
                                                             : ReplaceReportLines(result);
}

TReplaceResult TSearchSession::ReplaceOnThisThread(TReplaceWriter* writer) {
    TReplaceSetup setup = ReplaceSetup();
    // By default the session is its own writer, which brings in the left-out check of BeforeWrite.
    // A writer passed in takes its place and skips that check.
    setup.Writer = writer ? writer : this;
    TReplaceRun replace(std::move(setup));
    return replace.Run(results_, this);
}

// Decides for one file: the left-out list comes first, then the installed writer, and with no
// writer the file is written. reason must not be null, since a left-out file stores its text
// there.
TReplaceWriter::Action TSearchSession::BeforeWrite(const TReplaceFileNote& note,
                                                   const std::filesystem::path& target,
                                                   std::string_view original,
                                                   std::string_view replaced, PString* reason) {
    if (leftOut_.count(note.FileName)) {
        *reason = PL("left out of the replace");
        return Action::Skip;
    }
    return replaceWriter_ ? replaceWriter_->BeforeWrite(note, target, original, replaced, reason)
                          : Action::Write;
}

void TSearchSession::AfterWrite(const std::filesystem::path& target, bool written) {
    if (replaceWriter_) replaceWriter_->AfterWrite(target, written);
}

// Works like RunReplace on the calling thread, but adds nothing to the report and does not call
// ReplaceFinished. result may be null.
bool TSearchSession::PreviewReplace(TReplacePreview& preview, TReplaceResult* result,
                                    std::string* refusal) {
    if (replaceActive_ || !controller_) return false;
    const std::string why = RunStateRefusal();
    if (!why.empty()) {
        if (refusal) *refusal = why;
        return false;
    }
    replaceCancel_ = false;
    replaceActive_ = true;
    // Every file goes to the preview, the left-out ones too: it shows them all.
    TReplaceResult outcome = ReplaceOnThisThread(&preview);
    replaceActive_ = false;
    if (result) *result = std::move(outcome);
    return true;
}

void TSearchSession::ReplaceProgress(int index, int total, PStringView fileName) {
    if (observer_) observer_->ReplaceProgress(index, total, PString(fileName));
}

// Ends a replace begun by StartReplace: waits for its thread, adds its lines to the report on the
// caller's thread and allows the next operation. It must not be called on the replace thread, for
// instance inside ReplaceFinished, because a thread cannot join itself.
TReplaceResult TSearchSession::CompleteReplace() {
    JoinReplace();
    TReplaceResult result;
    std::vector<PString> lines;
    {
        std::lock_guard<std::mutex> lock(replaceMutex_);
        result = std::move(replaceResult_);
        lines = std::move(replaceLines_);
        // Reset after the move, so another call returns an empty result and adds no lines twice.
        replaceResult_ = {};
        replaceLines_.clear();
    }
    for (const PString& line : lines) report_.Append(line);
    replaceActive_ = false;
    return result;
}

void TSearchSession::JoinReplace() {
    // Joining a thread that was not started or is already joined would throw, so this can be
    // called at any time.
    if (replaceThread_.joinable()) replaceThread_.join();
}

// The timeout covers only the wait for the engine; joining the replace thread has no limit. After
// false the controller is still there, and Close can be called again.
bool TSearchSession::Close(std::chrono::milliseconds timeout) {
    if (!controller_) return true;
    replaceCancel_ = true;
    // The replace thread uses the controller and the result list, so it has to end before either
    // is released.
    JoinReplace();
    controller_->StopSearch();
    if (!controller_->WaitIdle(timeout)) return false;
    FreeController();
    return true;
}

// Waits only for the engine to stop, and leaves the deletion of the run's files to the background
// queue. False means it did not stop in time, and the session still holds the controller.
bool TSearchSession::CloseInBackground(std::chrono::milliseconds timeout) {
    if (!controller_) return true;
    replaceCancel_ = true;
    JoinReplace();
    controller_->StopSearch();
    if (!controller_->WaitStopped(timeout)) return false;
    // The controller may outlive this session from here on, so it must no longer call back into
    // it.
    controller_->DetachObserver();
    // Its destructor waits for its writer (the files still to write and the last run's
    // to delete); the result list's files go after them.
    std::shared_ptr<TRunController> controller(std::move(controller_));
    // Folder, run number, file numbers and item count are captured as values now, so the task does
    // not touch the session, which may be gone when it runs.
    BackgroundFiles().Call([controller, folder = controller->TempFolder(),
                            runNo = controller->RunNo(), numbers = ResultFileNumbers(results_),
                            items = runWords_.Count(),
                            onDisk = controller->MatchFilesOnDisk()]() mutable {
        controller.reset();
        // Every file of the run held in memory at once, also those of files not in the
        // list; then what is on disk.
        HeldRunFiles().DropRun(folder, runNo);
        DeleteMatchFiles(folder, runNo, numbers, items, onDisk);
    });
    return true;
}

// Needs a controller that is still there. What the deletion requires is read from it first, since
// reset() destroys it; the files go last, so the controller can no longer be writing them.
void TSearchSession::FreeController() {
    const std::filesystem::path folder = controller_->TempFolder();
    const int runNo = controller_->RunNo();
    const bool onDisk = controller_->MatchFilesOnDisk();
    controller_.reset();
    // Every file of the run held in memory at once, also those of files the list does not
    // keep; then what is on disk.
    HeldRunFiles().DropRun(folder, runNo);
    DeleteResultTempFiles(results_, folder, runNo, runWords_.Count(), onDisk);
}
