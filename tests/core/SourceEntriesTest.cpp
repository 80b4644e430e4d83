/*
 * Checks the two text forms of a file source record and the import that merges such lines into a
 * source list. Round trips write a record with a Make function, read it back with the matching
 * Decode function and compare the whole record, while hand-written lines pin the fallbacks of the
 * decoder. The import tests pass in lines, a list, a mode that the import may change and scripted
 * answers, then check the list, the mode and whether the user was asked.
 */
#include <gtest/gtest.h>

#include "RecordingMessages.h"
#include "model/SourceEntries.h"
#include "model/WordObj.h"
#include "text/RepLib.h"

namespace {

// Compared letter by letter with the question that is shown, so its spelling has to stay that of
// the message.
const char* const kMultiQuestion =
    "This operation requires multi search system. Do yow want to continue?";

// Texts holding every character the escapes touch, and non-Latin text in uniplurevo.
TSrcFileSelRec AwkwardSource() {
    TSrcFileSelRec r;
    r.SourceDir = PL("/data/#1 a.b,c;d\"e'f=g{h}~$+35/");
    r.DestDir = kUnicodeBuild ? PL("/\u00e7\u0131kt\u0131/\u4e2d\u6587/") : PL("/out put/");
    r.IncludeMask = PL("*.txt;*.htm");
    r.ExcludeMask = PL("a\r\nb\t|`^@");
    r.SourceKind = 'D';
    r.SubDirs = 'Y';
    r.MinSize = -1;
    r.MaxSize = 2048;
    r.DateChoice = 7;
    r.ModifiedAfter = EncodeDateTime(2007, 2, 28, 10, 0, 0);
    r.ModifiedBefore = 0;
    r.ByFileName = true;
    return r;
}

TSrcFileSelRec Source(const PChar* dir, const PChar* include, const PChar* dest = PL("/d/")) {
    TSrcFileSelRec r;
    r.SourceDir = dir;
    r.IncludeMask = include;
    r.DestDir = dest;
    return r;
}

// Equals the number of fields only while each field ends in a semicolon and none holds a raw one,
// which makes it a check on the escaping as well.
int FieldCount(const PString& line) {
    int n = 0;
    for (PChar c : line) n += c == PChar(';');
    return n;
}

}  // namespace

TEST(SourceEntryLine, RoundTripsEveryField) {
    const TSrcFileSelRec r = AwkwardSource();
    const PString line = MakeSourceEntryLine(r);
    // The directory and the include mask each hold a semicolon of their own. Written raw, they
    // would raise the count from 12 to 14.
    EXPECT_EQ(FieldCount(line), 12);
    EXPECT_EQ(line.back(), PChar(';'));
    EXPECT_EQ(DecodeSourceEntryLine(line), r);
    // Without ByFileName the line has eleven fields and reads back as false.
    const PString shortLine = MakeSourceEntryLine(r, false);
    EXPECT_EQ(FieldCount(shortLine), 11);
    TSrcFileSelRec expected = r;
    expected.ByFileName = false;
    EXPECT_EQ(DecodeSourceEntryLine(shortLine), expected);
}

TEST(FileSourceLine, RoundTripsEveryFieldAndEscapesSeparators) {
    const TSrcFileSelRec r = AwkwardSource();
    const PString line = MakeFileSourceLine(r);
    EXPECT_EQ(FieldCount(line), 12);
    // Separators become # plus their decimal character code, 46 for the dot and 59 for the
    // semicolon, so *.txt;*.htm turns into *#46txt#59*#46htm. The last semicolon is the raw one
    // that ends the field.
    EXPECT_NE(line.find(PL("*#46txt#59*#46htm;")), PString::npos);
    // The exclude mask holds a line break, which would cut the record in two if it were written as
    // it is.
    EXPECT_EQ(line.find(PChar('\r')), PString::npos);
    EXPECT_EQ(line.find(PChar('\n')), PString::npos);
    TSrcFileSelRec expected = r;
    // The field escape gives back "#" for a "$+35" that was in the text before.
    expected.SourceDir = PL("/data/#1 a.b,c;d\"e'f=g{h}~#/");
    EXPECT_EQ(DecodeFileSourceLine(line), expected);
}

