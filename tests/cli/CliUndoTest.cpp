// The undo journal of the command line: a replace keeps what it overwrites, --undo puts
// it back byte for byte with permissions and time (refusing files changed since), and
// the journal keeps within its limits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "RunProgram.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the child programs of one test.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv runs, because setenv may invalidate the
    // pointer getenv returned. The name is kept as a bare pointer, so it must outlive the object;
    // a string literal does.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // An empty optional means the variable did not exist before. It is then removed again,
        // since a variable set to an empty string is not the same as an unset one.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would put the old value back a second time, possibly over a later change.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A file that cannot be opened reads as an empty string, so a comparison with non-empty content
// also fails when the file is missing.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates an existing file, which keeps its mode but gets a new modification time. The temporary
// stream closes at the end of the statement, so the bytes are written out before a child program
// starts.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct FileState {
    std::string Bytes;
    mode_t Mode = 0;
    timespec MTime{};
    // timespec has no equality operator of its own, so seconds and nanoseconds are compared one by
    // one.
    bool operator==(const FileState& o) const {
        return Bytes == o.Bytes && Mode == o.Mode && MTime.tv_sec == o.MTime.tv_sec &&
               MTime.tv_nsec == o.MTime.tv_nsec;
    }
};

FileState StateOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    // If stat fails, the zeroed struct gives mode 0 and time 0.
    return {ReadBytes(path), static_cast<mode_t>(st.st_mode & 07777), st.st_mtim};
}

// A file with given content, mode and a modification time with nanoseconds.
void MakeFile(const fs::path& path, const std::string& bytes, mode_t mode, time_t sec) {
    fs::create_directories(path.parent_path());
    // The order matters: writing sets the modification time to now, so the time is set last. chmod
    // sets the exact mode, which the umask would otherwise narrow at creation.
    WriteBytes(path, bytes);
    ::chmod(path.c_str(), mode);
    // The first entry is the access time, the second the modification time. Its odd nanoseconds
    // expose an undo that restores whole seconds only.
    const timespec times[2] = {{sec, 0}, {sec, 123456789}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty entry: "a\nb\n" gives two lines and empty text gives none, so
    // the size can serve as the number of listed runs.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every test has its own home, data and configuration folders.
struct UndoFixture : ::testing::Test {
    // Declared first because the initializers below call it. Members are destroyed in reverse
    // order, so the environment is put back before the folder object goes.
    TempDir dir;
    ScopedEnv home{"HOME", dir.File("home")};
    ScopedEnv config{"XDG_CONFIG_HOME", dir.File("home/config")};
    ScopedEnv cache{"XDG_CACHE_HOME", dir.File("home/cache")};
    ScopedEnv data{"XDG_DATA_HOME", dir.File("home/data")};
    fs::path src = dir.Path() / "src";

    // Passing src itself as the destination overwrites the sources in place; another folder leaves
    // them alone and creates or overwrites targets there.
    TProgramResult Replace(const fs::path& dest, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--search",       "old",       src.string(),
                                         "--replace-with", "new",       "--dest",
                                         dest.string(),    "--replace", "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunProgram(PLUREVO_PROGRAM, args);
    }
    std::vector<std::string> Journal() {
        return Lines(RunProgram(PLUREVO_PROGRAM, {"--list-journal"}).Out);
    }
    void Settings(const std::string& lines) {
        fs::create_directories(dir.Path() / "home/config/Halvorn");
        // Replaces the whole settings file, so a second call also drops the keys of the first.
        WriteBytes(dir.Path() / "home/config/Halvorn/Plurevo.ini", "[General]\n" + lines);
    }
};

TEST_F(UndoFixture, UndoRestoresBytesModeAndTimeAndRefusesAChangedFile) {
    // The byte order mark and the CRLF line ends must survive both the replace and the undo.
    MakeFile(src / "a.txt", "\xEF\xBB\xBFold one\r\nold two\r\n", 0640, 1600000000);
    MakeFile(src / "sub/b.sh", "echo old\n", 0755, 1500000000);
    MakeFile(src / "c.txt", "an old line\n", 0600, 1400000000);
    const FileState a = StateOf(src / "a.txt"), b = StateOf(src / "sub/b.sh"),
                    c = StateOf(src / "c.txt");
    auto r = Replace(src);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadBytes(src / "a.txt"), "\xEF\xBB\xBFnew one\r\nnew two\r\n");
    const auto runs = Journal();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NE(runs[0].find("\t3 files\t"), std::string::npos) << runs[0];

    // c.txt is edited after the replace: the undo leaves it and names it.
    WriteBytes(src / "c.txt", "edited by hand\n");
    auto undo = RunProgram(PLUREVO_PROGRAM, {"--undo"});
    // One refused file is enough for exit code 2, although the other two are restored.
    EXPECT_EQ(undo.ExitCode, 2);
    EXPECT_NE(
        undo.Err.find("not restored " + (src / "c.txt").string() + ": changed since the replace"),
        std::string::npos)
        << undo.Err;
    EXPECT_EQ(StateOf(src / "a.txt"), a);
    EXPECT_EQ(StateOf(src / "sub/b.sh"), b);
    EXPECT_EQ(ReadBytes(src / "c.txt"), "edited by hand\n");

    // Once c.txt holds what the run wrote again, undoing the run again restores it too.
    WriteBytes(src / "c.txt", "an new line\n");
    // The first tab-separated field of a journal line is the name that --undo accepts.
    const std::string name = runs[0].substr(0, runs[0].find('\t'));
    undo = RunProgram(PLUREVO_PROGRAM, {"--undo", name});
    // The refused file left the run open for another undo, and the two files already restored do
    // not make this one fail.
    EXPECT_EQ(undo.ExitCode, 0) << undo.Err;
    EXPECT_EQ(StateOf(src / "a.txt"), a);
    EXPECT_EQ(StateOf(src / "c.txt").Bytes, c.Bytes);
    EXPECT_EQ(StateOf(src / "c.txt").Mode, c.Mode);
    // A fully undone run stays listed with a mark, and a plain --undo then finds nothing left.
    EXPECT_NE(Journal()[0].find("\tundone"), std::string::npos);
    undo = RunProgram(PLUREVO_PROGRAM, {"--undo"});
    EXPECT_EQ(undo.ExitCode, 2);
    EXPECT_NE(undo.Err.find("no replace to undo"), std::string::npos) << undo.Err;
}

TEST_F(UndoFixture, UndoRemovesCreatedTargetsAndRestoresOverwrittenOnes) {
    MakeFile(src / "a.txt", "old a\n", 0644, 1600000000);
    MakeFile(src / "b.txt", "old b\n", 0644, 1600000000);
    const fs::path dest = dir.Path() / "dest";
    // Content, mode and time all differ from src/b.txt, so restoring from the wrong file would
    // show.
    MakeFile(dest / "b.txt", "what dest held\n", 0600, 1300000000);
    const FileState destB = StateOf(dest / "b.txt");
    auto r = Replace(dest);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadBytes(dest / "a.txt"), "new a\n");
    EXPECT_EQ(ReadBytes(dest / "b.txt"), "new b\n");
    auto undo = RunProgram(PLUREVO_PROGRAM, {"--undo"});
    EXPECT_EQ(undo.ExitCode, 0) << undo.Err;
    // This target did not exist before the replace, so undoing it means deleting it.
    EXPECT_FALSE(fs::exists(dest / "a.txt"));
    EXPECT_EQ(StateOf(dest / "b.txt"), destB);
    EXPECT_EQ(ReadBytes(src / "a.txt"), "old a\n");
}

