/*
 * Keeps the contents of run files in memory, found by folder key and run number in runs_, then by
 * file and item number as indexes into that run's table. Each member that names a file takes
 * mutex_ and looks it up again, because a change to the tables can move what a pointer from an
 * earlier lookup refers to. Both ways of putting a file end in PutHeld, which checks the bound and
 * keeps bytes_ and count_ in step with the slots. Replaced or dropped contents move into locals
 * declared before the lock, so their memory is freed after the mutex is released.
 */
#include "engine/HeldFiles.h"

#include <algorithm>

// Drops trailing slashes so that "/a/b/" and "/a/b" give one key; the size test keeps the root "/"
// from becoming empty. Nothing else is normalised, so "/a/./b" is another key.
std::string THeldFiles::FolderKey(const std::filesystem::path& folder) {
    std::string key = folder.native();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

THeldFiles::TRun* THeldFiles::RunOf(const std::string& folder, int runNo) {
    for (TRun& run : runs_)
        if (run.RunNo == runNo && run.Folder == folder) return &run;
    return nullptr;
}

const THeldFiles::TRun* THeldFiles::RunOf(const std::string& folder, int runNo) const {
    for (const TRun& run : runs_)
        if (run.RunNo == runNo && run.Folder == folder) return &run;
    return nullptr;
}

// Null means the table has no place for these numbers, while a pointer to an empty optional means
// a place with no file, so callers test both. The pointer holds only under the lock and until
// runs_ or the run's table changes.
std::optional<THeldFiles::THeld>* THeldFiles::Slot(TRun* run, int fileNo, int itemNo) const {
    if (!run || fileNo < 0 || itemNo < 0 || static_cast<size_t>(fileNo) >= run->Files.size())
        return nullptr;
    auto& items = run->Files[static_cast<size_t>(fileNo)];
    if (static_cast<size_t>(itemNo) >= items.size()) return nullptr;
    return &items[static_cast<size_t>(itemNo)];
}

bool THeldFiles::Put(const std::filesystem::path& folder, int runNo, int fileNo, int itemNo,
                     std::string& bytes) {
    THeld held{.Bytes = std::move(bytes), .Deferred = nullptr};
    if (PutHeld(folder, runNo, fileNo, itemNo, held)) {
        // A moved-from string has an unspecified value, so it is emptied explicitly for the
        // caller.
        bytes.clear();
        return true;
    }
    // PutHeld moves from held only when it succeeds, so after a refusal the content is still there
    // to hand back.
    bytes = std::move(held.Bytes);
    return false;
}

bool THeldFiles::Put(const std::filesystem::path& folder, int runNo, int fileNo, int itemNo,
                     std::shared_ptr<const TDeferredFile>& file) {
    if (!file) return false;
    THeld held{.Bytes = {}, .Deferred = std::move(file)};
    if (PutHeld(folder, runNo, fileNo, itemNo, held)) return true;
    file = std::move(held.Deferred);
    return false;
}

bool THeldFiles::PutHeld(const std::filesystem::path& folder, int runNo, int fileNo, int itemNo,
                         THeld& held) {
    if (fileNo < 0 || itemNo < 0) return false;
    const std::string key = FolderKey(folder);
    THeld dropped;  // freed outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    TRun* run = RunOf(key, runNo);
    std::optional<THeld>* slot = Slot(run, fileNo, itemNo);
    // What the slot counts for now is taken off first, so a replacement is charged only for the
    // difference. With a bound of 100, 90 held and 30 in the slot, a new size of 35 gives 95 and
    // fits; 45 gives 105 and is refused, which leaves 60 held.
    const size_t before = slot && *slot ? (*slot)->Size() : 0;
    const size_t size = held.Size();
    if (bytes_ - before + size > maxBytes_) {
        // The old content goes even though the new one is refused, or readers would go on finding
        // outdated bytes here.
        if (slot && *slot) {
            dropped = std::move(**slot);
            slot->reset();
            bytes_ -= before;
            --count_;
            --run->Count;
        }
        return false;
    }
    // The run is added only once the file is known to fit, so a refusal creates no empty run. With
    // no run, slot is null too, so nothing points into the vector when push_back moves its
    // elements.
    if (!run) {
        runs_.push_back({.Folder = key, .RunNo = runNo, .Count = 0, .Files = {}});
        run = &runs_.back();
    }
    // The table grows just far enough: file 3, item 2 in a new run makes four rows and three
    // places in the last, of which only the final one is filled.
    if (!slot) {
        if (static_cast<size_t>(fileNo) >= run->Files.size())
            run->Files.resize(static_cast<size_t>(fileNo) + 1);
        auto& items = run->Files[static_cast<size_t>(fileNo)];
        if (static_cast<size_t>(itemNo) >= items.size())
            items.resize(static_cast<size_t>(itemNo) + 1);
        slot = &items[static_cast<size_t>(itemNo)];
    }
    if (*slot) {
        dropped = std::move(**slot);
    } else {
        ++count_;
        ++run->Count;
    }
    bytes_ = bytes_ - before + size;
    *slot = std::move(held);
    return true;
}

std::optional<std::string> THeldFiles::Find(const std::filesystem::path& folder, int runNo,
                                            int fileNo, int itemNo) {
    const std::string key = FolderKey(folder);
    std::shared_ptr<const TDeferredFile> deferred;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto* slot = Slot(RunOf(key, runNo), fileNo, itemNo);
        if (!slot || !*slot) return std::nullopt;
        if (!(*slot)->Deferred) return (*slot)->Bytes;
        deferred = (*slot)->Deferred;
    }
    // Made outside the lock, then kept in its place unless the file changed meanwhile or
    // its bytes do not fit.
    std::string bytes = deferred->Bytes();
    // The mutex was free while the bytes were made, so the slot may have been replaced, dropped or
    // converted by another thread. Comparing pointers tells: deferred keeps its object alive, so
    // no newer one can have the same address. The subtraction needs Size() to return the same
    // number as when the file was put.
    std::lock_guard<std::mutex> lock(mutex_);
    auto* slot = Slot(RunOf(key, runNo), fileNo, itemNo);
    if (slot && *slot && (*slot)->Deferred == deferred &&
        bytes_ - deferred->Size() + bytes.size() <= maxBytes_) {
        bytes_ = bytes_ - deferred->Size() + bytes.size();
        (*slot)->Bytes = bytes;
        (*slot)->Deferred.reset();  // freed with deferred, after the lock
    }
    return bytes;
}

