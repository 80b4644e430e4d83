// Whole runs through the run controller on real folder trees: counters, per-file
// results, output files, groups, requirements, starters and stoppers, reading of the
// text, stop, pause and continue, and how promptly a run completes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "EngineTestSupport.h"
#include "ReadFile.h"
#include "TempDir.h"
#include "engine/HeldFiles.h"
#include "engine/OutputFiles.h"
#include "model/AppDefRec.h"
#include "model/MatchRec.h"
#include "search/RunController.h"
#include "text/Encoding.h"
#include "text/RepLib.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A controller whose temporary files go to a folder of the test.
struct RunFixture {
    TempDir temp;
    RecordingObserver observer;
    TRunController controller{&observer};
    TWordList items;
    TSrcFileList sources;
    TAppDefRec settings = RunSettings();

    RunFixture() { controller.SetTempFolder(temp.Path()); }
    void AddItem(const TWordObj& item) { ASSERT_TRUE(items.Add(item, pmMultiSearch)); }
    void AddSource(const TSrcFileSelRec& s) { sources.AddOrUpdate(-1, s); }
    bool Start(std::string* error = nullptr) {
        return controller.Start(pmMultiSearch, items, sources, settings, error);
    }
    void StartAndFinish() {
        std::string error;
        ASSERT_TRUE(Start(&error)) << error;
        ASSERT_TRUE(controller.WaitFinished(20s));
        ASSERT_TRUE(controller.WaitIdle(20s));
    }
    // The matches of item (from 1) in file number fileNo, from its match record file.
    std::vector<TMatchRec> Records(int fileNo, int itemNo) const {
        return LoadMatchRecords(
            MatchRecordFileName(temp.Path(), controller.RunNo(), fileNo, itemNo).string());
    }
    bool RecordFileExists(int fileNo, int itemNo) const {
        return fs::exists(MatchRecordFileName(temp.Path(), controller.RunNo(), fileNo, itemNo));
    }
    const TFoundFileResult* Result(const std::string& path) {
        static thread_local std::vector<TFoundFileResult> copy;
        copy = observer.Results();
        for (const TFoundFileResult& r : copy)
            if (ToUtf8(r.FileName) == path) return &r;
        return nullptr;
    }
};

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RunController, CountsFilesAndReportsEachMatchedFile) {
    TempDir tree;
    const std::string a = tree.Write("a.txt", "foo bar foo\r\n");
    tree.Write("b.txt", "nothing here\r\n");
    const std::string c = tree.Write("sub/c.txt", "x\r\nfoo\r\n");
    RunFixture run;
    run.AddItem(Item("foo"));
    run.AddSource(DirSource(tree.Path().string()));
    run.StartAndFinish();

    TRunSummary s = run.observer.Summary();
    EXPECT_EQ(3, s.Counters.ScannedCount);
    EXPECT_EQ(3, s.Counters.PatternMatchCount);
    EXPECT_EQ(2, s.Counters.FilesWithMatches);
    EXPECT_EQ(3, s.Counters.TotalMatches);
    EXPECT_EQ(0, s.Counters.UnreadableCount);
    EXPECT_FALSE(s.Stopped);
    EXPECT_EQ(1, run.observer.FinishCount());
    EXPECT_FALSE(run.controller.Running());

    auto results = run.observer.Results();
    ASSERT_EQ(2u, results.size());
    EXPECT_EQ(0, results[0].FileNo);
    EXPECT_EQ(1, results[1].FileNo);
    const TFoundFileResult* ra = run.Result(a);
    ASSERT_NE(nullptr, ra);
    EXPECT_EQ(2, ra->MatchCount);
    EXPECT_EQ(1, ra->LineCount);
    EXPECT_EQ(run.controller.RunNo(), ra->RunNo);
    EXPECT_EQ(ra->FileName, ra->TextPath);
    EXPECT_FALSE(ra->MatchedByName);
    EXPECT_EQ((std::vector<TMatchRec>{{1, 3}, {9, 3}}), run.Records(ra->FileNo, 1));
    const TFoundFileResult* rc = run.Result(c);
    ASSERT_NE(nullptr, rc);
    EXPECT_EQ((std::vector<TMatchRec>{{4, 3}}), run.Records(rc->FileNo, 1));

    // The matches file of c.txt: line 2 with the match coloured for item 1.
    std::string line = "2;32768,16777215;foo;\r\n";
    std::string expected = kUnicodeBuild ? std::string("\xFF\xFE") : std::string();
    for (char ch : line) expected += kUnicodeBuild ? std::string{ch, '\0'} : std::string{ch};
    EXPECT_EQ(expected,
              ReadBytes(MatchesFileName(run.temp.Path(), run.controller.RunNo(), rc->FileNo)));
    // Only the two matched files left files behind.
    int files = 0;
    for (auto& e : fs::directory_iterator(run.temp.Path())) files += e.is_regular_file();
    EXPECT_EQ(4, files);

    EXPECT_EQ(std::vector<PString>{PL("foo")}, run.controller.MatchedWordsList());
    EXPECT_EQ((std::vector<PString>{PL("foo bar foo"), PL("foo")}),
              run.controller.MatchedLinesList());
    auto statuses = run.observer.Statuses();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ("Search operation is Completed.", statuses.back());
}

