// Pseudo file systems: which folders count as one, and that the walker does not descend
// into them from an ordinary source but walks them when the source lies inside one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "engine/FileSearch.h"
#include "engine/FileSystemKind.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> WalkFound(const TSrcFileSelRec& source) {
    RecordingReports reports;
    TMainFileSearch search(&reports);
    reports.onReport = [&](const std::string& r) {
        if (r == "Ready;;") search.Stop();
    };
    search.Prepare(pmMultiSearch);
    search.Run({source});
    EXPECT_TRUE(reports.WaitFor("Ready;;", 60s));
    search.Wait();
    return reports.FoundPaths();
}

bool Mounted(const char* folder) { return IsPseudoFileSystem(std::string(folder)); }

}  // namespace

TEST(FileSystemKind, TellsPseudoFoldersFromOrdinaryOnes) {
    TempDir tmp;
    EXPECT_FALSE(IsPseudoFileSystem(tmp.Path().string()));
    EXPECT_FALSE(IsPseudoFileSystem(std::string("/no/such/folder")));
    EXPECT_TRUE(IsPseudoFileSystem(std::string("/proc")));
    EXPECT_TRUE(IsPseudoFileSystem(std::string("/proc/self/fdinfo")));
    if (fs::exists("/sys/kernel")) {
        EXPECT_TRUE(IsPseudoFileSystem(std::string("/sys/kernel")));
    }

    const int procFd = ::open("/proc/sys", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(procFd, 0);
    EXPECT_TRUE(IsPseudoFileSystem(procFd));
    EXPECT_TRUE(EntersPseudoFileSystem(procFd, tmp.Path().string()));
    EXPECT_FALSE(EntersPseudoFileSystem(procFd, "/proc/"));  // the source lies inside
    ::close(procFd);
    const int tmpFd = ::open(tmp.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(tmpFd, 0);
    EXPECT_FALSE(EntersPseudoFileSystem(tmpFd, tmp.Path().string()));
    ::close(tmpFd);
}

// An ordinary tree with a link into /proc: the link is not followed into /proc, whose
// files report size 0 and some never end (the factory source "/" read /proc/<pid>/pagemap).
TEST(FileSystemKind, WalkerSkipsPseudoSubFoldersOfAnOrdinarySource) {
    ASSERT_TRUE(Mounted("/proc/sys/fs"));
    TempDir tmp;
    tmp.Write("a.txt", "a");
    tmp.Write("sub/b.txt", "b");
    fs::create_directory_symlink("/proc/sys/fs", tmp.Path() / "sub" / "kernel");
    std::vector<std::string> found = WalkFound(DirSource(tmp.Path().string(), "*", true));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{tmp.File("a.txt"), tmp.File("sub/b.txt")}));
}

TEST(FileSystemKind, WalkerWalksAPseudoSourceAndItsSubFolders) {
    ASSERT_TRUE(Mounted("/proc/sys/fs"));
    const std::vector<std::string> found = WalkFound(DirSource("/proc/sys/fs", "*", true));
    EXPECT_NE(std::find(found.begin(), found.end(), "/proc/sys/fs/file-max"), found.end());
    // A sub-folder of the pseudo source is walked too.
    const bool inSub = std::any_of(found.begin(), found.end(), [](const std::string& p) {
        return p.rfind("/proc/sys/fs/inotify/", 0) == 0;
    });
    EXPECT_TRUE(inSub);
}
