// Temporary file names, the per-process temporary folder and the matches file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "engine/HeldFiles.h"
#include "engine/OutputFiles.h"
#include "engine/OutputWriter.h"
#include "engine/TempFolder.h"
#include "text/Encoding.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends, the byte order mark and NUL bytes as they are on disk. A file that
// cannot be opened reads as an empty string, so a comparison with expected content fails instead
// of throwing.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds a match record as item, one-based start and length, both counted in text units. In "a red
// b blue" the word "red" is found at offset 2, which gives start 3 and length 3. The word must
// occur at or after from: npos + 1 would wrap to a start of 0.
TMatchListRec At(PStringView text, PStringView word, int item, size_t from = 0) {
    return {item, static_cast<int32_t>(text.find(word, from) + 1),
            static_cast<int32_t>(word.size())};
}

// The arguments after the folder are run, file and item. The run number is not padded, the file
// takes six digits and the item five: file 42 and item 17 of run 12 give "000042" followed by
// "00017".
TEST(OutputFiles, NamesCarryRunFileAndItemNumbers) {
    const fs::path dir = "/t";
    EXPECT_EQ("/t/sf3_00000000002.tmp", MatchRecordFileName(dir, 3, 0, 2).string());
    EXPECT_EQ("/t/sf12_00004200017.tmp", MatchRecordFileName(dir, 12, 42, 17).string());
    EXPECT_EQ("/t/matches3_000007.tmp", MatchesFileName(dir, 3, 7).string());
    EXPECT_EQ("/t/prcs1_000123.txt", ConvertedTextFileName(dir, 1, 123).string());
}

// A colour holds red in the low byte, green times 256 and blue times 65536. The matches file
// writes the same values in decimal, so style 1, 128 * 256, is the 32768 in the expected lines
// below.
TEST(OutputFiles, HighlightColoursOfTheNineStyles) {
    EXPECT_EQ(0, HighlightColor(0));
    EXPECT_EQ(128 * 256, HighlightColor(1));
    EXPECT_EQ(255 * 65536, HighlightColor(2));
    EXPECT_EQ(128 + 128 * 65536, HighlightColor(3));
    EXPECT_EQ(255, HighlightColor(4));
    EXPECT_EQ(38 + 86 * 256 + 174 * 65536, HighlightColor(7));
    EXPECT_EQ(255 + 255 * 65536, HighlightColor(8));
}

TEST(OutputFiles, TemporaryFolderIsPerProcess) {
    const fs::path& dir = TempDirPath();
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(std::to_string(getpid()), dir.filename().string());
    EXPECT_EQ(TempRoot(), dir.parent_path());
    EXPECT_FALSE(ExeDir().empty());
}

// One text, the matches marked in it and the lines expected for them. Texts are UTF-8 here and are
// converted to the program's text type in the test body, so one table serves both builds.
struct LinesCase {
    const char* name;
    const char* text;
    // The occurrence counts from 0, so 0 means the first hit of the word.
    std::vector<std::tuple<const char*, int, int>> matches;  // word, item, occurrence
    // Each line is the one-based line number, then runs of "text colour,background;text;", closed
    // by a line break. 16777215 is 255 in all three colour bytes, white.
    std::vector<std::string> expected;
};

class MatchesLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(MatchesLines, ColourRunsPerLine) {
    const LinesCase& c = GetParam();
    PString text = FromUtf8(c.text);
    std::vector<TMatchListRec> list;
    for (auto [word, item, occurrence] : c.matches) {
        PString w = FromUtf8(word);
        size_t from = 0;
        // Steps to one unit past each earlier hit, so that At finds the wanted one. Hits may
        // overlap, as the step is one unit and not the word's length.
        for (int k = 0; k < occurrence; ++k) from = text.find(w, from) + 1;
        // The list keeps the order of the case and is not sorted by position: "TwoItemsOnOneLine"
        // gives "blue" before "red" and still expects "red" first in the line.
        list.push_back(At(text, w, item, from));
    }
    std::vector<std::string> lines;
    for (const PString& l : BuildMatchesLines(text, list)) lines.push_back(ToUtf8(l));
    EXPECT_EQ(c.expected, lines);
}

