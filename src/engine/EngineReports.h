#pragma once
// The reports that the walker and the queue worker send to their run controller.
// Each call is handled completely before it returns, so the sending thread waits
// while the controller handles it (and may read the worker's fields meanwhile).

#include <cstdint>
#include <string>

#include "text/PString.h"

// A file that passed its source's filters, as queued for the worker: full path,
// destination directory (ending in "/") and the source's "By File Name" flag.
struct TQueueEntry {
    PString FileName;
    PString DestDir;
    bool ByFileName = false;
    bool operator==(const TQueueEntry&) const = default;
};

// The payload text of a found file: path ";" destination ";" Y|N ";" Y|N ";".
PString PayloadText(const TQueueEntry& entry);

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

// Implemented by the run controller; called on the walker's and the worker's threads.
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
    // "QExProc;" code ";"
    virtual void WorkerCode(int code) = 0;
    // A search item ended early in a file because the expression engine failed
    // (match limit and the like); the matches counted before stand.
    virtual void EngineFailure(PStringView fileName, int itemIndex, const std::string& message) {
        (void)fileName, (void)itemIndex, (void)message;
    }
};
