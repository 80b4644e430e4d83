// Several workers against one: the same result list (order, counts, file numbers and
// matches files), report, exports and matched texts, over a tree whose items use
// groups, requirements, starters and stoppers; and "stop after the first file" stops
// at the first file in walk order.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "engine/FolderHandle.h"
#include "engine/OutputFiles.h"
#include "model/AppDefRec.h"
#include "search/ResultList.h"
#include "search/SearchSession.h"
#include "text/Encoding.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Everything a run leaves that a user can see, as text.
struct RunView {
    std::vector<std::string> records;  // one line per record, with its matches file
    std::vector<std::string> report;   // without the lines that hold a time
    std::vector<std::string> exports;
    std::vector<std::string> words, lines;
    // Every file the run left in its temporary folder, by name, with its content: the
    // workers searching ahead leave none under a number of their own.
    std::map<std::string, std::string> files;
    bool operator==(const RunView&) const = default;
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TWordObj Word(const std::string& text, int group, void (*set)(TWordObj&) = nullptr) {
    TWordObj w = Item(text, group);
    w.CaseSensitive = true;
    if (set) set(w);
    return w;
}

// The tree: 6 folders of 40 files each; which items a file holds follows its number.
void MakeTree(const TempDir& tree) {
    for (int d = 0; d < 6; ++d)
        for (int f = 0; f < 40; ++f) {
            const int n = d * 40 + f;
            std::string text = "file " + std::to_string(n) + "\n";
            if (n % 3 == 0) text += "alpha beta beta\n";
            if (n % 5 == 0) text += "beta only\n";
            if (n % 4 == 0) text += "x [ x x ] x\n";
            if (n % 7 == 0) text += "gamma delta\n";
            if (n % 2 == 0) text += "delta\n";
            if (n % 11 == 0) {  // a long one
                text.append(300000, 'q');
                text += " delta\n";
            }
            tree.Write("d" + std::to_string(d) + "/f" + std::to_string(n) + ".txt", text);
        }
}

// Report lines with times, dates or durations differ from run to run.
bool ChangesFromRunToRun(const std::string& line) {
    if (line.find("second") != std::string::npos || line.find("earch time") != std::string::npos)
        return true;
    auto digit = [&](size_t k) {
        return k < line.size() && std::isdigit(static_cast<unsigned char>(line[k]));
    };
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        if (!digit(k)) continue;
        const char next = line[k + 1];
        if (next == ':' && digit(k + 2)) return true;  // a time
        if ((next == '.' || next == '/' || next == '-') && digit(k + 2)) return true;  // a date
    }
    return false;
}

void Required(TWordObj& w) { w.MatchRequired = true; }

// foldersClosed: after the run, while its session lives, whether every folder the walk
// opened for the searches is closed (waited for with a bound: the last may be let go
// just after the run's end is told).
RunView SearchTree(const TempDir& tree, const std::vector<TWordObj>& items, int workers,
                   bool* stopped = nullptr, bool* foldersClosed = nullptr) {
    TempDir temp;
    TSearchSession session;
    session.Controller().SetTempFolder(temp.Path());
    for (const TWordObj& w : items) session.Words().Add(w, pmMultiSearch);
    session.Sources().AddOrUpdate(-1, DirSource(tree.Path().string()));
    TAppDefRec settings = RunSettings();
    settings.SearchWorkers = workers;
    std::string error;
    EXPECT_TRUE(session.StartSearch(pmMultiSearch, settings, true, &error)) << error;
    const TRunSummary summary = session.RunToEnd(20ms);
    if (stopped) *stopped = summary.Stopped;
    if (foldersClosed) *foldersClosed = TFolderHandle::WaitNoneOpen(60s);

    RunView v;
    const TResultList& list = session.Results();
    for (int i = 0; i < list.Count(); ++i) {
        const TFoundFileRec& r = list[i];
        v.records.push_back(ToUtf8(r.FileName) + " n=" + std::to_string(r.MatchCount) +
                            " lines=" + std::to_string(r.LineCount) +
                            " no=" + std::to_string(r.FileNo) + " matches=" +
                            ReadAll(MatchesFileName(temp.Path(), session.Controller().RunNo(),
                                                    r.FileNo)));
    }
    for (const PString& line : session.Report().Lines())
        if (!ChangesFromRunToRun(ToUtf8(line))) v.report.push_back(ToUtf8(line));
    for (TExportKind kind : {TExportKind::FullNames, TExportKind::DetailedCsv})
        for (const PString& line : ExportLines(list, kind)) v.exports.push_back(ToUtf8(line));
    for (const PString& w : session.MatchedWords()) v.words.push_back(ToUtf8(w));
    for (const PString& l : session.MatchedLines()) v.lines.push_back(ToUtf8(l));
    for (const auto& e : fs::directory_iterator(temp.Path())) {
        // Without the run number, which every run takes anew.
        std::string name = e.path().filename().string();
        const size_t digits = name.find_first_of("0123456789");
        if (digits != std::string::npos) name.erase(digits, name.find('_') - digits);
        v.files[name] = ReadAll(e.path());
    }
    return v;
}

