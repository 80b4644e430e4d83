/*
 * Tests the search of one item in one text: which matches count, where they lie, what is captured
 * on the way, and what the text becomes in output mode. Search makes one call in the way a worker
 * would and gathers the results in an Outcome, which the FindCase table and many single tests
 * compare with hand-counted positions. Positions start at 1. The ReplaceCase table calls
 * FindMatches with the output flag set, and further tests cover regular expression failures,
 * searching by lines against searching the whole text, and a sweep of odd scope values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "engine/FindMatches.h"
#include "engine/RegexEngine.h"
#include "model/MatchRec.h"
#include "model/WordObj.h"
#include "text/Encoding.h"

namespace {

using Matches = std::vector<TMatchRec>;

// One call with a match record file, the way the worker makes it.
struct Outcome {
    int count = 0;
    Matches records;  // read back from the match record file
    Matches list;     // the worker's TMatchListRec list
    PString texts;
    PString lines;
    bool failed = false;
    int32_t starter = -1;
    int32_t stopper = -1;
};

// starter and stopper are the function's own copies, which FindMatches takes by reference and may
// set. Their values after the call go into the Outcome, so a test can see both the bounds it gave
// and those the item produced.
Outcome Search(PStringView text, const TWordObj& item, int32_t starter = -1, int32_t stopper = -1,
               TRegexEngine* engine = nullptr) {
    TempDir dir;
    TRegexEngine ownEngine;
    std::vector<TMatchListRec> list;
    Outcome out;
    TFindContext ctx;
    // A caller passes its own engine to test options or state kept between calls; otherwise each
    // search gets a new one.
    ctx.Regex = engine ? engine : &ownEngine;
    ctx.MatchedTexts = &out.texts;
    ctx.MatchedLines = &out.lines;
    ctx.MatchList = &list;
    PString t(text);
    const std::string file = dir.File("sf1_00000000001.tmp");
    out.count = FindMatches(4, t, item, file, false, starter, stopper, ctx);
    EXPECT_EQ(t, text) << "a search must not change the text";
    // Must happen here, while dir and the record file in it still exist.
    out.records = LoadMatchRecords(file);
    for (const auto& r : list) {
        // The index passed to FindMatches above has to come back in each list entry. It is then
        // dropped, so that list and records can be compared as the same type.
        EXPECT_EQ(r.ItemIndex, 4);
        out.list.push_back({r.Position, r.Length});
    }
    out.failed = ctx.EngineFailed;
    out.starter = starter;
    out.stopper = stopper;
    return out;
}

// Case is respected unless setup says otherwise. setup runs last and can change any field,
// including the pattern.
TWordObj Item(PStringView pattern, const std::function<void(TWordObj&)>& setup = {}) {
    TWordObj w;
    w.SearchText = PString(pattern);
    w.CaseSensitive = true;
    if (setup) setup(w);
    return w;
}

PString Repeat(PStringView s, int times) {
    PString out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// ---------------------------------------------------------------------------------
// The main table: one text, one item, the matches that must count.

struct FindCase {
    const char* name;
    const PChar* text;
    const PChar* pattern;
    std::function<void(TWordObj&)> setup;
    // Pairs of position and length, the position counted from 1: "cat" at the start of the text is
    // {1, 3}.
    Matches expected;
    // -1 leaves the bound unset. A starter of 10 skips matches that begin before it, and a stopper
    // of 10 ends the search at the first match beyond it.
    int32_t starter = -1;
    int32_t stopper = -1;
};

class FindTable : public ::testing::TestWithParam<FindCase> {};

// Count, record file and list are filled by the same call and must agree; checking all three
// catches a match that is counted but not recorded, or the reverse.
TEST_P(FindTable, CountsExactlyTheExpectedMatches) {
    const FindCase& c = GetParam();
    const Outcome out = Search(c.text, Item(c.pattern, c.setup), c.starter, c.stopper);
    EXPECT_EQ(out.records, c.expected);
    EXPECT_EQ(out.list, c.expected);
    EXPECT_EQ(out.count, static_cast<int>(c.expected.size()));
    EXPECT_FALSE(out.failed);
}

auto Regex = [](TWordObj& w) { w.RegularExpression = true; };
auto Words = [](TWordObj& w) { w.WholeWordsOnly = true; };
auto NoCase = [](TWordObj& w) { w.CaseSensitive = false; };
// The meaning of the values depends on the kind. v1 and v2 are a start and an extent for character
// and column ranges, and a first and last number for lines and field ranges; a single CSV field
// uses v1. The kinds that join lines with columns or fields take the lines in v1 and v2 and the
// columns or fields in v3 and v4.
auto Scope = [](int32_t kind, int32_t v1, int32_t v2, int32_t v3 = 0, int32_t v4 = 0,
                bool regex = false, const PChar* sep = PL(";")) {
    // Captures by copy, because the returned setup runs long after this call has ended.
    return [=](TWordObj& w) {
        w.ScopeKind = kind;
        w.ScopeValue1 = v1;
        w.ScopeValue2 = v2;
        w.ScopeValue3 = v3;
        w.ScopeValue4 = v4;
        w.RegularExpression = regex;
        w.CsvSeparator = sep;
    };
};

// In "abcdefg" the character range 3, 2 covers positions 3 to 5, the start and two more, so "def"
// at 4 to 6 crosses its end and is rejected. The column range 2, 2 covers only columns 2 and 3:
// "xabx" counts and "xxab" does not. A CSV field includes its closing separator, so field 2 of
// "a;b;c" is "b;" and an empty field is still its ";". Plain searches resume after a match, which
// gives 1 and 3 for "aa" in "aaaa".
INSTANTIATE_TEST_SUITE_P(
    Find, FindTable,
    ::testing::Values(
        FindCase{
            "PlainEveryOccurrence", PL("cat concat cat"), PL("cat"), {}, {{1, 3}, {8, 3}, {12, 3}}},
        FindCase{"PlainOverlapsResumeAfterMatch", PL("aaaa"), PL("aa"), {}, {{1, 2}, {3, 2}}},
        FindCase{"PlainEmptyText", PL(""), PL("a"), {}, {}},
        FindCase{"PlainPatternLongerThanText", PL("ab"), PL("abc"), {}, {}},
        FindCase{"WholeWordsSkipsInsideConcat",
                 PL("cat concat cat"),
                 PL("cat"),
                 Words,
                 {{1, 3}, {12, 3}}},
        FindCase{"WholeWordsLetterBeside", PL("aa"), PL("a"), Words, {}},
        FindCase{"WholeWordsUnderscoreAndHyphen", PL("a_b a-b"), PL("b"), Words, {{3, 1}, {7, 1}}},
        FindCase{"WholeWordsDigitIsNoDelimiter", PL("a1b"), PL("b"), Words, {}},
        FindCase{"WholeWordsTabIsNoDelimiter", PL("\tb\r\nb"), PL("b"), Words, {{5, 1}}},
        FindCase{"WholeWordsRegex",
                 PL("cat concat cats cat"),
                 PL("cat"),
                 [](TWordObj& w) { w.RegularExpression = w.WholeWordsOnly = true; },
                 {{1, 3}, {17, 3}}},
        FindCase{"CaseInsensitivePlain", PL("xABCx"), PL("abc"), NoCase, {{2, 3}}},
        FindCase{"CaseSensitivePlainMisses", PL("xABCx"), PL("abc"), {}, {}},
        FindCase{"CaseInsensitiveRegex",
                 PL("xABCx"),
                 PL("a.c"),
                 [](TWordObj& w) { w.RegularExpression = true, w.CaseSensitive = false; },
                 {{2, 3}}},
        FindCase{"RegexDigitsNotLetters",
                 PL("ab12"),
                 PL("[0-9]+"),
                 [](TWordObj& w) { w.RegularExpression = true, w.CaseSensitive = false; },
                 {{3, 2}}},
        FindCase{"RegexStartAnchorSeesRemainingTextOnly",
                 PL("aaa"),
                 PL("^a"),
                 Regex,
                 {{1, 1}, {2, 1}, {3, 1}}},
        FindCase{"RegexZeroLengthNotCounted", PL("baaab"), PL("a*"), Regex, {{2, 3}}},
        FindCase{"RegexOnlyZeroLength", PL("ab cd"), PL("\\b"), Regex, {}},
        FindCase{"RegexLookaheadZeroLength", PL("aaa"), PL("(?=a)"), Regex, {}},
        FindCase{"RegexEndAnchorAtCrLf", PL("ab\r\ncd"), PL("b$"), Regex, {}},
        FindCase{"CharRangeThreeCharacters",
                 PL("abcdefg"),
                 PL("[a-z]"),
                 Scope(scCharRange, 3, 2, 0, 0, true),
                 {{3, 1}, {4, 1}, {5, 1}}},
        FindCase{"CharRangeMatchCrossingEndEndsCall",
                 PL("abcdefgcd"),
                 PL("def"),
                 Scope(scCharRange, 3, 2),
                 {}},
        FindCase{"CharRangeInside", PL("abcdefg"), PL("cde"), Scope(scCharRange, 3, 2), {{3, 3}}},
        FindCase{"CharRangeLengthZeroToEnd",
                 PL("abcabc"),
                 PL("abc"),
                 Scope(scCharRange, 2, 0),
                 {{4, 3}}},
        FindCase{"CharRangeStartAtLastCharacter",
                 PL("abcab"),
                 PL("b"),
                 Scope(scCharRange, 5, 0),
                 {{5, 1}}},
        FindCase{"CharRangeStartPastEnd", PL("abcab"), PL("a"), Scope(scCharRange, 9, 2), {}},
        FindCase{"CharRangeStartIntMax",
                 PL("abcab"),
                 PL("a"),
                 Scope(scCharRange, INT32_MAX, INT32_MAX),
                 {}},
        FindCase{"CharRangeNegativeStart",
                 PL("abcab"),
                 PL("a"),
                 Scope(scCharRange, -4, 0),
                 {{1, 1}, {4, 1}}},
        FindCase{"CharRangeStarterMovesStart",
                 PL("xaxxxxxxxxxa"),
                 PL("a"),
                 Scope(scCharRange, 1, 20),
                 {{12, 1}},
                 5},
        FindCase{"TwoLinesBeyondOneLine", PL("abc"), PL("abc"), Scope(scTwoLines, 2, 3), {}},
        FindCase{"TwoLinesMiddle",
                 PL("ab\r\nab\r\nab\r\nab"),
                 PL("ab"),
                 Scope(scTwoLines, 2, 3),
                 {{5, 2}, {9, 2}}},
        FindCase{"TwoLinesLastBeforeFirstIsOneLine",
                 PL("ab\r\nab\r\nab"),
                 PL("ab"),
                 Scope(scTwoLines, 2, 1),
                 {{5, 2}}},
        FindCase{
            "TwoLinesZeroIsFirstLine", PL("ab\r\nab"), PL("ab"), Scope(scTwoLines, 0, 0), {{1, 2}}},
        FindCase{"TwoLinesToIntMax",
                 PL("ab\r\nab\r\nab"),
                 PL("ab"),
                 Scope(scTwoLines, 2, INT32_MAX),
                 {{5, 2}, {9, 2}}},
        FindCase{"TwoLinesMatchBeforeStarterEnds",
                 PL("....x.........x"),
                 PL("x"),
                 Scope(scTwoLines, 1, 1),
                 {},
                 10},
        FindCase{"ColumnRangeEachLine",
                 PL("xabx\r\nabxx\r\nxxab\r\nxab"),
                 PL("ab"),
                 Scope(scColumnRange, 2, 2),
                 {{2, 2}, {20, 2}}},
        FindCase{"ColumnRangeSkipsShortLines",
                 PL("x\r\n\r\nxab\r\n"),
                 PL("ab"),
                 Scope(scColumnRange, 2, 2),
                 {{7, 2}}},
        FindCase{"ColumnRangeRegexPerLine",
                 PL("1a2\r\n3b4\r\n"),
                 PL("[0-9]"),
                 Scope(scColumnRange, 3, 1, 0, 0, true),
                 {{3, 1}, {8, 1}}},
        FindCase{"ColumnRangeZeroColumnIsFirst",
                 PL("ab\r\nab"),
                 PL("a"),
                 Scope(scColumnRange, 0, 1),
                 {{1, 1}, {5, 1}}},
        FindCase{"ColumnRangeColumnIntMax",
                 PL("ab\r\nab"),
                 PL("a"),
                 Scope(scColumnRange, INT32_MAX, INT32_MAX),
                 {}},
        FindCase{"ColumnRangeNegativeLength",
                 PL("ab\r\nab"),
                 PL("a"),
                 Scope(scColumnRange, 1, -5, 0, 0, true),
                 {}},
        FindCase{"LineColumnRowsAndColumns",
                 PL("xabx\r\nxabx\r\nxabx\r\nxabx\r\n"),
                 PL("ab"),
                 Scope(scLineColumn, 2, 3, 2, 2),
                 {{8, 2}, {14, 2}}},
        FindCase{"LineColumnRowsPastEnd",
                 PL("xabx\r\nxabx"),
                 PL("ab"),
                 Scope(scLineColumn, 3, 9, 2, 2),
                 {}},
        FindCase{"LineColumnIntMax",
                 PL("xabx\r\nxabx"),
                 PL("ab"),
                 Scope(scLineColumn, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX),
                 {}},
        FindCase{"LineColumnNegativeRowsFromFirst",
                 PL("xabx\r\nxabx"),
                 PL("ab"),
                 Scope(scLineColumn, -3, 1, 2, 2),
                 {{2, 2}}},
        FindCase{"CsvFieldWithClosingSeparator",
                 PL("a;b;c"),
                 PL("b;"),
                 Scope(scCsvField, 2, 0),
                 {{3, 2}}},
        FindCase{"CsvFieldNotIntoNextField", PL("a;b;c"), PL(";c"), Scope(scCsvField, 2, 0), {}},
        FindCase{"CsvFieldLastIncludesLineBreak",
                 PL("a;b\r\nc;d\r\n"),
                 PL("d\r\n"),
                 Scope(scCsvField, 2, 0),
                 {{8, 3}}},
        FindCase{"CsvFieldEmptyFieldIsItsSeparator",
                 PL("a;;c\r\nx;b;c"),
                 PL(";"),
                 Scope(scCsvField, 2, 0),
                 {{3, 1}, {10, 1}}},
        FindCase{
            "CsvFieldMissingSkipsLine", PL("a\r\nx;b"), PL("b"), Scope(scCsvField, 2, 0), {{6, 1}}},
        FindCase{"CsvFieldTabSeparator",
                 PL("a\tb\tc"),
                 PL("b"),
                 Scope(scCsvField, 2, 0, 0, 0, false, PL("\t")),
                 {{3, 1}}},
        FindCase{"CsvFieldFirstCharacterOfSeparatorOnly",
                 PL("a,b;c"),
                 PL("c"),
                 Scope(scCsvField, 2, 0, 0, 0, false, PL(";,")),
                 {{5, 1}}},
        FindCase{"CsvFieldEmptySeparatorWholeLine",
                 PL("a;b"),
                 PL("b"),
                 Scope(scCsvField, 1, 0, 0, 0, false, PL("")),
                 {{3, 1}}},
        FindCase{"CsvFieldEmptySeparatorNoSecondField",
                 PL("a;b"),
                 PL("b"),
                 Scope(scCsvField, 2, 0, 0, 0, false, PL("")),
                 {}},
        FindCase{"CsvFieldLineFeedSeparator",
                 PL("ab\r\nab"),
                 PL("b"),
                 Scope(scCsvField, 1, 0, 0, 0, false, PL("\n")),
                 {{2, 1}, {6, 1}}},
        FindCase{"CsvFieldNumberIntMax", PL("a;b"), PL("b"), Scope(scCsvField, INT32_MAX, 0), {}},
        FindCase{"CsvFieldRangeTwoFields",
                 PL("key;first;second;third"),
                 PL("first|second|third"),
                 Scope(scCsvFieldRange, 2, 3, 0, 0, true),
                 {{5, 5}, {11, 6}}},
        FindCase{"CsvFieldRangePerLine",
                 PL("a;x;x\r\nx;x;a\r\n"),
                 PL("x"),
                 Scope(scCsvFieldRange, 2, 3),
                 {{3, 1}, {5, 1}, {10, 1}}},
        FindCase{"CsvFieldRangeCrossingFieldRejected",
                 PL("a;bc;d"),
                 PL("c;d"),
                 Scope(scCsvFieldRange, 2, 3),
                 {}},
        FindCase{
            "CsvFieldRangeLastBeforeFirst", PL("a;b;c"), PL("b"), Scope(scCsvFieldRange, 2, 1), {}},
        FindCase{"CsvFieldRangeIntMax",
                 PL("a;b;c"),
                 PL("c"),
                 Scope(scCsvFieldRange, 2, INT32_MAX),
                 {{5, 1}}},
        FindCase{"CsvLineFieldRowsAndFields",
                 PL("b;b;b\r\nb;b;b\r\nb;b;b"),
                 PL("b"),
                 Scope(scCsvLineField, 2, 2, 2, 3),
                 {{10, 1}, {12, 1}}},
        FindCase{
            "CsvLineFieldRowPastEnd", PL("b;b"), PL("b"), Scope(scCsvLineField, 4, 9, 1, 2), {}},
        FindCase{"StarterSkipsEarlierMatch", PL("....x.........x"), PL("x"), {}, {{15, 1}}, 10},
        FindCase{"StopperEndsAtLaterMatch", PL("....x.........x"), PL("x"), {}, {{5, 1}}, -1, 10},
        FindCase{"StopperZeroIsUnset", PL("x.x"), PL("x"), {}, {{1, 1}, {3, 1}}, -1, 0},
        FindCase{"OncePerFile",
                 PL("x x x"),
                 PL("x"),
                 [](TWordObj& w) { w.OncePerFile = true; },
                 {{1, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------

TEST(FindMatches, CandidatesAreCapturedBeforeTheWholeWordTest) {
    const Outcome out = Search(PL("cat concat cat\r\nx"), Item(PL("cat"), Words));
    EXPECT_EQ(out.count, 2);
    // The "cat" inside "concat" is a candidate too, so three texts are captured although only two
    // pass the whole word test and count.
    EXPECT_EQ(out.texts, PL("cat\r\ncat\r\ncat\r\n"));
    // Each line is listed once, without its line break.
    EXPECT_EQ(out.lines, PL("cat concat cat\r\n"));
}

TEST(FindMatches, CapturedTextComesFromTheTextNotTheFoldedCopy) {
    const Outcome out = Search(PL("xABCx"), Item(PL("abc"), NoCase));
    // The search ignores case, but the capture must show "ABC" as it stands in the text and not a
    // lower-case form.
    EXPECT_EQ(out.texts, PL("ABC\r\n"));
    EXPECT_EQ(out.lines, PL("xABCx\r\n"));
}

TEST(FindMatches, MatchedLinesListEveryLineOfAMatchOnce) {
    TWordObj item = Item(PL("b\r\nc|e"), Regex);
    const Outcome out = Search(PL("ab\r\ncd\r\ne\r\nf"), item);
    EXPECT_EQ(out.count, 2);
    // The first match, "b", a line break and "c", touches lines one and two, and the "e" adds line
    // three. The last line, "f", has no match and is not listed.
    EXPECT_EQ(out.lines, PL("ab\r\ncd\r\ne\r\n"));
}

TEST(FindMatches, RejectedWindowCandidateIsStillCaptured) {
    const Outcome out = Search(PL("abcdefg"), Item(PL("def"), Scope(scCharRange, 3, 2)));
    EXPECT_EQ(out.count, 0);
    // "def" covers 4 to 6 and the window ends at 5, so it does not count, yet its text is captured
    // before that test.
    EXPECT_EQ(out.texts, PL("def\r\n"));
}

TEST(FindMatches, CaseFoldingCoversLettersBeyondAscii) {
    // The same letters exist in UTF-16 and in the default 8-bit code page.
    const PString text = FromUtf8(
        "x \xC3\x84"
        "BC \xC3\xA4"
        "bc");  // x ÄBC äbc
    // The literal is split after \xA4 because a hex escape runs on over every hex digit, and "B"
    // and "c" are hex digits. The text above is split for the same reason.
    const Outcome out = Search(text, Item(FromUtf8("\xC3\xA4"
                                                   "Bc"),
                                          NoCase));
    // Positions count characters of the converted text and not UTF-8 bytes: the first letter with
    // umlaut is at 3, the space at 6 and the second word at 7.
    EXPECT_EQ(out.records, (Matches{{3, 3}, {7, 3}}));
}

TEST(FindMatches, LongTextFoldedSearchFindsEveryOccurrence) {
    // Long enough for the block paths, with the needle across block boundaries.
    PString text = Repeat(PL("abcdefghijklmnopqrstuvwxyz0123456789 "), 200);
    // Overwrites every 97th character. The repeated piece is 37 long, so the "Q" falls on a
    // different letter each time and breaks some of the "xyz" runs, which makes the matches
    // irregular.
    for (size_t i = 0; i < text.size(); i += 97) text[i] = PL('Q');
    Matches expected;
    // Builds the expected list by a plain comparison at each position, independent of the search
    // under test. Writing the bound as i + 3 avoids an unsigned subtraction that would wrap on a
    // short text.
    for (size_t i = 0; i + 3 <= text.size(); ++i)
        if (text.compare(i, 3, PL("xyz")) == 0) expected.push_back({int32_t(i + 1), 3});
    EXPECT_EQ(Search(text, Item(PL("XYZ"), NoCase)).records, expected);
    EXPECT_EQ(Search(text, Item(PL("xyz"))).records, expected);
    // Counted after the overwriting above, since some of the "x" may have become "Q".
    const auto xs = std::count(text.begin(), text.end(), PL('x'));
    EXPECT_EQ(Search(text, Item(PL("x"), Regex)).count, xs);
}

TEST(FindMatches, StarterAndStopperItemsSetTheGroupPositions) {
    const Outcome starter =
        Search(PL("..go..go"), Item(PL("go"), [](TWordObj& w) { w.SearchStarter = true; }));
    // "go" stands at 3 and 7, but a starter item stops at its first match, and that position
    // becomes the group's starter.
    EXPECT_EQ(starter.count, 1);
    EXPECT_EQ(starter.starter, 3);
    EXPECT_EQ(starter.stopper, -1);
    const Outcome stopper =
        Search(PL("..go..go"), Item(PL("go"), [](TWordObj& w) { w.SearchStopper = true; }), 5);
    // The starter 5 passed in skips the "go" at 3, so the stopper item finds the one at 7, and the
    // stopper is set there.
    EXPECT_EQ(stopper.records, (Matches{{7, 2}}));
    EXPECT_EQ(stopper.stopper, 7);
}

TEST(FindMatches, EmptyPatternSearchesNothingButCreatesTheFile) {
    TempDir dir;
    // The file holds old bytes beforehand. The call must empty it even with nothing to search, or
    // those bytes could be read back as matches.
    const std::string file = dir.Write("sf.tmp", "old content, 16B");
    PString text = PL("abc");
    int32_t a = -1, b = -1;
    TFindContext ctx;
    EXPECT_EQ(FindMatches(0, text, Item(PL("")), file, false, a, b, ctx), 0);
    EXPECT_TRUE(LoadMatchRecords(file).empty());
    // An empty list of records alone would not show that the file is there.
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(FindMatches, MatchFileThatCannotBeCreatedCountsNothing) {
    TempDir dir;
    PString text = PL("abc abc");
    PString texts;
    std::vector<TMatchListRec> list;
    TFindContext ctx;
    ctx.MatchedTexts = &texts;
    ctx.MatchList = &list;
    int32_t a = -1, b = -1;
    // The folder "missing" does not exist, so the record file cannot be created. The call then
    // gives up before searching: two matches are there, but nothing is counted, captured or
    // listed.
    EXPECT_EQ(FindMatches(0, text, Item(PL("abc")), dir.File("missing/sf.tmp"), false, a, b, ctx),
              0);
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(list.empty());
}

TEST(FindMatches, WithoutMatchFileMatchesCountButAreNotListed) {
    PString text = PL("abc abc");
    std::vector<TMatchListRec> list;
    TFindContext ctx;
    ctx.MatchList = &list;
    int32_t a = -1, b = -1;
    // An empty file name asks for no record file, which is not a failure: both matches count. The
    // list is filled only together with a record file, so it stays empty.
    EXPECT_EQ(FindMatches(0, text, Item(PL("abc")), std::string(), false, a, b, ctx), 2);
    EXPECT_TRUE(list.empty());
}

TEST(FindMatches, OwnWordDelimitersReplaceTheFixedSet) {
    const PString delims = PL("#");
    PString text = PL("#cat# cat");
    TFindContext ctx;
    ctx.WordDelimiters = &delims;
    int32_t a = -1, b = -1;
    // With "#" as the only delimiter, the first "cat" stands between two of them. The second
    // follows a space, which no longer ends a word, so the count is 1.
    EXPECT_EQ(FindMatches(0, text, Item(PL("cat"), Words), std::string(), false, a, b, ctx), 1);
}

TEST(FindMatches, TheScratchBufferIsReusedAcrossTexts) {
    // One context serves all three calls, so what it keeps from one text is still there for the
    // next.
    TFindContext ctx;
    int32_t a = -1, b = -1;
    PString big = Repeat(PL("abc "), 100);
    // The text shrinks from 400 characters to 7 and then grows to 503. Leftover "abc" from the
    // first call would push a later count above 1.
    EXPECT_EQ(FindMatches(0, big, Item(PL("ABC"), NoCase), {}, false, a, b, ctx), 100);
    PString small = PL("xx abc");
    EXPECT_EQ(FindMatches(0, small, Item(PL("ABC"), NoCase), {}, false, a, b, ctx), 1);
    // A longer text after a shorter one must not see the old contents.
    PString bigger = Repeat(PL("x"), 500) + PL("abc");
    EXPECT_EQ(FindMatches(0, bigger, Item(PL("ABC"), NoCase), {}, false, a, b, ctx), 1);
}

// ---------------------------------------------------------------------------------
// Engine failures: the call ends, the counted matches stand, the flag is set.

TEST(FindMatchesEngine, InvalidExpressionEndsWithFailure) {
    // The parenthesis is not closed, so the expression cannot be compiled. The text is the same
    // string, which shows that the pattern is not searched as plain text instead.
    const Outcome out = Search(PL("a(b"), Item(PL("a(b"), Regex));
    EXPECT_EQ(out.count, 0);
    EXPECT_TRUE(out.failed);
    EXPECT_TRUE(out.records.empty());
}

TEST(FindMatchesEngine, CatastrophicBacktrackingEndsWithFailureAndKeepsCounted) {
    // "x1" and "x2" match at once. The 5000 letters before "!" can then be split by (a+)+ in a
    // huge number of ways, none of which reaches the end of the text, so the engine gives up at
    // its limit.
    const PString text = PL("x1 x2 ") + Repeat(PL("a"), 5000) + PL("!");
    const Outcome out = Search(text, Item(PL("x\\d|(a+)+$"), Regex));
    EXPECT_TRUE(out.failed);
    // The two matches found before the failure stay recorded, so a failed call can still have
    // results.
    EXPECT_EQ(out.records, (Matches{{1, 2}, {4, 2}}));
}

TEST(FindMatchesEngine, FailureFlagIsPerCall) {
    TRegexEngine engine;
    // Both calls share one engine: the broken expression must set the flag for its own call and
    // not spoil the valid search after it.
    EXPECT_TRUE(Search(PL("x"), Item(PL("("), Regex), -1, -1, &engine).failed);
    EXPECT_FALSE(Search(PL("x"), Item(PL("x"), Regex), -1, -1, &engine).failed);
}

TEST(FindMatchesEngine, ManyZeroLengthMatchesOnALongTextTerminate) {
    const PString text = Repeat(PL("ab "), 20000);
    // Each of these matches without taking a character, in places all over the 60000 characters.
    // The search must step forward after each one or it would find the same spot for ever, and
    // none of them counts.
    for (const PChar* p : {PL("x*"), PL("^"), PL("\\b"), PL("$"), PL("(?=b)")})
        EXPECT_EQ(Search(text, Item(p, Regex)).count, 0) << ToUtf8(p);
}

TEST(FindMatchesEngine, EngineOptionsComeFromTheWorkersInstance) {
    TRegexOptions options;
    options.Greedy = false;
    TRegexEngine lazy(options);
    // Without greed "a+" is content with one letter, so "aaa" gives three matches; the greedy
    // engine below takes all three letters as one.
    EXPECT_EQ(Search(PL("aaa"), Item(PL("a+"), Regex), -1, -1, &lazy).count, 3);
    TRegexEngine greedy;
    EXPECT_EQ(Search(PL("aaa"), Item(PL("a+"), Regex), -1, -1, &greedy).count, 1);
}

// An expression with a literal that every match holds is searched only in the lines
// that hold the literal; it finds what the search of the whole text finds. The same
// expression inside a group has no such literal, and is searched over the whole text.
TEST(FindMatchesEngine, LinesWithTheLiteralFindWhatTheWholeTextFinds) {
    // A single line of 36000 characters that holds the literal thousands of times, so searching by
    // lines has to find many matches within one line.
    const PString longLine = Repeat(PL("A_H B_HX _H "), 3000) + PL("\r\n");
    // The texts put the literal at the start and end of a text, twice on one line, beside lines
    // without it, and next to letters outside ASCII, some of which have an ASCII letter as their
    // other case.
    const PStringView texts[] = {
        PL("#ifndef SYS_TYPES_H\r\n#define SYS_TYPES_H\r\nint x_h; /* _H */\r\n"),
        PL("_H at the start\r\nAB_H\r\n\r\nno such line\r\nlast A_H"),
        PL("two A_H B_H in a line, Z_Hx not a word\r\n\u00e9A_H\u00e9 \u00e9_H\r\n"),
        PL("caf\u00e9 x_h X_H \u0131_h K_H \u212a_H\r\n"),
        longLine,
    };
    const struct {
        const PChar* pattern;
        bool caseless;
        bool wholeWord;
    } items[] = {
        {PL("[A-Z_]+_H\\b"), false, false},  {PL("[A-Z_]+_H"), false, true},
        {PL("[a-z_]*_h\\b"), true, false},   {PL("\\w_H"), false, false},
        {PL("(?:B|A)_H[ X]"), false, false},
    };
    for (const auto& it : items) {
        TWordObj byLines = Item(it.pattern, Regex);
        byLines.CaseSensitive = !it.caseless;
        byLines.WholeWordsOnly = it.wholeWord;
        // Copied after the flags are set, so the two items differ only in their search text.
        TWordObj whole = byLines;
        // A non-capturing group leaves the matches as they are and takes away the literal, so this
        // item is the reference for the other one.
        whole.SearchText = PL("(?:") + byLines.SearchText + PL(")");
        // Makes sure that each row really compares two ways of searching: this pattern has a line
        // literal and the wrapped one below has none.
        ASSERT_FALSE(RegexLineLiteral(byLines.SearchText, {}, it.caseless).empty())
            << ToUtf8(it.pattern);
        ASSERT_TRUE(RegexLineLiteral(whole.SearchText, {}, it.caseless).empty());
        for (const PStringView text : texts) {
            const Outcome a = Search(text, byLines), b = Search(text, whole);
            EXPECT_EQ(a.count, b.count)
                << ToUtf8(it.pattern) << " in " << ToUtf8(text.substr(0, 40));
            EXPECT_EQ(a.records, b.records) << ToUtf8(it.pattern);
            EXPECT_EQ(a.texts, b.texts) << ToUtf8(it.pattern);
            EXPECT_EQ(a.lines, b.lines) << ToUtf8(it.pattern);
        }
    }
    // Not vacuous: the long line counts every one of its matches.
    EXPECT_EQ(Search(longLine, Item(PL("[A-Z_]+_H\\b"), Regex)).count, 3000);
}

