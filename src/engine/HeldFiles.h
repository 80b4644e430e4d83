#pragma once
// Temporary files of the runs kept in memory instead of on disk: a run's match record
// and matches files are a few bytes to a few kilobytes each, and creating (then
// deleting) thousands of them costs more than the search that found them. The held
// files keep their whole paths as names; a reader asks here first and then on disk
// (ReadRunFile). The total is bounded: a file that does not fit is written to disk as
// before.
//
// Threads: every member may be called from any thread.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class THeldFiles {
public:
    explicit THeldFiles(size_t maxBytes = size_t{64} << 20) : maxBytes_(maxBytes) {}
    THeldFiles(const THeldFiles&) = delete;
    THeldFiles& operator=(const THeldFiles&) = delete;

    // Holds bytes (moved from) as the file path, replacing what it held under path.
    // False when they do not fit under the bound: bytes are left as they were and
    // nothing is held under path any more.
    bool Put(std::string path, std::string& bytes);
    // The bytes held as path, or null.
    std::shared_ptr<const std::string> Find(const std::string& path) const;
    bool Contains(const std::string& path) const { return Find(path) != nullptr; }
    // Forgets path (nothing happens when it is not held).
    void Drop(const std::string& path);
    // Forgets every path that starts with one of prefixes (a whole run's files at once,
    // without building each name).
    void DropStartingWith(const std::string& prefix1, const std::string& prefix2);
    size_t Bytes() const;
    size_t Count() const;
    // The bound for the files put from now on; returns the one before.
    size_t SetMaxBytes(size_t maxBytes);

private:
    size_t maxBytes_;  // guarded by mutex_
    mutable std::mutex mutex_;  // guards the members below
    std::unordered_map<std::string, std::shared_ptr<const std::string>> files_;
    size_t bytes_ = 0;
};

// The process's held files (64 MB).
THeldFiles& HeldRunFiles();
