// Counting in the bytes of an ASCII file without decoding it: the counts are those of
// the search over the decoded text, for every kind of line break around and after a
// match, for whole words under delimiter sets that hold only one of CR and LF, for
// regular expressions under every option, and for the group rules; the items and files
// it cannot count are left to the search. A whole run that counts only gives the
// counts, results and engine failures of a run that writes the match files.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "engine/FileSearcher.h"
#include "engine/FindMatches.h"
#include "engine/LiteralSearch.h"
#include "engine/RegexEngine.h"
#include "model/AppDefRec.h"
#include "search/RunController.h"
#include "text/Encoding.h"
#include "text/TextFileCodec.h"

namespace {

TWordObj Word(const std::string& text, bool caseSensitive = true, bool wholeWord = false) {
    TWordObj w;
    w.SearchText = FromUtf8(text);
    w.CaseSensitive = caseSensitive;
    w.WholeWordsOnly = wholeWord;
    return w;
}

TRegexOptions Options(bool greedy, bool multiLine, bool singleLine, bool extended) {
    TRegexOptions o;
    o.Greedy = greedy;
    o.MultiLine = multiLine;
    o.SingleLine = singleLine;
    o.Extended = extended;
    return o;
}

#if PLUREVO_UNICODE
// The 8-bit program searches the bytes as they are: it never counts in ASCII.
const std::vector<std::string> kTexts = {
    "",
    "ab",
    "ab\n",
    "ab\r",
    "ab\r\n",
    "\nab",
    "\rab",
    "\r\nab\r\nab",
    "xab ab\rab\nab\r\nabab",
    "AB aB Ab ab\tab,ab.ab_ab",
    "aaa aaaa\naaaaa\r",
    std::string("ab\0ab", 5),
    "\n\n\r\r ab \r\n\r\n",
};

TEST(AsciiCount, CountsWhatTheSearchOfTheDecodedTextCounts) {
    const std::vector<TWordObj> items = {
        Word("ab"),
        Word("ab", false),
        Word("AB", false),
        Word("ab", true, true),
        Word("ab", false, true),
        Word("aa"),
        Word("aa", true, true),
        Word(" ab "),
        [] {
            TWordObj w = Word("ab");
            w.OncePerFile = true;
            return w;
        }(),
    };
    // Delimiter sets that tell CR from LF, and none that holds either.
    const std::vector<PString> delimiterSets = {PString(), PL("\r"), PL("\n"), PL(" ")};
    for (const PString& delimiters : delimiterSets) {
        for (const std::string& bytes : kTexts) {
            ASSERT_TRUE(IsAsciiText(bytes));
            PString text;
            DecodeFileText(bytes, text);
            for (size_t i = 0; i < items.size(); ++i) {
                ASSERT_TRUE(CountableInAscii(items[i]));
                TFindContext expected, counted;
                if (!delimiters.empty()) {
                    expected.WordDelimiters = &delimiters;
                    counted.WordDelimiters = &delimiters;
                }
                int32_t starter = -1, stopper = -1;
                const int want = FindMatches(0, PStringView(text), items[i], std::string(), starter,
                                             stopper, expected);
                EXPECT_EQ(CountInAscii(bytes, items[i], counted), want)
                    << "item " << i << ", delimiters \"" << ToUtf8(delimiters) << "\", text \""
                    << bytes << "\"";
            }
        }
    }
}

// Expressions: those the bytes cannot tell from the decoded text run over the bytes,
// the others over the decoded text made as bytes; both must count what the search of
// the UTF-16 text counts, with every option of the run.
struct RegexOptionsCase {
    const char* name;
    TRegexOptions options;
};

const std::vector<std::string> kRegexTexts = {
    "",
    "a",
    "a\n",
    "a\r",
    "a\r\n",
    "\n",
    "\r",
    "\r\n",
    "\n\n",
    "\r\r",
    "a\nb",
    "a\rb",
    "a\r\nb",
    "ab\n\nab\r\rab\r\n\r\nab",
    " ab\nab \rab\r\nb a\tab",
    "ABC_H\nX_H_H FOO_Hx\r\nBAR_H\rQ_H",
    "aab abb\nba ab\n",
    "k K s S",
    "x  y\n\n  \r\n z",
    "#define A_H 1\n#endif /* A_H */",
};

TEST(AsciiCount, ExpressionsCountWhatTheSearchOfTheDecodedTextCounts) {
    const std::vector<RegexOptionsCase> optionSets = {
        {"plain", Options(true, false, false, false)},
        {"ungreedy", Options(false, false, false, false)},
        {"multi-line", Options(true, true, false, false)},
        {"single-line", Options(true, false, true, false)},
        {"multi- and single-line", Options(true, true, true, false)},
        {"extended", Options(true, false, false, true)},
    };
    const std::vector<std::string> patterns = {
        "[A-Z_]+_H\\b",
        "ab",
        "a|b",
        "(?:ab)+",
        "\\bab\\b",
        "b*",
        "a*\\b",
        "[ab]{2}",
        "a+?",
        "_H\\b|[A-Z]+",
        "(a)(b)?",
        // They see line breaks or positions next to them.
        "a$",
        "^a",
        "$",
        "^",
        "^$",
        "a.b",
        ".+",
        ".",
        "\\s+",
        "a\\s*b",
        "\\r",
        "\\n",
        "\\r\\n",
        "\\R",
        "[^a]+",
        "[[:space:]]+",
        "\\W+",
        "(?<=\\n)a",
        "a(?=\\r)",
        "a(?!\\n)",
        "\\z",
        "\\Z",
        "b\\Z",
        "(?m)^a",
        "(?s)a.b",
        "a # a comment\n|b",
        "\\x{212A}",
        "\\N+",
        "\\h+",
        "\\v",
        "(?|a|\\n)",
        "\\Ka",
        "\\A.",
        "\\G.",
        "^\\s*$",
        "[\\s\\S]",
    };
    const std::vector<PString> delimiterSets = {PString(), PL("\r"), PL("\n")};
    for (const RegexOptionsCase& oc : optionSets) {
        TRegexEngine wide(oc.options), viaBytes(oc.options);
        for (const std::string& pattern : patterns) {
            for (int variant = 0; variant < 6; ++variant) {
                TWordObj item = Word(pattern, variant % 2 == 0, variant >= 2);
                item.RegularExpression = true;
                item.OncePerFile = variant == 5;
                ASSERT_TRUE(CountableInAscii(item));
                const PString& delimiters = delimiterSets[static_cast<size_t>(variant) % 3];
                for (const std::string& bytes : kRegexTexts) {
                    if (!IsAsciiText(bytes)) continue;
                    PString text;
                    DecodeFileText(bytes, text);
                    TFindContext expected, counted;
                    expected.Regex = &wide;
                    counted.Regex = &viaBytes;
                    if (!delimiters.empty()) {
                        expected.WordDelimiters = &delimiters;
                        counted.WordDelimiters = &delimiters;
                    }
                    int32_t starter = -1, stopper = -1;
                    const int want = FindMatches(0, PStringView(text), item, std::string(), starter,
                                                 stopper, expected);
                    TAsciiFile file(bytes);
                    EXPECT_EQ(CountInAscii(file, item, counted), want)
                        << oc.name << ", /" << pattern << "/ variant " << variant << ", text \""
                        << bytes << "\"";
                    EXPECT_EQ(counted.EngineFailed, expected.EngineFailed) << pattern;
                }
            }
        }
    }
    // An expression that never compiles, of the kind a run refuses: the same failure.
    TRegexEngine wide, viaBytes;
    TWordObj bad = Word("(a");
    bad.RegularExpression = true;
    TFindContext expected, counted;
    expected.Regex = &wide;
    counted.Regex = &viaBytes;
    int32_t starter = -1, stopper = -1;
    EXPECT_EQ(
        FindMatches(0, PStringView(PL("(a\r\n")), bad, std::string(), starter, stopper, expected),
        0);
    TAsciiFile file("(a");
    EXPECT_EQ(CountInAscii(file, bad, counted), 0);
    EXPECT_TRUE(expected.EngineFailed);
    EXPECT_TRUE(counted.EngineFailed);
    EXPECT_EQ(file.EngineError, wide.LastError());
}

// Expressions that give up on the match limit: the matches before the failure stand
// and the engine says the same, whether the expression runs over the bytes or not.
TEST(AsciiCount, ExpressionsFailOnTheMatchLimitAsTheSearchDoes) {
    const std::string run(40, 'a');
    const std::vector<std::string> texts = {
        "ok " + run + "!\n",
        "aa b\n" + run + "!\r\nb",
        "ab\r\n" + run + "!\n" + run + "b",
    };
    for (const std::string pattern : {"(a+)+$", "(a+)+b", "b|(a+)+c", "(?:a|aa)+\\b!"}) {
        TRegexEngine wide, viaBytes;
        TWordObj item = Word(pattern);
        item.RegularExpression = true;
        for (const std::string& bytes : texts) {
            PString text;
            DecodeFileText(bytes, text);
            TFindContext expected, counted;
            expected.Regex = &wide;
            counted.Regex = &viaBytes;
            int32_t starter = -1, stopper = -1;
            const int want =
                FindMatches(0, PStringView(text), item, std::string(), starter, stopper, expected);
            TAsciiFile file(bytes);
            EXPECT_EQ(CountInAscii(file, item, counted), want) << pattern << " in " << bytes;
            EXPECT_EQ(counted.EngineFailed, expected.EngineFailed) << pattern << " in " << bytes;
            if (expected.EngineFailed) {
                EXPECT_EQ(file.EngineError, wide.LastError()) << pattern;
            }
        }
    }
}

TEST(AsciiCount, TheDecodedTextAsBytesHasEveryBreakAsTheDecoderMakesIt) {
    for (const std::string& bytes : kRegexTexts) {
        if (!IsAsciiText(bytes)) continue;
        PString text;
        DecodeFileText(bytes, text);
        std::vector<char> out(2 * bytes.size() + 2);
        const size_t n = AsciiTextInto(bytes, out.data());
        EXPECT_EQ(FromUtf8(std::string(out.data(), n)), text) << bytes;
    }
    // Runs longer than a block, with breaks on the blocks' edges.
    std::string longer;
    for (int i = 0; i < 40; ++i)
        longer += std::string(static_cast<size_t>(i), 'x') + "\r\n\r\n"[i % 4];
    PString text;
    DecodeFileText(longer, text);
    std::vector<char> out(2 * longer.size() + 2);
    EXPECT_EQ(FromUtf8(std::string(out.data(), AsciiTextInto(longer, out.data()))), text);
}

TEST(AsciiCount, FoldedSearchFindsEitherCaseWithoutACopy) {
    const std::string hay = std::string(37, '.') + "xReTuRn return RETURN[\\]^_`{|}";
    EXPECT_EQ(FindLiteralBytesFolded(hay, "RETURN"), 38u);
    EXPECT_EQ(FindLiteralBytesFolded(hay.substr(39), "RETURN"), 6u);
    // Only ASCII letters fold: "[" is not "{", "@" is not "`".
    EXPECT_EQ(FindLiteralBytesFolded(hay, "[\\]^_`{"), hay.size() - 9);
    EXPECT_EQ(FindLiteralBytesFolded(std::string(40, '{'), "["), std::string_view::npos);
    EXPECT_EQ(FindLiteralBytesFolded(std::string(40, '`'), "@"), std::string_view::npos);
    EXPECT_EQ(FindLiteralBytesFolded("ab", "ABC"), std::string_view::npos);
    EXPECT_EQ(FindLiteralBytesFolded("xyzab", "B"), 4u);
}

TEST(AsciiCount, SearcherCountsLikeTheSearchWithTheGroupRules) {
    TWordObj required = Word("ab");
    required.MatchRequired = true;
    TWordObj excluding = Word("zz");
    excluding.NoMatchRequired = true;
    excluding.GroupNo = 1;
    TWordObj stopping = Word("ab", false);
    stopping.StopAfterFirstFile = true;
    stopping.GroupNo = 1;
    TWordObj empty = Word("");
    const TFileSearcher searcher({required, Word("AB", false, true), excluding, stopping, empty},
                                 0);
    ASSERT_TRUE(searcher.CountsInAscii());
    for (const std::string bytes : {"ab AB\nAb", "AB only", "ab zz", "none\r\n"}) {
        PString text;
        DecodeFileText(bytes, text);
        TFindContext a, b;
        const TFileOutcome want = searcher.Search(text, PL("f.txt"), a);
        const TFileOutcome got = searcher.SearchAscii(bytes, b);
        EXPECT_EQ(got.MatchTotal, want.MatchTotal) << bytes;
        EXPECT_EQ(got.StopRun, want.StopRun) << bytes;
        EXPECT_EQ(got.ItemCounts, want.ItemCounts) << bytes;
    }
}
#endif

TEST(AsciiCount, LeavesToTheSearchWhatItCannotCount) {
    EXPECT_FALSE(IsAsciiText("caf\xc3\xa9"));
    std::string late(200, 'a');
    late[195] = '\x80';  // after the last block of 64 bytes
    EXPECT_FALSE(IsAsciiText(late));
    late[195] = 'a';
    late[10] = '\xff';
    EXPECT_FALSE(IsAsciiText(late));
    EXPECT_EQ(IsAsciiText(std::string(200, 'a')), kUnicodeBuild);

    // The 8-bit engine takes expressions as UTF-8: one with a lone surrogate has none.
    TWordObj regex = Word("a+");
    regex.RegularExpression = true;
    if constexpr (kUnicodeBuild) regex.SearchText.push_back(static_cast<PChar>(0xD800));
    TWordObj scopedRegex = Word("a+");
    scopedRegex.RegularExpression = true;
    scopedRegex.ScopeKind = scTwoLines;
    TWordObj lines = Word("ab");
    lines.ScopeKind = scTwoLines;
    TWordObj starter = Word("ab");
    starter.SearchStarter = true;
    for (const TWordObj& item : {Word("caf\xc3\xa9"), Word("a\nb"), Word("a\rb"), Word(""), regex,
                                 scopedRegex, lines, starter})
        EXPECT_FALSE(CountableInAscii(item)) << ToUtf8(item.SearchText);
    EXPECT_EQ(CountableInAscii(Word("ab")), kUnicodeBuild);
    TWordObj plainRegex = Word("a+");
    plainRegex.RegularExpression = true;
    EXPECT_EQ(CountableInAscii(plainRegex), kUnicodeBuild);

    // A caseless text whose non-ASCII letters fold to ASCII ones must see the decoded
    // text, and so must a "@sv" text that the file's name expands.
    EXPECT_FALSE(TFileSearcher({Word("\xc4\xb1", false)}, 0).CountsInAscii());
    EXPECT_FALSE(TFileSearcher({Word("@svFileName")}, 0).CountsInAscii());
    EXPECT_FALSE(TFileSearcher({Word("ab"), starter}, 0).CountsInAscii());
}

// Whole runs over ASCII files with every kind of line break: one that counts only (the
// command line's) and one that writes the match files and gathers the texts (the
// window's) give the same results, counters and engine failures.
struct RunCase {
    const char* name;
    std::vector<TWordObj> items;
    TRegexOptions options;
};

TWordObj Regex(const std::string& text, bool caseSensitive = true, int group = 0) {
    TWordObj w = Item(text, group);
    w.RegularExpression = true;
    w.CaseSensitive = caseSensitive;
    return w;
}

TWordObj With(TWordObj w, void (*set)(TWordObj&)) {
    set(w);
    return w;
}

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class AsciiRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(AsciiRuns, CountingOnlyGivesTheResultsOfTheFullRun) {
    const RunCase& c = GetParam();
    TempDir tree;
    tree.Write("crlf.h", "#ifndef A_H\r\n#define A_H\r\nint ab;\r\n#endif\r\n");
    tree.Write("lf.h", "#ifndef B_H\n#define B_H\nint ab ab;\n\n#endif /* B_H */\n");
    tree.Write("cr.txt", "ab\rAB\r\rreturn Return\r");
    tree.Write("nobreak.txt", "x ab\nRETURN ab");
    tree.Write("mixed.txt", "ab\r\nab\nab\rab\n\r\nAb aB");
    tree.Write("empty.txt", "");
    tree.Write("slow.txt", "ok " + std::string(40, 'a') + "!\n");
    tree.Write("wide.txt", "caf\xc3\xa9 ab\nreturn\n");  // decoded in both runs
    auto runOnce = [&](bool full) {
        RecordingObserver observer;
        TRunController controller(&observer);
        TempDir temp;
        controller.SetTempFolder(temp.Path());
        controller.SetWriteMatchFiles(full);
        controller.SetCollectMatchedTexts(full);
        TWordList items;
        for (const TWordObj& w : c.items) EXPECT_TRUE(items.Add(w, pmMultiSearch));
        TSrcFileList sources;
        sources.AddOrUpdate(-1, DirSource(tree.Path().string()));
        TAppDefRec settings = DefaultAppDefRec();
        settings.UsePDFFiles = false;
        settings.UseOLEAutomation = false;
        settings.GenMaxFileSize = 0;
        settings.RegExGreedyChk = c.options.Greedy;
        settings.RegExMultiLineChk = c.options.MultiLine;
        settings.RegExSingleLineChk = c.options.SingleLine;
        settings.RegExExtendedChk = c.options.Extended;
        std::string error;
        EXPECT_TRUE(controller.Start(pmMultiSearch, items, sources, settings, &error)) << error;
        EXPECT_TRUE(controller.WaitFinished(std::chrono::seconds(30)));
        EXPECT_TRUE(controller.WaitIdle(std::chrono::seconds(30)));
        std::vector<std::string> results;
        for (const TFoundFileResult& r : observer.Results())
            results.push_back(ToUtf8(r.FileName) + ": " + std::to_string(r.MatchCount));
        std::sort(results.begin(), results.end());
        std::vector<std::string> failures = observer.Failures();
        std::sort(failures.begin(), failures.end());
        const TRunSummary s = observer.Summary();
        results.push_back("files " + std::to_string(s.Counters.FilesWithMatches) + ", matches " +
                          std::to_string(s.Counters.TotalMatches) + ", stopped " +
                          std::to_string(s.Stopped));
        results.insert(results.end(), failures.begin(), failures.end());
        return results;
    };
    const std::vector<std::string> full = runOnce(true);
    const std::vector<std::string> counted = runOnce(false);
    EXPECT_EQ(counted, full);
    EXPECT_GT(full.size(), 1u) << "no file matched: the case shows nothing";
}

void Required(TWordObj& w) { w.MatchRequired = true; }
void NotRequired(TWordObj& w) { w.NoMatchRequired = true; }
void Starter(TWordObj& w) { w.SearchStarter = true; }
void Stopper(TWordObj& w) { w.SearchStopper = true; }
void WholeWord(TWordObj& w) { w.WholeWordsOnly = true; }
void Once(TWordObj& w) { w.OncePerFile = true; }
void StopsRun(TWordObj& w) { w.StopAfterFirstFile = true; }

INSTANTIATE_TEST_SUITE_P(
    AsciiCount, AsciiRuns,
    ::testing::Values(RunCase{"RegexOverBytes",
                              {Regex("[A-Z_]+_H\\b"), Regex("ab|AB")},
                              Options(true, false, false, false)},
                      RunCase{"RegexLineEnds",
                              {Regex("ab$"), Regex("^ab"), Regex("\\s+"), Regex("b.a")},
                              Options(true, false, false, false)},
                      RunCase{"MultiLine",
                              {Regex("ab$"), Regex("^ab"), Regex("^$"), Regex("\\r\\n")},
                              Options(true, true, false, false)},
                      RunCase{"SingleLine",
                              {Regex("b.a"), Regex("b.+a"), Regex(".", true)},
                              Options(true, false, true, false)},
                      RunCase{"UngreedyExtended",
                              {Regex("a + b?  # x"), Regex("a.*?b", false)},
                              Options(false, false, false, true)},
                      RunCase{"CaselessAndWholeWords",
                              {Item("return"), With(With(Item("ab"), WholeWord), Once),
                               Regex("ab", false), With(Regex("[a-z]+", false), WholeWord)},
                              Options(true, false, false, false)},
                      RunCase{"CaselessLiteral",
                              {With(Item("return"), [](TWordObj& w) { w.CaseSensitive = false; })},
                              Options(true, false, false, false)},
                      RunCase{"GroupRules",
                              {With(Regex("_H\\b", true, 1), Required), Regex("ab", true, 1),
                               With(Regex("RETURN", true, 2), NotRequired), Item("ab", 2),
                               With(Item("zz", 3), StopsRun)},
                              Options(true, false, false, false)},
                      RunCase{"StartersAndStoppers",
                              {With(Item("define", 1), Starter),
                               With(Regex("#endif", true, 1), Stopper), Regex("[A-Z]_H", true, 1),
                               Item("ab", 2)},
                              Options(true, true, false, false)},
                      RunCase{"MatchLimit",
                              {Regex("(a+)+$"), Regex("(a+)+b"), Item("ok")},
                              Options(true, false, false, false)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