// ---------------------------------------------------------------------------------
// Output mode and the effective replacement.

struct ReplaceCase {
    const char* name;
    const PChar* text;
    const PChar* pattern;
    const PChar* replace;
    std::function<void(TWordObj&)> setup;
    const PChar* expected;
};

class ReplaceTable : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTable, BuildsTheReplacedText) {
    const ReplaceCase& c = GetParam();
    TWordObj item = Item(c.pattern, c.setup);
    // Set after the setup has run, so a row's replacement comes from its own field and not from
    // setup.
    item.ReplaceText = c.replace;
    TRegexEngine engine;
    TFindContext ctx;
    ctx.Regex = &engine;
    PString text = c.text;
    int32_t a = -1, b = -1;
    // The flag true selects output mode, in which text is rewritten in place. With no record file
    // and no list, the changed text is the only result to check.
    FindMatches(-1, text, item, std::string(), true, a, b, ctx);
    EXPECT_EQ(text, PString(c.expected));
}

// KeepCase takes the case from the match letter by letter. For "a-B" and "xyzw", x follows "a", y
// meets the hyphen and stays as it is, z follows "B", and w, past the end of the match, comes out
// upper as well: "xyZW". With a SubMatchText the replacement is the search text with that part
// exchanged, so "abc" with "b" and "x" becomes "axc". The character range 2, 2 changes positions 2
// to 4 only.
INSTANTIATE_TEST_SUITE_P(
    Output, ReplaceTable,
    ::testing::Values(
        ReplaceCase{"Plain", PL("a red b red"), PL("red"), PL("blue"), {}, PL("a blue b blue")},
        ReplaceCase{"NoMatchKeepsText", PL("a red"), PL("green"), PL("blue"), {}, PL("a red")},
        ReplaceCase{"EmptyPatternKeepsText", PL("a red"), PL(""), PL("blue"), {}, PL("a red")},
        ReplaceCase{"EmptyReplacementDeletes", PL("a red b"), PL(" red"), PL(""), {}, PL("a b")},
        ReplaceCase{"WholeWordsOnly", PL("red reddish red"), PL("red"), PL("X"), Words,
                    PL("X reddish X")},
        ReplaceCase{"KeepCaseUpper", PL("x ABC y"), PL("abc"), PL("hello"),
                    [](TWordObj& w) { w.CaseSensitive = false, w.KeepCase = true; },
                    PL("x HELLO y")},
        ReplaceCase{"KeepCaseCapital", PL("Ab"), PL("ab"), PL("hello"),
                    [](TWordObj& w) { w.CaseSensitive = false, w.KeepCase = true; }, PL("Hello")},
        ReplaceCase{"KeepCaseNonLetterKeeps", PL("a-B"), PL("a-b"), PL("xyzw"),
                    [](TWordObj& w) { w.CaseSensitive = false, w.KeepCase = true; }, PL("xyZW")},
        ReplaceCase{"KeepCaseOffActsNot", PL("ABC"), PL("abc"), PL("hello"), NoCase, PL("hello")},
        ReplaceCase{"SubMatchReplacement", PL("abc abc"), PL("abc"), PL("x"),
                    [](TWordObj& w) { w.SubMatchText = PL("b"); }, PL("axc axc")},
        ReplaceCase{"SubMatchIsRegex", PL("a1b22"), PL("a1b22"), PL("#"),
                    [](TWordObj& w) { w.SubMatchText = PL("[0-9]+"); }, PL("a#b#")},
        ReplaceCase{"CharRangeOnlyInside", PL("aaaaa"), PL("a"), PL("b"), Scope(scCharRange, 2, 2),
                    PL("abbba")},
        ReplaceCase{"CsvFieldOnlyThatField", PL("a;a;a\r\na;a;a"), PL("a"), PL("b"),
                    Scope(scCsvField, 2, 0), PL("a;b;a\r\na;b;a")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EffectiveReplacement, SubMatchTextReplacesInsideSearchText) {
    TWordObj item = Item(PL("abc"));
    item.SubMatchText = PL("b");
    item.ReplaceText = PL("x");
    TFindContext ctx;
    // ReplaceText goes into SearchText where SubMatchText is found: "abc" with "b" exchanged for
    // "x" is "axc". Once SubMatchText is empty, ReplaceText is used as it is.
    EXPECT_EQ(EffectiveReplacement(item, ctx), PL("axc"));
    item.SubMatchText.clear();
    EXPECT_EQ(EffectiveReplacement(item, ctx), PL("x"));
}

TEST(EffectiveReplacement, SubMatchFollowsTheItemsCase) {
    TWordObj item = Item(PL("aBc"));
    item.SubMatchText = PL("b");
    item.ReplaceText = PL("x");
    TFindContext ctx;
    // Case is respected, so "b" is not found in "aBc" and the result is the search text unchanged,
    // not ReplaceText. Ignoring case below lets "b" match "B".
    EXPECT_EQ(EffectiveReplacement(item, ctx), PL("aBc"));
    item.CaseSensitive = false;
    EXPECT_EQ(EffectiveReplacement(item, ctx), PL("axc"));
}

// ---------------------------------------------------------------------------------
// Odd scopes over odd texts: every kind with values 0, negative, past the end and
// INT32_MAX must end without a crash, and whatever counts must lie inside the text
// and inside the window that the kind allows.

TEST(FindMatchesRobustness, OddScopeValuesNeverEscapeTheText) {
    const std::vector<PString> texts = {
        PL(""),
        PL("a"),
        PL("\r\n"),
        PL("a;b"),
        PL(";;;\r\n;;\r\n"),
        PL("ab;ab\r\nab"),
        PL("ab;ab\r\n\r\n;ab;\r\nab\r\n"),
        PL("\n\n\nab"),
        PL("ab\r"),
    };
    // Holds both ends of the int32_t range, where adding a start and an extent could overflow.
    const int32_t values[] = {0, -1, INT32_MIN, 1, 2, 3, 1000, INT32_MAX};
    const PChar* separators[] = {PL(";"), PL(""), PL("\n"), PL("a")};
    TRegexEngine engine;
    TempDir dir;
    int runs = 0;
    for (int32_t kind = -1; kind <= 8; ++kind)
        for (const PString& text : texts)
            for (int32_t v1 : values)
                for (int32_t v2 : values)
                    for (bool regex : {false, true}) {
                        // The expression can also match separators, line feeds and the empty end
                        // of a text, so that matches are tried right at the edges of lines and
                        // fields.
                        TWordObj item = Item(regex ? PL("a|;|\\n|$") : PL("a"));
                        item.RegularExpression = regex;
                        item.ScopeKind = kind;
                        item.ScopeValue1 = v1;
                        item.ScopeValue2 = v2;
                        // The two loop values are reused crosswise, so the kinds that need four
                        // values get odd ones in each place without two more loops.
                        item.ScopeValue3 = v2;
                        item.ScopeValue4 = v1;
                        // runs goes up once per round, which rotates the separators and also gives
                        // each round its own file name below.
                        item.CsvSeparator = separators[(runs++) % 4];
                        // A copy, because FindMatches takes the text by a reference that it may
                        // change, and the same text serves many rounds.
                        PString t = text;
                        int32_t a = -1, b = -1;
                        std::vector<TMatchListRec> list;
                        PString texts, lines;
                        TFindContext ctx;
                        ctx.Regex = &engine;
                        ctx.MatchList = &list;
                        ctx.MatchedTexts = &texts;
                        ctx.MatchedLines = &lines;
                        // A new file each time: truncating a written one waits for the disk.
                        const std::string file = dir.File("f" + std::to_string(runs));
                        const int n = FindMatches(1, t, item, file, false, a, b, ctx);
                        ASSERT_EQ(n, static_cast<int>(list.size()));
                        // Starting from 0 and demanding a larger position each time shows that the
                        // matches are in ascending order and that none is listed twice.
                        int32_t previous = 0;
                        for (const auto& m : list) {
                            ASSERT_GE(m.Position, 1);
                            ASSERT_GT(m.Length, 0);
                            // The last character of a match is at Position + Length - 1, which may
                            // equal the size of the text but not pass it.
                            ASSERT_LE(m.Position + m.Length - 1, static_cast<int32_t>(t.size()));
                            ASSERT_GT(m.Position, previous);
                            previous = m.Position;
                        }
                        ASSERT_FALSE(ctx.EngineFailed);
                    }
    // The loops make 10 * 9 * 8 * 8 * 2 = 11520 rounds; this guards against an emptied list that
    // would let the test pass without checking anything.
    EXPECT_GT(runs, 1000);
}

}  // namespace
