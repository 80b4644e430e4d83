#pragma once
// Writing a file so that it is always either its old or its new content: the bytes go
// to a uniquely named temporary file in the target's folder, are flushed to disk and
// the temporary is renamed over the target. Every file the program writes in a user's
// folder goes through here. Any thread; two writers never share a temporary name.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Where a write failed: making the temporary file in the folder, or any later step
// (writing, flushing, renaming).
enum class TAtomicWriteStep { None, Create, Write };

// The outcome of a write: success, or the errno of the failing step and the file it was
// for. Nothing was changed when it failed.
struct TAtomicWriteResult {
    int Error = 0;  // 0 on success
    TAtomicWriteStep Step = TAtomicWriteStep::None;
    std::filesystem::path Where;  // the target, symbolic links resolved

    explicit operator bool() const { return Error == 0; }
    // The system's text for Error ("Permission denied").
    std::string ErrorText() const;
    // "<Where>: <ErrorText>", as one line for a message.
    std::string Reason() const;
};

struct TAtomicWriteOptions {
    // The permission bits the file gets. Unset: those of the existing target (and its
    // owner where the process may set it), or 0666 less the umask for a new file.
    std::optional<mode_t> Mode;
    // Whether the bytes and the rename are flushed to the disk before Commit returns.
    // Off only for the program's own scratch files, which a crash makes useless anyway.
    bool Durable = true;
};

// A file being written: Open makes the temporary, Write appends, Commit puts it in
// place. Destroyed without a successful Commit, it removes the temporary and leaves the
// target as it was. A symbolic link target is written through: the file it points to
// is replaced and the link stays.
class TAtomicFile {
public:
    explicit TAtomicFile(std::filesystem::path target, TAtomicWriteOptions options = {});
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    TAtomicWriteResult Open();
    TAtomicWriteResult Write(std::string_view bytes);
    TAtomicWriteResult Commit();
    // Gives up: the temporary is removed, the target stays as it was.
    void Discard();

    // The temporary file's name while it exists (for tests), else empty.
    const std::filesystem::path& TemporaryName() const { return temp_; }

private:
    TAtomicWriteResult Fail(TAtomicWriteStep step, int error);

    std::filesystem::path target_;
    TAtomicWriteOptions options_;
    std::filesystem::path temp_;
    int fd_ = -1;
    int liveSlot_ = -1;          // where temp_ is registered for RemoveLiveTemporaries
    TAtomicWriteResult failed_;  // the first failure; every later call returns it
};

// Writes bytes as the whole content of target through a TAtomicFile.
TAtomicWriteResult WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                       TAtomicWriteOptions options = {});

// Follows a chain of symbolic links to the file it names (which need not exist). False
// for a loop or an unreadable link.
bool ResolveSymbolicLinks(std::filesystem::path& target);

// True for the name (no folder) of a temporary file made by TAtomicFile:
// ".<target name>.plurevo-<process id>-<8 letters or digits>.tmp", or the older
// ".<target name>.plurevo-<8 letters or digits>.tmp". A process that is killed while
// writing leaves one behind; the search skips such names.
bool IsAtomicTemporaryName(std::string_view name);

// The process that made the temporary file name; 0 for another name or the older shape.
pid_t AtomicTemporaryOwner(std::string_view name);

// Removes the temporary files in folder whose process no longer exists (left by a
// killed process); returns how many. Only regular files of the exact name shape go.
int RemoveOrphanedTemporaries(const std::filesystem::path& folder);

// Removes the temporary files being written by this process. Async-signal-safe: for a
// handler that ends the process at once; the writers' own paths remove them otherwise.
// It first waits for the temporaries other threads are creating at that moment, and no
// temporary is created once it has begun (TAtomicFile::Open then fails).
void RemoveLiveTemporaries();
