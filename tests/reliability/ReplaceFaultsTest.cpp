// The replace run of the real command-line program under the faults that a tool writing
// into the user's files must survive: overlapping sources, line breaks, protected and
// foreign files, a write failing midway, a full file system, a process killed at any
// point, stop signals, and an unprivileged user. Every case checks the files on disk:
// each target is whole, old or new, and no temporary file is left behind.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CatchesSignal.h"
#include "ChildProcess.h"
#include "IsolatedHome.h"
#include "TempDir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kProgram = PLUREVO_PROGRAM;
constexpr bool kUnicode = PLUREVO_UNICODE != 0;

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every temporary file of the atomic writer below folder.
std::vector<fs::path> Temporaries(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename().string().find(".plurevo-") != std::string::npos)
            found.push_back(e.path());
    return found;
}

// The arguments of an ad-hoc replace of text by with in paths, written to dest.
std::vector<std::string> ReplaceArgs(const std::string& text, const std::string& with,
                                     const std::vector<std::string>& paths, const std::string& dest,
                                     const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{"--search", text};
    args.insert(args.end(), paths.begin(), paths.end());
    for (const char* a : {"--case", "--replace-with"}) args.push_back(a);
    args.push_back(with);
    args.push_back("--dest");
    args.push_back(dest);
    args.push_back("--replace");
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct Outcome {
    int Exit = -1;
    std::string Err;
};

Outcome RunReplace(const TempDir& tmp, const std::vector<std::string>& args,
                   const std::function<void()>& setup = {}) {
    ChildProcess child(kProgram, args, tmp.File("run"), setup);
    Outcome o;
    o.Exit = child.Wait();
    o.Err = child.Err();
    return o;
}

// The process id of a process that has ended.
pid_t EndedProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

ino_t InodeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// ---------------------------------------------------------------------------------
// Quick cases: one tree, one run, the files checked afterwards.

struct FaultCase {
    const char* name;
    // Builds the tree below root; returns why the case cannot run here, or "".
    std::function<std::string(const fs::path& root)> make;
    std::function<std::vector<std::string>(const fs::path& root)> args;
    std::function<void(const fs::path& root, const Outcome& outcome)> check;
};

std::vector<FaultCase> FaultCases() {
    auto inPlace = [](const std::string& text, const std::string& with,
                      std::vector<std::string> more = {}) {
        return [=](const fs::path& root) {
            return ReplaceArgs(text, with, {root.string()}, root.string(), more);
        };
    };
    auto file = [](const std::string& relative, const std::string& bytes) {
        return [=](const fs::path& root) {
            WriteBytes(root / relative, bytes);
            return std::string();
        };
    };
    auto bytesAre = [](const std::string& relative, const std::string& bytes) {
        return [=](const fs::path& root, const Outcome&) {
            EXPECT_EQ(bytes, ReadBytes(root / relative));
        };
    };
    return {
        {"OverlappingSourcesInPlace",
         [](const fs::path& root) {
             WriteBytes(root / "A/a.txt", "red top\n");
             WriteBytes(root / "A/sub/a.txt", "red sub\n");
             return std::string();
         },
         [](const fs::path& root) {
             return ReplaceArgs("red", "blue", {(root / "A").string(), (root / "A/sub").string()},
                                (root / "A").string());
         },
         [](const fs::path& root, const Outcome& o) {
             // No file's text is lost to another file's output.
             const std::string top = ReadBytes(root / "A/a.txt");
             EXPECT_TRUE(top == "red top\n" || top == "blue top\n") << top;
             const std::string sub = ReadBytes(root / "A/sub/a.txt");
             EXPECT_TRUE(sub == "red sub\n" || sub == "blue sub\n") << sub;
             EXPECT_EQ(2, o.Exit) << o.Err;
             EXPECT_NE(std::string::npos, o.Err.find("target")) << o.Err;
         }},
        {"TwoSourcesIntoOneDestination",
         [](const fs::path& root) {
             WriteBytes(root / "X/a.txt", "red x\n");
             WriteBytes(root / "Y/a.txt", "red y\n");
             return std::string();
         },
         [](const fs::path& root) {
             return ReplaceArgs("red", "blue", {(root / "X").string(), (root / "Y").string()},
                                (root / "D").string());
         },
         [](const fs::path& root, const Outcome& o) {
             EXPECT_FALSE(fs::exists(root / "D/a.txt"));
             EXPECT_EQ(2, o.Exit);
             EXPECT_NE(std::string::npos, o.Err.find((root / "X/a.txt").string())) << o.Err;
             EXPECT_NE(std::string::npos, o.Err.find((root / "Y/a.txt").string())) << o.Err;
         }},
        {"LfFileCrReplacedByCr", file("f.txt", "a\nb\n"), inPlace("\r", "\r"),
         bytesAre("f.txt", "a\nb\n")},
        {"CrFileLfReplacedByLf", file("f.txt", "a\rb\r"), inPlace("\n", "\n"),
         bytesAre("f.txt", "a\rb\r")},
        {"MatchEndingOnTheMissingLastBreak", file("f.txt", "a\nb"),
         inPlace("b\\r\\n", "c\r\n", {"--regex"}), bytesAre("f.txt", kUnicode ? "a\nc" : "a\nb")},
        {"ReadOnlyInPlace",
         [](const fs::path& root) {
             WriteBytes(root / "f.txt", "red\n");
             fs::permissions(root / "f.txt", fs::perms(0444));
             return std::string();
         },
         inPlace("red", "blue"),
         [](const fs::path& root, const Outcome& o) {
             EXPECT_EQ("red\n", ReadBytes(root / "f.txt"));
             EXPECT_EQ(2, o.Exit);
             EXPECT_NE(std::string::npos, o.Err.find("read-only")) << o.Err;
         }},
        {"ReadOnlyTargetInADestination",
         [](const fs::path& root) {
             WriteBytes(root / "src/f.txt", "red\n");
             WriteBytes(root / "out/f.txt", "old\n");
             fs::permissions(root / "out/f.txt", fs::perms(0444));
             return std::string();
         },
         [](const fs::path& root) {
             return ReplaceArgs("red", "blue", {(root / "src").string()}, (root / "out").string());
         },
         [](const fs::path& root, const Outcome& o) {
             EXPECT_EQ("old\n", ReadBytes(root / "out/f.txt"));
             EXPECT_EQ(fs::perms(0444), fs::status(root / "out/f.txt").permissions());
             EXPECT_EQ(2, o.Exit);
             EXPECT_NE(std::string::npos, o.Err.find("read-only")) << o.Err;
         }},
        {"TargetHoldingTheResultIsNotRewritten",
         [](const fs::path& root) {
             WriteBytes(root / "src/f.txt", "red\n");
             WriteBytes(root / "out/f.txt", "blue\n");
             WriteBytes(root / "inode", std::to_string(InodeOf(root / "out/f.txt")));
             return std::string();
         },
         [](const fs::path& root) {
             return ReplaceArgs("red", "blue", {(root / "src").string()}, (root / "out").string());
         },
         [](const fs::path& root, const Outcome& o) {
             EXPECT_EQ("blue\n", ReadBytes(root / "out/f.txt"));
             EXPECT_EQ(ReadBytes(root / "inode"), std::to_string(InodeOf(root / "out/f.txt")));
             EXPECT_EQ(0, o.Exit) << o.Err;
         }},
        {"OwnerKeptWhenRunAsRoot",
         [](const fs::path& root) {
             if (::geteuid() != 0) return std::string("only root may give a file away");
             WriteBytes(root / "f.txt", "red\n");
             if (::chown((root / "f.txt").c_str(), 4321, 4322) != 0)
                 return std::string("chown is not permitted here");
             return std::string();
         },
         inPlace("red", "blue"),
         [](const fs::path& root, const Outcome& o) {
             struct stat st {};
             ASSERT_EQ(0, ::stat((root / "f.txt").c_str(), &st));
             EXPECT_EQ(4321u, st.st_uid);
             EXPECT_EQ(4322u, st.st_gid);
             EXPECT_EQ("blue\n", ReadBytes(root / "f.txt"));
             EXPECT_EQ(0, o.Exit) << o.Err;
         }},
        {"LeftoverOfAKilledRunIsNotSearchedAndIsRemoved",
         [](const fs::path& root) {
             const std::string leftover =
                 ".f.txt.plurevo-" + std::to_string(EndedProcessId()) + "-Ab3xY9k0.tmp";
             WriteBytes(root / "tree/f.txt", "red\n");
             WriteBytes(root / "tree" / leftover, "red\n");
             WriteBytes(root / "leftover", leftover);
             return std::string();
         },
         [](const fs::path& root) {
             return ReplaceArgs("red", "blue", {(root / "tree").string()}, (root / "tree").string(),
                                {"--export-list", (root / "list").string()});
         },
         [](const fs::path& root, const Outcome& o) {
             EXPECT_EQ(0, o.Exit) << o.Err;
             EXPECT_EQ("blue\n", ReadBytes(root / "tree/f.txt"));
             EXPECT_FALSE(fs::exists(root / "tree" / ReadBytes(root / "leftover")));
             // The exported list names the one real file, not the leftover.
             const std::string list = ReadBytes(root / "list");
             auto holds = [&list](const std::string& ascii) {
                 std::string utf16;  // the UTF-16 program exports UTF-16LE
                 for (char c : ascii) utf16 += std::string{c, '\0'};
                 return list.find(ascii) != std::string::npos ||
                        list.find(utf16) != std::string::npos;
             };
             EXPECT_FALSE(holds(".plurevo-"));
             EXPECT_TRUE(holds("f.txt"));
         }},
    };
}

class ReplaceFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ReplaceFaults, FilesStayWholeAndFailuresAreNamed) {
    const FaultCase& c = GetParam();
    TempDir tmp;
    const fs::path root = tmp.Path() / "root";
    if (const std::string why = c.make(root); !why.empty()) GTEST_SKIP() << why;
    const Outcome o = RunReplace(tmp, c.args(root));
    c.check(root, o);
    EXPECT_TRUE(Temporaries(root).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, ReplaceFaults, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// A write that fails midway, a full file system.

TEST(ReplaceFaultsWrite, FileSizeLimitLeavesTheTargetWhole) {
    TempDir tmp;
    std::string original;
    for (int i = 0; i < 4000; ++i) original += "red line " + std::to_string(i) + "\n";
    const fs::path file = tmp.Path() / "tree/f.txt";
    WriteBytes(file, original);
    // The result is larger than the limit, the original smaller: the write fails midway.
    const rlim_t limit = original.size() + 1000;
    const Outcome o =
        RunReplace(tmp,
                   ReplaceArgs("red", "a much longer word", {file.parent_path().string()},
                               file.parent_path().string()),
                   [limit] {
                       ::signal(SIGXFSZ, SIG_IGN);
                       rlimit r{limit, limit};
                       ::setrlimit(RLIMIT_FSIZE, &r);
                   });
    EXPECT_EQ(2, o.Exit) << o.Err;
    EXPECT_NE(std::string::npos, o.Err.find("f.txt")) << o.Err;
    EXPECT_EQ(original, ReadBytes(file));
    EXPECT_TRUE(Temporaries(tmp.Path() / "tree").empty());
}

TEST(ReplaceFaultsWrite, FullFileSystemLeavesTheTargetWhole) {
    TempDir tmp;
    const fs::path at = tmp.Path() / "small";
    fs::create_directories(at);
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "mounting a tmpfs is not permitted here (needs CAP_SYS_ADMIN): "
                     << std::strerror(errno);
    const std::string original(20000, 'r');
    WriteBytes(at / "f.txt", original);
    WriteBytes(at / "filler", std::string(36000, 'f'));
    const Outcome o = RunReplace(tmp, ReplaceArgs("r", "blue", {at.string()}, at.string()));
    EXPECT_EQ(2, o.Exit) << o.Err;
    EXPECT_EQ(original, ReadBytes(at / "f.txt"));
    EXPECT_TRUE(Temporaries(at).empty());
    ::umount2(at.c_str(), MNT_DETACH);
}

// ---------------------------------------------------------------------------------
// A 1,000-file replace, killed or stopped while it runs.

// A temporary folder on a tmpfs where there is one: a durable write flushes every file
// and folder, which costs about 10 ms per file on this disk and makes 1,000 files take
// seconds; on a tmpfs the same run takes a fraction of a second.
class FastTempDir {
public:
    FastTempDir() : dir_(Make()) {}
    const TempDir& Get() const { return *dir_; }

private:
    static std::unique_ptr<TempDir> Make() {
        const char* old = std::getenv("TMPDIR");
        const std::string kept = old ? old : "";
        const bool shm = ::access("/dev/shm", W_OK | X_OK) == 0;
        if (shm) setenv("TMPDIR", "/dev/shm", 1);
        auto dir = std::make_unique<TempDir>();
        if (shm) {
            if (old) {
                setenv("TMPDIR", kept.c_str(), 1);
            } else {
                unsetenv("TMPDIR");
            }
        }
        return dir;
    }
    std::unique_ptr<TempDir> dir_;
};

constexpr int kFolders = 10;
constexpr int kFilesPerFolder = 100;

fs::path FileOf(const fs::path& root, int i) {
    return root / ("d" + std::to_string(i / kFilesPerFolder)) / ("f" + std::to_string(i) + ".txt");
}
std::string OldText(int i) { return "red " + std::to_string(i) + "\nred\n"; }
std::string NewText(int i) { return "blue " + std::to_string(i) + "\nblue\n"; }

void MakeTree(const fs::path& root) {
    for (int i = 0; i < kFolders * kFilesPerFolder; ++i) WriteBytes(FileOf(root, i), OldText(i));
}

// How many files are new; fails the test for a file that is neither old nor new.
int CheckOldOrNew(const fs::path& root) {
    int replaced = 0;
    for (int i = 0; i < kFolders * kFilesPerFolder; ++i) {
        const std::string bytes = ReadBytes(FileOf(root, i));
        if (bytes == NewText(i)) {
            ++replaced;
        } else {
            EXPECT_EQ(OldText(i), bytes) << FileOf(root, i);
        }
    }
    return replaced;
}

std::vector<std::string> TreeReplaceArgs(const fs::path& root) {
    return ReplaceArgs("red", "blue", {root.string()}, root.string(), {"--quiet"});
}

TEST(ReplaceKilled, EveryTargetIsOldOrNewAndTheNextRunLeavesNoTemporary) {
    const FastTempDir fast;
    const TempDir& tmp = fast.Get();
    // A whole run first: every file ends up new, and its time is a figure of the note.
    const fs::path timing = tmp.Path() / "timing";
    MakeTree(timing);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(0, RunReplace(tmp, TreeReplaceArgs(timing)).Exit);
    const auto whole = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(kFolders * kFilesPerFolder, CheckOldOrNew(timing));
    std::cout << "[ figure   ] a 1,000-file replace takes "
              << std::chrono::duration_cast<std::chrono::milliseconds>(whole).count() << " ms\n";

    const fs::path root = tmp.Path() / "tree";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // A random point of the run: once a randomly chosen file holds its new text (the
    // run is somewhere in the middle), or the run has ended.
    std::uniform_int_distribution<int> pick(0, kFolders * kFilesPerFolder - 1);
    int leftovers = 0;
    for (int round = 0; round < 6; ++round) {
        // Every round starts from the old texts; what earlier rounds left stays.
        MakeTree(root);
        ChildProcess child(kProgram, TreeReplaceArgs(root), tmp.File("run"));
        const int marker = pick(random);
        ASSERT_TRUE(WaitUntil(
            [&] { return ReadBytes(FileOf(root, marker)) == NewText(marker) || child.Ended(); }));
        child.Signal(SIGKILL);
        child.Wait();
        const int replaced = CheckOldOrNew(root);
        leftovers += static_cast<int>(Temporaries(root).size());
        std::cout << "[ figure   ] round " << round << ": " << replaced << " files new, "
                  << Temporaries(root).size() << " temporaries left\n";
    }
    const Outcome last = RunReplace(tmp, TreeReplaceArgs(root));
    EXPECT_LE(last.Exit, 1) << last.Err;
    EXPECT_EQ(kFolders * kFilesPerFolder, CheckOldOrNew(root));
    EXPECT_TRUE(Temporaries(root).empty()) << leftovers << " left by the killed runs";
}

struct StopCase {
    const char* name;
    int signal;
    int exit;
};

class ReplaceStopped : public ::testing::TestWithParam<StopCase> {};

TEST_P(ReplaceStopped, EndsWithTheSignalsStatusAndRemovesItsTemporaries) {
    const FastTempDir fast;
    const TempDir& tmp = fast.Get();
    const fs::path root = tmp.Path() / "tree";
    MakeTree(root);
    ChildProcess child(kProgram, TreeReplaceArgs(root), tmp.File("run"));
    // Once the first file is new the run is replacing; it is held still while the signal
    // is sent, so that the signal finds it in the middle of the replace.
    ASSERT_TRUE(WaitUntil([&] {
        for (int i = 0; i < kFolders * kFilesPerFolder; i += kFilesPerFolder / 4)
            for (int j = i; j < i + 4; ++j)
                if (ReadBytes(FileOf(root, j)) == NewText(j)) return true;
        return child.Ended();
    }));
    child.Signal(SIGSTOP);
    child.Signal(GetParam().signal);
    child.Signal(SIGCONT);
    EXPECT_EQ(GetParam().exit, child.Wait()) << child.Err();
    EXPECT_NE(std::string::npos, child.Err().find("stopped")) << child.Err();
    const int replaced = CheckOldOrNew(root);
    EXPECT_GT(replaced, 0);
    EXPECT_LT(replaced, kFolders * kFilesPerFolder);  // it stopped, it did not finish
    EXPECT_TRUE(Temporaries(root).empty());
}

// A second signal while the first is being handled: the user insists, and the program
// ends at once, still without leaving a temporary file.
TEST(ReplaceStoppedTwice, EndsAtOnceAndRemovesItsTemporaries) {
    const FastTempDir fast;
    const TempDir& tmp = fast.Get();
    const fs::path root = tmp.Path() / "tree";
    MakeTree(root);
    ChildProcess child(kProgram, TreeReplaceArgs(root), tmp.File("run"));
    ASSERT_TRUE(WaitUntil([&] {
        for (int i = 0; i < kFolders * kFilesPerFolder; i += kFilesPerFolder / 4)
            for (int j = i; j < i + 4; ++j)
                if (ReadBytes(FileOf(root, j)) == NewText(j)) return true;
        return child.Ended();
    }));
    child.Signal(SIGSTOP);
    child.Signal(SIGINT);
    child.Signal(SIGTERM);
    child.Signal(SIGCONT);
    const int exit = child.Wait();
    EXPECT_TRUE(exit == 130 || exit == 143) << exit << " " << child.Err();
    CheckOldOrNew(root);
    EXPECT_TRUE(Temporaries(root).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, ReplaceStopped,
                         ::testing::Values(StopCase{"Interrupt", SIGINT, 130},
                                           StopCase{"Terminate", SIGTERM, 143},
                                           StopCase{"HangUp", SIGHUP, 129}),
                         [](const auto& info) { return std::string(info.param.name); });

// The desktop program (hidden, offscreen) ends with 128 + the signal as well.
TEST_P(ReplaceStopped, WindowProcessEndsWithTheSignalsStatus) {
    TempDir tmp;
    ChildProcess child(kProgram, {"-HIDE"}, tmp.File("run"),
                       [] { setenv("QT_QPA_PLATFORM", "offscreen", 1); });
    ASSERT_TRUE(
        WaitUntil([&] { return CatchesSignal(child.Pid(), GetParam().signal) || child.Ended(); }));
    if (child.Ended()) GTEST_SKIP() << "this build has no desktop program";
    child.Signal(GetParam().signal);
    EXPECT_EQ(GetParam().exit, child.Wait()) << child.Err();
}

// ---------------------------------------------------------------------------------
// An unprivileged user: the permissions that bind everyone but root.

TEST(ReplaceUnprivileged, FilesTheUserMayNotWriteAreNotReplaced) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs the program as nobody through setpriv, which needs root";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
    TempDir tmp;
    const fs::path root = tmp.Path() / "tree";
    WriteBytes(root / "own.txt", "red\n");
    WriteBytes(root / "roots.txt", "red\n");
    WriteBytes(root / "readonly.txt", "red\n");
    fs::permissions(tmp.Path(), fs::perms(0755));
    fs::permissions(root, fs::perms::all);  // a folder everyone may write
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    for (const char* f : {"own.txt", "readonly.txt"})
        ASSERT_EQ(0, ::chown((root / f).c_str(), nobody, nogroup));
    fs::permissions(root / "readonly.txt", fs::perms(0444));
    // The journal of originals goes to a data folder of nobody's own: the shared home's
    // may hold folders earlier runs (as root) created.
    const fs::path data = tmp.Path() / "data";
    fs::create_directories(data);
    ASSERT_EQ(0, ::chown(data.c_str(), nobody, nogroup));
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string keptData = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    struct RestoreData {
        bool had;
        std::string value;
        ~RestoreData() {
            had ? setenv("XDG_DATA_HOME", value.c_str(), 1) : unsetenv("XDG_DATA_HOME");
        }
    } restoreData{oldData != nullptr, keptData};
    std::vector<std::string> args{"--reuid=nobody", "--regid=nogroup", "--clear-groups", kProgram};
    for (const std::string& a : ReplaceArgs("red", "blue", {root.string()}, root.string()))
        args.push_back(a);
    ChildProcess child("/usr/bin/setpriv", args, tmp.File("run"));
    const int exit = child.Wait();
    EXPECT_EQ(2, exit) << child.Err();
    EXPECT_EQ("blue\n", ReadBytes(root / "own.txt"));
    // root's file in a folder anyone may write: renaming over it would succeed.
    EXPECT_EQ("red\n", ReadBytes(root / "roots.txt"));
    EXPECT_EQ("red\n", ReadBytes(root / "readonly.txt"));
    struct stat st {};
    ASSERT_EQ(0, ::stat((root / "roots.txt").c_str(), &st));
    EXPECT_EQ(0u, st.st_uid);
    EXPECT_NE(std::string::npos, child.Err().find("roots.txt: read-only")) << child.Err();
    EXPECT_NE(std::string::npos, child.Err().find("readonly.txt: read-only")) << child.Err();
    EXPECT_TRUE(Temporaries(root).empty());
}

}  // namespace
