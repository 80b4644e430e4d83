// Searching files of ASCII and UTF-8 in their bytes gives everything the search of the
// decoded text gives: the outcome, the match list (positions in decoded units across
// every kind of line break, characters of two and three bytes and surrogate pairs), the
// candidates' texts and lines and the lines of the matches file; and a whole run over
// such files leaves the same temporary files as one over the same texts decoded.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "engine/ByteMatches.h"
#include "engine/FileSearcher.h"
#include "engine/FindMatches.h"
#include "engine/HeldFiles.h"
#include "engine/OutputFiles.h"
#include "engine/RegexEngine.h"
#include "model/AppDefRec.h"
#include "search/RunController.h"
#include "text/Encoding.h"
#include "text/TextFileCodec.h"

namespace {

struct Fixture {
    const char* name;
    std::string bytes;
};

// Every kind of break and character at every offset from a 16-byte boundary, with
// matches far from the start.
std::string Shifting() {
    const char* pieces[] = {"\r\n",  "\n", "\r", "\xc3\xa9", "\xe6\x97\xa5", "\xf0\x9f\x98\x80",
                            "\r\r\n"};
    std::string s;
    for (int k = 0; k < 600; ++k) {
        s += std::string(static_cast<size_t>(k % 17), 'a');
        s += pieces[k % 7];
        if (k % 5 == 0) s += " include ";
    }
    return s;
}

// Lines around the lengths at which a line's ends are looked for in steps, the match at
// their start or end.
std::string LongLines() {
    const char* breaks[] = {"\r\n", "\n", "\r"};
    std::string s;
    for (size_t length = 250; length < 530; ++length) {
        if (length == 270) length = 505;
        const std::string fill(length - 7, 'a');
        s += length % 2 ? "include" + fill : fill + "include";
        s += breaks[length % 3];
    }
    return s;
}

const std::vector<Fixture> kFixtures = {
    {"lf", "#include <a.h>\nint include_x;\n#include \"b.h\"\n"},
    {"crlf", "#include <a.h>\r\nint x; // include\r\n\r\nx\r\n"},
    {"lone cr", "include\rx include\r\rinclude\r"},
    {"mixed", "a include\r\nb include\nc\rinclude\n\r\ninclude x\r\r\n\n include"},
    {"no final break", "x include\ninclude-include"},
    {"start and end", "include"},
    {"accents", "caf\xc3\xa9 include \xc3\xa9\ninclude caf\xc3\xa9\r\n\xc3\xa9include\xc3\xa9 x"},
    {"cjk",
     "\xe6\x97\xa5\xe6\x9c\xac include \xe6\x97\xa5\r\n\xe4\xb8\xadinclude\xe6\x96\x87\n"
     "x \xe6\x97\xa5\xe6\x9c\xac\r"},
    {"emoji",
     "\xf0\x9f\x98\x80include\xf0\x9f\x98\x80 include\n\xf0\x9f\x98\x80\xf0\x9f\x98\x80"
     " x include \xf0\x9f\x98\x80\r\ncaf\xc3\xa9 \xf0\x9f\x98\x80"},
    {"breaks only", "\n\r\n\r\r"},
    {"empty", ""},
    {"long", "include " + std::string(5000, 'a') + "\xc3\xa9\r\n" + std::string(3000, 'b') +
                 "\xf0\x9f\x98\x80 include\n" + std::string(300, '\n') + "x include"},
    {"shifting", Shifting()},
    {"long lines", LongLines()},
};

TWordObj Word(const std::string& text, bool caseSensitive = true, int group = 0) {
    TWordObj w = Item(text, group);
    w.CaseSensitive = caseSensitive;
    return w;
}

TWordObj Regex(const std::string& text, bool caseSensitive = true, int group = 0) {
    TWordObj w = Word(text, caseSensitive, group);
    w.RegularExpression = true;
    return w;
}

TWordObj With(TWordObj w, void (*set)(TWordObj&)) {
    set(w);
    return w;
}

void WholeWord(TWordObj& w) { w.WholeWordsOnly = true; }
void Once(TWordObj& w) { w.OncePerFile = true; }
void Required(TWordObj& w) { w.MatchRequired = true; }
void NotRequired(TWordObj& w) { w.NoMatchRequired = true; }
void StopsRun(TWordObj& w) { w.StopAfterFirstFile = true; }

TRegexOptions MultiLine() {
    TRegexOptions o;
    o.MultiLine = true;
    return o;
}

struct ItemsCase {
    const char* name;
    std::vector<TWordObj> items;
    TRegexOptions options;
};

const std::vector<ItemsCase> kItemCases = {
    {"literal", {Word("include")}, {}},
    {"caseless", {Word("CLUDE", false), Word("x", false)}, {}},
    {"whole word", {With(Word("include"), WholeWord)}, {}},
    {"once per file", {With(Word("include"), Once), With(Word("x"), Once)}, {}},
    {"literals above ascii",
     {Word("\xc3\xa9"), Word("\xe6\x97\xa5"), Word("\xf0\x9f\x98\x80")},
     {}},
    {"regex with a line literal", {Regex("\\w*clu\\w+"), Regex("[a-z]+de\\b")}, {}},
    {"regex over the bytes", {Regex("inc|x"), With(Regex("[a-z]+", false), WholeWord)}, {}},
    {"multi-line anchors", {Regex("^#include"), Regex("include$"), Regex("x$")}, MultiLine()},
    {"whole-word regex once", {With(With(Regex("include|x"), WholeWord), Once)}, {}},
    {"groups",
     {With(Word("include", true, 1), Required), Word("x", true, 1),
      With(Word("zzz", true, 2), NotRequired), Word("caf\xc3\xa9", true, 2),
      With(Word("\xf0\x9f\x98\x80", true, 3), StopsRun), With(Word("x", true, 4), NotRequired),
      Word("include", true, 4)},
     {}},
};

#if PLUREVO_UNICODE
// Everything one search of a file gives.
struct Searched {
    TFileOutcome outcome;
    std::vector<TMatchListRec> list;
    PString texts, lines;
    std::vector<PString> matchesLines;
};

std::string Show(const Searched& s) {
    std::ostringstream o;
    o << "total " << s.outcome.MatchTotal << " stop " << s.outcome.StopRun << " failures "
      << s.outcome.EngineFailures.size() << "\ncounts";
    for (int n : s.outcome.ItemCounts) o << ' ' << n;
    o << "\nlist";
    for (const TMatchListRec& m : s.list)
        o << " (" << m.ItemIndex << ' ' << m.Position << ' ' << m.Length << ')';
    o << "\ntexts " << ToUtf8(s.texts) << "\nlines " << ToUtf8(s.lines) << "\nmatches file\n";
    for (const PString& line : s.matchesLines) o << ToUtf8(line);
    return o.str();
}

// Searches bytes through the decoded text (fromBytes false) or the bytes themselves;
// records: the items have record files (kept in the match list).
Searched SearchOnce(const TFileSearcher& searcher, const std::string& bytes,
                    const TRegexOptions& options, bool fromBytes, bool records) {
    Searched s;
    TRegexEngine engine(options);
    TFindContext context;
    context.Regex = &engine;
    context.MatchedTexts = &s.texts;
    context.MatchedLines = &s.lines;
    context.MatchList = &s.list;
    context.RecordsInListOnly = true;
    TFileSearcher::TRecordFileName recordFile;
    if (records)
        recordFile = [](int idx) { return "/nonexistent/records/sf" + std::to_string(idx); };
    PString text;
    if (fromBytes) {
        EXPECT_TRUE(searcher.SearchBytes(bytes, context, recordFile, {}, s.outcome));
    } else {
        DecodeFileText(bytes, text);
        s.outcome = searcher.Search(text, PL("/f.txt"), context, recordFile);
    }
    std::vector<TMatchListRec> sorted = s.list;
    s.matchesLines =
        fromBytes ? TByteMatches(bytes).MatchesLines(sorted) : BuildMatchesLines(text, sorted);
    return s;
}
#endif

TEST(ByteMatches, GivesWhatTheSearchOfTheDecodedTextGives) {
#if PLUREVO_UNICODE
    int matched = 0;
    for (const ItemsCase& c : kItemCases) {
        const TFileSearcher searcher(c.items, 0);
        for (const Fixture& f : kFixtures) {
            SCOPED_TRACE(std::string(c.name) + " in " + f.name);
            ASSERT_TRUE(searcher.SearchesInBytes(c.options, false));
            ASSERT_TRUE(IsUtf8Text(f.bytes));
            for (const bool records : {true, false}) {
                const Searched decoded = SearchOnce(searcher, f.bytes, c.options, false, records);
                const Searched bytes = SearchOnce(searcher, f.bytes, c.options, true, records);
                EXPECT_EQ(Show(bytes), Show(decoded)) << "records " << records;
                matched += decoded.outcome.MatchTotal > 0 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(matched, 50) << "too few matches: the table shows little";
#else
    GTEST_SKIP() << "the 8-bit program's text is its bytes";
#endif
}

TEST(ByteMatches, LeavesToTheDecodedSearchWhatTheBytesCannotTell) {
    const TRegexOptions plain;
    TWordObj starter = Word("a");
    starter.SearchStarter = true;
    TWordObj scoped = Word("a");
    scoped.ScopeKind = scTwoLines;
    // An expression whose matches may hold a line break, or see one next to them.
    for (const TWordObj& item : {starter, scoped, Regex("a\\s+b"), Regex("(?s)a.b"), Regex("a$"),
                                 Word("a\nb"), Word("\xc4\xb1", false)})
        EXPECT_FALSE(TByteMatches::Takes(item, plain, false)) << ToUtf8(item.SearchText);
    EXPECT_FALSE(TFileSearcher({Word("@svFileName")}, 0).SearchesInBytes(plain, true));
    EXPECT_FALSE(TFileSearcher({Word("a"), starter}, 0).SearchesInBytes(plain, true));
    EXPECT_EQ(TFileSearcher({Word("a"), Regex("a+b")}, 0).SearchesInBytes(plain, true),
              kUnicodeBuild);

#if PLUREVO_UNICODE
    // The byte engine's limit: the file goes to the decoded search, with nothing of the
    // bytes' search left in the lists.
    const TFileSearcher searcher({Word("ok"), Regex("(a+)+b")}, 0);
    ASSERT_TRUE(searcher.SearchesInBytes(plain, true));
    const std::string bytes = "ok " + std::string(40, 'a') + "!\nb";
    PString texts, lines;
    std::vector<TMatchListRec> list;
    TRegexEngine engine(plain);
    TFindContext context;
    context.Regex = &engine;
    context.MatchedTexts = &texts;
    context.MatchedLines = &lines;
    context.MatchList = &list;
    context.RecordsInListOnly = true;
    TFileOutcome outcome;
    EXPECT_FALSE(searcher.SearchBytes(
        bytes, context, [](int) { return std::string("/nonexistent/sf"); }, {}, outcome));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(lines.empty());
#endif
}

#if PLUREVO_UNICODE
// The files below a folder (names with their run number taken out) and their bytes.
std::vector<std::string> FolderFiles(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::string name = e.path().filename().string();
        const size_t digits = name.find_first_of("0123456789");
        const size_t cut = name.find('_', digits);
        if (digits != std::string::npos && cut != std::string::npos)
            name.replace(digits, cut - digits, "R");
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files.push_back(name + ": " + bytes.str());
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct RunOutput {
    std::vector<std::string> results, tempFiles;
    std::vector<PString> words, lines;
};

// A run that writes the match files and gathers the texts, as the window's does.
RunOutput RunOver(const TempDir& tree, const ItemsCase& c, int workers) {
    RunOutput out;
    RecordingObserver observer;
    TRunController controller(&observer);
    TempDir temp;
    controller.SetTempFolder(temp.Path());
    controller.SetWriteMatchFiles(true);
    controller.SetCollectMatchedTexts(true);
    RunTreeToEnd(controller, tree.Path(), c.items, c.options, workers);
    for (const TFoundFileResult& r : observer.Results())
        out.results.push_back(std::filesystem::path(ToUtf8(r.FileName)).filename().string() + ": " +
                              std::to_string(r.MatchCount) + " matches, " +
                              std::to_string(r.LineCount) + " lines, file " +
                              std::to_string(r.FileNo));
    const TRunSummary s = observer.Summary();
    out.results.push_back("files " + std::to_string(s.Counters.FilesWithMatches) + ", matches " +
                          std::to_string(s.Counters.TotalMatches) + ", stopped " +
                          std::to_string(s.Stopped));
    out.tempFiles = FolderFiles(temp.Path());
    out.words = controller.MatchedWordsList();
    out.lines = controller.MatchedLinesList();
    return out;
}
#endif

// The same texts with a UTF-8 byte-order mark are decoded (the mark is no part of the
// text): their runs give what the decoded search gives.
TEST(ByteMatches, RunLeavesTheFilesOfTheDecodedSearch) {
#if PLUREVO_UNICODE
    TempDir plain, marked;
    for (const Fixture& f : kFixtures) {
        std::string name = f.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        plain.Write(name + ".txt", f.bytes);
        marked.Write(name + ".txt", "\xef\xbb\xbf" + f.bytes);
    }
    for (const ItemsCase& c : kItemCases) {
        for (const int workers : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
            ASSERT_TRUE(TFileSearcher(c.items, 0).SearchesInBytes(c.options, false));
            const RunOutput bytes = RunOver(plain, c, workers);
            const RunOutput decoded = RunOver(marked, c, workers);
            EXPECT_EQ(bytes.results, decoded.results);
            EXPECT_EQ(bytes.tempFiles, decoded.tempFiles);
            EXPECT_EQ(bytes.words, decoded.words);
            EXPECT_EQ(bytes.lines, decoded.lines);
            EXPECT_GT(bytes.results.size(), 1u) << "no file matched: the case shows nothing";
        }
    }
#else
    GTEST_SKIP() << "the 8-bit program's text is its bytes";
#endif
}

#if PLUREVO_UNICODE
// What the views read of a window's run: per found file its counts and every file they
// may read (made now where the run left them to be made when read), and the lists.
struct HeldOutput {
    std::vector<std::string> results;
    std::vector<PString> words, lines;
    size_t madeWhenRead = 0;  // files whose match files the run left to be made
};

HeldOutput HeldRunOver(const TempDir& tree, const ItemsCase& c, int workers, bool defer) {
    HeldOutput out;
    RecordingObserver observer;
    TRunController controller(&observer);
    TempDir temp;
    controller.SetTempFolder(temp.Path());
    controller.SetHoldMatchFiles(true);
    controller.SetDeferMatchFiles(defer);
    RunTreeToEnd(controller, tree.Path(), c.items, c.options, workers);
    for (const TFoundFileResult& r : observer.Results()) {
        if (r.Later) ++out.madeWhenRead;
        const int32_t lines = r.LineCount >= 0 || !r.Later ? r.LineCount : r.Later->LineCount();
        std::string row = std::filesystem::path(ToUtf8(r.FileName)).filename().string() + ": " +
                          std::to_string(r.MatchCount) + " matches, " + std::to_string(lines) +
                          " lines, file " + std::to_string(r.FileNo);
        for (int item = 0; item <= static_cast<int>(c.items.size()); ++item) {
            std::string bytes;
            if (!ReadRunFile(temp.Path(), controller.RunNo(), r.FileNo, item, bytes)) bytes.clear();
            row += "\n" + std::to_string(item) + ": " + bytes;
        }
        out.results.push_back(row);
    }
    out.words = controller.MatchedWordsList();
    out.lines = controller.MatchedLinesList();
    HeldRunFiles().DropRun(temp.Path(), controller.RunNo());
    return out;
}
#endif

// A window's run counts the files it can count in their bytes, as the command line does,
// and leaves their match files and candidates to be made when first read. What the
// views then read (every match file, the line counts, the matched words and lines, in
// their order) is what a run that makes them at once leaves; item sets whose candidates
// may not all be accepted matches (whole words, requirements) make them at once.
TEST(ByteMatches, FilesMadeWhenReadAreTheFilesTheRunWouldHaveMade) {
#if PLUREVO_UNICODE
    TempDir tree;
    for (const Fixture& f : kFixtures) {
        std::string name = f.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        tree.Write(name + ".txt", f.bytes);
        tree.Write("marked/" + name + ".txt", "\xef\xbb\xbf" + f.bytes);
    }
    tree.Write("latin1.txt", "caf\xe9 include\r\nx\xff include\n");
    for (const ItemsCase& c : kItemCases) {
        for (const int workers : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
            const HeldOutput now = HeldRunOver(tree, c, workers, false);
            const HeldOutput later = HeldRunOver(tree, c, workers, true);
            EXPECT_EQ(now.results, later.results);
            EXPECT_EQ(now.words, later.words);
            EXPECT_EQ(now.lines, later.lines);
            EXPECT_EQ(0u, now.madeWhenRead);
            const std::string name = c.name;
            if (name == "literal" || name == "caseless" || name == "regex with a line literal") {
                EXPECT_GT(later.madeWhenRead, 0u);
            }
            if (name == "whole word" || name == "groups") {
                EXPECT_EQ(0u, later.madeWhenRead);
            }
        }
    }
#else
    GTEST_SKIP() << "the 8-bit program's text is its bytes";
#endif
}

}  // namespace