// A headless run turns off the match files and the matched texts and lines; the
// counts and per-file results stay the same either way.
struct OutputCase {
    const char* name;
    bool writeFiles;
    bool collectTexts;
};

class RunOutputs : public ::testing::TestWithParam<OutputCase> {};

TEST_P(RunOutputs, CountsStayTheSameWhateverIsGathered) {
    const OutputCase& c = GetParam();
    TempDir tree;
    tree.Write("a.txt", "foo bar foo\r\nfoo\r\n");
    tree.Write("b.txt", "no match\r\n");
    RunFixture run;
    run.controller.SetWriteMatchFiles(c.writeFiles);
    run.controller.SetCollectMatchedTexts(c.collectTexts);
    run.AddItem(Item("foo"));
    run.AddSource(DirSource(tree.Path().string()));
    run.StartAndFinish();

    TRunSummary s = run.observer.Summary();
    EXPECT_EQ(1, s.Counters.FilesWithMatches);
    EXPECT_EQ(3, s.Counters.TotalMatches);
    auto results = run.observer.Results();
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(3, results[0].MatchCount);
    EXPECT_EQ(c.writeFiles ? 2 : 0, results[0].LineCount);
    EXPECT_EQ(c.writeFiles, run.RecordFileExists(0, 1));
    EXPECT_EQ(c.writeFiles,
              fs::exists(MatchesFileName(run.temp.Path(), run.controller.RunNo(), 0)));

    const std::vector<PString> words =
        c.collectTexts ? std::vector<PString>{PL("foo")} : std::vector<PString>{};
    const std::vector<PString> lines = c.collectTexts
                                           ? std::vector<PString>{PL("foo bar foo"), PL("foo")}
                                           : std::vector<PString>{};
    EXPECT_EQ(words, run.controller.MatchedWordsList());
    EXPECT_EQ(lines, run.controller.MatchedLinesList());
}