// Items 0, 1 and 3 take styles 1, 2 and 4, and item 8 starts again at style 1, the 32768 of item
// 0. Where two items mark the same word, the one earlier in the list colours it, here item 1 with
// 16711680. Characters such as ";" and "," that would split the fields are written as "#59" and
// "#44". A match over a line break gives a single line, numbered where the match starts, with the
// break as "#13#10".
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchesLines,
    ::testing::Values(
        LinesCase{"TwoItemsSameWordFirstAddedWins",
                  "l1\r\nl2\r\nl3\r\nl4\r\nthe word here\r\n",
                  {{"word", 1, 0}, {"word", 0, 0}},
                  {"5;0,16777215;the ;16711680,16777215;word;0,16777215; here;\r\n"}},
        LinesCase{
            "TwoItemsOnOneLine",
            "a red b blue\r\n",
            {{"blue", 1, 0}, {"red", 0, 0}},
            {"1;0,16777215;a ;32768,16777215;red;0,16777215; b ;16711680,16777215;blue;\r\n"}},
        LinesCase{"MatchAcrossLineBreak",
                  "x\r\nab\r\ncd\r\n",
                  {{"b\r\nc", 0, 0}},
                  {"2;0,16777215;a;32768,16777215;b#13#10c;0,16777215;d;\r\n"}},
        LinesCase{"SeparateLinesAndEscapes",
                  "one;two\r\nskip\r\nthree, four.\r\n",
                  {{"two", 0, 0}, {"four", 8, 0}},
                  {"1;0,16777215;one#59;32768,16777215;two;\r\n",
                   "3;0,16777215;three#44 ;32768,16777215;four;0,16777215;#46;\r\n"}},
        LinesCase{"WholeLineMatch", "abc\r\n", {{"abc", 3, 0}}, {"1;255,16777215;abc;\r\n"}},
        LinesCase{"LineFeedOnlyText",
                  "a\nb x\nc\n",
                  {{"x", 0, 0}},
                  {"2;0,16777215;b ;32768,16777215;x;\r\n"}},
        LinesCase{"NoMatches", "abc\r\n", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputFiles, MatchesFileIsWrittenWholeOrDeleted) {
    TempDir tmp;
    const fs::path file = tmp.Path() / "matches1_000000.tmp";
    PString text = PL("hello world\r\n");
    std::vector<TMatchListRec> list{At(text, PL("world"), 0)};
    // The result is the number of lines written, one here.
    ASSERT_EQ(1, WriteMatchesFile(file, text, list));
    const std::string line = "1;0,16777215;hello ;32768,16777215;world;\r\n";
    std::string expected;
    if (kUnicodeBuild) {
        expected = "\xFF\xFE";
        // The braces make a string of two characters, the letter and a NUL: UTF-16 with the low
        // byte first, as the mark FF FE announces. With parentheses the letter's code would be
        // taken as a count.
        for (char ch : line) expected += std::string{ch, '\0'};
    } else {
        expected = line;
    }
    EXPECT_EQ(expected, ReadBytes(file));
    EXPECT_FALSE(fs::exists(file.string() + ".part"));

    std::vector<TMatchListRec> none;
    // The file from the first half must still be there: without matches the call returns 0 and
    // also removes an earlier file of that name.
    EXPECT_EQ(0, WriteMatchesFile(file, text, none));
    EXPECT_FALSE(fs::exists(file));
}

TEST(OutputWriter, JobsAreDoneInTheOrderHandedOver) {
    TempDir temp;
    const fs::path a = temp.Path() / "a.tmp", b = temp.Path() / "b.tmp";
    TOutputWriter writer;
    writer.Write(a, "one");
    writer.Rename(a, b);
    writer.Write(a, "two");
    bool called = false;
    // Queued between the second write and the removal of b, so it is true only if the jobs before
    // it are done and the one after it is not.
    writer.Call([&] { called = fs::exists(a) && fs::exists(b); });
    writer.Remove(b);
    ASSERT_TRUE(writer.WaitIdle(std::chrono::seconds(30)));
    EXPECT_TRUE(called);
    EXPECT_EQ("two", ReadBytes(a));
    EXPECT_FALSE(fs::exists(b));
    // A file that cannot be made leaves nothing and does not stop the writer.
    writer.Write(temp.Path() / "missing" / "c.tmp", "three");
    // The name b is free again after the removal above, so finding "four" there proves that the
    // writer went on after the failed job.
    writer.Write(b, "four");
    ASSERT_TRUE(writer.WaitIdle(std::chrono::seconds(30)));
    EXPECT_FALSE(fs::exists(temp.Path() / "missing"));
    EXPECT_EQ("four", ReadBytes(b));
}

TEST(OutputWriter, FilesGoIntoTheirFolderAsItIsWhenTheirBatchIsDone) {
    // Files are opened by name in their folder: a folder removed and made again between
    // two runs of jobs gets the later files, and jobs for two folders mix.
    TempDir temp;
    const fs::path dir = temp.Path() / "run";
    TOutputWriter writer;
    for (const char fill : {'a', 'b'}) {
        SCOPED_TRACE(fill);
        fs::create_directory(dir);
        for (int i = 1; i <= 150; ++i) {
            // File f<i> holds i bytes, so its name tells the length to expect, and the fill letter
            // tells which round wrote it.
            writer.Write(dir / ("f" + std::to_string(i)),
                         std::string(static_cast<size_t>(i), fill));
            if (i % 50 == 0) writer.Write(temp.Path() / ("top" + std::to_string(i)), "t");
        }
        writer.Remove(dir / "f7");
        writer.Remove(temp.Path() / "top100");
        // The folder may be listed and removed only once the queue is empty, or later jobs would
        // find it gone.
        ASSERT_TRUE(writer.WaitIdle(std::chrono::seconds(30)));
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(std::string(std::stoul(name.substr(1)), fill), ReadBytes(entry.path()))
                << name;
            ++files;
        }
        // 150 files written, less f7, which was removed after its write.
        EXPECT_EQ(149, files);
        EXPECT_FALSE(fs::exists(dir / "f7"));
        EXPECT_EQ("t", ReadBytes(temp.Path() / "top150"));
        EXPECT_FALSE(fs::exists(temp.Path() / "top100"));
        fs::remove_all(dir);
    }
}