TEST_F(UndoFixture, JournalKeepsTheNewestRunsWithinItsLimits) {
    Settings("JournalMaxRuns=2\n");
    MakeFile(src / "a.txt", "old\n", 0644, 1600000000);
    for (int i = 0; i < 3; ++i) {
        // The replace turned the previous text into "new", so each pass needs a fresh "old" to
        // have something to record.
        WriteBytes(src / "a.txt", "old " + std::to_string(i) + "\n");
        ASSERT_EQ(Replace(src).ExitCode, 0);
    }
    const auto runs = Journal();
    // Three runs against a limit of two: the oldest is dropped.
    ASSERT_EQ(runs.size(), 2u);
    // The newest run is the one undone: a.txt gets the content before the third run.
    ASSERT_EQ(RunProgram(PLUREVO_PROGRAM, {"--undo"}).ExitCode, 0);
    EXPECT_EQ(ReadBytes(src / "a.txt"), "old 2\n");

    // Originals larger than the byte limit: nothing is written, unless --no-journal.
    Settings("JournalMaxMB=0\n");
    // The file holds the six bytes "old 2\n" again, which is already more than a limit of 0 MB.
    auto r = Replace(src);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("more than the undo journal's limit"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadBytes(src / "a.txt"), "old 2\n");
    r = Replace(src, {"--no-journal"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadBytes(src / "a.txt"), "new 2\n");
    // Neither the refused run nor the one without a journal adds an entry, and the undone run
    // still counts.
    EXPECT_EQ(Journal().size(), 2u);
}

TEST_F(UndoFixture, JournalDropsTheOldestRunsBeyondItsSize) {
    Settings("JournalMaxMB=1\n");
    // One original of 700 KiB fits into 1 MB, but two make 1400 KiB and do not.
    const std::string filler(700 * 1024, 'x');
    MakeFile(src / "a.txt", "old\n" + filler, 0644, 1600000000);
    ASSERT_EQ(Replace(src).ExitCode, 0);
    const auto first = Journal();
    ASSERT_EQ(first.size(), 1u);
    WriteBytes(src / "a.txt", "old again\n" + filler);
    ASSERT_EQ(Replace(src).ExitCode, 0);
    // Both runs' originals would pass 1 MB: only the newer one stays.
    const auto runs = Journal();
    ASSERT_EQ(runs.size(), 1u);
    // A different line shows that the surviving entry is not the first run.
    EXPECT_NE(runs[0], first[0]);
    ASSERT_EQ(RunProgram(PLUREVO_PROGRAM, {"--undo"}).ExitCode, 0);
    EXPECT_EQ(ReadBytes(src / "a.txt"), "old again\n" + filler);
}

TEST_F(UndoFixture, AFileWhoseOriginalCannotBeKeptIsNotOverwritten) {
    MakeFile(src / "a.txt", "old\n", 0644, 1600000000);
    // A file where the journal's folder should be: no copy can be made.
    const fs::path journal = dir.Path() / "home/data/Plurevo/journal";
    // Only the parent is created, so a plain file can take the last name of the path and block the
    // folder.
    fs::create_directories(journal.parent_path());
    WriteBytes(journal, "not a folder");
    auto r = Replace(src);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("a.txt: its old content can not be kept for undo"), std::string::npos)
        << r.Err;
    // The copy must succeed before the target is touched, so a failed one leaves the old content
    // in place.
    EXPECT_EQ(ReadBytes(src / "a.txt"), "old\n");
}

}  // namespace