bool THeldFiles::Contains(const std::filesystem::path& folder, int runNo, int fileNo,
                          int itemNo) const {
    const std::string key = FolderKey(folder);
    std::lock_guard<std::mutex> lock(mutex_);
    // The cast only lets the const lookup share Slot, which changes nothing in the run.
    auto* slot = Slot(const_cast<TRun*>(RunOf(key, runNo)), fileNo, itemNo);
    return slot && slot->has_value();
}

void THeldFiles::Drop(const std::filesystem::path& folder, int runNo, int fileNo, int itemNo) {
    const std::string key = FolderKey(folder);
    std::optional<THeld> dropped;  // freed outside the lock
    TRun emptied;
    std::lock_guard<std::mutex> lock(mutex_);
    TRun* run = RunOf(key, runNo);
    auto* slot = Slot(run, fileNo, itemNo);
    if (!slot || !*slot) return;
    bytes_ -= (*slot)->Size();
    --count_;
    dropped = std::move(*slot);
    // Moving from an optional leaves it engaged, so without the reset the slot would still count
    // as held.
    slot->reset();
    if (--run->Count == 0) {  // its last file: the run goes too
        emptied = std::move(*run);
        // Erasing shifts the later runs down, so run and slot must not be used after this.
        runs_.erase(runs_.begin() + (run - runs_.data()));
    }
}

void THeldFiles::DropRun(const std::filesystem::path& folder, int runNo) {
    const std::string key = FolderKey(folder);
    TRun dropped;  // freed outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = std::find_if(runs_.begin(), runs_.end(), [&](const TRun& run) {
        return run.RunNo == runNo && run.Folder == key;
    });
    if (it == runs_.end()) return;
    // bytes_ has no subtotal per run, so the sizes are added up from the slots; the number of
    // files is known from Count.
    for (const auto& items : it->Files)
        for (const auto& file : items)
            if (file) bytes_ -= file->Size();
    count_ -= it->Count;
    dropped = std::move(*it);
    runs_.erase(it);
}

// Lowering the bound evicts nothing: bytes_ may stay above it, and puts are refused until the
// total with the new file fits again.
size_t THeldFiles::SetMaxBytes(size_t maxBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t before = maxBytes_;
    maxBytes_ = maxBytes;
    return before;
}

size_t THeldFiles::Bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

size_t THeldFiles::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

// Built on the first call; the language makes that initialisation safe when several threads arrive
// together.
THeldFiles& HeldRunFiles() {
    static THeldFiles files;
    return files;
}
