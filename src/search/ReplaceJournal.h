#pragma once
// The undo journal of replace runs. Before a replace overwrites a file, the journal keeps
// its bytes, permissions and modification time in a folder of that run; a manifest names
// every file the run wrote with the size and SHA-256 of its old and its new content (and
// the files the run created). Undoing a run puts every file back byte for byte with its
// permissions and time, through the atomic writer, and removes the files it created; a
// file whose content is no longer what the run wrote is refused and named, the others
// are still restored. The journal keeps the newest runs within its limits.
// The writer runs on the replace's thread; the rest on any one thread at a time.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "search/ReplaceRun.h"

class TResultList;

struct TJournalLimits {
    int MaxRuns = 20;
    int64_t MaxBytes = int64_t(1) << 30;
};

// The limits of the settings ("JournalMaxRuns", "JournalMaxMB"); defaults where unset.
TJournalLimits JournalLimitsFromSettings();
// $XDG_DATA_HOME/Plurevo/journal, $XDG_DATA_HOME defaulting to ~/.local/share.
std::filesystem::path DefaultJournalFolder();

// Keeps the old content of every file a replace run overwrites, before it is written.
class TReplaceJournal : public TReplaceWriter {
public:
    TReplaceJournal(std::filesystem::path folder, TJournalLimits limits);

    // Fails a file whose old content cannot be kept (it is then not overwritten).
    Action BeforeWrite(const TReplaceFileNote& note, const std::filesystem::path& target,
                       std::string_view original, std::string_view replaced,
                       PString* reason) override;
    void AfterWrite(const std::filesystem::path& target, bool written) override;

    // After the run: writes the manifest and drops the oldest runs beyond the limits. A
    // run that wrote nothing leaves nothing. False with *error set.
    bool Finish(std::string* error);
    // The run's folder name ("" until a file was kept).
    const std::string& RunName() const { return runName_; }

    struct TEntry {
        std::filesystem::path Target;
        bool Existed = false;
        std::string Copy;  // file name of the old content in the run folder
        int64_t OldSize = 0, NewSize = 0;
        std::string OldHash, NewHash;  // SHA-256, hex
        uint32_t Mode = 0;
        int64_t MTimeSec = 0, MTimeNsec = 0;
        bool Written = false;
    };

private:
    std::filesystem::path folder_;
    TJournalLimits limits_;
    std::string runName_;
    int64_t keptBytes_ = 0;
    std::vector<TEntry> entries_;
};

// The bytes that the existing targets of list's records (those not removed) hold: what
// a journal of a replace over the list keeps.
int64_t JournalBytesNeeded(const TResultList& list);

struct TJournalRun {
    std::string Name;
    int Files = 0;
    int64_t Bytes = 0;  // of the kept old contents
    bool Undone = false;
};
// The runs of the journal folder, oldest first.
std::vector<TJournalRun> ListJournal(const std::filesystem::path& folder);

struct TUndoResult {
    std::string Run;                             // the run undone; "" when there was none
    std::vector<std::string> Restored, Removed;  // paths as their bytes
    std::vector<std::pair<std::string, std::string>> Refused;  // path, why
    std::string Error;                                         // the run could not be read
};
// Undoes run name of the journal folder; "" undoes the newest run not undone yet.
TUndoResult UndoReplace(const std::filesystem::path& folder, const std::string& name);