INSTANTIATE_TEST_SUITE_P(RunController, RunOutputs,
                         ::testing::Values(OutputCase{"WindowDefault", true, true},
                                           OutputCase{"FilesWithoutTexts", true, false},
                                           OutputCase{"TextsWithoutFiles", false, true},
                                           OutputCase{"CommandLine", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The matched lines of a run are its distinct lines in the order first seen, however many
// there are and however far apart a repeat comes; the next run's lists hold its own only.
TEST(RunController, MatchedListsKeepEachTextOnceInTheOrderFirstSeen) {
    TempDir tree;
    RunFixture run;
    run.AddItem(Item("hit"));
    run.AddSource(DirSource(tree.Path().string()));
    for (const std::string tag : {"a", "b"}) {
        // Every third line repeats one of every file, the others are the file's own, and
        // the last repeats the file's first line.
        for (int f = 0; f < 30; ++f) {
            std::string text;
            for (int k = 0; k < 10; ++k)
                text += "hit " + tag + std::to_string(k % 3 == 0 ? k : f * 10 + k) + "\r\n";
            text += "hit " + tag + "0\r\n";
            tree.Write("f" + std::to_string(f) + ".txt", text);
        }
        run.StartAndFinish();
        const std::vector<TFoundFileResult> results = run.observer.Results();
        ASSERT_GE(results.size(), 30u);
        std::vector<PString> expected;
        for (auto r = results.end() - 30; r != results.end(); ++r) {  // this run's, in order
            std::istringstream in(ReadFileBytes(ToPath(r->FileName)));
            for (std::string line; std::getline(in, line);) {
                const PString text = FromUtf8(line.substr(0, line.size() - 1));  // no CR
                if (std::find(expected.begin(), expected.end(), text) == expected.end())
                    expected.push_back(text);
            }
        }
        SCOPED_TRACE(tag);
        EXPECT_EQ(30u * 6 + 4, expected.size());
        EXPECT_EQ(expected, run.controller.MatchedLinesList());
        EXPECT_EQ(std::vector<PString>{PL("hit")}, run.controller.MatchedWordsList());
    }
}

// Texts added past the bound on those that wait are looked up then: the list is the
// same, each text once in the order first seen, on either side of that point.
TEST(DistinctTexts, ListTheSameWhetherTheLookUpsWaitedOrNot) {
    TDistinctTexts texts;
    std::vector<PString> expected;
    auto add = [&](const PString& buffer) {
        texts.AddLines(buffer);
        for (size_t start = 0; start < buffer.size();) {
            size_t end = buffer.find(PL("\r\n"), start);
            if (end == PString::npos) end = buffer.size();
            const PString text = buffer.substr(start, end - start);
            if (std::find(expected.begin(), expected.end(), text) == expected.end())
                expected.push_back(text);
            start = end + 2;
        }
    };
    add(PL("b\r\na\r\nb\r\n"));
    add(PL("c"));  // the last text of a buffer without its CR LF
    add(PL("d\r\n"));
    // Long texts up to past the bound, then repeats of texts from before and after it.
    const PString filler(1000, PChar('x'));
    PString buffer;
    for (size_t k = 0; buffer.size() < TDistinctTexts::kMaxWaitingUnits + 5000; ++k)
        buffer += filler + FromUtf8(std::to_string(k)) + PL("\r\n");
    add(buffer);
    add(PL("a\r\ne\r\nd\r\n") + filler + PL("17\r\nc\r\n"));
    const std::vector<PString> listed = texts.List();
    EXPECT_GT(listed.size(), 4000u);
    EXPECT_EQ(expected, listed);
    texts.AddLines(PL("f\r\na\r\n"));  // after a listing, on top of what it held
    expected.push_back(PL("f"));
    EXPECT_EQ(expected, texts.List());
    texts.Clear();
    EXPECT_TRUE(texts.List().empty());
}

TEST(RunController, RunWithoutFilesCompletesWithZeroCounters) {
    TempDir tree;
    RunFixture run;
    run.AddItem(Item("x"));
    run.AddSource(DirSource(tree.File("missing")));
    run.StartAndFinish();
    TRunSummary s = run.observer.Summary();
    EXPECT_EQ(0, s.Counters.ScannedCount);
    EXPECT_EQ(0, s.Counters.FilesWithMatches);
    EXPECT_EQ(1, run.observer.FinishCount());

    RunFixture none;  // no file source at all
    none.AddItem(Item("x"));
    none.StartAndFinish();
    EXPECT_EQ(1, none.observer.FinishCount());
}

TEST(RunController, RefusesToStartWithoutItemsOrWithABadExpression) {
    RunFixture run;
    std::string error;
    EXPECT_FALSE(run.Start(&error));
    EXPECT_EQ("This operation Can not start. Because word list is empty.", error);

    TWordObj good = Item("a+b");
    good.RegularExpression = true;
    TWordObj bad = Item("(ab");
    bad.RegularExpression = true;
    run.AddItem(good);
    run.AddItem(bad);
    EXPECT_FALSE(run.Start(&error));
    EXPECT_NE(std::string::npos, error.find("Search item 2")) << error;
    EXPECT_NE(std::string::npos, error.find("(ab")) << error;
    EXPECT_FALSE(run.controller.Running());
    EXPECT_EQ(0, run.observer.FinishCount());
}

TEST(RunController, CompletesPromptlyAfterTheLastFile) {
    TempDir tree;
    for (int i = 0; i < 30; ++i) tree.Write("f" + std::to_string(i) + ".txt", "match me\r\n");
    RunFixture run;
    run.AddItem(Item("match"));
    run.AddSource(DirSource(tree.Path().string()));
    auto start = std::chrono::steady_clock::now();
    run.StartAndFinish();
    EXPECT_EQ(30, run.observer.Summary().Counters.FilesWithMatches);
    auto lag = run.observer.Finished() - run.observer.LastMatched();
    EXPECT_LT(lag, 100ms);
    EXPECT_LT(run.observer.Finished() - start, 5s);
}

// The walker hands its files over in batches (a folder's end, a full batch, the walk's
// end): a folder of more files than a batch holds, and a last folder of a few, still
// give every file and exact counters.
TEST(RunController, BatchesOfTheWalkLoseNoFileAndNoCount) {
    TempDir tree;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "f" + std::to_string(i);
        tree.Write(i % 3 == 0 ? name + ".log" : name + ".txt", "hit\n");
    }
    for (int i = 0; i < 3; ++i) tree.Write("sub/s" + std::to_string(i) + ".txt", "hit\n");
    RunFixture run;
    run.AddItem(Item("hit"));
    run.AddSource(DirSource(tree.Path().string(), "*.txt"));
    run.StartAndFinish();
    const TRunSummary s = run.observer.Summary();
    EXPECT_EQ(303, s.Counters.ScannedCount);
    EXPECT_EQ(203, s.Counters.PatternMatchCount);
    EXPECT_EQ(203, s.Counters.FilesWithMatches);
    EXPECT_EQ(0, run.controller.Counters().QueueLength);
    // Breadth first: the sub-folder's files come last.
    const auto results = run.observer.Results();
    ASSERT_EQ(203u, results.size());
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(i >= 200, ToUtf8(results[i].FileName).find("/sub/") != std::string::npos) << i;
}

TEST(RunController, StopAfterFirstFileEndsTheRun) {
    TempDir tree;
    for (int i = 0; i < 20; ++i) tree.Write("f" + std::to_string(i) + ".txt", "hit\r\n");
    RunFixture run;
    TWordObj item = Item("hit");
    item.StopAfterFirstFile = true;
    run.AddItem(item);
    run.AddSource(DirSource(tree.Path().string()));
    run.StartAndFinish();
    EXPECT_EQ(1u, run.observer.Results().size());
    EXPECT_TRUE(run.observer.Summary().Stopped);
    EXPECT_EQ(1, run.observer.FinishCount());
}

TEST(RunController, StoppingItemWithoutReportedFileStillEndsTheRun) {
    // The item stops the run but counts nothing for the file (it is "No Match Required").
    TempDir tree;
    tree.Write("f.txt", "hit\r\n");
    RunFixture run;
    TWordObj item = Item("hit");
    item.StopAfterFirstFile = true;
    item.NoMatchRequired = true;
    run.AddItem(item);
    run.AddSource(DirSource(tree.Path().string()));
    run.StartAndFinish();
    EXPECT_EQ(0u, run.observer.Results().size());
    EXPECT_EQ(1, run.observer.FinishCount());
}

// One file, several items: the record files the worker leaves (-1: none). How the
// items act on a text (groups, requirements, starters, stoppers) is the file
// searcher's, tested on text in memory; here only which records reach the disk.
struct GroupCase {
    const char* name;
    const char* text;
    std::vector<TWordObj> items;
    std::vector<int> counts;
    int total;  // 0: the file is not reported
};

TWordObj With(TWordObj w, void (*set)(TWordObj&)) {
    set(w);
    return w;
}
void Required(TWordObj& w) { w.MatchRequired = true; }
void NotRequired(TWordObj& w) { w.NoMatchRequired = true; }

class Groups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(Groups, OnlyItemsWithCountedMatchesLeaveRecordFiles) {
    const GroupCase& c = GetParam();
    TempDir tree;
    tree.Write("f.txt", c.text);
    RunFixture run;
    for (const TWordObj& w : c.items) run.AddItem(w);
    run.AddSource(DirSource(tree.Path().string()));
    run.StartAndFinish();
    for (size_t i = 0; i < c.counts.size(); ++i) {
        int got = run.RecordFileExists(0, static_cast<int>(i) + 1)
                      ? static_cast<int>(run.Records(0, static_cast<int>(i) + 1).size())
                      : -1;
        EXPECT_EQ(c.counts[i], got) << "item " << i + 1;
    }
    auto results = run.observer.Results();
    if (c.total == 0) {
        EXPECT_TRUE(results.empty());
    } else {
        ASSERT_EQ(1u, results.size());
        EXPECT_EQ(c.total, results[0].MatchCount);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Groups,
    ::testing::Values(
        GroupCase{"RequiredWithoutMatchSkipsItsGroupOnly",
                  "alpha beta\r\n",
                  {With(Item("zzz", 1), Required), Item("alpha", 1), Item("beta", 2)},
                  {-1, -1, 1},
                  1},
        GroupCase{"NoMatchRequiredThatMatchesAbandonsGroupUncounted",
                  "alpha beta\r\n",
                  {Item("beta", 1), With(Item("alpha", 1), NotRequired), Item("alpha", 2)},
                  {-1, -1, 1},
                  1},
        GroupCase{"NothingCountedLeavesNoFiles",
                  "alpha\r\n",
                  {Item("zzz"), Item("yyy", 3)},
                  {-1, -1},
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunController, GroupsRunInOrderOfFirstOccurrence) {
    // Items 1 (group 5), 2 (group 0), 3 (group 5): item 3 is searched before item 2, so
    // the shared word is coloured for item 3 in the matches file.
    TempDir tree;
    tree.Write("f.txt", "foo\r\n");
    RunFixture run;
    run.AddItem(Item("zzz", 5));
    run.AddItem(Item("foo", 0));
    run.AddItem(Item("foo", 5));
    run.AddSource(DirSource(tree.Path().string()));
    run.StartAndFinish();
    std::string line = "1;" + std::to_string(HighlightColor(3)) + ",16777215;foo;\r\n";
    std::string expected = kUnicodeBuild ? std::string("\xFF\xFE") : std::string();
    for (char ch : line) expected += kUnicodeBuild ? std::string{ch, '\0'} : std::string{ch};
    EXPECT_EQ(expected, ReadBytes(MatchesFileName(run.temp.Path(), run.controller.RunNo(), 0)));
}

struct ReadCase {
    const char* name;
    std::string bytes;
    const char* pattern;
    int uniPosition, ansiPosition;
};

class Reading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reading, TextPositionsFollowTheDecodedText) {
    const ReadCase& c = GetParam();
    TempDir tree;
    tree.Write("f.txt", c.bytes);
    RunFixture run;
    run.AddItem(Item(c.pattern));
    run.AddSource(DirSource(tree.Path().string()));
    run.StartAndFinish();
    auto records = run.Records(0, 1);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(kUnicodeBuild ? c.uniPosition : c.ansiPosition, records[0].Position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reading,
    ::testing::Values(ReadCase{"Utf16LeBom", std::string("\xFF\xFEx\0y\0", 6), "y", 2, 5},
                      ReadCase{"Utf16BeBom", std::string("\xFE\xFF\0x\0y", 6), "y", 2, 6},
                      ReadCase{"Utf8Bom", "\xEF\xBB\xBF\xC3\xA9z", "z", 2, 6},
                      ReadCase{"Utf8WithoutBom", "\xC3\xA9z", "z", 2, 3},
                      ReadCase{"CodePageWhenNotUtf8", "\xE9z", "z", 2, 2},
                      ReadCase{"LineBreaksBecomeCrLf", "a\nb\rc", "c", 7, 5},
                      ReadCase{"CrLfKept", "a\r\nc", "c", 4, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunController, ByFileNameSearchesTheNameOnly) {
    TempDir tree;
    const std::string file = tree.Write("my_name.txt", "content without it\r\n");
    RunFixture run;
    run.AddItem(Item("name"));
    TSrcFileSelRec s = DirSource(tree.Path().string());
    s.ByFileName = true;
    run.AddSource(s);
    run.StartAndFinish();
    auto results = run.observer.Results();
    ASSERT_EQ(1u, results.size());
    EXPECT_TRUE(results[0].MatchedByName);
    EXPECT_EQ((std::vector<TMatchRec>{{4, 4}}), run.Records(0, 1));
}

TEST(RunController, FailedConversionCountsTheFileAsUnreadable) {
    TempDir tree;
    const std::string pdf = tree.Write("doc.pdf", "%PDF-1.4 binary");
    RunFixture run;
    run.settings.UsePDFFiles = true;
    run.AddItem(Item("PDF"));
    run.AddSource(DirSource(tree.Path().string()));
    run.StartAndFinish();  // no converter installed: every conversion fails
    EXPECT_EQ(1, run.observer.Summary().Counters.UnreadableCount);
    EXPECT_EQ(std::vector<std::string>{"Can not reading file \"" + pdf + "\"."},
              run.observer.Unreadable());
    EXPECT_EQ((std::vector<TReadError>{{FromUtf8(pdf), PL("it could not be converted to text")}}),
              run.controller.ReadErrors());
}

TEST(RunController, ConvertedTextIsSearched) {
    TempDir tree;
    tree.Write("doc.pdf", "%PDF-1.4 binary");
    RunFixture run;
    run.settings.UsePDFFiles = true;
    run.controller.SetConvertHook(
        [](int code, const std::string&, const std::string& textFile, const std::atomic<bool>&) {
            std::ofstream(textFile) << "code " << code << " converted text\n";
            return true;
        });
    run.AddItem(Item("converted"));
    run.AddSource(DirSource(tree.Path().string()));
    run.StartAndFinish();
    auto results = run.observer.Results();
    ASSERT_EQ(1u, results.size());
    EXPECT_TRUE(results[0].Converted);
    EXPECT_EQ(ConvertedTextFileName(run.temp.Path(), run.controller.RunNo(), 0).string(),
              ToUtf8(results[0].TextPath));
    EXPECT_EQ((std::vector<TMatchRec>{{8, 9}}), run.Records(0, 1));
}

TEST(RunController, PauseInsideAFileReprocessesItOnContinue) {
    // The conversion blocks until it is cancelled the first time, so the pause comes
    // while the worker is inside the file.
    TempDir tree;
    tree.Write("doc.pdf", "binary");
    RunFixture run;
    run.settings.UsePDFFiles = true;
    std::atomic<int> calls{0};
    TestSignal entered;
    run.controller.SetConvertHook([&](int, const std::string&, const std::string& textFile,
                                      const std::atomic<bool>& cancel) {
        if (calls.fetch_add(1) == 0) {
            entered.Set();
            while (!cancel.load()) std::this_thread::sleep_for(1ms);
            return false;
        }
        std::ofstream(textFile) << "one two one\n";
        return true;
    });
    run.AddItem(Item("one"));
    run.AddSource(DirSource(tree.Path().string()));
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(entered.Wait(60s));
    ASSERT_TRUE(run.observer.walkEndedSignal.Wait(60s));  // the walk has handed over
    run.controller.PauseOrContinue();  // after the walk: deactivates the worker
    EXPECT_TRUE(run.controller.PauseShown());
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(run.controller.Running());
    EXPECT_TRUE(run.observer.Results().empty());
    run.controller.PauseOrContinue();  // continue: the same file from the start
    EXPECT_FALSE(run.controller.PauseShown());
    ASSERT_TRUE(run.controller.WaitFinished(10s));
    auto results = run.observer.Results();
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(2, results[0].MatchCount);
    EXPECT_EQ(2, calls.load());
    EXPECT_EQ(0, run.observer.Summary().Counters.UnreadableCount);
}

// The promise is 100 ms; sanitizers slow every step of the worker several times over.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr auto kStopBound = std::chrono::milliseconds(1000);
#else
constexpr auto kStopBound = std::chrono::milliseconds(100);
#endif

TEST(RunController, StopTakesEffectWithin100MsInsideALargeFile) {
    TempDir tree;
    std::string big(48u << 20, 'a');
    for (size_t i = 4096; i < big.size(); i += 4096) big[i] = '\n';
    // A match at its end: the raw bytes do not rule the file out, it is read and searched.
    big.replace(big.size() - 8, 6, "needle");
    tree.Write("big.txt", big);
    for (int i = 0; i < 20; ++i) tree.Write("z" + std::to_string(i) + ".txt", "needle\n");
    RunFixture run;
    // One worker: the file it reports taking is the file it is in (helpers would have
    // searched it ahead).
    run.settings.SearchWorkers = 1;
    run.AddItem(Item("needle"));
    run.AddSource(DirSource(tree.Path().string()));
    TestSignal inBig;
    run.observer.onProgress = [&](int code, const PString& file) {
        if (code == 0 && ToUtf8(file).find("big.txt") != std::string::npos) inBig.Set();
    };
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(inBig.Wait(60s));
    std::this_thread::sleep_for(5ms);
    auto stopAt = std::chrono::steady_clock::now();
    run.controller.StopSearch();
    ASSERT_TRUE(run.controller.WaitFinished(30s));
    EXPECT_LT(run.observer.Finished() - stopAt, kStopBound);
    EXPECT_TRUE(run.observer.Summary().Stopped);
    ASSERT_TRUE(run.controller.WaitIdle(30s));
    // Nothing half-written is left behind for files that were not reported.
    const int reported = run.observer.Summary().Counters.FilesWithMatches;
    EXPECT_FALSE(fs::exists(MatchesFileName(run.temp.Path(), run.controller.RunNo(), reported)));
    for (auto& e : fs::directory_iterator(run.temp.Path()))
        EXPECT_EQ(std::string::npos, e.path().string().find(".part")) << e.path();
}

TEST(RunController, NewRunDiscardsThePreviousRunsFiles) {
    TempDir tree;
    tree.Write("a.txt", "foo\r\n");
    RunFixture run;
    run.AddItem(Item("foo"));
    run.AddSource(DirSource(tree.Path().string()));
    run.StartAndFinish();
    ASSERT_TRUE(run.RecordFileExists(0, 1));
    const int firstRun = run.controller.RunNo();
    const fs::path firstMatches = MatchesFileName(run.temp.Path(), firstRun, 0);
    ASSERT_TRUE(fs::exists(firstMatches));
    fs::remove(tree.File("a.txt"));
    run.StartAndFinish();
    // The new run has names of its own; the old files go in the background.
    EXPECT_NE(firstRun, run.controller.RunNo());
    EXPECT_FALSE(run.RecordFileExists(0, 1));
    ASSERT_TRUE(run.controller.WaitFilesWritten(20s));
    EXPECT_FALSE(fs::exists(MatchRecordFileName(run.temp.Path(), firstRun, 0, 1)));
    EXPECT_FALSE(fs::exists(firstMatches));
    EXPECT_TRUE(fs::is_empty(run.temp.Path()));
    EXPECT_EQ(0, run.observer.Summary().Counters.FilesWithMatches);
    EXPECT_EQ(2, run.observer.FinishCount());
}

TEST(RunController, FilesOfEveryRunAreGoneWhenTheControllerIs) {
    // A third run starts while the first run's files may still be going: nothing is left
    // behind once the controller and the result list's own clean-up are done.
    TempDir tree;
    tree.Write("a.txt", "foo\r\n");
    tree.Write("b.txt", "foo foo\r\n");
    TempDir temp;
    {
        TRunController controller;
        controller.SetTempFolder(temp.Path());
        TWordList items;
        ASSERT_TRUE(items.Add(Item("foo"), pmMultiSearch));
        TSrcFileList sources;
        sources.AddOrUpdate(-1, DirSource(tree.Path().string()));
        for (int run = 0; run < 3; ++run) {
            ASSERT_TRUE(controller.Start(pmMultiSearch, items, sources, RunSettings()));
            ASSERT_TRUE(controller.WaitIdle(20s));
            EXPECT_TRUE(fs::exists(MatchesFileName(temp.Path(), controller.RunNo(), 1)));
        }
        // What the last run left is the result list's to delete (the session does).
        for (int f = 0; f < 2; ++f) {
            fs::remove(MatchesFileName(temp.Path(), controller.RunNo(), f));
            fs::remove(MatchRecordFileName(temp.Path(), controller.RunNo(), f, 1));
        }
    }
    EXPECT_TRUE(fs::is_empty(temp.Path()));
}

}  // namespace

namespace {

TEST(RunController, EngineFailureEndsTheItemInThatFileAndIsTold) {
    // Catastrophic backtracking: the engine gives up on its match limit; the run goes on.
    TempDir tree;
    tree.Write("a.txt", "ok " + std::string(40, 'a') + "!\r\n");
    tree.Write("b.txt", "ok\r\n");
    RunFixture run;
    TWordObj bad = Item("(a+)+$");
    bad.RegularExpression = true;
    run.AddItem(bad);
    run.AddItem(Item("ok"));
    run.AddSource(DirSource(tree.Path().string()));
    run.StartAndFinish();
    EXPECT_EQ(2, run.observer.Summary().Counters.FilesWithMatches);
    auto failures = run.observer.Failures();
    ASSERT_EQ(1u, failures.size());
    EXPECT_EQ(0u, failures[0].rfind("0: ", 0)) << failures[0];
}

}  // namespace

namespace {

// The match files a run left, read as the views read them: "file/item" -> bytes.
std::map<std::string, std::string> RunOutputs(const fs::path& folder, int runNo, int files) {
    std::map<std::string, std::string> out;
    for (int f = 0; f < files; ++f)
        for (int item : {0, 1}) {
            std::string bytes;
            if (ReadRunFile(folder, runNo, f, item, bytes))
                out[std::to_string(f) + "/" + std::to_string(item)] = bytes;
        }
    return out;
}

int FilesOnDisk(const fs::path& folder) {
    int files = 0;
    for (auto& e : fs::directory_iterator(folder)) files += e.is_regular_file();
    return files;
}

// A run that holds its match files in memory leaves the views the same bytes as one
// that writes them to disk; what does not fit under the bound is written to disk; the
// next run drops the held files of the one before.
struct HeldCase {
    const char* name;
    size_t maxBytes;
    bool allHeld;
};

class HeldMatchFiles : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldMatchFiles, ReadAsFromDiskAndDroppedWithTheRun) {
    TempDir tree;
    tree.Write("a.txt", "foo bar foo\r\nfoo\r\n");
    tree.Write("b.txt", "nothing\r\n");
    tree.Write("sub/c.txt", std::string(3000, 'x') + "\n" + std::string(400, 'x') + " foo\n");
    // Characters of two, three and four bytes, every kind of break, a match across one.
    std::string mixed;
    for (int k = 0; k < 40; ++k)
        mixed += std::string(static_cast<size_t>(k % 13), 'a') +
                 (k % 3 ? " caf\xc3\xa9 foo" : "foo\xe6\x97\xa5\xf0\x9f\x98\x80") +
                 (k % 4 == 0   ? "\r\n"
                  : k % 4 == 1 ? "\n"
                  : k % 4 == 2 ? "\r"
                               : "\r\r\n");
    tree.Write("sub/d.txt", mixed + "fo\no foo");
    RunFixture disk, held;
    for (RunFixture* run : {&disk, &held}) {
        run->AddItem(Item("foo"));
        run->AddSource(DirSource(tree.Path().string()));
    }
    disk.StartAndFinish();
    const size_t before = HeldRunFiles().SetMaxBytes(GetParam().maxBytes);
    const size_t heldBefore = HeldRunFiles().Count();
    held.controller.SetHoldMatchFiles(true);
    held.StartAndFinish();
    HeldRunFiles().SetMaxBytes(before);

    const auto expected = RunOutputs(disk.temp.Path(), disk.controller.RunNo(), 3);
    ASSERT_EQ(6u, expected.size());
    EXPECT_EQ(expected, RunOutputs(held.temp.Path(), held.controller.RunNo(), 3));
    const int heldNow = static_cast<int>(HeldRunFiles().Count() - heldBefore);
    EXPECT_EQ(6, heldNow + FilesOnDisk(held.temp.Path()));
    EXPECT_EQ(GetParam().allHeld, heldNow == 6);
    EXPECT_EQ(GetParam().maxBytes == 0, heldNow == 0);
    EXPECT_EQ(ReadMatchRecords(disk.temp.Path(), disk.controller.RunNo(), 0, 1),
              ReadMatchRecords(held.temp.Path(), held.controller.RunNo(), 0, 1));

    // The next run (it finds nothing) drops what the first one held or wrote.
    const int firstRun = held.controller.RunNo();
    fs::remove_all(tree.Path());
    fs::create_directories(tree.Path());
    held.StartAndFinish();
    ASSERT_TRUE(held.controller.WaitFilesWritten(20s));
    EXPECT_TRUE(RunOutputs(held.temp.Path(), firstRun, 3).empty());
    EXPECT_EQ(heldBefore, HeldRunFiles().Count());
    EXPECT_EQ(0, FilesOnDisk(held.temp.Path()));
}

INSTANTIATE_TEST_SUITE_P(RunController, HeldMatchFiles,
                         ::testing::Values(HeldCase{"AllHeld", size_t{64} << 20, true},
                                           HeldCase{"NoneFits", 0, false},
                                           HeldCase{"SomeSpill", 250, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A found file's size and modify time, asked on the descriptor the worker read it
// from, are what a look-up of its path gives.
TEST(RunController, FoundFilesCarryTheirSizeAndTime) {
    TempDir tree;
    const std::string a = tree.Write("a.txt", "foo\r\n");
    const std::string b = tree.Write("sub/b.txt", std::string(100000, 'z') + "foo");
    fs::last_write_time(a, fs::file_time_type::clock::now() - std::chrono::hours(50));
    RunFixture run;
    run.AddItem(Item("foo"));
    run.AddSource(DirSource(tree.Path().string()));
    run.controller.SetReportSizeAndTime(true);
    run.StartAndFinish();
    for (const std::string& path : {a, b}) {
        const TFoundFileResult* r = run.Result(path);
        ASSERT_NE(nullptr, r) << path;
        EXPECT_TRUE(r->HasSizeAndTime);
        EXPECT_EQ(static_cast<int64_t>(fs::file_size(path)), r->FileSize);
        EXPECT_EQ(FileModifyTime(FromUtf8(path)).value_or(-1), r->ModifyDate) << path;
    }
    // Not asked for: not reported.
    RunFixture plain;
    plain.AddItem(Item("foo"));
    plain.AddSource(DirSource(tree.Path().string()));
    plain.StartAndFinish();
    ASSERT_NE(nullptr, plain.Result(a));
    EXPECT_FALSE(plain.Result(a)->HasSizeAndTime);
}

}  // namespace
