/*
 * Checks the line diff by writing its rows as short strings, so that a whole result compares as
 * one list of texts. Two texts are split into lines and go through DiffRows; the rows then go as
 * they are, or cut down by ContextRows or ChangedRows, to DiffHunks, whose spans are indexes into
 * the row list it was given. The navigation tests feed hand-written spans to the functions that
 * step between hunks. The last tests cover the fixed-width text and hex views of raw bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "search/TextDiff.h"
#include "text/Encoding.h"

namespace {

// One row written as "from:to mark text", with "-" for a missing number; a changed
// row adds "<from-text" and a gap row reads "gap N".
std::string RowText(const TDiffRow& r) {
    // A gap row stands for several lines, so it returns before the line numbers, mark and text are
    // looked at.
    if (r.Kind == TDiffKind::Gap) return "gap " + std::to_string(r.Skipped);
    // Line numbers start at 1, which leaves 0 free for a side that lacks the line: FromLine 0 and
    // ToLine 3 give "-:3 + new".
    auto num = [](int n) { return n == 0 ? std::string("-") : std::to_string(n); };
    // An unchanged row has a blank as its mark, so three blanks stand before its text, as in "1:1
    // a".
    std::string s = num(r.FromLine) + ":" + num(r.ToLine) + " " +
                    static_cast<char>(DiffMark(r.Kind)) + " " + ToUtf8(r.Text);
    if (r.Kind == TDiffKind::Changed) s += " <" + ToUtf8(r.FromText);
    return s;
}

std::vector<std::string> RowTexts(const std::vector<TDiffRow>& rows) {
    std::vector<std::string> out;
    for (const TDiffRow& r : rows) out.push_back(RowText(r));
    return out;
}

// With combined false a changed line gives a removed and an added row; with true the two share one
// Changed row.
std::vector<TDiffRow> Diff(const char* from, const char* to, bool combined) {
    return DiffRows(SplitDiffLines(FromUtf8(from)), SplitDiffLines(FromUtf8(to)), combined);
}

// The two lists differ just where removed and added lines meet; a plain insertion or deletion
// reads the same in both views.
struct TRowsCase {
    const char* name;
    const char* from;
    const char* to;
    std::vector<std::string> both;      // rows of the both view
    std::vector<std::string> combined;  // rows of the combined view
};

class DiffRowsTest : public ::testing::TestWithParam<TRowsCase> {};

TEST_P(DiffRowsTest, RowsNumbersAndMarks) {
    const TRowsCase& c = GetParam();
    EXPECT_EQ(RowTexts(Diff(c.from, c.to, false)), c.both);
    EXPECT_EQ(RowTexts(Diff(c.from, c.to, true)), c.combined);
}

// The both view lists the removed lines of a hunk before its added ones. The combined view pairs
// them in order and leaves the surplus over: b, c against B, C, D gives 2:2, 3:3 and then "-:4 +
// D". The kind of line break makes no difference, and a break at the end of the text starts no
// further line, but an empty line in the middle counts.
INSTANTIATE_TEST_SUITE_P(
    Pairs, DiffRowsTest,
    ::testing::Values(
        TRowsCase{"Identical",
                  "a\r\nb\r\n",
                  "a\r\nb\r\n",
                  {"1:1   a", "2:2   b"},
                  {"1:1   a", "2:2   b"}},
        TRowsCase{"BothEmpty", "", "", {}, {}},
        TRowsCase{"FromEmpty", "", "x\r\ny", {"-:1 + x", "-:2 + y"}, {"-:1 + x", "-:2 + y"}},
        TRowsCase{"ToEmpty", "x\r\ny\r\n", "", {"1:- - x", "2:- - y"}, {"1:- - x", "2:- - y"}},
        TRowsCase{"InsertInMiddle",
                  "a\nb\nc\n",
                  "a\nb\nnew\nc\n",
                  {"1:1   a", "2:2   b", "-:3 + new", "3:4   c"},
                  {"1:1   a", "2:2   b", "-:3 + new", "3:4   c"}},
        TRowsCase{"DeleteFirst",
                  "a\nb\nc",
                  "b\nc",
                  {"1:- - a", "2:1   b", "3:2   c"},
                  {"1:- - a", "2:1   b", "3:2   c"}},
        TRowsCase{"ChangeOneLine",
                  "one\r\ntwo\r\nthree\r\n",
                  "one\r\nTWO\r\nthree\r\n",
                  {"1:1   one", "2:- - two", "-:2 + TWO", "3:3   three"},
                  {"1:1   one", "2:2 ! TWO <two", "3:3   three"}},
        TRowsCase{"ChangeTwoIntoThree",
                  "a\nb\nc\nz",
                  "a\nB\nC\nD\nz",
                  {"1:1   a", "2:- - b", "3:- - c", "-:2 + B", "-:3 + C", "-:4 + D", "4:5   z"},
                  {"1:1   a", "2:2 ! B <b", "3:3 ! C <c", "-:4 + D", "4:5   z"}},
        TRowsCase{"LineBreaksOfAllKinds",
                  "a\rb\nc\r\n",
                  "a\r\nb\r\nc",
                  {"1:1   a", "2:2   b", "3:3   c"},
                  {"1:1   a", "2:2   b", "3:3   c"}},
        TRowsCase{"EmptyLinesCount",
                  "a\r\n\r\nb",
                  "a\r\nb",
                  {"1:1   a", "2:- - ", "3:2   b"},
                  {"1:1   a", "2:- - ", "3:2   b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiffRows, HunksNumberEachChangeAndSkipSameLines) {
    const auto rows = Diff("a\nb\nc\nd\ne", "a\nX\nc\nd\nY\nZ", false);
    // a, -b, +X, c, d, -e, +Y, +Z
    ASSERT_EQ(rows.size(), 8u);
    // Hunks are numbered from 0 in row order, and unchanged rows carry -1.
    std::vector<int> hunks;
    for (const auto& r : rows) hunks.push_back(r.Hunk);
    EXPECT_EQ(hunks, (std::vector<int>{-1, 0, 0, -1, -1, 1, 1, 1}));
    // Both ends of a span are inclusive: {5, 7} covers -e, +Y and +Z.
    EXPECT_EQ(DiffHunks(rows), (std::vector<THunkSpan>{{1, 2}, {5, 7}}));
}

// Twenty lines, lines 5 and 15 changed.
std::vector<TDiffRow> TwoChanges() {
    std::string from, to;
    for (int i = 1; i <= 20; ++i) {
        from += "l" + std::to_string(i) + "\n";
        to += (i == 5 || i == 15 ? "L" : "l") + std::to_string(i) + "\n";
    }
    // The combined view keeps each change in one row, so there are 20 rows and line n sits at
    // index n - 1.
    return DiffRows(SplitDiffLines(FromUtf8(from)), SplitDiffLines(FromUtf8(to)), true);
}

TEST(ContextRows, KeepsContextAroundHunksAndGapsTheRest) {
    // Three lines around 5 and 15 keep 2 to 8 and 12 to 18, which leaves gaps of 1, 3 and 2 lines.
    const auto rows = ContextRows(TwoChanges(), 3);
    EXPECT_EQ(RowTexts(rows),
              (std::vector<std::string>{"gap 1", "2:2   l2", "3:3   l3", "4:4   l4", "5:5 ! L5 <l5",
                                        "6:6   l6", "7:7   l7", "8:8   l8", "gap 3", "12:12   l12",
                                        "13:13   l13", "14:14   l14", "15:15 ! L15 <l15",
                                        "16:16   l16", "17:17   l17", "18:18   l18", "gap 2"}));
    EXPECT_EQ(DiffHunks(rows), (std::vector<THunkSpan>{{4, 4}, {12, 12}}));
}

TEST(ContextRows, OverlappingContextsMergeAndIdenticalTextsIsOneGap) {
    const auto rows = ContextRows(TwoChanges(), 5);
    EXPECT_EQ(rows.size(), 20u);  // 5 before line 5 ... 5 after line 15 reaches line 20
    EXPECT_EQ(RowText(rows.front()), "1:1   l1");
    // Without a hunk there is nothing to keep context around, so both lines fall into one gap; an
    // empty list gives no gap row at all.
    const auto same = ContextRows(Diff("a\nb", "a\nb", false), 3);
    EXPECT_EQ(RowTexts(same), (std::vector<std::string>{"gap 2"}));
    EXPECT_TRUE(ContextRows({}, 3).empty());
}

TEST(ChangedRows, OnlyDifferencesAndAdjacentHunksStaySeparate) {
    // Once the row for c is gone the two changes are neighbours, so adjacency cannot tell the
    // hunks apart, yet each must keep its own span.
    const auto rows = ChangedRows(Diff("a\nb\nc\nd", "a\nB\nc\nD", true));
    EXPECT_EQ(RowTexts(rows), (std::vector<std::string>{"2:2 ! B <b", "4:4 ! D <d"}));
    EXPECT_EQ(DiffHunks(rows), (std::vector<THunkSpan>{{0, 0}, {1, 1}}));
    EXPECT_TRUE(ChangedRows(Diff("a", "a", true)).empty());
}

// The three numbers are row indexes; -1 means no row, both as the current one and as a result.
struct TNavCase {
    const char* name;
    int current;
    int next;
    int prior;
};

class HunkNavigationTest : public ::testing::TestWithParam<TNavCase> {};

TEST_P(HunkNavigationTest, MovesBetweenHunkStarts) {
    // Moves land on a hunk's first row, strictly after or before the current one. From row 3,
    // inside {2, 3}, prior is 2, the start of the same hunk; from row 2 itself it is -1.
    const std::vector<THunkSpan> hunks{{2, 3}, {6, 6}, {9, 11}};
    const TNavCase& c = GetParam();
    EXPECT_EQ(NextHunkRow(hunks, c.current), c.next);
    EXPECT_EQ(PriorHunkRow(hunks, c.current), c.prior);
    EXPECT_EQ(FirstHunkRow(hunks), 2);
    EXPECT_EQ(LastHunkRow(hunks), 9);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HunkNavigationTest,
    ::testing::Values(TNavCase{"BeforeAll", 0, 2, -1}, TNavCase{"AtFirstHunk", 2, 6, -1},
                      TNavCase{"InsideFirstHunk", 3, 6, 2}, TNavCase{"BetweenHunks", 7, 9, 6},
                      TNavCase{"AtLastHunk", 9, -1, 6}, TNavCase{"AfterAll", 15, -1, 9},
                      TNavCase{"NoCurrentRow", -1, 2, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HunkNavigation, NoHunksGoNowhere) {
    EXPECT_EQ(FirstHunkRow({}), -1);
    EXPECT_EQ(LastHunkRow({}), -1);
    EXPECT_EQ(NextHunkRow({}, 0), -1);
    EXPECT_EQ(PriorHunkRow({}, 5), -1);
}

TEST(EightyColumnLines, CutsEvery80BytesAndDotsControlsAndHighBytes) {
    // The 80 letters fill the first line exactly. CR and LF in the rest are data shown as dots and
    // do not end a line.
    std::string bytes(80, 'a');
    bytes += "b\r\n{\x7f\xe9";
    const auto lines = EightyColumnLines(bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], PString(80, PChar('a')));
    EXPECT_EQ(lines[1], PL("b..{.."));
    EXPECT_TRUE(EightyColumnLines("").empty());
}

TEST(HexLines, TwentyBytesGiveAFullLineAndAShortOne) {
    const auto lines = HexLines("0123456789ABCDEF\x01xyz");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], PL(";00000  30 31 32 33  34 35 36 37  38 39 41 42  43 44 45 46    "
                           "0123456789ABCDEF"));
    EXPECT_EQ(lines[0].size(), 78u);  // 80 positions with its line break
    // A short line is padded with blanks so that its text column still starts at index 62.
    const PString head = PL(";00010  01 78 79 7A  ");
    EXPECT_EQ(lines[1], head + PString(62 - head.size(), PChar(' ')) + PL(".xyz"));
    EXPECT_EQ(lines[1].find(PL(".xyz")), 62u);
}

// The last 16 bytes start at 0x100000, which needs six digits. The text column must stay at 62, so
// the extra digit comes out of the blanks before it.
TEST(HexLines, OffsetsGrowBeyondFiveDigits) {
    const std::string bytes(0x100010, 'x');
    const auto lines = HexLines(bytes);
    ASSERT_EQ(lines.size(), 0x10001u);
    EXPECT_EQ(lines.back().substr(0, 11), PL(";100000  78"));
    EXPECT_EQ(lines.back().find(PL("xxxx")), 62u);
}

}  // namespace
