#include "text/AtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Temporary names: "." + target name + kMarker + kRandomLength characters + kSuffix.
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
    name.remove_suffix(kSuffix.size());
    const std::string_view random = name.substr(name.size() - kRandomLength);
    for (char c : random)
        if (!IsRandomChar(c)) return false;
    name.remove_suffix(kRandomLength);
    return name.ends_with(kMarker);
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
}

TAtomicWriteResult TAtomicFile::Open() {
    if (failed_.Error != 0) return failed_;  // a failed file stays failed
    if (fd_ >= 0) return {};                 // open already
    if (!ResolveSymbolicLinks(target_)) return Fail(TAtomicWriteStep::Create, ELOOP);
    if (target_.filename().empty()) return Fail(TAtomicWriteStep::Create, EISDIR);
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    std::string base = "." + target_.filename().string();
    if (base.size() > kMaxKeptName) base.resize(kMaxKeptName);
    base += kMarker;
    // 0666 with O_EXCL: the kernel takes off the umask (and applies a default ACL) as for
    // any new file, and no other process can have opened the name before us.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path name = folder / (base + RandomPart() + std::string(kSuffix));
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = std::move(name);
            return {};
        }
        if (errno != EEXIST && errno != EINTR) return Fail(TAtomicWriteStep::Create, errno);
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