TEST(OutputFiles, DeletingARunsFilesTakesTheirNamesOnly) {
    TempDir temp;
    const fs::path& dir = temp.Path();
    auto make = [&](const fs::path& p) { std::ofstream(p) << "x"; };
    for (int f = 0; f < 3; ++f) {
        make(MatchesFileName(dir, 5, f));
        make(MatchRecordFileName(dir, 5, f, 1));
        make(MatchRecordFileName(dir, 5, f, 2));
        make(MatchesFileName(dir, 6, f));  // another run's
    }
    // File 3 lies outside files 0 to 2, yet the converted text with that number is expected to be
    // deleted too, while the match record of file 3 stays.
    make(ConvertedTextFileName(dir, 5, 3));   // one past the last file
    make(MatchRecordFileName(dir, 5, 3, 1));  // a number past the run's count
    DeleteRunFiles({.Folder = dir, .RunNo = 5, .FileCount = 3, .ItemCount = 2});
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ((std::vector<std::string>{"matches6_000000.tmp", "matches6_000001.tmp",
                                        "matches6_000002.tmp", "sf5_00000300001.tmp"}),
              left);
    // A run that wrote nothing to disk has nothing there to delete.
    DeleteMatchFiles(dir, 6, {2, 0}, 1, false);
    EXPECT_TRUE(fs::exists(MatchesFileName(dir, 6, 2)));
    // Without the last argument the files on disk are deleted as well. The list names files 2 and
    // 0 in no special order, and file 1, not named, stays.
    DeleteMatchFiles(dir, 6, {2, 0}, 1);
    EXPECT_TRUE(fs::exists(MatchesFileName(dir, 6, 1)));
    EXPECT_FALSE(fs::exists(MatchesFileName(dir, 6, 2)));
    EXPECT_FALSE(fs::exists(MatchesFileName(dir, 6, 0)));
}

