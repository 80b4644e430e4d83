#include "text/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Temporary names: "." + target name + kMarker + process id + "-" + kRandomLength
// characters + kSuffix. Names of earlier versions lack the process id and its dash.
constexpr std::string_view kMarker = ".plurevo-";
constexpr std::string_view kSuffix = ".tmp";
constexpr size_t kRandomLength = 8;
// Room left in a 255-byte name for the dot, the marker, the random part and the suffix.
constexpr size_t kMaxKeptName = 200;

bool IsRandomChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string RandomPart() {
    static constexpr char kChars[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    unsigned char bytes[kRandomLength] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet (early boot): the process id and a counter still keep the names
        // of this process apart, and O_EXCL keeps them apart from everyone else's.
        static std::atomic<unsigned> counter{0};
        unsigned long long v = static_cast<unsigned long long>(::getpid()) * 2654435761u +
                               counter.fetch_add(1) * 40503u +
                               static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(bytes));
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(v);
            v = v * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    std::string part(kRandomLength, '0');
    for (size_t i = 0; i < kRandomLength; ++i) part[i] = kChars[bytes[i] % (sizeof kChars - 1)];
    return part;
}

// The temporaries being written, for a signal handler that must remove them before the
// process ends: a fixed table, since a handler may neither lock nor allocate. A slot is
// free (0), being filled (1) or holds a live name (2).
constexpr int kLiveSlots = 64;
// Every member is initialized so that the table is constant-initialized (zero pages
// that are never touched until used) rather than filled slot by slot at start-up.
struct LiveSlot {
    std::atomic<int> State{0};
    char Name[PATH_MAX] = {};
};
constinit LiveSlot gLive[kLiveSlots];
static_assert(std::atomic<int>::is_always_lock_free);

// Records name as live; -1 when the table is full (the name is then removed by the
// normal paths only).
int RegisterLive(const fs::path& name) {
    const std::string& text = name.native();
    if (text.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kLiveSlots; ++i) {
        int expected = 0;
        if (!gLive[i].State.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(gLive[i].Name, text.c_str(), text.size() + 1);
        gLive[i].State.store(2);
        return i;
    }
    return -1;
}

void UnregisterLive(int slot) {
    if (slot >= 0) gLive[slot].State.store(0);
}

// The threads between registering a temporary's name and the return of its open(). A
// handler that ends the process waits for them before it removes the live temporaries,
// and no thread starts a creation once it has begun: so no temporary is made after its
// sweep. A thread holds every signal blocked meanwhile, so that the handler never runs on
// a thread it would wait for.
std::atomic<int> gCreating{0};
std::atomic<bool> gSweeping{false};

class TCreatingTemporary {
public:
    TCreatingTemporary() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &saved_);
        gCreating.fetch_add(1);
        allowed_ = !gSweeping.load();
    }
    ~TCreatingTemporary() {
        gCreating.fetch_sub(1);
        ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    TCreatingTemporary(const TCreatingTemporary&) = delete;
    TCreatingTemporary& operator=(const TCreatingTemporary&) = delete;
    // False once the process is ending: no temporary is made any more.
    bool Allowed() const { return allowed_; }

private:
    sigset_t saved_;
    bool allowed_ = false;
};

// The process id of a temporary name of the current shape, 0 for the older one.
pid_t OwnerOf(std::string_view name) {
    // name ends in "<pid>-<random>.tmp" after the marker; IsAtomicTemporaryName holds.
    name.remove_suffix(kSuffix.size() + kRandomLength);
    if (!name.ends_with('-')) return 0;
    name.remove_suffix(1);
    pid_t pid = 0;
    size_t digits = 0;
    while (digits < name.size() && name[name.size() - 1 - digits] >= '0' &&
           name[name.size() - 1 - digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 9) return 0;
    for (char c : name.substr(name.size() - digits)) pid = pid * 10 + (c - '0');
    return name.substr(0, name.size() - digits).ends_with(kMarker) ? pid : 0;
}

bool WriteFully(int fd, std::string_view bytes, int& error) {
    while (!bytes.empty()) {
        const ssize_t r = ::write(fd, bytes.data(), bytes.size());
        if (r < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(r));
    }
    return true;
}

}  // namespace

std::string TAtomicWriteResult::ErrorText() const { return std::strerror(Error); }

std::string TAtomicWriteResult::Reason() const { return Where.string() + ": " + ErrorText(); }

bool ResolveSymbolicLinks(fs::path& target) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec))) return true;
        fs::path next = fs::read_symlink(target, ec);
        if (ec) return false;
        target = next.is_absolute() ? next : target.parent_path() / next;
        target = target.lexically_normal();
    }
    return false;
}

bool IsAtomicTemporaryName(std::string_view name) {
    if (name.size() < 1 + kMarker.size() + kRandomLength + kSuffix.size() || name[0] != '.' ||
        !name.ends_with(kSuffix))
        return false;
    std::string_view rest = name;
    rest.remove_suffix(kSuffix.size());
    const std::string_view random = rest.substr(rest.size() - kRandomLength);
    for (char c : random)
        if (!IsRandomChar(c)) return false;
    rest.remove_suffix(kRandomLength);
    return rest.ends_with(kMarker) || OwnerOf(name) > 0;
}

