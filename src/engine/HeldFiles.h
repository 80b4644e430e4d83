#pragma once
// Temporary files of the runs kept in memory instead of on disk: a run's match record
// and matches files are a few bytes to a few kilobytes each, and creating (then
// deleting) thousands of them costs more than the search that found them. A held file
// is known by the names of its run's files: folder, run number, file number and item
// number (0 for the matches file, 1.. for an item's match record file). Readers ask
// here first and then on disk (ReadRunFile and its kin in OutputFiles). The total is
// bounded: a file that does not fit is written to disk as before. A file may be held
// as the data its bytes are made from (TDeferredFile) when making them costs more than
// keeping that data: its bytes are made when it is first read, and kept from then on
// when they fit.
//
// Threads: every member may be called from any thread.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A held file's content made when it is first read. Any thread.
class TDeferredFile {
public:
    virtual ~TDeferredFile() = default;
    // The file's bytes.
    virtual std::string Bytes() const = 0;
    // The memory it holds, counted against the bound.
    virtual size_t Size() const = 0;
};

class THeldFiles {
public:
    explicit THeldFiles(size_t maxBytes = size_t{64} << 20) : maxBytes_(maxBytes) {}
    THeldFiles(const THeldFiles&) = delete;
    THeldFiles& operator=(const THeldFiles&) = delete;

    // Holds bytes (moved from) as that file, replacing what it held for it. False when
    // they do not fit under the bound: bytes are left as they were and nothing is held
    // for the file any more.
    bool Put(const std::filesystem::path& folder, int runNo, int fileNo, int itemNo,
             std::string& bytes);
    // The same for a file whose bytes are made when it is first read; file is left as it
    // was when it does not fit.
    bool Put(const std::filesystem::path& folder, int runNo, int fileNo, int itemNo,
             std::shared_ptr<const TDeferredFile>& file);
    // A copy of the bytes held as that file, or nothing. A file held as the data of its
    // bytes is made now, and held as its bytes from then on when they fit.
    std::optional<std::string> Find(const std::filesystem::path& folder, int runNo, int fileNo,
                                    int itemNo);
    bool Contains(const std::filesystem::path& folder, int runNo, int fileNo, int itemNo) const;
    // Forgets that file (nothing happens when it is not held).
    void Drop(const std::filesystem::path& folder, int runNo, int fileNo, int itemNo);
    // Forgets every file of a run at once.
    void DropRun(const std::filesystem::path& folder, int runNo);
    size_t Bytes() const;
    size_t Count() const;
    // The bound for the files put from now on; returns the one before.
    size_t SetMaxBytes(size_t maxBytes);

private:
    struct THeld {
        std::string Bytes;
        std::shared_ptr<const TDeferredFile> Deferred;  // set: Bytes are not made yet
        size_t Size() const { return Deferred ? Deferred->Size() : Bytes.size(); }
    };
    struct TRun {
        std::string Folder;  // as FolderKey gives it
        int RunNo = 0;
        size_t Count = 0;  // files held
        // [file number][item number]
        std::vector<std::vector<std::optional<THeld>>> Files;
    };
    static std::string FolderKey(const std::filesystem::path& folder);
    TRun* RunOf(const std::string& folder, int runNo);
    const TRun* RunOf(const std::string& folder, int runNo) const;
    std::optional<THeld>* Slot(TRun* run, int fileNo, int itemNo) const;
    bool PutHeld(const std::filesystem::path& folder, int runNo, int fileNo, int itemNo,
                 THeld& held);

    mutable std::mutex mutex_;  // guards the members below
    size_t maxBytes_;
    std::vector<TRun> runs_;  // a few: each window's current run and the one before
    size_t bytes_ = 0;
    size_t count_ = 0;
};

// The process's held files (64 MB).
THeldFiles& HeldRunFiles();