void NoMatch(TWordObj& w) { w.NoMatchRequired = true; }
void Starter(TWordObj& w) { w.SearchStarter = true; }
void Stopper(TWordObj& w) { w.SearchStopper = true; }
void Stopping(TWordObj& w) { w.StopAfterFirstFile = true; }

TEST(SearchWorkers, ManyWorkersGiveWhatOneGives) {
    TempDir tree;
    MakeTree(tree);
    const std::vector<TWordObj> items = {
        Word("alpha", 0, Required), Word("beta", 0),                      // a requirement
        Word("[", 1, Starter),      Word("]", 1, Stopper), Word("x", 1),  // bounds
        Word("gamma", 2, NoMatch),  Word("delta", 2),                     // no match required
    };
    const RunView one = SearchTree(tree, items, 1);
    ASSERT_GT(one.records.size(), 50u);
    ASSERT_GT(one.files.size(), one.records.size());  // matches files and record files
    ASSERT_FALSE(one.words.empty());
    for (int workers : {2, 4, 7}) {
        SCOPED_TRACE(workers);
        const RunView many = SearchTree(tree, items, workers);
        EXPECT_EQ(one.records, many.records);
        EXPECT_EQ(one.report, many.report);
        EXPECT_EQ(one.exports, many.exports);
        EXPECT_EQ(one.words, many.words);
        EXPECT_EQ(one.lines, many.lines);
        EXPECT_EQ(one.files, many.files);
    }
}

TEST(SearchWorkers, StopAfterTheFirstFileIsTheFirstInWalkOrder) {
    TempDir tree;
    MakeTree(tree);
    // Files 0, 7, 14, ... hold "gamma"; files with "delta" before the first of them in
    // walk order are listed too.
    const std::vector<TWordObj> items = {Word("gamma", 0, Stopping), Word("delta", 1)};
    bool stoppedOne = false, stoppedMany = false;
    const RunView one = SearchTree(tree, items, 1, &stoppedOne);
    const RunView many = SearchTree(tree, items, 4, &stoppedMany);
    EXPECT_TRUE(stoppedOne);
    EXPECT_TRUE(stoppedMany);
    // The run ends with the first file that holds "gamma" (its number a multiple of 7).
    ASSERT_FALSE(one.records.empty());
    for (size_t i = 0; i < one.records.size(); ++i) {
        const std::string& record = one.records[i];
        const size_t at = record.rfind("/f");
        ASSERT_NE(at, std::string::npos) << record;
        ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(record[at + 2]))) << record;
        const int number = std::stoi(record.substr(at + 2));
        EXPECT_EQ(i + 1 == one.records.size(), number % 7 == 0) << record;
    }
    EXPECT_EQ(one.records, many.records);
    EXPECT_EQ(one.exports, many.exports);
}