pid_t AtomicTemporaryOwner(std::string_view name) {
    return IsAtomicTemporaryName(name) ? OwnerOf(name) : 0;
}

int RemoveOrphanedTemporaries(const fs::path& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 0;
    DIR* listing = ::fdopendir(dir);
    if (!listing) {
        ::close(dir);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        const pid_t owner = AtomicTemporaryOwner(name);
        if (owner <= 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to know
        struct stat st {};
        if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(dir, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

void RemoveLiveTemporaries() {
    gSweeping.store(true);
    // The creations under way on other threads end first (a second at most is given to
    // them: an open that hangs must not keep the process from ending).
    constexpr long long kWaitNs = 1000000000LL;
    timespec start{}, now{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    while (gCreating.load() > 0) {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long waited = (now.tv_sec - start.tv_sec) * 1000000000LL +
                                 (now.tv_nsec - start.tv_nsec);
        if (waited >= kWaitNs) break;
        ::sched_yield();
    }
    for (LiveSlot& slot : gLive)
        if (slot.State.load() == 2) ::unlink(slot.Name);
}

TAtomicFile::TAtomicFile(fs::path target, TAtomicWriteOptions options)
    : target_(std::move(target)), options_(options) {}

TAtomicFile::~TAtomicFile() { Discard(); }

TAtomicWriteResult TAtomicFile::Fail(TAtomicWriteStep step, int error) {
    Discard();
    failed_ = {error, step, target_};
    return failed_;
}

void TAtomicFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    UnregisterLive(liveSlot_);
    liveSlot_ = -1;
}

TAtomicWriteResult TAtomicFile::Open() {
    if (failed_.Error != 0) return failed_;  // a failed file stays failed
    if (fd_ >= 0) return {};                 // open already
    if (!ResolveSymbolicLinks(target_)) return Fail(TAtomicWriteStep::Create, ELOOP);
    if (target_.filename().empty()) return Fail(TAtomicWriteStep::Create, EISDIR);
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    std::string base = target_.filename().string();
    base.insert(base.begin(), '.');
    if (base.size() > kMaxKeptName) base.resize(kMaxKeptName);
    base += kMarker;
    base += std::to_string(::getpid());
    base += '-';
    // 0666 with O_EXCL: the kernel takes off the umask (and applies a default ACL) as for
    // any new file, and no other process can have opened the name before us.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path name = folder / (base + RandomPart() + std::string(kSuffix));
        const TCreatingTemporary creating;
        if (!creating.Allowed()) return Fail(TAtomicWriteStep::Create, ECANCELED);
        // Registered before it exists: a signal that comes as open returns must find it.
        // The name holds our process id, so no other live process can own it.
        const int slot = RegisterLive(name);
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = std::move(name);
            liveSlot_ = slot;
            return {};
        }
        const int error = errno;
        UnregisterLive(slot);
        if (error != EEXIST && error != EINTR) return Fail(TAtomicWriteStep::Create, error);
    }
    return Fail(TAtomicWriteStep::Create, EEXIST);
}

TAtomicWriteResult TAtomicFile::Write(std::string_view bytes) {
    if (failed_.Error != 0) return failed_;
    if (fd_ < 0) return Fail(TAtomicWriteStep::Write, EBADF);
    int error = 0;
    if (!WriteFully(fd_, bytes, error)) return Fail(TAtomicWriteStep::Write, error);
    return {};
}

TAtomicWriteResult TAtomicFile::Commit() {
    if (failed_.Error != 0) return failed_;
    if (fd_ < 0) return Fail(TAtomicWriteStep::Write, EBADF);
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return Fail(TAtomicWriteStep::Write, EISDIR);
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Keep the owner where we may (root), else at least the group (a member may);
        // failing both, the file becomes ours like any file we create.
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
    }
    // After fchown, which may clear the set-id bits.
    const mode_t mode = options_.Mode ? *options_.Mode : exists ? old.st_mode : 0;
    if ((options_.Mode || exists) && ::fchmod(fd_, mode & 07777) != 0)
        return Fail(TAtomicWriteStep::Write, errno);
    if (options_.Durable && ::fsync(fd_) != 0) return Fail(TAtomicWriteStep::Write, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail(TAtomicWriteStep::Write, errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(TAtomicWriteStep::Write, errno);
    temp_.clear();
    // After the rename: a handler that removes the name now finds nothing to remove.
    UnregisterLive(liveSlot_);
    liveSlot_ = -1;
    if (!options_.Durable) return {};
    // The rename itself reaches the disk with the folder.
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

TAtomicWriteResult WriteFileAtomically(const fs::path& target, std::string_view bytes,
                                       TAtomicWriteOptions options) {
    TAtomicFile file(target, options);
    if (TAtomicWriteResult r = file.Open(); !r) return r;
    if (TAtomicWriteResult r = file.Write(bytes); !r) return r;
    return file.Commit();
}
