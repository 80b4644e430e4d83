// The file walker on real folder trees: filters, report texts and order, counters,
// links, special files, stop and pause.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "engine/FileSearch.h"
#include "text/AtomicFile.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs one walk over sources to its end and returns what was reported.
std::vector<std::string> Walk(RecordingReports& reports, const std::vector<TSrcFileSelRec>& src,
                              int mode = pmMultiSearch) {
    TMainFileSearch search(&reports);
    // Set before Run, so no report can arrive while the hook is being assigned. It runs on the
    // reporting thread, after the text has been recorded.
    reports.onReport = [&](const std::string& r) {
        if (r == "Ready;;") search.Stop();
    };
    search.Prepare(mode);
    search.Run(src);
    // "Ready;;" is recorded before the hook calls Stop, so this wait can return while the hook is
    // still at work. Wait() therefore has to follow before the walker goes out of scope.
    EXPECT_TRUE(reports.WaitFor("Ready;;", 10s));
    search.Wait();
    return reports.All();
}

// Makes results comparable whatever the folder's listing order and the temporary root are. The
// sort goes by byte value, so ".hidden.txt" comes before "B.TXT" and that before "a.txt"; expected
// lists must be written in this order.
std::vector<std::string> Relative(const std::vector<std::string>& paths, const fs::path& root) {
    std::vector<std::string> out;
    for (const std::string& p : paths)
        out.push_back(fs::path(p).lexically_relative(root).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Sets access and modification time alike and drops fractions of a second. A failed ASSERT ends
// this helper only, and the calling test goes on.
void SetMTime(const std::string& file, double unixSeconds) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unixSeconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(0, utimensat(AT_FDCWD, file.c_str(), times, 0));
}

// One row of the filter table. The fields stand in the order include, exclude, subDirs, which is
// not the order of DirSource's parameters.
struct FilterCase {
    const char* name;
    const char* include;
    const char* exclude;
    bool subDirs;
    // Both bounds are inclusive, in bytes, and 0 leaves that side open.
    int64_t minSize, maxSize;
    std::vector<std::string> expected;  // sorted, relative to the root
    // Counts the files looked at, whether or not they pass: an empty include mask finds none and
    // still scans all seven.
    int scanned;
};

class WalkerFilters : public ::testing::TestWithParam<FilterCase> {};

// Lays out the same seven files for every row: four at the top, of 10, 2000, 3 and 1 bytes, and
// three of one byte in sub-folders. A row without sub-folders therefore scans 4, the others 7.
TEST_P(WalkerFilters, FindsExactlyTheFilesThatPass) {
    const FilterCase& c = GetParam();
    TempDir tmp;
    tmp.Write("a.txt", "0123456789");
    tmp.Write("B.TXT", std::string(2000, 'x'));
    tmp.Write("c.htm", "<p>");
    tmp.Write(".hidden.txt", "h");
    tmp.Write("sub/d.txt", "d");
    tmp.Write("sub/deeper/e.txt", "e");
    tmp.Write("other/f.log", "f");
    // The exclude mask goes last here, after the sub-folder flag.
    TSrcFileSelRec s = DirSource(tmp.Path().string(), c.include, c.subDirs, c.exclude);
    s.MinSize = c.minSize;
    s.MaxSize = c.maxSize;
    RecordingReports reports;
    Walk(reports, {s});
    EXPECT_EQ(c.expected, Relative(reports.FoundPaths(), tmp.Path()));
    EXPECT_EQ(c.scanned, reports.Count("FileScanned;;"));
    EXPECT_EQ(1, reports.Count("Ready;;"));
}

// The size rows sit on the edges: a.txt has exactly 10 bytes and passes both as minimum and as
// maximum, while B.TXT with 2000 just misses a maximum of 1999. "[ab].*" finds B.TXT because case
// is ignored, and in "*.txt; *.htm" the second pattern starts with a blank, so c.htm is missed.
// The closing lambda turns each row's name into the test's name, which googletest requires to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalkerFilters,
    ::testing::Values(
        FilterCase{"AllWithSubDirs",
                   "*",
                   "",
                   true,
                   0,
                   0,
                   {".hidden.txt", "B.TXT", "a.txt", "c.htm", "other/f.log", "sub/d.txt",
                    "sub/deeper/e.txt"},
                   7},
        FilterCase{"IncludeIgnoresCase",
                   "*.txt",
                   "",
                   true,
                   0,
                   0,
                   {".hidden.txt", "B.TXT", "a.txt", "sub/d.txt", "sub/deeper/e.txt"},
                   7},
        FilterCase{"BlankAfterSemicolonIsPartOfPattern",
                   "*.txt; *.htm",
                   "",
                   false,
                   0,
                   0,
                   {".hidden.txt", "B.TXT", "a.txt"},
                   4},
        FilterCase{"TwoPatterns",
                   "*.txt;*.htm",
                   "",
                   false,
                   0,
                   0,
                   {".hidden.txt", "B.TXT", "a.txt", "c.htm"},
                   4},
        FilterCase{"Exclude", "*", "*.txt", true, 0, 0, {"c.htm", "other/f.log"}, 7},
        FilterCase{"EmptyIncludeFindsNothingButScans", "", "", true, 0, 0, {}, 7},
        FilterCase{
            "NoSubDirs", "*", "", false, 0, 0, {".hidden.txt", "B.TXT", "a.txt", "c.htm"}, 4},
        FilterCase{"MinSizeInclusive", "*", "", false, 10, 0, {"B.TXT", "a.txt"}, 4},
        FilterCase{
            "MaxSizeInclusive", "*", "", false, 0, 10, {".hidden.txt", "a.txt", "c.htm"}, 4},
        FilterCase{"SizeRange", "*", "", false, 5, 1999, {"a.txt"}, 4},
        FilterCase{"BracketSet", "[ab].*", "", true, 0, 0, {"B.TXT", "a.txt"}, 7},
        FilterCase{"NegatedSet", "[!ab]*", "", false, 0, 0, {".hidden.txt", "c.htm"}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Each level holds a single file, so the breadth-first order is the same whatever order a folder
// lists its entries in.
TEST(Walker, ReportsBreadthFirstWithMirroredDestinations) {
    TempDir tmp;
    tmp.Write("top.txt", "t");
    tmp.Write("Sub/a.txt", "a");
    tmp.Write("Sub/Deep/b.txt", "b");
    TSrcFileSelRec s = DirSource(tmp.Path().string());
    // The sub-folder's path below the source is appended to this: a file in Sub/Deep gets
    // "/out/Sub/Deep/".
    s.DestDir = PL("/out/");
    RecordingReports reports;
    Walk(reports, {s});
    const std::string root = tmp.Path().string();
    std::vector<std::string> found;
    for (const std::string& r : reports.All())
        if (r.rfind("FileFound;", 0) == 0) found.push_back(r);
    EXPECT_EQ(
        (std::vector<std::string>{"FileFound;" + root + "/top.txt;/out/;N;N;",
                                  "FileFound;" + root + "/Sub/a.txt;/out/Sub/;N;N;",
                                  "FileFound;" + root + "/Sub/Deep/b.txt;/out/Sub/Deep/;N;N;"}),
        found);
    // Each found file was reported as scanned before it was reported as found.
    auto all = reports.All();
    EXPECT_EQ("FileScanned;;", all.front());
    EXPECT_EQ("Ready;;", all.back());
}

// In a search mode a source without destination is still walked, and its empty destination is
// reported as "/". The replace modes pass over such a source.
TEST(Walker, ByFileNameFlagAndEmptyDestinationInSearchModes) {
    TempDir tmp;
    tmp.Write("x.txt", "x");
    TSrcFileSelRec s = DirSource(tmp.Path().string());
    s.ByFileName = true;
    RecordingReports reports;
    Walk(reports, {s}, pmMultiSearch);
    EXPECT_EQ(1, reports.Count("FileFound;" + tmp.File("x.txt") + ";/;Y;Y;"));
}

TEST(Walker, ReplaceModesSkipSourcesWithoutDestination) {
    TempDir tmp;
    tmp.Write("a/x.txt", "x");
    tmp.Write("b/y.txt", "y");
    TSrcFileSelRec noDest = DirSource(tmp.File("a"));
    TSrcFileSelRec withDest = DirSource(tmp.File("b"));
    withDest.DestDir = PL("/d/");
    RecordingReports reports;
    Walk(reports, {noDest, withDest}, pmMultiReplace);
    EXPECT_EQ(std::vector<std::string>{tmp.File("b/y.txt")}, reports.FoundPaths());
    // One scan report for two files: the source without destination is not walked at all, rather
    // than walked and filtered.
    EXPECT_EQ(1, reports.Count("FileScanned;;"));
}

// Callers wait for "Ready;;", so it has to come even when there is nothing to walk, be it a source
// with no folder set or an empty source list.
TEST(Walker, PassWithoutQualifyingSourceStillEnds) {
    RecordingReports reports;
    TSrcFileSelRec noDir;
    Walk(reports, {noDir});
    EXPECT_EQ(std::vector<std::string>{"Ready;;"}, reports.All());
    // A fresh recorder, since reports pile up in the old one and would blur the comparison.
    RecordingReports none;
    Walk(none, {});
    EXPECT_EQ(std::vector<std::string>{"Ready;;"}, none.All());
}

// A missing folder brings no failure report; the walk simply ends as if the folder were empty.
TEST(Walker, MissingSourceFolderYieldsNothing) {
    TempDir tmp;
    RecordingReports reports;
    Walk(reports, {DirSource(tmp.File("does-not-exist"))});
    EXPECT_EQ(std::vector<std::string>{"Ready;;"}, reports.All());
}

TEST(Walker, CounterReportOnEveryTenthFile) {
    TempDir tmp;
    for (int i = 0; i < 25; ++i) tmp.Write("f" + std::to_string(i), "");
    RecordingReports reports;
    Walk(reports, {DirSource(tmp.Path().string())});
    EXPECT_EQ(1, reports.Count("scCounter;10;"));
    EXPECT_EQ(1, reports.Count("scCounter;20;"));
    // The counter is reported at multiples of ten only, with no closing report for the total: 25
    // files give 10 and 20.
    EXPECT_EQ(0, reports.Count("scCounter;25;"));

    TempDir nine;
    for (int i = 0; i < 9; ++i) nine.Write("f" + std::to_string(i), "");
    RecordingReports few;
    Walk(few, {DirSource(nine.Path().string())});
    // rfind from position 0 is a prefix test, so this rules out a counter report with any number.
    for (const std::string& r : few.All()) EXPECT_NE(0u, r.rfind("scCounter", 0)) << r;
}

// DirSource adds a slash, so the source folder reads ".../dir/one.txt/" although it names a file.
// The walker then takes that one file and holds the mask against its whole path.
TEST(Walker, SingleFileSourceMatchesIncludeAgainstFullPath) {
    TempDir tmp;
    std::string file = tmp.Write("dir/one.txt", "1");
    // A source whose folder is a file's path: the include patterns see the full path.
    TSrcFileSelRec s = DirSource(file, "*/dir/one.txt", false);
    RecordingReports reports;
    Walk(reports, {s});
    EXPECT_EQ(std::vector<std::string>{file}, reports.FoundPaths());
    TSrcFileSelRec nameOnly = DirSource(file, "one.txt", false);
    RecordingReports second;
    Walk(second, {nameOnly});
    EXPECT_TRUE(second.FoundPaths().empty());
    // The file was looked at and turned down by the mask, not overlooked: "one.txt" has no
    // wildcard to cover the folders before it.
    EXPECT_EQ(1, second.Count("FileScanned;;"));
}

// In a mask "[1]" is a set holding the digit 1, so "a[1].txt" would match a file named a1.txt but
// not the name with the brackets in it.
TEST(Walker, FileNameWithBracketsIsNotFoundByItsOwnName) {
    TempDir tmp;
    tmp.Write("a[1].txt", "x");
    RecordingReports reports;
    Walk(reports, {DirSource(tmp.Path().string(), "a[1].txt", false)});
    EXPECT_TRUE(reports.FoundPaths().empty());
}

TEST(Walker, DateBounds) {
    TempDir tmp;
    const double now = static_cast<double>(std::time(nullptr));
    SetMTime(tmp.Write("old.txt", "o"), 946728000.0);  // 2000-01-01 12:00 UTC
    // A minute back is recent enough for the hour choice without lying in the future of the
    // walker's clock.
    SetMTime(tmp.Write("new.txt", "n"), now - 60);
    // Choice 7 takes its bounds from after and before, where 0 leaves a side open; the other
    // choices are given no bounds. 978307200 is the start of 2001 in UTC, or 36892 as a date-time.
    // The "exact instant" row sets both bounds to the file's own time, 36526.5, and so proves both
    // inclusive.
    struct Case {
        const char* name;
        int choice;
        TDateTime after, before;
        std::vector<std::string> expected;
    } cases[] = {
        {"before 2001", 7, 0, UnixDate(978307200.0), {"old.txt"}},
        {"after 2001", 7, UnixDate(978307200.0), 0, {"new.txt"}},
        {"exact instant", 7, UnixDate(946728000.0), UnixDate(946728000.0), {"old.txt"}},
        {"any time", 0, 0, 0, {"new.txt", "old.txt"}},
        {"within an hour", 1, 0, 0, {"new.txt"}},
        {"this year", 6, 0, 0, {"new.txt"}},
    };
    for (const Case& c : cases) {
        TSrcFileSelRec s = DirSource(tmp.Path().string());
        s.DateChoice = c.choice;
        s.ModifiedAfter = c.after;
        s.ModifiedBefore = c.before;
        RecordingReports reports;
        Walk(reports, {s});
        EXPECT_EQ(c.expected, Relative(reports.FoundPaths(), tmp.Path())) << c.name;
    }
}

// SourceDateBounds gets the present time as an argument, so the result does not hang on the day
// the test runs, only on the local time zone.
TEST(Walker, YesterdayIsTheLocalCalendarDayBefore) {
    const double now = 1700000000.0;  // a fixed instant
    TSrcFileSelRec s;
    s.DateChoice = 3;
    TDateBounds b = SourceDateBounds(s, now);
    time_t t = static_cast<time_t>(now);
    struct tm tm {};
    localtime_r(&t, &tm);
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    // -1 lets mktime work out itself whether daylight saving applies at midnight, which may differ
    // from the hour of the given instant.
    tm.tm_isdst = -1;
    const double todayStart = static_cast<double>(mktime(&tm));
    // The tolerance is in days: 1e-6 is a little under a tenth of a second.
    EXPECT_NEAR(UnixDate(todayStart), b.Before, 1e-6);
    EXPECT_LT(b.After, b.Before);
    // 0.05 days are 1.2 hours, enough for a day of 23 or 25 hours at a clock change.
    EXPECT_NEAR(1.0, b.Before - b.After, 0.05);  // one day (daylight saving aside)
}

// The one file can be reached as real/a.txt and link/a.txt, and again through loop, which leads
// back to the root. Each real folder may be walked once only, or the walk would not end.
TEST(Walker, FollowsLinkedFoldersOnceAndSurvivesLoops) {
    TempDir tmp;
    tmp.Write("real/a.txt", "a");
    fs::create_directory_symlink(tmp.Path() / "real", tmp.Path() / "link");
    fs::create_directory_symlink(tmp.Path(), tmp.Path() / "real" / "loop");
    RecordingReports reports;
    Walk(reports, {DirSource(tmp.Path().string())});
    auto found = reports.FoundPaths();
    // Only the number is checked, because the path it is found under can depend on which of the
    // two folders is listed first.
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(1, reports.Count("FileScanned;;"));
}

TEST(Walker, LinkedFileIsFoundBrokenLinkIsNot) {
    TempDir tmp;
    tmp.Write("data/t.txt", "t");
    fs::create_symlink(tmp.Path() / "data" / "t.txt", tmp.Path() / "link.txt");
    fs::create_symlink(tmp.Path() / "missing", tmp.Path() / "broken.txt");
    RecordingReports reports;
    // Sub-folders are off, so data/t.txt can turn up only through its link at the top, and under
    // the link's name.
    Walk(reports, {DirSource(tmp.Path().string(), "*", false)});
    EXPECT_EQ(std::vector<std::string>{tmp.File("link.txt")}, reports.FoundPaths());
}

// Opening a pipe for reading normally blocks until a writer comes, and here none ever does. The
// walker has to pass it over by its file type.
TEST(Walker, SkipsFifosWithoutBlocking) {
    TempDir tmp;
    ASSERT_EQ(0, mkfifo(tmp.File("pipe.txt").c_str(), 0600));
    tmp.Write("plain.txt", "p");
    RecordingReports reports;
    auto start = std::chrono::steady_clock::now();
    Walk(reports, {DirSource(tmp.Path().string())});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(std::vector<std::string>{tmp.File("plain.txt")}, reports.FoundPaths());
}

TEST(Walker, SkipsTemporariesOfUnfinishedWrites) {
    TempDir tmp;
    tmp.Write("plain.txt", "p");
    // Stays open and uncommitted through the walk, so the write is still unfinished while the
    // folder is listed.
    TAtomicFile unfinished(tmp.Path() / "plain.txt");
    ASSERT_TRUE(unfinished.Open());
    ASSERT_TRUE(unfinished.Write("half"));
    // Here no writer exists, so the name alone marks the file as a leftover. It has to keep the
    // form that the walker recognises.
    tmp.Write(".old.txt.plurevo-Ab3xY9k0.tmp", "left by a killed process");
    RecordingReports reports;
    Walk(reports, {DirSource(tmp.Path().string())});
    EXPECT_EQ(std::vector<std::string>{tmp.File("plain.txt")}, reports.FoundPaths());
}

TEST(Walker, UnreadableFolderIsPassedOver) {
    if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
    TempDir tmp;
    tmp.Write("open/a.txt", "a");
    tmp.Write("closed/b.txt", "b");
    // Done after b.txt is written, which would fail in a folder without permissions.
    fs::permissions(tmp.Path() / "closed", fs::perms::none);
    RecordingReports reports;
    Walk(reports, {DirSource(tmp.Path().string())});
    EXPECT_EQ(std::vector<std::string>{tmp.File("open/a.txt")}, reports.FoundPaths());
}

TEST(Walker, KeepsUnicodeNames) {
    TempDir tmp;
    // Split before the e, which as a hex digit would otherwise be read as part of the escape.
    tmp.Write(
        "gr\xC3\xBC\xC3\x9F"
        "e.txt",
        "g");
    tmp.Write("\xE6\x97\xA5\xE6\x9C\xAC.txt", "j");
    RecordingReports reports;
    Walk(reports, {DirSource(tmp.Path().string())});
    auto found = Relative(reports.FoundPaths(), tmp.Path());
    // The order differs as well as the text: the raw byte E6 sorts after "g", but a backslash
    // sorts before it.
    if (kUnicodeBuild) {
        EXPECT_EQ((std::vector<std::string>{"gr\xC3\xBC\xC3\x9F"
                                            "e.txt",
                                            "\xE6\x97\xA5\xE6\x9C\xAC.txt"}),
                  found);
    } else {
        // The 8-bit program has no letters for the second name: it keeps its bytes raw,
        // and they show as escapes.
        EXPECT_EQ((std::vector<std::string>{"\\xe6\\x97\\xa5\\xe6\\x9c\\xac.txt",
                                            "gr\xC3\xBC\xC3\x9F"
                                            "e.txt"}),
                  found);
    }
}

// Stop is called from inside the first found report, on the thread that reports it. The walk must
// end there, so exactly one of the 50 files is reported.
TEST(Walker, StopEndsTheWalkWithoutReady) {
    TempDir tmp;
    for (int i = 0; i < 50; ++i)
        tmp.Write("d" + std::to_string(i % 5) + "/f" + std::to_string(i), "");
    RecordingReports reports;
    TMainFileSearch search(&reports);
    reports.onReport = [&](const std::string& r) {
        if (r.rfind("FileFound", 0) == 0) search.Stop();
    };
    search.Prepare(pmMultiSearch);
    search.Run({DirSource(tmp.Path().string())});
    // Waits for the walker itself, since the "Ready;;" that Walk() waits for does not come after a
    // stop.
    search.Wait();
    EXPECT_FALSE(search.Running());
    EXPECT_EQ(1u, reports.FoundPaths().size());
    EXPECT_EQ(0, reports.Count("Ready;;"));
}

// A pause ends the walk just as early as a stop, after one of 40 files, but unlike a stop it still
// reports "Ready;;".
TEST(Walker, PauseEndsTheWalkEarlyAndStillReportsReady) {
    TempDir tmp;
    for (int i = 0; i < 40; ++i)
        tmp.Write("d" + std::to_string(i % 4) + "/f" + std::to_string(i), "");
    RecordingReports reports;
    TMainFileSearch search(&reports);
    bool pausedOnce = false;
    reports.onReport = [&](const std::string& r) {
        // The flag keeps Pause to a single call, even if another file were reported after it.
        if (r.rfind("FileFound", 0) == 0 && !pausedOnce) {
            pausedOnce = true;
            search.Pause();
        }
    };
    search.Prepare(pmMultiSearch);
    search.Run({DirSource(tmp.Path().string())});
    search.Wait();
    EXPECT_EQ(1, reports.Count("Ready;;"));
    EXPECT_EQ(1u, reports.FoundPaths().size());
    EXPECT_FALSE(search.Running());
    // The paused state does not outlast the walk: once the walker has ended it counts as neither
    // running nor paused.
    EXPECT_FALSE(search.Paused());
    search.Resume();  // no effect once the walker has ended
    EXPECT_FALSE(search.Running());
}

}  // namespace
