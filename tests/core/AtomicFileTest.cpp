/*
 * Exercises atomic file writing in real temporary folders: new content goes into a temporary
 * beside the target and takes its place on commit, so a failed or abandoned write leaves the old
 * file as it was. Tables of cases cover failures, permissions and name recognition, while single
 * tests take TAtomicFile through Open, Write and then Commit, Discard or destruction, or call
 * WriteFileAtomically for a whole write. Many tests finish by scanning the folder with
 * Temporaries. The umask and the file size limit belong to the whole process, so scoped objects
 * hold them, and the sweep meant for a dying process runs in a forked child.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FileSizeLimit.h"
#include "ReadFile.h"
#include "TempDir.h"
#include "text/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

// Every file below folder whose name is one of the writer's temporaries.
std::vector<fs::path> Temporaries(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    // The error_code forms keep the scan from throwing. A folder that cannot be opened gives an
    // empty list, and an error on the way ends the loop with the names found so far.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (IsAtomicTemporaryName(it->path().filename().string())) found.push_back(it->path());
    return found;
}

// stat follows links, so a link gives the mode of the file it leads to. The mask drops the file
// type bits and keeps the permission, set-id and sticky bits. If stat fails, the test is marked as
// failed and the zeroed struct gives mode 0.
mode_t ModeOf(const fs::path& name) {
    struct stat st {};
    EXPECT_EQ(0, ::stat(name.c_str(), &st)) << name;
    return st.st_mode & 07777;
}

// Sets the process's umask for one test and puts the old one back.
class ScopedUmask {
public:
    // umask returns the mask it replaces, so one call both sets the new value and supplies the one
    // that the destructor puts back.
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

// ---- a write that fails leaves the target as it was and no temporary -------------------

struct FailureCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // Prepares the fixture below folder and returns the target to write.
    std::function<fs::path(const TempDir&)> prepare;
    TAtomicWriteStep step;
    int error;
    bool needsNonRoot = false;  // permissions do not stop root
    rlim_t sizeLimit = 0;       // the largest file the process may write; 0: no limit
};

const std::string kOld = "old content\n";
// Far larger than the 4096 byte limit of the WriterFailsMidway row, so that write breaks off with
// part of the content already accepted.
const std::string kNew(100000, 'n');

class AtomicWriteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AtomicWriteFailure, TargetKeepsItsOldContent) {
    // For root the read-only folder would accept the new file and the expected EACCES would not
    // come.
    if (GetParam().needsNonRoot && ::geteuid() == 0) GTEST_SKIP() << "root ignores permissions";
    TempDir tmp;
    const fs::path target = GetParam().prepare(tmp);
    // symlink_status looks at the link itself. In the LinkLoop case the target therefore counts as
    // existing, where a status that follows links would fail on the loop.
    const bool existed = fs::exists(fs::symlink_status(target));
    TAtomicWriteResult r;
    {
        // The optional holds a limit only for rows that name one. Leaving the block destroys it,
        // so the checks below run without the limit.
        std::optional<ScopedFileSizeLimit> limit;
        if (GetParam().sizeLimit) limit.emplace(GetParam().sizeLimit);
        r = WriteFileAtomically(target, kNew);
    }
    EXPECT_FALSE(r);
    EXPECT_EQ(GetParam().error, r.Error) << r.Reason();
    EXPECT_EQ(GetParam().step, r.Step);
    EXPECT_NE(std::string::npos, r.Reason().find(r.ErrorText())) << r.Reason();
    // Needed beside the find above, because an empty string is found in any string and that check
    // would then prove nothing.
    EXPECT_FALSE(r.ErrorText().empty());
    std::error_code ec;  // a loop of links has no status
    // Only a regular file has old content to compare. The folder target and the link loop existed
    // too, but fail this test and are passed over.
    if (existed && fs::is_regular_file(target, ec)) {
        EXPECT_EQ(kOld, ReadFileBytes(target));
    }
    // Covers the missing folder and the file used as a folder. For both, symlink_status reports
    // "not found" (ENOENT or ENOTDIR) and does not throw, so this shows that no part of the path
    // was created.
    if (!existed) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    }
    fs::permissions(tmp.Path(), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_TRUE(Temporaries(tmp.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, AtomicWriteFailure,
    ::testing::Values(FailureCase{"ReadOnlyFolder",
                                  [](const TempDir& t) {
                                      const fs::path f = t.Write("ro/f.txt", kOld);
                                      // Comes after the file is written, since 0555 forbids new
                                      // entries in the folder. The file itself stays writable, so
                                      // a writer that opened it directly would succeed; only
                                      // making the temporary beside it fails.
                                      fs::permissions(t.Path() / "ro", fs::perms(0555));
                                      return f;
                                  },
                                  TAtomicWriteStep::Create, EACCES, true},
                      FailureCase{"MissingFolder",
                                  [](const TempDir& t) { return t.Path() / "none/f.txt"; },
                                  TAtomicWriteStep::Create, ENOENT},
                      FailureCase{"FolderIsAFile",
                                  [](const TempDir& t) {
                                      t.Write("file", kOld);
                                      return t.Path() / "file/f.txt";
                                  },
                                  TAtomicWriteStep::Create, ENOTDIR},
                      FailureCase{"TargetIsAFolder",
                                  [](const TempDir& t) {
                                      // The target itself is a folder here, and its parent accepts
                                      // new files, so the failure is expected at the Write step
                                      // and not at Create.
                                      fs::create_directories(t.Path() / "dir");
                                      return t.Path() / "dir";
                                  },
                                  TAtomicWriteStep::Write, EISDIR},
                      FailureCase{"WriterFailsMidway",
                                  [](const TempDir& t) { return fs::path(t.Write("f.txt", kOld)); },
                                  TAtomicWriteStep::Write, EFBIG, false, 4096},
                      FailureCase{"LinkLoop",
                                  [](const TempDir& t) {
                                      // Relative link texts are resolved from the folder of the
                                      // link, so a leads to b and b back to a, and following them
                                      // ends in ELOOP.
                                      fs::create_symlink("b", t.Path() / "a");
                                      fs::create_symlink("a", t.Path() / "b");
                                      return t.Path() / "a";
                                  },
                                  TAtomicWriteStep::Create, ELOOP}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AtomicFile, AbandonedWriterLeavesTheTargetAndNoTemporary) {
    TempDir tmp;
    const fs::path target = tmp.Write("f.txt", kOld);
    fs::path temporary;
    {
        // No Commit follows, so the end of this block destroys the writer with its work
        // unfinished. That must remove the temporary and leave the target alone.
        TAtomicFile file(target);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write(kNew.substr(0, 500)));
        // Read while the writer exists, because the check after the block needs the name.
        temporary = file.TemporaryName();
        EXPECT_TRUE(fs::exists(temporary));
        EXPECT_EQ(kOld, ReadFileBytes(target));
    }
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(kOld, ReadFileBytes(target));
    EXPECT_TRUE(Temporaries(tmp.Path()).empty());
}

TEST(AtomicFile, WritesNewAndReplacesOld) {
    TempDir tmp;
    const fs::path fresh = tmp.Path() / "new.txt";
    ASSERT_TRUE(WriteFileAtomically(fresh, "first"));
    EXPECT_EQ("first", ReadFileBytes(fresh));
    ASSERT_TRUE(WriteFileAtomically(fresh, kNew));
    EXPECT_EQ(kNew, ReadFileBytes(fresh));
    // The third write shrinks the file from 100000 bytes to none, which shows that nothing of the
    // longer version stays behind.
    ASSERT_TRUE(WriteFileAtomically(fresh, ""));
    EXPECT_EQ("", ReadFileBytes(fresh));
    EXPECT_TRUE(Temporaries(tmp.Path()).empty());
}

TEST(AtomicFile, NameNearTheLengthLimit) {
    TempDir tmp;
    // Common file systems allow 255 bytes in a name. A temporary that repeated these 250
    // characters would need at least 1 + 250 + 9 + 8 + 4 = 272, for the dot, the name,
    // ".plurevo-", the random part and ".tmp", so the writer has to manage with less of the name.
    const fs::path target = tmp.Path() / std::string(250, 'x');
    const TAtomicWriteResult r = WriteFileAtomically(target, "long");
    ASSERT_TRUE(r) << r.Reason();
    EXPECT_EQ("long", ReadFileBytes(target));
    EXPECT_TRUE(Temporaries(tmp.Path()).empty());
}

// ---- permissions -------------------------------------------------------------------

struct ModeCase {
    const char* name;
    int existing;  // the target's mode before, -1: no target
    mode_t umask;
    // Empty means that the caller asks for no mode, and the result then depends on the existing
    // target or on the umask.
    std::optional<mode_t> asked;
    mode_t expected;
};

class AtomicWriteMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(AtomicWriteMode, PermissionsOfTheResult) {
    TempDir tmp;
    const fs::path target = tmp.Path() / "f.txt";
    if (GetParam().existing >= 0) {
        tmp.Write("f.txt", kOld);
        fs::permissions(target, fs::perms(GetParam().existing));
    }
    // Set only after the old target is in place, so the mask under test acts on the atomic write
    // alone.
    ScopedUmask mask(GetParam().umask);
    ASSERT_TRUE(WriteFileAtomically(target, "x", {GetParam().asked}));
    EXPECT_EQ(GetParam().expected, ModeOf(target));
}

// A new file gets 0666 without the umask's bits: 022 gives 0644, 077 gives 0600 and 002 gives
// 0664. An existing target passes its mode on unfiltered, so 0751 stays 0751 under 077, where
// filtering would leave 0700. A mode that is asked for wins over both, as 0644 does over an
// existing 0600.
INSTANTIATE_TEST_SUITE_P(Table, AtomicWriteMode,
                         ::testing::Values(ModeCase{"NewFileUmask022", -1, 022, {}, 0644},
                                           ModeCase{"NewFileUmask077", -1, 077, {}, 0600},
                                           ModeCase{"NewFileUmask002", -1, 002, {}, 0664},
                                           ModeCase{"ExistingKeepsItsMode", 0640, 022, {}, 0640},
                                           ModeCase{"ExistingExecutableKept", 0751, 077, {}, 0751},
                                           ModeCase{"ExistingReadOnlyKept", 0444, 022, {}, 0444},
                                           ModeCase{"AskedModeOnNewFile", -1, 022, 0751, 0751},
                                           ModeCase{"AskedModeOverExisting", 0600, 022, 0644,
                                                    0644}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AtomicFile, OwnerOfAnExistingTargetIsKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    TempDir tmp;
    const fs::path target = tmp.Write("f.txt", kOld);
    // The ids need no account behind them. They differ from each other, so an owner and group in
    // the wrong order would show, and from root's, which a file newly made by this process would
    // otherwise carry.
    ASSERT_EQ(0, ::chown(target.c_str(), 4321, 4322));
    ASSERT_TRUE(WriteFileAtomically(target, "x"));
    struct stat st {};
    ASSERT_EQ(0, ::stat(target.c_str(), &st));
    EXPECT_EQ(4321u, st.st_uid);
    EXPECT_EQ(4322u, st.st_gid);
}

// ---- writers at the same time ------------------------------------------------------

TEST(AtomicFile, WritersToOneTargetNeverShareATemporary) {
    TempDir tmp;
    const fs::path target = tmp.Path() / "f.txt";
    std::vector<std::unique_ptr<TAtomicFile>> writers;
    std::set<fs::path> names;
    // All fifty writers are open together in one process, so the process id in their names cannot
    // tell them apart and the random part has to.
    for (int i = 0; i < 50; ++i) {
        writers.push_back(std::make_unique<TAtomicFile>(target));
        ASSERT_TRUE(writers.back()->Open());
        ASSERT_TRUE(writers.back()->Write("writer " + std::to_string(i)));
        // The set drops duplicates, so a size of 50 after the loop proves that all the names
        // differ.
        names.insert(writers.back()->TemporaryName());
        // Being in the target's folder keeps both names on one file system, without which a rename
        // cannot replace the target in one step.
        EXPECT_EQ(tmp.Path(), writers.back()->TemporaryName().parent_path());
        EXPECT_TRUE(IsAtomicTemporaryName(writers.back()->TemporaryName().filename().string()));
    }
    EXPECT_EQ(50u, names.size());
    // Each one's content is whole when it lands, the last one stays.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(writers[static_cast<size_t>(i)]->Commit());
        EXPECT_EQ("writer " + std::to_string(i), ReadFileBytes(target));
    }
    writers.clear();
    EXPECT_TRUE(Temporaries(tmp.Path()).empty());
}

TEST(AtomicFile, ReaderSeesOnlyWholeVersionsWhileThreadsWrite) {
    TempDir tmp;
    const fs::path target = tmp.Path() / "f.txt";
    // A version is 65536 copies of the writer's letter and then the round in digits: writer 1 in
    // round 7 gives "b" 65536 times and "7". A mix of two versions breaks that pattern.
    auto version = [](int writer, int round) {
        return std::string(64 * 1024, static_cast<char>('a' + writer)) + std::to_string(round);
    };
    // Gives the reader a whole version to find before the first thread has written.
    ASSERT_TRUE(WriteFileAtomically(target, version(0, 0)));
    // Must equal the number of threads started below. Each thread lowers it once after its last
    // round, and the reader loops until it is 0.
    std::atomic<int> running{4};
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            for (int round = 0; round < 40; ++round)
                if (!WriteFileAtomically(target, version(w, round))) ++failures;
            --running;
        });
    int torn = 0;
    while (running > 0) {
        const std::string seen = ReadFileBytes(target);
        // The size test comes first, so seen[0] is reached only when there is text. The first
        // character unlike it must stand right after the 65536 letters, and from there on only
        // digits may follow.
        const bool whole = seen.size() > 64 * 1024 &&
                           seen.find_first_not_of(seen[0]) == 64 * 1024 &&
                           seen.find_first_not_of("0123456789", 64 * 1024) == std::string::npos;
        // Counted and checked after the join: an ASSERT here would leave the test with threads
        // still joinable, which ends the process.
        if (!whole) ++torn;
    }
    for (std::thread& t : writers) t.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0, torn);
    EXPECT_TRUE(Temporaries(tmp.Path()).empty());
}

// ---- symbolic links ----------------------------------------------------------------

TEST(AtomicFile, SymbolicLinkIsWrittenThrough) {
    TempDir tmp;
    const fs::path real = tmp.Write("elsewhere/real.txt", kOld);
    fs::permissions(real, fs::perms(0640));
    fs::create_directories(tmp.Path() / "out");
    const fs::path link = tmp.Path() / "out/f.txt";
    // The link text is resolved from the folder "out", so it leads to elsewhere/real.txt whatever
    // the current directory is.
    fs::create_symlink("../elsewhere/real.txt", link);
    ASSERT_TRUE(WriteFileAtomically(link, "new"));
    // Replacing the name "out/f.txt" itself would have put a plain file where the link was and
    // left the real file old.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ("new", ReadFileBytes(real));
    EXPECT_EQ(0640u, ModeOf(real));
    // The temporary was made beside the real file, not beside the link.
    EXPECT_TRUE(Temporaries(tmp.Path()).empty());

    // A link to a file that does not exist yet creates that file.
    const fs::path dangling = tmp.Path() / "out/g.txt";
    fs::create_symlink("../elsewhere/later.txt", dangling);
    ASSERT_TRUE(WriteFileAtomically(dangling, "later"));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ("later", ReadFileBytes(tmp.Path() / "elsewhere/later.txt"));
}

// ---- the names the search skips ----------------------------------------------------

struct NameCase {
    const char* name;
    const char* fileName;
    bool temporary;
};

class AtomicTemporaryName : public ::testing::TestWithParam<NameCase> {};

TEST_P(AtomicTemporaryName, Recognised) {
    EXPECT_EQ(GetParam().temporary, IsAtomicTemporaryName(GetParam().fileName));
}

// A recognised name has a leading dot, ".plurevo-", an optional process id of digits with a dash,
// eight letters or digits, and ".tmp". "4242Ab3xY9k0" fails because without the dash it is one run
// of twelve characters, and "Ab3x-9k0" because one of its eight characters is a dash.
INSTANTIATE_TEST_SUITE_P(
    Table, AtomicTemporaryName,
    ::testing::Values(NameCase{"Own", ".a.txt.plurevo-Ab3xY9k0.tmp", true},
                      NameCase{"OwnOfHiddenFile", "..bashrc.plurevo-00000000.tmp", true},
                      NameCase{"NotHidden", "a.txt.plurevo-Ab3xY9k0.tmp", false},
                      NameCase{"ShortRandom", ".a.txt.plurevo-Ab3x.tmp", false},
                      NameCase{"OtherSuffix", ".a.txt.plurevo-Ab3xY9k0.txt", false},
                      NameCase{"PunctuationInRandom", ".a.txt.plurevo-Ab3x-9k0.tmp", false},
                      NameCase{"PlainFile", "notes.tmp", false}, NameCase{"Empty", "", false},
                      NameCase{"WithProcessId", ".a.txt.plurevo-4242-Ab3xY9k0.tmp", true},
                      NameCase{"ProcessIdWithoutDash", ".a.txt.plurevo-4242Ab3xY9k0.tmp", false},
                      NameCase{"LettersForProcessId", ".a.txt.plurevo-42x2-Ab3xY9k0.tmp", false},
                      NameCase{"ProcessIdNotHidden", "a.txt.plurevo-4242-Ab3xY9k0.tmp", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AtomicFile, TemporaryNameCarriesTheProcessId) {
    TempDir tmp;
    TAtomicFile file(tmp.Path() / "f.txt");
    ASSERT_TRUE(file.Open());
    const std::string name = file.TemporaryName().filename().string();
    EXPECT_TRUE(IsAtomicTemporaryName(name)) << name;
    EXPECT_EQ(::getpid(), AtomicTemporaryOwner(name)) << name;
    // 0 stands for "no owner known". It is the answer both for a temporary without a process id
    // and, below, for a name that is no temporary at all.
    EXPECT_EQ(0, AtomicTemporaryOwner(".f.txt.plurevo-Ab3xY9k0.tmp"));
    EXPECT_EQ(0, AtomicTemporaryOwner("f.txt"));
}

// The process id of a process that has ended.
pid_t EndedProcessId() {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and the stdio buffers that the child has copied from the test
    // process.
    if (child == 0) ::_exit(0);
    // Waiting also reaps the child. Until then its id would still belong to a zombie and could
    // pass for a running process.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(AtomicFile, LeftoversOfEndedProcessesAreRemovedAndNothingElse) {
    TempDir tmp;
    const std::string dead = std::to_string(EndedProcessId());
    // The parent of the test process is still running and is not this process, so its id stands
    // for another live writer.
    const std::string alive = std::to_string(::getppid());
    const std::string deadLeftover = ".a.txt.plurevo-" + dead + "-Ab3xY9k0.tmp";
    tmp.Write(deadLeftover, "left by a killed process");
    const std::vector<std::string> kept = {
        ".b.txt.plurevo-" + alive + "-Ab3xY9k0.tmp",     // its process still runs
        ".c.txt.plurevo-Ab3xY9k0.tmp",                   // older shape: owner unknown
        "d.txt.plurevo-" + dead + "-Ab3xY9k0.tmp",       // not our shape
        ".e.txt.plurevo-" + dead + "-Ab3xY9k0.tmp.txt",  // not our shape
        "a.txt",
    };
    for (const std::string& name : kept) tmp.Write(name, "kept");
    // Has the full shape of a leftover and a dead owner, so only its being a folder can save it
    // from the sweep.
    fs::create_directory(tmp.Path() / (".f.plurevo-" + dead + "-Ab3xY9k0.tmp"));  // a folder
    TAtomicFile own(tmp.Path() / "g.txt");  // this process's own, being written
    ASSERT_TRUE(own.Open());
    // The count is 1 for deadLeftover alone; the open writer's temporary survives because its
    // process, this one, is running.
    EXPECT_EQ(1, RemoveOrphanedTemporaries(tmp.Path()));
    EXPECT_FALSE(fs::exists(tmp.Path() / deadLeftover));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(tmp.Path() / name)) << name;
    EXPECT_TRUE(fs::is_directory(tmp.Path() / (".f.plurevo-" + dead + "-Ab3xY9k0.tmp")));
    EXPECT_TRUE(fs::exists(own.TemporaryName()));
}

// The sweep runs in a child process: in use, the process ends right after it, and from
// its start no temporary is made any more (a thread that would make one after the sweep
// had looked would leave it behind).
TEST(AtomicFile, LiveTemporariesAreRemovedForASignalHandler) {
    TempDir tmp;
    const fs::path target = tmp.Write("f.txt", kOld);
    TAtomicFile open(target);
    ASSERT_TRUE(open.Open());
    ASSERT_TRUE(WriteFileAtomically(tmp.Path() / "done.txt", "written"));
    const fs::path temporary = open.TemporaryName();
    ASSERT_TRUE(fs::exists(temporary));
    // The child gets a copy of the writer's state but works on the same files. What it removes is
    // gone for the parent too, while its refusal of new temporaries stays in the child.
    const pid_t child = ::fork();
    if (child == 0) {
        RemoveLiveTemporaries();
        TAtomicFile late(tmp.Path() / "late.txt");
        // After the sweep, Open must fail with ECANCELED. The child then leaves through _exit, so
        // its copies of tmp and open are not destroyed and the parent's folder stays.
        const TAtomicWriteResult refused = late.Open();
        ::_exit(!refused && refused.Error == ECANCELED && !fs::exists(temporary) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_FALSE(fs::exists(temporary));
    // Committed files and targets are no temporaries.
    EXPECT_EQ("written", ReadFileBytes(tmp.Path() / "done.txt"));
    EXPECT_EQ(kOld, ReadFileBytes(target));
    // The child has already removed this temporary, so Discard has to cope with a file that is
    // gone.
    open.Discard();
    EXPECT_TRUE(Temporaries(tmp.Path()).empty());
}

}  // namespace
