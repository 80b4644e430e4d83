#pragma once
// A file source (TSrcFileSelRec) and the owning, ordered list of them.

#include <cstdint>
#include <memory>
#include <vector>

#include "text/PString.h"

struct TSrcFileSelRec {
    PString SourceDir;    // ends with the path separator
    PString DestDir;      // ends with the path separator, may be empty in search modes
    PString IncludeMask;  // 'D': ";"-separated patterns; 'F': the bare file name
    PString ExcludeMask;  // 'D': ";"-separated patterns; 'F': empty
    char SourceKind = 'D';  // 'F' one file, 'D' a directory
    char SubDirs = 'N';     // 'Y' or 'N'; always 'N' for 'F'
    int64_t MinSize = 0;    // bytes, 0 = no bound
    int64_t MaxSize = 0;    // bytes, 0 = no bound
    int32_t DateChoice = 0;  // 0 "Any time" .. 7 "Custom"
    TDateTime ModifiedAfter = 0;
    TDateTime ModifiedBefore = 0;
    bool ByFileName = false;

    bool operator==(const TSrcFileSelRec&) const = default;
};

// The "File modified dates" entries, index = DateChoice.
const std::vector<const char*>& DateChoiceEntries();

// The file sources of a project, in the user's order.
class TSrcFileList {
public:
    // A negative or out-of-range index appends, otherwise overwrites in place.
    // Returns the index written.
    int AddOrUpdate(int index, const TSrcFileSelRec& rec);
    void Remove(int index);
    void Move(int from, int to);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const TSrcFileSelRec& operator[](int index) const { return *items_[static_cast<size_t>(index)]; }
    TSrcFileSelRec& operator[](int index) { return *items_[static_cast<size_t>(index)]; }

private:
    std::vector<std::unique_ptr<TSrcFileSelRec>> items_;
};