TEST(HeldFiles, KeepsTheTotalUnderItsBound) {
    THeldFiles held(10);
    const fs::path dir = "/t";
    std::string six = "abcdef", five = "12345";
    EXPECT_TRUE(held.Put(dir, 1, 0, 0, six));
    EXPECT_TRUE(six.empty());  // taken
    // 6 + 5 = 11 is past the bound of 10. The 4 bytes put next make exactly 10, which still fits.
    EXPECT_FALSE(held.Put(dir, 1, 0, 1, five));
    EXPECT_EQ("12345", five);  // left to be written to disk
    EXPECT_FALSE(held.Contains(dir, 1, 0, 1));
    std::string four = "wxyz";
    EXPECT_TRUE(held.Put(dir, 2, 3, 1, four));
    EXPECT_EQ(10u, held.Bytes());
    // A file put again replaces its bytes; one that no longer fits is no longer held.
    std::string two = "gh";
    // Replacing counts only the new size: 10 - 6 + 2 = 8 would be wrong for the total
    EXPECT_TRUE(held.Put("/t/", 1, 0, 0, two));
    EXPECT_EQ(6u, held.Bytes());
    EXPECT_EQ("gh", held.Find(dir, 1, 0, 0).value_or(""));
    EXPECT_FALSE(held.Find(dir, 2, 0, 0));  // the same numbers of another run
    EXPECT_FALSE(held.Find("/u", 1, 0, 0));  // of another folder
    std::string eight = "12345678";
    // The other file's 4 bytes and these 8 make 12, so the put is refused. The old "gh" goes all
    // the same, or Find would go on giving outdated content.
    EXPECT_FALSE(held.Put(dir, 1, 0, 0, eight));
    EXPECT_FALSE(held.Find(dir, 1, 0, 0));
    EXPECT_EQ(4u, held.Bytes());
    EXPECT_EQ(1u, held.Count());
    held.Drop(dir, 2, 3, 1);
    // Dropping a file that is not held changes nothing.
    held.Drop(dir, 2, 9, 1);
    EXPECT_EQ(0u, held.Bytes());
    EXPECT_EQ(0u, held.Count());
}

// A file held as the data of its bytes: made when first read, then held as its bytes
// when they fit; counted by its own size until then.
TEST(HeldFiles, DeferredFileIsMadeOnceWhenFirstRead) {
    // Counts how often its bytes are made. The size it reports is set apart from the real length,
    // so the totals show which of the two is being counted.
    struct Deferred : TDeferredFile {
        std::string bytes;
        size_t size;
        mutable int made = 0;
        Deferred(std::string b, size_t s) : bytes(std::move(b)), size(s) {}
        std::string Bytes() const override {
            ++made;
            return bytes;
        }
        size_t Size() const override { return size; }
    };
    THeldFiles held(10);
    const fs::path dir = "/t";
    auto small = std::make_shared<Deferred>("abcdefgh", 3);
    // Put empties the pointer it takes, so small stays as a second owner through which the count
    // can be read.
    std::shared_ptr<const TDeferredFile> file = small;
    EXPECT_TRUE(held.Put(dir, 1, 0, 0, file));
    EXPECT_FALSE(file);  // taken
    EXPECT_EQ(3u, held.Bytes());
    EXPECT_TRUE(held.Contains(dir, 1, 0, 0));
    EXPECT_EQ(0, small->made);
    // The first read makes 8 bytes, which fit in place of the 3 counted so far; the second read
    // gets them without making them again.
    EXPECT_EQ("abcdefgh", held.Find(dir, 1, 0, 0).value_or(""));
    EXPECT_EQ("abcdefgh", held.Find(dir, 1, 0, 0).value_or(""));
    EXPECT_EQ(1, small->made);
    EXPECT_EQ(8u, held.Bytes());  // held as its bytes from then on

    // Its bytes do not fit: it stays as it is and is made at each read.
    auto large = std::make_shared<Deferred>("0123456789", 2);
    file = large;
    // 8 + 2 = 10 fits by its reported size, but its real 10 bytes beside the other 8 would make
    // 18, so each read makes them anew and the total stays at 10.
    EXPECT_TRUE(held.Put(dir, 1, 0, 1, file));
    EXPECT_EQ("0123456789", held.Find(dir, 1, 0, 1).value_or(""));
    EXPECT_EQ("0123456789", held.Find(dir, 1, 0, 1).value_or(""));
    EXPECT_EQ(2, large->made);
    EXPECT_EQ(10u, held.Bytes());

    // One that does not fit at all is left to its caller.
    file = std::make_shared<Deferred>("x", 1);
    EXPECT_FALSE(held.Put(dir, 1, 1, 0, file));
    EXPECT_TRUE(file);
    held.DropRun(dir, 1);
    EXPECT_EQ(0u, held.Bytes());
    EXPECT_EQ(0u, held.Count());
}

