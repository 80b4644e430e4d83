#pragma once
// A file's match files and candidates made when they are first asked for, by searching
// the file again with the run's items: a run that is only counted while it goes on (as
// the command line counts) still gives its views everything they read. What is made is
// what the run would have made from the file as it is when asked (a file changed since
// gives its new matches; one that is gone or unreadable gives none).
//
// Threads: every member may be called from any thread; a file's outputs are made once.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/FileSearcher.h"
#include "engine/HeldFiles.h"
#include "engine/RegexEngine.h"
#include "text/PString.h"

// What the search of one file leaves for the views.
struct TFileOutputs {
    // Per item number (1..) with records: its match record file's bytes.
    std::vector<std::pair<int, std::string>> RecordFiles;
    std::string MatchesFile;  // the matches file's bytes; empty when it has no line
    int32_t LineCount = 0;    // its lines
    PString MatchedTexts;     // the candidates' texts and lines, each with CR LF
    PString MatchedLines;
};

// The match record files of a match list (each item's accepted matches in list order,
// 8 bytes each: position and length), appended to files as (item number, bytes); items
// outside 0..itemCount - 1 are left out. counts: scratch memory.
void AppendRecordFiles(const std::vector<TMatchListRec>& matches, size_t itemCount,
                       std::vector<std::pair<int, std::string>>& files,
                       std::vector<size_t>& counts);

// Makes a file's outputs with one run's items and options (copied).
class TOutputsMaker {
public:
    TOutputsMaker(TFileSearcher searcher, TRegexOptions regex)
        : searcher_(std::move(searcher)), regex_(std::move(regex)) {}
    size_t ItemCount() const { return searcher_.Items().size(); }
    // The outputs of the file fileName (a full path).
    TFileOutputs Make(PStringView fileName) const;

private:
    TFileSearcher searcher_;
    TRegexOptions regex_;
};

// One file's outputs, made on first need. Each part is handed out once and then let go
// (its taker keeps it: the held files, the distinct lists); a part asked for again is
// made again.
class TLaterOutputs {
public:
    TLaterOutputs(std::shared_ptr<const TOutputsMaker> maker, PString fileName)
        : maker_(std::move(maker)), fileName_(std::move(fileName)) {}
    // Outputs already made (a file searched in full by the run itself): its candidates.
    explicit TLaterOutputs(TFileOutputs made) : outputs_(std::move(made)) { made_ = true; }
    // The bytes of file itemNo (0: the matches file); empty when there is none.
    std::string TakeFile(int itemNo) const;
    // The candidates' texts and lines (each with CR LF), appended.
    void TakeTexts(PString& texts, PString& lines) const;
    // The lines of the matches file.
    int32_t LineCount() const;
    size_t ItemCount() const { return maker_ ? maker_->ItemCount() : 0; }
    // The memory it holds until its outputs are made.
    size_t Size() const { return sizeof *this + fileName_.size() * sizeof(PChar); }

private:
    // Makes the outputs unless they are there and part (0..items: a file, items + 1:
    // the texts) was not handed out yet.
    void MakeLocked(size_t part) const;

    std::shared_ptr<const TOutputsMaker> maker_;
    PString fileName_;
    mutable std::mutex mutex_;
    mutable bool made_ = false;
    mutable TFileOutputs outputs_;
    mutable std::vector<bool> taken_;  // per part: handed out since the outputs were made
};

// One of those files (0: the matches file, 1..: an item's match record file) held as
// the outputs it comes from (THeldFiles).
std::shared_ptr<const TDeferredFile> LaterRunFile(std::shared_ptr<const TLaterOutputs> outputs,
                                                  int itemNo);
