#pragma once
// The report of a search run: a plain-text log built line by line from plain data
// (the project's lists, the settings, the run's counters and times). The run
// controller writes its sections in order; the project window shows Lines() and the
// command line prints Text(). Not shared between threads.

#include <cstdint>
#include <vector>

#include "engine/EngineReports.h"
#include "text/PString.h"

class TSrcFileList;
class TWordList;
struct TAppDefRec;

// The counters of one run that its summary reports.
struct TSearchCounters {
    int64_t ScannedCount = 0;       // files the walker considered
    int64_t PatternMatchCount = 0;  // files that passed a source's filters
    int64_t FilesWithMatches = 0;   // files added to the result list
    int64_t TotalMatches = 0;       // matches in those files
    int64_t UnreadableCount = 0;    // files that could not be read
};

class TSearchReport {
public:
    void Clear() { lines_.clear(); }
    const std::vector<PString>& Lines() const { return lines_; }
    // Every line followed by CR LF.
    PString Text() const;

    // Appends a text; each CR LF (or lone CR or LF) in it starts a new line, so a
    // text ending in CR LF adds an empty last line.
    void Append(PStringView text);

    // "Search operation is started at <date-time>."
    void AddStartLine(TDateTime startTime);
    // The header of a run started from the single-item page: the operation type,
    // "Searching Properties", "File Sources" and one block per file source.
    void AddRunHeader(int projectMode, const TSrcFileList& sources);
    // "Search and Replace Informations", one block per search item and, when an item
    // uses a regular expression, the expression options of settings.
    void AddSearchItems(int projectMode, const TWordList& items, const TAppDefRec& settings);
    // The closing lines: the counters, the end time now and the time taken since start.
    void AddSummary(const TSearchCounters& counters, TDateTime startTime, TDateTime now);

private:
    std::vector<PString> lines_;
};

// The report's line of a file that could not be read: "Can not reading file "path".";
// of a folder (its path ends in "/"): "Can not read folder "path/" (reason)."
PString ReadErrorText(const TReadError& error);

// Replaces every occurrence of placeholder in text by value, scanning forward (a
// value is never searched again for the same placeholder). ignoreCase compares
// ASCII letters without regard to case.
void ReplacePlaceholder(PString& text, PStringView placeholder, PStringView value,
                        bool ignoreCase = false);
