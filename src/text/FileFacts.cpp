// Facts about a file read from the file system: last-write time and size.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "text/Encoding.h"
#include "text/RepLib.h"

int OpenLongPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    // Pieces well under PATH_MAX, each ending at a "/", opened relative to the last.
    constexpr size_t kPiece = 3072;
    int dir = ::open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    std::string_view rest(path);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    while (rest.size() >= kPiece) {
        const size_t cut = rest.rfind('/', kPiece);
        if (cut == std::string_view::npos || cut == 0) {
            ::close(dir);
            errno = ENAMETOOLONG;
            return -1;
        }
        const std::string piece(rest.substr(0, cut));
        const int next = ::openat(dir, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        ::close(dir);
        if (next < 0) {
            errno = error;
            return -1;
        }
        dir = next;
        rest.remove_prefix(cut + 1);
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    }
    const std::string last = rest.empty() ? std::string(".") : std::string(rest);
    const int opened = ::openat(dir, last.c_str(), flags, 0666);
    const int error = errno;
    ::close(dir);
    errno = error;
    return opened;
}

bool StatLongPath(const std::string& path, struct stat* st) {
    if (::stat(path.c_str(), st) == 0) return true;
    if (errno != ENAMETOOLONG) return false;
    const int fd = OpenLongPath(path, O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fstat(fd, st) == 0;
    ::close(fd);
    return ok;
}

std::optional<TDateTime> FileModifyTime(PStringView fileName) {
    if (fileName.empty()) return std::nullopt;
    // Only a file that can be opened for reading gives its time (non-blocking, so
    // that a named pipe does not wait for a writer).
    const int fd = OpenLongPath(NativePath(fileName), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) return std::nullopt;
    return ModifyTimeOf(st);
}

TDateTime ModifyTimeOf(const struct stat& st) {
    // The file system's time in UTC; no conversion to local time.
    return UnixToDateTime(static_cast<double>(st.st_mtim.tv_sec) +
                          static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
}

int64_t FileSizeOf(PStringView fileName) {
    if (fileName.empty()) return 0;
    struct stat st {};
    if (!StatLongPath(NativePath(fileName), &st) || !S_ISREG(st.st_mode)) return 0;
    return static_cast<int64_t>(st.st_size);
}
