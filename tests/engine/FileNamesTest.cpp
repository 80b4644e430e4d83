// Names that are not valid UTF-8, or that begin with a byte-order mark, go through the
// whole run under their own names: the walk, the worker's read, the result list, the
// export and the replace. Paths longer than PATH_MAX are walked and read.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "model/AppDefRec.h"
#include "search/ResultList.h"
#include "search/SearchSession.h"
#include "text/Encoding.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs real searches and a replace over files whose names or paths ordinary string handling would
// change or refuse, then compares names and contents byte for byte. One test uses DeepChain to
// build a path past PATH_MAX and searches it through NeedleSearch, which starts a session and runs
// it to its end on construction. The other prepares its own replace session, because it needs a
// destination folder, and checks the result list, the export and the written copies in turn.
// Results are read only after RunToEnd has returned, and the replace comes after that.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The name travels as a path, which on POSIX holds plain bytes, so a name that is not valid UTF-8
// reaches the file system unchanged.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Runs a search for "needle" over folder (with sub-folders) to its end.
struct NeedleSearch {
    // Declared before the session and so destroyed after it: the temporary folder outlives the
    // controller that was told to use it.
    TempDir temp;
    TSearchSession session;
    TRunSummary summary;
    // The checks here are EXPECT ones because the fatal ASSERT macros cannot be used in a
    // constructor. After a failed start the constructor therefore still goes on to RunToEnd, and
    // the test body runs too.
    explicit NeedleSearch(const fs::path& folder) {
        session.Controller().SetTempFolder(temp.Path());
        session.SetKeepResults(true);
        TWordObj item = Item("needle");
        item.ReplaceText = FromUtf8("pin");
        EXPECT_TRUE(session.Words().Add(item, pmMultiSearch));
        session.Sources().AddOrUpdate(-1, DirSource(folder.string()));
        TAppDefRec settings = DefaultAppDefRec();
        settings.UsePDFFiles = settings.UseOLEAutomation = false;
        std::string error;
        EXPECT_TRUE(session.StartSearch(pmMultiSearch, settings, true, &error)) << error;
        summary = session.RunToEnd(20ms);
    }
};

