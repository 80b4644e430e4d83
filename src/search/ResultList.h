#pragma once
// The result list of a run: one record per file with matches, in the order the files
// were added, plus the removed-names carry-over, the temporary files of the records
// and the four exports of the list. The widget that shows the list lives in the GUI.
// Owned by the project window (or the command line); not shared between threads.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/LaterOutputs.h"
#include "engine/OutputFiles.h"  // the temporary files' names
#include "text/PString.h"

// One matched file. Paths and names are kept whole.
struct TFoundFileRec {
    PString FileName;          // full path of the file
    PString TextPath;          // the text actually searched: the file or its converted text
    PString TargetDir;         // destination directory of the file
    PString FileType;          // type name of the file's extension, "" when there is none
    PString ShortName;         // name without directory
    int64_t FileSize = 0;      // 0 when the file is gone or is a directory
    int32_t MatchCount = 0;    // matches of all items together
    int32_t LineCount = 0;     // rows of the file's matches file
    int32_t FileNo = 0;        // position in the list; numbers the temporary files
    TDateTime ModifyDate = 0;  // last-write time, 0 when unknown
    bool Removed = false;      // the user took it out of the result
    bool MatchedByName = false;
    // Set when the file's match files are made when first read: LineCount is then -1
    // (MatchesLineCount gives it).
    std::shared_ptr<const TLaterOutputs> Later;
};

// The rows of the record's matches file: LineCount, or when its files are made when
// first read, the count of the lines made (made now if they were not yet).
int32_t MatchesLineCount(const TFoundFileRec& record);

struct TFoundFileResult;

// A file's size and modify time as the search found them when it read the file.
struct TFileSizeAndTime {
    int64_t Size = 0;  // 0 for a file that is not a regular one
    TDateTime Modified = 0;
};

class TResultList {
public:
    using Clock = std::chrono::steady_clock;

    TResultList();

    // Adds a record for a file with matches, looking up its size, date and type name;
    // the size and date are taken from known when given (the worker found them when it
    // read the file). Returns whether a record was added (not for an empty path).
    bool AddFoundFile(PStringView fullPath, PStringView textPath, bool matchedByName,
                      PStringView destDir, int32_t lineCount, int32_t matchCount,
                      const TFileSizeAndTime* known = nullptr);
    // The same for a file a run found (its size and time taken when it has them),
    // taking over its texts.
    bool AddFoundFile(TFoundFileResult&& found);

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const TFoundFileRec& operator[](int index) const { return *items_[static_cast<size_t>(index)]; }
    TFoundFileRec& operator[](int index) { return *items_[static_cast<size_t>(index)]; }

    // Frees every record (the removed names are collected before, by the caller).
    void Clear();

    // Appends the FileName of every removed record to names, skipping names it has.
    void CollectRemovedNames(std::vector<PString>& names) const;
    // Marks removed every record whose FileName is in names; returns how many it marked.
    int ApplyRemovedNames(const std::vector<PString>& names);

    // The view adds its rows in batches: records [RecordsShown(), Count()) are not shown
    // yet. A batch is due when at least two wait and more than 5 s passed since the last.
    int RecordsShown() const { return shown_; }
    bool ViewUpdateDue(Clock::time_point now) const;
    void NoteViewUpdated(Clock::time_point now);

private:
    // Completes rec (name, size, date, type, number) and appends it.
    void Append(std::unique_ptr<TFoundFileRec> rec, const TFileSizeAndTime* known);

    std::vector<std::unique_ptr<TFoundFileRec>> items_;
    int shown_ = 0;
    Clock::time_point lastViewUpdate_;
};

// The type name of a file name's extension from the MIME database ("" when unknown).
PString FileTypeName(PStringView fileName);


// Deletes the matches file and the match record files of items 1..itemCount of every
// record (only those held in memory when the run wrote none to disk: onDisk false).
// Missing files and failures are ignored.
void DeleteResultTempFiles(const TResultList& list, const std::filesystem::path& tempDir, int runNo,
                           int itemCount, bool onDisk = true);
// The file numbers of the records, in the list's order (what DeleteMatchFiles takes).
std::vector<int32_t> ResultFileNumbers(const TResultList& list);

enum class TExportKind {
    NamesOnly,     // "Text File (Only file names with out file paths)"
    FullNames,     // "Text File (Only file names with file paths)"
    DetailedText,  // "Text File (Detailed list)"
    DetailedCsv,   // "CSV File (Detailed list)"
};

// The menu text and the save dialog's filter of an export.
PString ExportCaption(TExportKind kind);
PString ExportFilter(TExportKind kind);
// fileName with ".txt" (".csv" for the CSV export) added when it has no extension.
PString ExportFileName(PStringView fileName, TExportKind kind);

// The lines of an export, from every record not removed, in list order.
std::vector<PString> ExportLines(const TResultList& list, TExportKind kind);

// Writes the lines as UTF-16LE with a byte-order mark, each line ending with CR LF.
// The file appears whole or not at all. On failure *error holds the reason.
bool WriteExport(const TResultList& list, TExportKind kind, PStringView fileName,
                 std::string* error);
