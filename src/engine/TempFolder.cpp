/*
 * Picks a root for temporary files and gives the process one folder in it, named by its process
 * id. The first TempDirPath call builds a function-local static that clears the folders of dead
 * processes and then makes its own; the static's destructor or RemoveTempDirNow deletes it.
 * folderMade keeps that early removal from creating the folder just to delete it.
 */
#include "engine/TempFolder.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The verdict comes from the state of the folder, not from create_directories, whose error is
// overwritten. Making entries in a folder takes both write and search permission.
bool WritableFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    return fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

bool ProcessAlive(long pid) {
    // To kill, zero or a negative id means a group of processes, not one. Signal 0 only tests for
    // existence, and EPERM still proves that the process exists.
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes the folders of processes that ended without cleaning up.
void RemoveStaleFolders(const fs::path& root) {
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        long pid = std::strtol(name.c_str(), nullptr, 10);
        if (pid == static_cast<long>(::getpid()) || ProcessAlive(pid)) continue;
        std::error_code rm;
        fs::remove_all(it->path(), rm);
    }
}

// Set once the process's folder has been made (TempDirPath).
std::atomic<bool> folderMade{false};

// Owns the folder; its destructor runs when the process ends normally.
struct ProcessTempFolder {
    fs::path path;
    ProcessTempFolder() {
        fs::path root = TempRoot();
        RemoveStaleFolders(root);
        path = root / std::to_string(static_cast<long>(::getpid()));
        std::error_code ec;
        fs::create_directories(path, ec);
        folderMade.store(true);
    }
    ~ProcessTempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

const fs::path& ExeDir() {
    static const fs::path dir = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? fs::current_path(ec) : exe.parent_path();
    }();
    return dir;
}

fs::path TempRoot() {
    fs::path local = ExeDir() / "Temp";
    if (WritableFolder(local)) return local;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    fs::path base;
    // An empty variable counts as unset: with only HOME=/home/u the base is /home/u/.cache.
    if (cache && *cache) {
        base = cache;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : "/tmp") / ".cache";
    }
    fs::path shared = base / "Plurevo" / "Temp";
    if (WritableFolder(shared)) return shared;
    return fs::temp_directory_path() / "Plurevo";
}

const fs::path& TempDirPath() {
    static const ProcessTempFolder folder;
    return folder.path;
}

void RemoveTempDirNow() {
    if (!folderMade.load()) return;
    std::error_code ec;
    fs::remove_all(TempDirPath(), ec);
}
