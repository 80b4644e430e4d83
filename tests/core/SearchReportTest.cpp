/*
 * Checks the text that TSearchReport builds for a run: the start line, the header with its file
 * sources, the search items and the closing summary. A test fills a fresh report through its Add
 * calls and compares the collected lines with the expected text, in full or at a fixed index. The
 * expected texts keep the report's own spelling letter for letter, so a changed word, blank line
 * or line order fails here. The placeholder tests cover the text replacement whose order decides
 * what a value can turn into.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/AppDefRec.h"
#include "model/SrcFileSelRec.h"
#include "model/WordObj.h"
#include "search/SearchReport.h"
#include "text/Encoding.h"
#include "text/RepLib.h"

namespace {

std::vector<std::string> Utf8Lines(const TSearchReport& report) {
    std::vector<std::string> lines;
    for (const PString& line : report.Lines()) lines.push_back(ToUtf8(line));
    return lines;
}

// For kind F the header joins the directory and the mask to one file path, so the mask here is a
// plain file name. Sizes, dates and exclude mask keep their defaults, and the header prints no
// line for them.
TSrcFileSelRec FileSource() {
    TSrcFileSelRec s;
    s.SourceKind = 'F';
    s.SourceDir = PL("/home/ann/docs/");
    s.IncludeMask = PL("notes.txt");
    s.DestDir = PL("/srv/out/");
    return s;
}

TSrcFileSelRec DirSource() {
    TSrcFileSelRec s;
    s.SourceKind = 'D';
    s.SourceDir = PL("/data/src/");
    s.DestDir = PL("/data/dst/");
    s.IncludeMask = PL("*.txt;*.md");
    s.ExcludeMask = PL("*.bak");
    s.SubDirs = 'Y';
    return s;
}

// The replace text is filled for search tests too, so the missing replace line in their expected
// output shows that the mode decides about that line and not an empty field.
TWordObj Item(const PChar* search, bool regex) {
    TWordObj w;
    w.SearchText = search;
    w.ReplaceText = search;
    w.RegularExpression = regex;
    return w;
}

}  // namespace

// ---- start line and summary -----------------------------------------------------

struct StartCase {
    const char* name;
    TDateTime when;
    const char* line;
};

class ReportStartLine : public ::testing::TestWithParam<StartCase> {};

TEST_P(ReportStartLine, ShowsDateAndTimeUnlessMidnight) {
    TSearchReport report;
    report.AddStartLine(GetParam().when);
    EXPECT_EQ(Utf8Lines(report), std::vector<std::string>{GetParam().line});
}

// Midnight is built without time arguments and yields only the date. One second later the time is
// back as 00:00:01, so only an exact zero time is left out.
INSTANTIATE_TEST_SUITE_P(
    Table, ReportStartLine,
    ::testing::Values(StartCase{"WithTime", EncodeDateTime(2026, 3, 4, 5, 6, 7),
                                "Search operation is started at 04.03.2026 05:06:07."},
                      StartCase{"Midnight", EncodeDateTime(2026, 12, 31),
                                "Search operation is started at 31.12.2026."},
                      StartCase{"OneSecondAfterMidnight", EncodeDateTime(2026, 12, 31, 0, 0, 1),
                                "Search operation is started at 31.12.2026 00:00:01."}),
    [](const auto& info) { return std::string(info.param.name); });

// UnreadableCount stays at its default here, and the report then leaves that line out. The other
// counters are printed even at zero, as the next test shows.
TEST(SearchReport, SummaryHasSixLinesWithoutUnreadableFiles) {
    TSearchReport report;
    TSearchCounters c;
    c.ScannedCount = 1234;
    c.PatternMatchCount = 56;
    c.FilesWithMatches = 7;
    c.TotalMatches = 89;
    const TDateTime start = EncodeDateTime(2026, 5, 1, 10, 0, 0);
    // The run lasts 62.4 seconds. The 400 milliseconds do not show in the end time or in the
    // duration, which read 10:01:02 and 00:01:02.
    report.AddSummary(c, start, EncodeDateTime(2026, 5, 1, 10, 1, 2, 400));
    EXPECT_EQ(Utf8Lines(report), (std::vector<std::string>{
                                     "1234 files are scanned",
                                     "56 files are matched the file patterns",
                                     "7 files are selected with matches",
                                     "89 matched as a result of search operations.",
                                     "Search operation is Completed at 01.05.2026 10:01:02.",
                                     "Search time is 00:01:02 totaly.",
                                 }));
}

TEST(SearchReport, SummaryNamesUnreadableFilesAndKeepsOnlyTimeOfDay) {
    TSearchReport report;
    TSearchCounters c;
    c.UnreadableCount = 1;
    const TDateTime start = EncodeDateTime(2026, 5, 1, 23, 30, 0);
    // The duration is formatted like a clock time, so full days drop out: 25 hours less one day
    // leaves 01:00:00. The unreadable file adds its line just before the end time.
    report.AddSummary(c, start, EncodeDateTime(2026, 5, 3, 0, 30, 0));  // 25 hours
    EXPECT_EQ(Utf8Lines(report), (std::vector<std::string>{
                                     "0 files are scanned",
                                     "0 files are matched the file patterns",
                                     "0 files are selected with matches",
                                     "0 matched as a result of search operations.",
                                     "1 files could not read.",
                                     "Search operation is Completed at 03.05.2026 00:30:00.",
                                     "Search time is 01:00:00 totaly.",
                                 }));
}

// ---- header with file sources ---------------------------------------------------

TEST(SearchReport, HeaderOfSearchModeHasNoDestinations) {
    TSrcFileList sources;
    // Index -1 appends to the list, and the header numbers the sources from 1 in list order.
    sources.AddOrUpdate(-1, FileSource());
    sources.AddOrUpdate(-1, DirSource());
    TSearchReport report;
    report.AddRunHeader(pmSingleSearch, sources);
    EXPECT_EQ(Utf8Lines(report), (std::vector<std::string>{
                                     "Operation Type:Single Search",
                                     "Searching Properties",
                                     "File Sources",
                                     "File Source 1",
                                     "Source File=\"/home/ann/docs/notes.txt\"",
                                     "File Source 2",
                                     "Source Directory=\"/data/src/\"",
                                     "Inculude FilePattern=\"*.txt;*.md\"",
                                     "Exculude File Pattern=\"*.bak\"",
                                     "Sub Files=\"Y\"",
                                     "Min.File Size=\"0\",Max.File Size=\"Unlimited\"",
                                     "File date of Modify=\"Any Time\"",
                                 }));
}

// Replace mode does more than add destinations. The label is Destination Directory for a file
// source but Destination Dir for a directory source, and the date line changes from File date of
// Modify to File Modify Dates.
TEST(SearchReport, HeaderOfReplaceModeHasDestinations) {
    TSrcFileList sources;
    sources.AddOrUpdate(-1, FileSource());
    sources.AddOrUpdate(-1, DirSource());
    TSearchReport report;
    report.AddRunHeader(pmSingleReplace, sources);
    EXPECT_EQ(Utf8Lines(report), (std::vector<std::string>{
                                     "Operation Type:Single Replace",
                                     "Searching Properties",
                                     "File Sources",
                                     "File Source 1",
                                     "Source File=\"/home/ann/docs/notes.txt\"",
                                     "Destination Directory=\"/srv/out/\"",
                                     "File Source 2",
                                     "Source Directory=\"/data/src/\"",
                                     "Destination Dir=\"/data/dst/\"",
                                     "Inculude FilePattern=\"*.txt;*.md\"",
                                     "Exculude File Pattern=\"*.bak\"",
                                     "Sub Files=\"Y\"",
                                     "Min.File Size=\"0\",Max.File Size=\"Unlimited\"",
                                     "File Modify Dates=\"Any Time\"",
                                 }));
}

TEST(SearchReport, OperationTypeByMode) {
    // Values just outside 1 to 4 are covered too: 0 and 5 both fall back to the single search
    // text.
    EXPECT_EQ(ReportOperationType(0), PL("Operation Type:Single Search"));
    EXPECT_EQ(ReportOperationType(1), PL("Operation Type:Single Search"));
    EXPECT_EQ(ReportOperationType(2), PL("Operation Type:Single Replace"));
    EXPECT_EQ(ReportOperationType(3), PL("Operation Type:Multi Search"));
    EXPECT_EQ(ReportOperationType(4), PL("Operation Type:Multi Replace"));
    EXPECT_EQ(ReportOperationType(5), PL("Operation Type:Single Search"));
}

struct BoundsCase {
    const char* name;
    // Sizes are in bytes. Zero or less means no limit, shown as 0 for the minimum and as Unlimited
    // for the maximum.
    int64_t minSize;
    int64_t maxSize;
    // Choices 1 to 6 have a fixed text, 7 prints the two dates of the record, and 9, being out of
    // range, reads as Any Time.
    int32_t dateChoice;
    const char* sizeLine;
    const char* dateLine;
};

class ReportSourceBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(ReportSourceBounds, SizeAndDateTexts) {
    TSrcFileSelRec s = DirSource();
    s.MinSize = GetParam().minSize;
    s.MaxSize = GetParam().maxSize;
    s.DateChoice = GetParam().dateChoice;
    // Both dates are set for every row but reach the output only with choice 7, so the other rows
    // also prove that stored dates are ignored there.
    s.ModifiedAfter = EncodeDateTime(2026, 1, 2);
    s.ModifiedBefore = EncodeDateTime(2026, 1, 3, 12, 30, 0);
    TSrcFileList sources;
    sources.AddOrUpdate(-1, s);
    TSearchReport report;
    report.AddRunHeader(pmMultiSearch, sources);
    const auto lines = Utf8Lines(report);
    // One directory source in a search mode gives ten lines, with sizes and dates as the last two.
    // The assert ends the test before indexes 8 and 9 could run past the end.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[8], GetParam().sizeLine);
    EXPECT_EQ(lines[9], GetParam().dateLine);
}

// Sizes are scaled by 1024 and use a decimal comma: 1536 / 1024 gives 1,5 Kb, 1048576 / 1024 /
// 1024 gives 1 Mb, and 10 stays in bytes. In the Custom row the lower date is midnight and prints
// without a time while the upper one shows 12:30:00, the same rule as in the start line.
INSTANTIATE_TEST_SUITE_P(
    Table, ReportSourceBounds,
    ::testing::Values(
        BoundsCase{"Hour", 2048, 1536, 1, "Min.File Size=\"2 Kb\",Max.File Size=\"1,5 Kb\"",
                   "File date of Modify=\"Within an hour\""},
        BoundsCase{"Today", 0, 1048576, 2, "Min.File Size=\"0\",Max.File Size=\"1 Mb\"",
                   "File date of Modify=\"Today\""},
        BoundsCase{"Yesterday", 10, 0, 3, "Min.File Size=\"10 bytes\",Max.File Size=\"Unlimited\"",
                   "File date of Modify=\"Yesterday\""},
        BoundsCase{"Week", -5, -1, 4, "Min.File Size=\"0\",Max.File Size=\"Unlimited\"",
                   "File date of Modify=\"This week\""},
        BoundsCase{"Month", 0, 0, 5, "Min.File Size=\"0\",Max.File Size=\"Unlimited\"",
                   "File date of Modify=\"This month\""},
        BoundsCase{"Year", 0, 0, 6, "Min.File Size=\"0\",Max.File Size=\"Unlimited\"",
                   "File date of Modify=\"This Year\""},
        BoundsCase{"Custom", 0, 0, 7, "Min.File Size=\"0\",Max.File Size=\"Unlimited\"",
                   "File date of Modify=\"02.01.2026..03.01.2026 12:30:00\""},
        BoundsCase{"OutOfRange", 0, 0, 9, "Min.File Size=\"0\",Max.File Size=\"Unlimited\"",
                   "File date of Modify=\"Any Time\""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- search items -----------------------------------------------------------------

TEST(SearchReport, SearchModeItemsAndRegexProperties) {
    TWordList items;
    // A single regular expression item is enough to bring up the properties block, which is
    // printed once after both items with a blank line before and after it.
    TWordObj plain = Item(PL("needle"), false);
    plain.CaseSensitive = true;
    items.Add(plain, pmMultiSearch);
    items.Add(Item(PL("ne+dle\\d"), true), pmMultiSearch);
    TAppDefRec settings;
    // The regular expression flags come from the settings and not from an item. The two set here
    // print Y, the two left at their defaults print N.
    settings.RegExGreedyChk = true;
    settings.RegExSingleLineChk = true;
    TSearchReport report;
    report.AddSearchItems(pmMultiSearch, items, settings);
    EXPECT_EQ(Utf8Lines(report),
              (std::vector<std::string>{
                  "",
                  "Search and Replace Informations",
                  "Text Item 1",
                  "Search Text=\"needle\"",
                  "Case Sensitive=\"Y\"",
                  "Regular Expressions=\"N\"",
                  "Text Item 2",
                  "Search Text=\"ne+dle\\d\"",
                  "Case Sensitive=\"N\"",
                  "Regular Expressions=\"Y\"",
                  "",
                  "Regular Expressions Properties",
                  "Greedy=\"Y\",Multi Line=\"N\",Single Line=\"Y\",Extended=\"N\"",
                  "",
              }));
}

TEST(SearchReport, ReplaceModeItemWithoutRegexHasNoPropertiesBlock) {
    TWordList items;
    TWordObj w = Item(PL("abc"), false);
    w.SubMatchText = PL("b");
    w.ReplaceText = PL("x");
    w.KeepCase = true;
    items.Add(w, pmSingleReplace);
    TSearchReport report;
    // Replace mode adds the sub match, replace text and keep case lines to the item. As no item is
    // a regular expression, the report ends right after it, without even a blank line.
    report.AddSearchItems(pmSingleReplace, items, TAppDefRec{});
    EXPECT_EQ(Utf8Lines(report), (std::vector<std::string>{
                                     "",
                                     "Search and Replace Informations",
                                     "Text Item 1",
                                     "Search Text=\"abc\"",
                                     "Sub Match Text=\"b\"",
                                     "Replace Text=\"x\"",
                                     "Case Sensitive=\"N\"",
                                     "Keep Character Case Sensitive=\"Y\"",
                                     "Regular Expressions=\"N\"",
                                 }));
}

// Placeholders are replaced one after the other in the whole text, so a value that
// holds a later placeholder has it replaced as well; an earlier one stays.
TEST(SearchReport, PlaceholdersInsideValuesFollowTheReplacementOrder) {
    TWordList items;
    TWordObj w = Item(PL("a $CaseSens b $TextNo c"), true);
    w.CaseSensitive = true;
    items.Add(w, pmMultiSearch);
    TSearchReport report;
    report.AddSearchItems(pmMultiSearch, items, TAppDefRec{});
    // Index 3 is the search text, after a blank line, the heading and the item number. The number
    // is filled in before the search text, so $TextNo inside the value stays, while $CaseSens is
    // filled in later and turns into Y.
    EXPECT_EQ(ToUtf8(report.Lines()[3]), "Search Text=\"a Y b $TextNo c\"");

    TSrcFileSelRec s = FileSource();
    // Both placeholders are filled in after the mask, which gives x, then /srv/out/, then 1.txt.
    // The destination goes in even in a search mode, which prints no destination line of its own.
    s.IncludeMask = PL("x$DestDir$FileSourceNo.txt");
    TSrcFileList sources;
    sources.AddOrUpdate(-1, s);
    TSearchReport header;
    header.AddRunHeader(pmSingleSearch, sources);
    EXPECT_EQ(ToUtf8(header.Lines()[4]), "Source File=\"/home/ann/docs/x/srv/out/1.txt\"");
}

struct PlaceholderCase {
    const char* name;
    const PChar* text;
    const PChar* placeholder;
    const PChar* value;
    bool ignoreCase;
    const PChar* expected;
};

class Placeholder : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(Placeholder, Replace) {
    PString text = GetParam().text;
    ReplacePlaceholder(text, GetParam().placeholder, GetParam().value, GetParam().ignoreCase);
    EXPECT_EQ(text, PString(GetParam().expected));
}

// In the ValueNotRescanned row the value holds the placeholder itself. The search goes on behind
// the inserted text, so $Date becomes $Date$Date once; starting again from the front would never
// end.
INSTANTIATE_TEST_SUITE_P(
    Table, Placeholder,
    ::testing::Values(
        PlaceholderCase{"Every", PL("$count/$count"), PL("$count"), PL("7"), true, PL("7/7")},
        PlaceholderCase{"IgnoreCase", PL("$COUNT $Count"), PL("$count"), PL("1"), true, PL("1 1")},
        PlaceholderCase{"ExactCase", PL("$textno $TextNo"), PL("$TextNo"), PL("3"), false,
                        PL("$textno 3")},
        PlaceholderCase{"ValueNotRescanned", PL("$Date"), PL("$Date"), PL("$Date$Date"), false,
                        PL("$Date$Date")},
        PlaceholderCase{"Absent", PL("none"), PL("$Time"), PL("x"), true, PL("none")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchReport, TextJoinsLinesWithCrLfAndMultiLineValuesSplit) {
    TWordList items;
    // The line break inside the value is kept, so this one field takes up two lines of the report.
    items.Add(Item(PL("two\r\nlines"), false), pmMultiSearch);
    TSearchReport report;
    report.AddStartLine(EncodeDateTime(2026, 1, 1));
    report.AddSearchItems(pmMultiSearch, items, TAppDefRec{});
    EXPECT_EQ(ToUtf8(report.Text()),
              "Search operation is started at 01.01.2026.\r\n"
              "\r\n"
              "Search and Replace Informations\r\n"
              "Text Item 1\r\n"
              "Search Text=\"two\r\n"
              "lines\"\r\n"
              "Case Sensitive=\"N\"\r\n"
              "Regular Expressions=\"N\"\r\n");
    report.Clear();
    EXPECT_TRUE(report.Lines().empty());
}