struct DecodeCase {
    const char* name;
    const PChar* line;
    // Kind and subfolders are the fifth and sixth fields of the line, the minimum size is the
    // seventh and ByFileName the twelfth.
    char kind, subDirs;
    int64_t minSize;
    bool byFileName;
};

class DecodeFields : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeFields, LettersSizesAndMissingFields) {
    const auto& c = GetParam();
    const TSrcFileSelRec r = DecodeFileSourceLine(c.line);
    EXPECT_EQ(r.SourceKind, c.kind);
    EXPECT_EQ(r.SubDirs, c.subDirs);
    EXPECT_EQ(r.MinSize, c.minSize);
    EXPECT_EQ(r.ByFileName, c.byFileName);
}

// An unknown letter or a missing field gives D for the kind and N for subfolders. These two go by
// the first letter of a longer word, but for ByFileName a single y or Y counts and YES is false. A
// size passes through 32 bits before it is widened, so 4294967295, which is 2^32 - 1, comes out as
// -1. In "2.048 bytes" the dot and the word are skipped, which gives 2048.
INSTANTIATE_TEST_SUITE_P(
    Lines, DecodeFields,
    ::testing::Values(
        DecodeCase{"FileKind", PL("/a/;/b/;x;;F;N;10;0;0;;;;"), 'F', 'N', 10, false},
        DecodeCase{"UnknownLettersFallBack", PL("/a/;/b/;*;;X;Q;0;0;0;;;y;"), 'D', 'N', 0, true},
        DecodeCase{"OnlyFirstLetterCounts", PL("/a/;/b/;*;;Dir;Yes;0;0;0;;;YES;"), 'D', 'Y', 0,
                   false},
        DecodeCase{"SizeWidened", PL("/a/;/b/;*;;D;Y;4294967295;0;0;;;Y;"), 'D', 'Y', -1, true},
        DecodeCase{"LenientNumber", PL("/a/;/b/;*;;D;Y;2.048 bytes;0;0;;;Y;"), 'D', 'Y', 2048,
                   true},
        DecodeCase{"MissingFieldsReadEmpty", PL("/a/"), 'D', 'N', 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeFields, DatesAndPlaceholder) {
    const TSrcFileSelRec r =
        DecodeFileSourceLine(PL("/a/;/b/;*;;D;Y;0;0;7;31.02.2007 10:00:00;__.__._______:__:__;"));
    EXPECT_EQ(r.DateChoice, 7);
    // The day is limited to the length of the month, so 31.02.2007 becomes 28 February and keeps
    // its time. A date mask with no digits filled in reads as 0.
    EXPECT_DOUBLE_EQ(r.ModifiedAfter, EncodeDateTime(2007, 2, 28, 10, 0, 0));
    EXPECT_EQ(r.ModifiedBefore, 0);
}

TEST(ImportSourceEntries, MultiModeUpdatesSameDirAndPatternElseAppends) {
    TSrcFileList sources;
    sources.AddOrUpdate(-1, Source(PL("/a/"), PL("*.txt")));
    sources.AddOrUpdate(-1, Source(PL("/b/"), PL("*.txt")));
    const std::vector<PString> lines = {
        MakeSourceEntryLine(Source(PL("/b/"), PL("*.txt"), PL("/new/"))),
        MakeSourceEntryLine(Source(PL("/b/"), PL("*.TXT"))),  // exact comparison: new source
        MakeSourceEntryLine(Source(PL("/c/"), PL("*.txt")), false),
        MakeSourceEntryLine(Source(PL("/c/"), PL("*.txt"), PL("/again/")))};
    // The import takes the mode as a variable it can change. A multi mode needs no switch, so no
    // question comes up.
    int mode = pmMultiSearch;
    RecordingMessages messages;
    const TSourceImport result = ImportSourceEntries(lines, mode, sources, messages);
    EXPECT_FALSE(result.Cancelled);
    // Rows count from 0. The first line updates row 1 in place, the second and third are appended
    // as rows 2 and 3, and the fourth finds the row that the third has just added, so matching
    // sees what the same import wrote before.
    EXPECT_EQ(result.WrittenRows, (std::vector<int>{1, 2, 3, 3}));
    ASSERT_EQ(sources.Count(), 4);
    EXPECT_EQ(sources[1].DestDir, PL("/new/"));
    EXPECT_EQ(sources[2].IncludeMask, PL("*.TXT"));
    EXPECT_EQ(sources[3].DestDir, PL("/again/"));
    EXPECT_EQ(mode, pmMultiSearch);
    EXPECT_TRUE(messages.Silent());
}

struct SingleModeCase {
    const char* name;
    int mode;
    int lineCount;
    TUserMessages::Answer answer;
    bool asked;
    int expectedMode;
    std::vector<const PChar*> expectedDirs;
};

class ImportInSingleMode : public ::testing::TestWithParam<SingleModeCase> {};

TEST_P(ImportInSingleMode, AsksBeforeTakingSeveralSources) {
    const auto& c = GetParam();
    TSrcFileList sources;
    sources.AddOrUpdate(-1, Source(PL("/old/"), PL("*")));
    std::vector<PString> lines;
    // The table must keep lineCount at three or less, as each line takes its folder from here.
    const PChar* dirs[] = {PL("/x/"), PL("/y/"), PL("/z/")};
    for (int i = 0; i < c.lineCount; ++i)
        lines.push_back(MakeSourceEntryLine(Source(dirs[i], PL("*"))));
    int mode = c.mode;
    int switches = 0;
    RecordingMessages messages;
    messages.answers = {c.answer};
    const TSourceImport result =
        ImportSourceEntries(lines, mode, sources, messages, [&] { ++switches; });

    EXPECT_EQ(messages.questions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
        EXPECT_EQ(messages.questions[0], kMultiQuestion);
    }
    EXPECT_EQ(mode, c.expectedMode);
    // The callback runs once when the mode changes and not at all otherwise.
    EXPECT_EQ(switches, c.expectedMode != c.mode ? 1 : 0);
    EXPECT_EQ(result.SwitchedToMulti, c.expectedMode != c.mode);
    // Rows without a question carry Cancel as an unused answer, so the question has to be part of
    // the condition.
    EXPECT_EQ(result.Cancelled, c.asked && c.answer == TUserMessages::Cancel);
    ASSERT_EQ(sources.Count(), static_cast<int>(c.expectedDirs.size()));
    for (size_t i = 0; i < c.expectedDirs.size(); ++i)
        EXPECT_EQ(sources[static_cast<int>(i)].SourceDir, c.expectedDirs[i]);
}

// Yes keeps the old source, appends the lines and moves to the multi mode of the same kind, search
// to search and replace to replace. No stays in single mode and puts the first line in place of
// the old source, while Cancel leaves list and mode alone. One line replaces the old source
// without asking, and an empty import changes nothing.
INSTANTIATE_TEST_SUITE_P(Answers, ImportInSingleMode,
                         ::testing::Values(SingleModeCase{"YesSwitchesToMultiSearch",
                                                          pmSingleSearch,
                                                          3,
                                                          TUserMessages::Yes,
                                                          true,
                                                          pmMultiSearch,
                                                          {PL("/old/"), PL("/x/"), PL("/y/"),
                                                           PL("/z/")}},
                                           SingleModeCase{"YesSwitchesToMultiReplace",
                                                          pmSingleReplace,
                                                          2,
                                                          TUserMessages::Yes,
                                                          true,
                                                          pmMultiReplace,
                                                          {PL("/old/"), PL("/x/"), PL("/y/")}},
                                           SingleModeCase{"NoKeepsTheFirstLineOnly",
                                                          pmSingleSearch,
                                                          3,
                                                          TUserMessages::No,
                                                          true,
                                                          pmSingleSearch,
                                                          {PL("/x/")}},
                                           SingleModeCase{"CancelTakesNothing",
                                                          pmSingleReplace,
                                                          2,
                                                          TUserMessages::Cancel,
                                                          true,
                                                          pmSingleReplace,
                                                          {PL("/old/")}},
                                           SingleModeCase{"OneLineReplacesTheSource",
                                                          pmSingleSearch,
                                                          1,
                                                          TUserMessages::Cancel,
                                                          false,
                                                          pmSingleSearch,
                                                          {PL("/x/")}},
                                           SingleModeCase{"NoLinesKeepTheSource",
                                                          pmSingleSearch,
                                                          0,
                                                          TUserMessages::Cancel,
                                                          false,
                                                          pmSingleSearch,
                                                          {PL("/old/")}}),
                         [](const auto& info) { return std::string(info.param.name); });
