// Facts about a file read from the file system: last-write time and size.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "text/Encoding.h"
#include "text/RepLib.h"

std::optional<TDateTime> FileModifyTime(PStringView fileName) {
    if (fileName.empty()) return std::nullopt;
    // Only a file that can be opened for reading gives its time (non-blocking, so
    // that a named pipe does not wait for a writer).
    const int fd = ::open(ToPath(fileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) return std::nullopt;
    // The file system's time in UTC; no conversion to local time.
    return UnixToDateTime(static_cast<double>(st.st_mtim.tv_sec) +
                          static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
}

int64_t FileSizeOf(PStringView fileName) {
    if (fileName.empty()) return 0;
    std::error_code ec;
    const std::filesystem::path path = ToPath(fileName);
    if (!std::filesystem::is_regular_file(path, ec)) return 0;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}
