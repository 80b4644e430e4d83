#pragma once
// The replace run: applies the project's replacements to every file of the result
// list that is not removed and writes each changed file into its destination folder.
// Each file is read as the search read it, the items are applied one after the other
// in list order, and the result keeps the file's encoding and its own line breaks, so
// that only the replaced stretches differ. A file is written to a temporary file beside
// the target and renamed over it when complete: every target is either old or new.
// Before anything is written every file is mapped to its target: a file whose target
// is another file's target, or another listed file still to be read, is refused, and
// so is a read-only target. A match changes exactly the bytes it covers (line-break
// characters the decoded text adds map to none), and a target that already holds the
// result is not rewritten. One failing file is named with its reason and the run goes
// on.

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FileSearcher.h"
#include "engine/FindMatches.h"
#include "engine/RegexEngine.h"
#include "model/WordObj.h"
#include "text/PString.h"

class TResultList;
class TWordList;
class TReplaceWriter;
struct TFoundFileRec;

// What a run needs besides the result list.
struct TReplaceSetup {
    std::vector<TWordObj> Items;  // the project's search items, in list order
    TDateTime StartTime = 0;      // the search's start, for the "@sv" date and time tokens
    TRegexOptions Regex;          // the expression options of the settings
    TReplaceWriter* Writer = nullptr;  // sees every write first; null: none
};

// The setup of a replace run after a search that began at startTime with items and
// the expression options regex.
TReplaceSetup MakeReplaceSetup(const TWordList& items, TDateTime startTime,
                               const TRegexOptions& regex);

// One file of the run's outcome.
struct TReplaceFileNote {
    PString FileName;      // the listed file
    PString Target;        // the file written, or the one that was to be written
    PString Reason;        // why it was skipped or failed; empty for a written file
    int Replacements = 0;  // replaced stretches (written files)
};

struct TReplaceResult {
    std::vector<TReplaceFileNote> Written;
    std::vector<TReplaceFileNote> Skipped;
    std::vector<TReplaceFileNote> Failed;
    bool Cancelled = false;
    int NotReached = 0;  // files left untouched because the run was cancelled
    double Seconds = 0;  // time the run took
};

// Progress and cancel of a run; called on the thread that runs it.
class TReplaceObserver {
public:
    virtual ~TReplaceObserver() = default;
    // Before each file: index of the file among the total files to replace (0-based).
    virtual void ReplaceProgress(int index, int total, PStringView fileName) = 0;
    // Asked between files and between the steps of one; true ends the run, leaving the
    // file being replaced as it was. A stop signal (StopSignals.h) ends it as well.
    virtual bool ReplaceCancelled() = 0;
};

// Sees each file a run is about to write, before the write: a preview takes the write
// instead, an undo journal keeps the target's old content first. Called on the thread
// that runs the replace.
class TReplaceWriter {
public:
    enum class Action {
        Write,  // the run writes the file
        Taken,  // the writer has dealt with it: counted as written, nothing is written
        Fail,   // the file fails with the writer's reason; nothing is written
        Skip,   // the file is skipped with the writer's reason; nothing is written
    };
    virtual ~TReplaceWriter() = default;
    // note: the listed file, its target and replacements; target: the file to be
    // written (links resolved; it may exist); original: the listed file's bytes;
    // replaced: the bytes target is to get.
    virtual Action BeforeWrite(const TReplaceFileNote& note, const std::filesystem::path& target,
                               std::string_view original, std::string_view replaced,
                               PString* reason) = 0;
    // After the run wrote target (written: whether the write succeeded).
    virtual void AfterWrite(const std::filesystem::path& target, bool written) {
        (void)target, (void)written;
    }
    // True for a writer that takes every write (its report says "would write").
    virtual bool WritesNothing() const { return false; }
};

class TReplaceRun {
public:
    explicit TReplaceRun(TReplaceSetup setup);
    ~TReplaceRun();
    TReplaceRun(const TReplaceRun&) = delete;
    TReplaceRun& operator=(const TReplaceRun&) = delete;

    // Replaces every record of list that is not removed, in list order. observer may be
    // null. Runs on the calling thread; the list must not change meanwhile.
    TReplaceResult Run(const TResultList& list, TReplaceObserver* observer = nullptr);

    // The replaced bytes of one file (fileName expands the "@sv" tokens). Returns false
    // with *reason set when the file cannot be replaced; count: replaced stretches.
    bool ReplaceBytes(std::string_view original, PStringView fileName, std::string& out, int& count,
                      PString* reason);

private:
    // Replaces one record; the outcome goes into result. refusal: why its target must
    // not be written (another file's target or text), empty when it may; skipIt: the
    // refusal is a skip (the file is listed again), not a failure.
    void ReplaceFile(const TFoundFileRec& rec, PStringView refusal, bool skipIt,
                     TReplaceResult& result);
    // True once the observer of the file being replaced has asked to cancel.
    bool CancelledNow();

    TReplaceSetup setup_;
    TFileSearcher searcher_;  // holds the items (moved out of setup_): "@sv", bounds
    std::unique_ptr<TRegexEngine> regex_;
    TFindContext context_;
    TReplaceObserver* observer_ = nullptr;  // while a file of Run is replaced
    bool cancelledInFile_ = false;
    std::set<std::filesystem::path> cleanedFolders_;  // leftover temporaries removed there
};

// Why the run leaves a record alone whatever its content (matched by name, searched
// through a converted text, no destination); empty when it is replaced.
PString NotReplacedReason(const TFoundFileRec& rec);

// The report lines of a run, appended after the search summary: the files written,
// skipped and failed (with their reasons) and the time the run took.
std::vector<PString> ReplaceReportLines(const TReplaceResult& result);
