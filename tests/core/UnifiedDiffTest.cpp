// The unified diff of two texts: hunk ranges, context, merged hunks and the marker of a
// last line without a line break.
#include <gtest/gtest.h>

#include "search/UnifiedDiff.h"

namespace {

// An empty expected text means that the whole diff is empty, header lines included.
struct DiffCase {
    const char* name;
    std::string from, to;
    int context;
    std::string expected;  // after the "---" and "+++" lines
};

class UnifiedDiffTable : public ::testing::TestWithParam<DiffCase> {};

TEST_P(UnifiedDiffTable, GivesTheHunks) {
    const DiffCase& c = GetParam();
    const std::string diff = UnifiedDiff("a", "b", c.from, c.to, c.context);
    // Equal texts give no "---" and "+++" lines either, so this case cannot go through the
    // comparison below.
    if (c.expected.empty()) {
        EXPECT_EQ(diff, "");
        return;
    }
    EXPECT_EQ(diff, "--- a\n+++ b\n" + c.expected);
}

// Writes the numbers one to a line, with X in place of changed; the default 0 matches no line, as
// the cases start at 1.
std::string Numbered(int from, int to, int changed = 0) {
    std::string s;
    for (int i = from; i <= to; ++i) s += (i == changed ? "X" : std::to_string(i)) + "\n";
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnifiedDiffTable,
    ::testing::Values(
        DiffCase{"Equal", "a\nb\n", "a\nb\n", 3, ""},
        DiffCase{"MiddleLine", Numbered(1, 10), Numbered(1, 10, 5), 3,
                 "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+X\n 6\n 7\n 8\n"},
        DiffCase{"NoContext", Numbered(1, 3), Numbered(1, 3, 2), 0, "@@ -2 +2 @@\n-2\n+X\n"},
        DiffCase{"IntoEmpty", "", "new\n", 3, "@@ -0,0 +1 @@\n+new\n"},
        DiffCase{"AllRemoved", "old\n", "", 3, "@@ -1 +0,0 @@\n-old\n"},
        DiffCase{"InsertedLine", "a\nc\n", "a\nb\nc\n", 3, "@@ -1,2 +1,3 @@\n a\n+b\n c\n"},
        DiffCase{"CloseChangesShareAHunk", Numbered(1, 9, 2), Numbered(1, 9, 8), 3,
                 "@@ -1,9 +1,9 @@\n 1\n-X\n+2\n 3\n 4\n 5\n 6\n 7\n-8\n+X\n 9\n"},
        DiffCase{"FarChangesTwoHunks", Numbered(1, 12, 1), Numbered(1, 12, 12), 1,
                 "@@ -1,2 +1,2 @@\n-X\n+1\n 2\n@@ -11,2 +11,2 @@\n 11\n-12\n+X\n"},
        DiffCase{"LastLineWithoutBreak", "a\nb", "a\nc", 3,
                 "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n"
                 "\\ No newline at end of file\n"},
        DiffCase{"CrLfKeptInTheLines", "a\r\nb\r\n", "a\r\nc\r\n", 3,
                 "@@ -1,2 +1,2 @@\n a\r\n-b\r\n+c\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
