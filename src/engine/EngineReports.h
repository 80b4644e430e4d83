#pragma once
// The reports that the walker and the queue worker send to their run controller. Each
// report is a value that says everything about what it reports; the receiver never
// reads the sender's fields. Each call is handled completely before it returns, so the
// sending thread waits while the controller handles it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "engine/FolderHandle.h"
#include "engine/LaterOutputs.h"
#include "text/PString.h"

// A file that passed its source's filters, as queued for the worker: full path,
// destination directory (ending in "/") and the source's "By File Name" flag. Folder,
// when the walk shares it, is the file's folder opened (the file is opened relative to
// it); it is no part of what the entry is.
struct TQueueEntry {
    TQueueEntry() = default;
    TQueueEntry(PString fileName, PString destDir, bool byFileName = false,
                std::shared_ptr<const TFolderHandle> folder = nullptr)
        : FileName(std::move(fileName)),
          DestDir(std::move(destDir)),
          ByFileName(byFileName),
          Folder(std::move(folder)) {}
    PString FileName;
    PString DestDir;
    bool ByFileName = false;
    std::shared_ptr<const TFolderHandle> Folder;
    bool operator==(const TQueueEntry& other) const {
        return FileName == other.FileName && DestDir == other.DestDir &&
               ByFileName == other.ByFileName;
    }
};

// The payload text of a found file: path ";" destination ";" Y|N ";" Y|N ";".
PString PayloadText(const TQueueEntry& entry);

// A file whose text could not be had: its full path and why.
struct TReadError {
    PString Path;
    PString Reason;
    bool operator==(const TReadError&) const = default;
};

// A file with matches, as the worker finished it.
struct TFileDone {
    PString FileName;  // full path
    PString TextPath;  // the text that was searched (the file, or its converted text)
    PString DestDir;   // destination directory (ends in "/")
    bool ByFileName = false;
    bool Converted = false;  // the text came from a document conversion
    int32_t FileNo = 0;      // numbers the file's temporary files
    int32_t RunNo = 0;
    int32_t MatchTotal = 0;        // matches of the counted items
    int32_t MatchesLineCount = 0;  // lines of its matches file (0 when none is written; -1: Later)
    std::filesystem::path MatchesFile;  // the matches file; empty when none is written
    // An item with "Stop after first file" matched: the run ends after this file.
    bool StopsRun = false;
    // The candidates' texts and lines, each followed by CR LF, gathered since the
    // previous file with matches (a file without a counted match hands its candidates
    // on to the next one that has one).
    PString MatchedTexts;
    PString MatchedLines;
    // The file's size (0 when it is not a regular file) and modify time, asked on the
    // descriptor it was read from. HasSizeAndTime is false when the run did not ask for
    // them or the file itself was not read (matched by name, a converted document).
    bool HasSizeAndTime = false;
    int64_t FileSize = 0;
    TDateTime ModifyDate = 0;
    // A run that defers its match files: the file's candidates (MatchedTexts and
    // MatchedLines are then empty), and its match files when MatchesLineCount is -1
    // (the line count is Later's).
    std::shared_ptr<const TLaterOutputs> Later;
};

// The worker's event codes ("QExProc").
enum TWorkerCode : int {
    wcTakeFile = 0,
    wcBlockRead = 1,
    wcFileMatched = 3,
    wcReadError = 4,
    wcQueueEmpty = 5,
    wcInactive = 6,
    wcConvertWord = 7,
    wcConvertExcel = 8,
    wcConvertPdf = 9,
};

// Implemented by the run controller; called on the walker's and the worker's threads. The
// walker's reports (FileFound, FileScanned, ScanCounter, WalkReady, FolderDone,
// SourceStarted) come from
// one thread at a time, in walk order.
class TEngineReports {
public:
    virtual ~TEngineReports() = default;
    // "FileFound;" payload ";"
    virtual void FileFound(const TQueueEntry& entry) = 0;
    // "FileScanned;;"
    virtual void FileScanned() = 0;
    // "scCounter;" n ";" (n a multiple of 10)
    virtual void ScanCounter(int32_t fileCount) = 0;
    // "Ready;;"
    virtual void WalkReady() = 0;
    // The walker has finished a folder (or a file named as a source), also one whose
    // listing a pause or a stop cut short: a receiver that gathers the files found hands
    // them on now. Walker thread.
    virtual void FolderDone() {}
    // The walker begins to walk a source: the files it finds until the next call all have
    // different paths. Walker thread.
    virtual void SourceStarted() {}
    // The worker's progress: code 0 (took file), 1 (read a block of it), 7, 8, 9 (asks
    // for its conversion), with the file concerned; 5 (found its queue empty) and 6 (has
    // stopped itself after a stopping item matched), with an empty file.
    virtual void WorkerProgress(int code, const PString& file) = 0;
    // Code 3: a file with matches, with everything about it.
    virtual void FileDone(const TFileDone& done) = 0;
    // Code 4: a file that could not be read.
    virtual void FileFailed(const TReadError& error) = 0;
    // A search item ended early in a file because the expression engine failed
    // (match limit and the like); the matches counted before stand.
    virtual void EngineFailure(PStringView fileName, int itemIndex, const std::string& message) {
        (void)fileName, (void)itemIndex, (void)message;
    }
};