// A chain of folders too deep for one path, made and removed through descriptors
// (std::filesystem gives up past PATH_MAX).
class DeepChain {
public:
    // Makes and opens each folder relative to its parent's descriptor, so no call gets more than
    // one name after the top. All descriptors stay open until the destructor: a depth of 300 holds
    // 301 of them at once.
    DeepChain(const fs::path& top, int depth, const std::string& name) : name_(name) {
        int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < depth && fd >= 0; ++i) {
            ::mkdirat(fd, name.c_str(), 0755);
            // The parent is stored before fd moves on to the child. When the child cannot be
            // opened the loop ends with fewer descriptors stored, which Complete() reports.
            fds_.push_back(fd);
            fd = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        // The loop stores parents only; the bottom folder is added here.
        if (fd >= 0) fds_.push_back(fd);
    }
    ~DeepChain() {
        // From the bottom up: each folder's contents, then the folder in its parent.
        for (size_t i = fds_.size(); i-- > 0;) {
            // The file must go first, since AT_REMOVEDIR removes empty folders only.
            if (!file_.empty() && i + 1 == fds_.size()) ::unlinkat(fds_[i], file_.c_str(), 0);
            // Skipped at the bottom, which has no child. The top folder itself is closed but left
            // in place for its owner.
            if (i + 1 < fds_.size()) ::unlinkat(fds_[i], name_.c_str(), AT_REMOVEDIR);
            ::close(fds_[i]);
        }
    }
    bool Complete(int depth) const { return static_cast<int>(fds_.size()) == depth + 1; }
    // Needs at least one open descriptor, so check Complete() first. A failed ASSERT leaves this
    // method only, not the calling test.
    void WriteAtBottom(const std::string& file, const std::string& text) {
        // Remembered before the file is created, so that the destructor removes it even when the
        // write fails.
        file_ = file;
        const int fd = ::openat(fds_.back(), file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(static_cast<ssize_t>(text.size()), ::write(fd, text.data(), text.size()));
        ::close(fd);
    }

private:
    std::string name_, file_;
    std::vector<int> fds_;
};

TEST(FileNames, PathsLongerThanPathMaxAreWalkedAndRead) {
    TempDir tree;
    constexpr int kDepth = 300;
    const std::string folder(40, 'd');  // 300 x 41 bytes: three times PATH_MAX
    // Declared after tree and so destroyed before it: the chain is gone by the time TempDir's own
    // destructor runs.
    DeepChain chain(tree.Path(), kDepth, folder);
    ASSERT_TRUE(chain.Complete(kDepth));
    chain.WriteAtBottom("deep.txt", "a needle down here\n");
    tree.Write("top.txt", "needle\n");

    NeedleSearch search(tree.Path());
    EXPECT_EQ(2, search.summary.Counters.ScannedCount);
    EXPECT_EQ(0, search.summary.Counters.UnreadableCount);
    ASSERT_EQ(2, search.summary.Counters.FilesWithMatches);
    const TResultList& list = search.session.Results();
    std::string deepest;
    for (int i = 0; i < list.Count(); ++i) {
        const std::string name = ToPath(list[i].FileName).native();
        // The order of the two results is left open; the longer name is the one from the bottom of
        // the chain.
        if (name.size() > deepest.size()) deepest = name;
    }
    std::string expected = tree.Path().string();
    for (int i = 0; i < kDepth; ++i) expected += "/" + folder;
    EXPECT_EQ(expected + "/deep.txt", deepest);
    // With a PATH_MAX of 4096 the limit is 12288 bytes; the folder names alone make 300 x 41 =
    // 12300.
    EXPECT_GT(deepest.size(), static_cast<size_t>(3 * PATH_MAX));
}

TEST(FileNames, RawByteAndByteOrderMarkNamesAreSearchedAndReplacedUnderTheirOwnNames) {
    TempDir tree, temp;
    const fs::path src = tree.Path() / "src", dest = tree.Path() / "dest";
    fs::create_directories(src);
    fs::create_directories(dest);
    // The first literal is split because a hex escape takes in every hex digit that follows, and
    // b, a and d are such digits. The last two names differ only by the three bytes of the mark,
    // so dropping it anywhere would make them one.
    const std::map<std::string, std::string> files = {
        {"\xFF\xFE" "bad.txt", "needle one\n"},
        {"\xEF\xBB\xBFname.txt", "needle two\n"},
        {"name.txt", "needle three\n"},
    };
    for (const auto& [name, text] : files) WriteBytes(src / name, text);

    TSearchSession session;
    session.Controller().SetTempFolder(temp.Path());
    session.SetKeepResults(true);
    TWordObj item = Item("needle");
    item.ReplaceText = FromUtf8("pin");
    ASSERT_TRUE(session.Words().Add(item, pmMultiReplace));
    TSrcFileSelRec source = DirSource(src.string());
    source.DestDir = FromPath(dest) + PL("/");
    session.Sources().AddOrUpdate(-1, source);
    TAppDefRec settings = DefaultAppDefRec();
    settings.UsePDFFiles = settings.UseOLEAutomation = false;
    std::string error;
    ASSERT_TRUE(session.StartSearch(pmMultiReplace, settings, true, &error)) << error;
    const TRunSummary summary = session.RunToEnd(20ms);

    EXPECT_EQ(3, summary.Counters.ScannedCount);
    EXPECT_EQ(0, summary.Counters.UnreadableCount);
    const TResultList& list = session.Results();
    std::set<std::string> listed;
    for (int i = 0; i < list.Count(); ++i) {
        // A set merges equal names, so a lost byte-order mark would leave two entries here instead
        // of three.
        listed.insert(ToPath(list[i].FileName).filename().native());
        EXPECT_EQ(1, list[i].MatchCount) << ToUtf8(list[i].FileName);
    }
    EXPECT_EQ((std::set<std::string>{"\xFF\xFE" "bad.txt", "\xEF\xBB\xBFname.txt", "name.txt"}),
              listed);

    // The export shows the raw bytes as escapes and keeps the byte-order mark.
    std::set<std::string> exported;
    for (const PString& line : ExportLines(list, TExportKind::NamesOnly))
        exported.insert(ToUtf8(line));
    // The expected text holds literal backslashes: each raw byte is written out as four
    // characters.
    EXPECT_EQ(1u, exported.count("\\xff\\xfebad.txt"));
    EXPECT_EQ(1u, exported.count(ToUtf8(FromPath(std::string("\xEF\xBB\xBFname.txt")))));

    TReplaceResult result;
    ASSERT_TRUE(session.RunReplace(result));
    EXPECT_EQ(3u, result.Written.size());
    EXPECT_TRUE(result.Failed.empty());
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        std::string expected = text;
        // Each text starts with the six letters of "needle", so "needle one" has to arrive in the
        // destination as "pin one".
        expected.replace(0, 6, "pin");
        EXPECT_EQ(expected, ReadBytes(dest / name));
    }
}

}  // namespace