TEST(HeldFiles, ReadFirstAndDeletedWithTheirRun) {
    TempDir temp;
    const fs::path& dir = temp.Path();
    // The store is shared by the whole process, so the test compares with the count at its start
    // and has to drop all that it adds.
    const size_t before = HeldRunFiles().Count();
    // The bytes come by value because Put empties the string it takes. A failed ASSERT leaves only
    // this lambda, not the test.
    auto hold = [&](int run, int file, int item, std::string bytes) {
        ASSERT_TRUE(HeldRunFiles().Put(dir, run, file, item, bytes));
    };
    hold(7, 0, 0, "held");
    // One match record: two 32-bit numbers, low byte first, read back below as {1, 3}.
    hold(7, 0, 1, std::string("\1\0\0\0\3\0\0\0", 8));
    // Run 71 begins with the digit of run 7, so deleting by a mere prefix of the number would take
    // it too.
    hold(71, 0, 0, "another run's");
    hold(8, 0, 0, "eight");
    hold(8, 1, 0, "eight too");
    // Item 0 stands for the matches file, so this is what the read of file 1, item 0 finds on
    // disk, as nothing is held for it.
    std::ofstream(MatchesFileName(dir, 7, 1)) << "on disk";
    std::string bytes;
    ASSERT_TRUE(ReadRunFile(dir, 7, 0, 0, bytes));
    EXPECT_EQ("held", bytes);
    ASSERT_TRUE(ReadRunFile(dir, 7, 1, 0, bytes));
    EXPECT_EQ("on disk", bytes);
    EXPECT_FALSE(ReadRunFile(dir, 7, 2, 0, bytes));
    EXPECT_TRUE(RunFileExists(dir, 7, 0, 0));
    EXPECT_FALSE(RunFileExists(dir, 7, 2, 0));
    EXPECT_EQ((std::vector<TMatchRec>{{1, 3}}), ReadMatchRecords(dir, 7, 0, 1));

    DeleteRunFiles({.Folder = dir, .RunNo = 7, .FileCount = 2, .ItemCount = 1});
    EXPECT_FALSE(RunFileExists(dir, 7, 0, 0));
    EXPECT_FALSE(RunFileExists(dir, 7, 0, 1));
    EXPECT_FALSE(RunFileExists(dir, 7, 1, 0));
    EXPECT_TRUE(RunFileExists(dir, 71, 0, 0));
    // Held files go even where the run wrote none to disk.
    DeleteMatchFiles(dir, 8, {1}, 1, false);
    EXPECT_TRUE(RunFileExists(dir, 8, 0, 0));
    EXPECT_FALSE(RunFileExists(dir, 8, 1, 0));
    // Runs 8 and 71 still hold one file each; both must go for the count to return to its start.
    DeleteMatchFiles(dir, 8, {0}, 1);
    DeleteMatchFiles(dir, 71, {0}, 1);
    EXPECT_EQ(before, HeldRunFiles().Count());
}

TEST(OutputWriter, ContentPastTheBoundWaitsAndAllOfItIsWritten) {
    TempDir temp;
    {
        // Two contents of 40 bytes make 80, past the bound of 64, so the loop hands over far more
        // than may wait at once.
        TOutputWriter writer(64);  // a few files' content at a time
        for (int i = 0; i < 200; ++i)
            writer.Write(temp.Path() / ("f" + std::to_string(i)), std::string(40, 'x'));
        // Handed over after the write of f7, so in queue order the file is gone at the end and 199
        // remain.
        writer.Remove(temp.Path() / "f7");
    }  // the destructor finishes every job
    int files = 0;
    for (const auto& entry : fs::directory_iterator(temp.Path())) {
        EXPECT_EQ(40u, fs::file_size(entry.path())) << entry.path();
        ++files;
    }
    EXPECT_EQ(199, files);
}

}  // namespace