// The folders the walk opens for the searches of their files: each is closed once its
// files are done, in a run to its end and in one stopped early; with as many open as
// may be (none can be had), the files are opened by their paths and the run finds what
// it finds otherwise.
TEST(SearchWorkers, TheFoldersOpenedForTheSearchesAreClosedAndNeverNeeded) {
    TempDir tree;
    MakeTree(tree);
    const std::vector<TWordObj> items = {Word("alpha", 0, Required), Word("beta", 0),
                                         Word("delta", 1)};
    bool closed = false;
    const RunView one = SearchTree(tree, items, 1, nullptr, &closed);
    ASSERT_GT(one.records.size(), 50u);
    EXPECT_TRUE(closed);
    closed = false;
    const RunView many = SearchTree(tree, items, 4, nullptr, &closed);
    EXPECT_TRUE(closed);
    bool stopped = false;
    closed = false;
    SearchTree(tree, {Word("gamma", 0, Stopping), Word("delta", 1)}, 4, &stopped, &closed);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(closed);

    // Every handle that may be open is held here: the walk gets none.
    std::vector<std::shared_ptr<const TFolderHandle>> held;
    for (int i = 0; i < TFolderHandle::MostOpen(); ++i) {
        held.push_back(TFolderHandle::Adopt(::open(tree.Path().c_str(), O_PATH | O_CLOEXEC)));
        ASSERT_TRUE(held.back());
    }
    const int spare = ::open(tree.Path().c_str(), O_PATH | O_CLOEXEC);
    EXPECT_FALSE(TFolderHandle::Adopt(spare));
    ::close(spare);
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        const RunView without = SearchTree(tree, items, workers);
        EXPECT_EQ(one.records, without.records);
        EXPECT_EQ(one.exports, without.exports);
        EXPECT_EQ(one.words, without.words);
        EXPECT_EQ(TFolderHandle::OpenCount(), TFolderHandle::MostOpen());
    }
    held.pop_back();
    const int fd = ::open(tree.Path().c_str(), O_PATH | O_CLOEXEC);
    EXPECT_TRUE(TFolderHandle::Adopt(fd));  // one again free (and closed at once)
    held.clear();
    EXPECT_EQ(TFolderHandle::OpenCount(), 0);
    EXPECT_EQ(one.records, many.records);
}

// Sources that overlap: a file found by a later source after it was searched for an
// earlier one is listed once (in a replace run whose sources are their own
// destinations, it would otherwise be replaced twice). The earlier source is a subfolder
// of the later one, whose own files fill the queue's room, so the subfolder's files were
// searched long before the later walk reaches them again.
TEST(SearchWorkers, AFileFoundByTwoSourcesIsListedOnce) {
    TempDir tree;
    for (int i = 0; i < 5000; ++i) tree.Write("f" + std::to_string(i) + ".txt", "nothing\n");
    for (int i = 0; i < 3; ++i) tree.Write("sub/s" + std::to_string(i) + ".txt", "delta\n");
    tree.Write("top.txt", "delta delta\n");
    for (const int mode : {pmMultiSearch, pmMultiReplace})
        for (const int workers : {1, 2}) {
            SCOPED_TRACE(std::to_string(mode) + ", workers " + std::to_string(workers));
            TempDir temp;
            TSearchSession session;
            session.Controller().SetTempFolder(temp.Path());
            session.Words().Add(Word("delta", 0), mode);
            for (const fs::path& dir : {tree.Path() / "sub", tree.Path()}) {
                TSrcFileSelRec source = DirSource(dir.string());
                if (IsReplaceMode(mode)) source.DestDir = source.SourceDir;  // in place
                session.Sources().AddOrUpdate(-1, source);
            }
            TAppDefRec settings = RunSettings();
            settings.SearchWorkers = workers;
            std::string error;
            ASSERT_TRUE(session.StartSearch(mode, settings, true, &error)) << error;
            session.RunToEnd(20ms);
            std::vector<std::string> listed;
            for (int i = 0; i < session.Results().Count(); ++i)
                listed.push_back(
                    fs::path(ToUtf8(session.Results()[i].FileName)).filename().string());
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ((std::vector<std::string>{"s0.txt", "s1.txt", "s2.txt", "top.txt"}), listed);
        }
}

}  // namespace
