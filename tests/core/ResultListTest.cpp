/*
 * Tests the list of found files from filling it to exporting it. AddFoundFile reads size, date and
 * type from disk; the Removed flags can be collected as names and applied to a later run's list;
 * temporary files are found again through names built from run, file and match numbers. Exports
 * leave out removed records and write UTF-16LE, which the tests compare byte for byte with text
 * built by Utf16File. Fixture supplies records with set facts, so the export tests do not depend
 * on the disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "search/ResultList.h"
#include "text/Encoding.h"
#include "text/RepLib.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The bytes an export must hold for the given UTF-8 lines: BOM, UTF-16LE, CR LF.
std::string Utf16File(const std::vector<std::string>& lines) {
    // The byte order mark comes first even when there are no lines, so an empty export has two
    // bytes.
    std::string bytes = "\xFF\xFE";
    for (const auto& line : lines) {
        // Every line gets CR LF, the last one too. Each unit is then split with its low byte
        // first.
        for (char16_t c : Utf8ToUtf16(line) + u"\r\n") {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
    }
    return bytes;
}

std::string Spaces(size_t n) { return std::string(n, ' '); }

// Three records with fixed facts; the middle one removed.
TResultList Fixture() {
    TResultList list;
    const std::string longDir = "/very/long/folder/name/that/goes/on/and/on/";
    // The facts read from disk are replaced further down, so the exported text stays the same on
    // each machine. This path has 63 characters, three more than the name column of the detailed
    // list holds.
    list.AddFoundFile(FromUtf8(longDir + "the-report-final.txt"), PL("/t/a"), false, PL("/o/"), 3,
                      12);
    list.AddFoundFile(PL("/gone/b.txt"), PL("/t/b"), false, PL("/o/"), 1, 1);
    // The ";" in the name is the CSV separator and forces quoting; the accented letter tests that
    // columns are counted in characters and not in UTF-8 bytes.
    list.AddFoundFile(FromUtf8("/d/caf\xc3\xa9;1.csv"), PL("/t/c"), true, PL("/o/"), 1, 345);
    list[0].FileType = PL("Plain text document");
    // 1536 / 1024 = 1.5, shown as "1,5 Kb" with a decimal comma. The 1000 of the third record
    // stays below 1024 and is shown in bytes.
    list[0].FileSize = 1536;
    list[0].ModifyDate = EncodeDateTime(2024, 5, 6, 12, 0, 0);
    list[1].Removed = true;
    list[2].FileType = PL("CSV document");
    list[2].FileSize = 1000;
    // Zero is the date of a file whose time is unknown; exports show it as 30.12.1899.
    list[2].ModifyDate = 0;
    return list;
}

}  // namespace

// ---- adding files ---------------------------------------------------------------------

TEST(ResultList, AddFoundFileReadsFactsAndKeepsWholePaths) {
    TempDir dir;
    const std::string longName = std::string(60, 'n') + ".txt";
    // Two folder names of 120 characters and a file name of 64 push the path past 300, while each
    // part stays below the usual limit of 255. A path cut to a fixed length would fail the
    // comparison below.
    const std::string deep = dir.File(std::string(120, 'd') + "/" + std::string(120, 'e'));
    // Write takes a name relative to the temporary directory, so that prefix and its slash are cut
    // off again.
    const std::string file =
        dir.Write(deep.substr(dir.Path().string().size() + 1) + "/" + longName, "0123456789");
    ASSERT_GT(file.size(), 300u);
    fs::create_directories(dir.File("sub.dir"));

    TResultList list;
    ASSERT_TRUE(
        list.AddFoundFile(FromUtf8(file), PL("/tmp/prcs1_000000.txt"), false, PL("/dest/"), 4, 9));
    // A file that no longer exists is still listed, with size and date 0. Only the empty name is
    // refused below, and it leaves no record behind.
    ASSERT_TRUE(list.AddFoundFile(FromUtf8(dir.File("missing.txt")), FromUtf8(dir.File("m")), true,
                                  PL(""), 1, 2));
    ASSERT_TRUE(list.AddFoundFile(FromUtf8(dir.File("sub.dir")), PL(""), true, PL(""), 0, 1));
    EXPECT_FALSE(list.AddFoundFile(PL(""), PL(""), false, PL(""), 0, 0));
    ASSERT_EQ(list.Count(), 3);

    const TFoundFileRec& a = list[0];
    EXPECT_EQ(ToUtf8(a.FileName), file);
    EXPECT_EQ(ToUtf8(a.ShortName), longName);
    EXPECT_EQ(a.TextPath, PL("/tmp/prcs1_000000.txt"));
    EXPECT_EQ(a.TargetDir, PL("/dest/"));
    EXPECT_EQ(a.FileSize, 10);
    EXPECT_EQ(a.ModifyDate, FileModifyTime(FromUtf8(file)).value());
    // Guards against both sides of the comparison above being wrong in the same way, for example
    // both zero.
    EXPECT_GT(a.ModifyDate, EncodeDateTime(2020, 1, 1));
    EXPECT_EQ(a.LineCount, 4);
    EXPECT_EQ(a.MatchCount, 9);
    EXPECT_FALSE(a.MatchedByName);
    EXPECT_FALSE(a.Removed);
    EXPECT_FALSE(a.FileType.empty());

    EXPECT_EQ(list[1].FileSize, 0);
    EXPECT_EQ(list[1].ModifyDate, 0);
    EXPECT_TRUE(list[1].MatchedByName);
    EXPECT_EQ(list[2].FileSize, 0);  // a directory
    // FileNo counts from 0 in the order of adding and equals the index.
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list[i].FileNo, i);
}

// The files named here need not exist: the type depends on the extension alone, in either letter
// case. An unknown extension or none gives an empty text, and a dot in a folder name is not taken
// for one.
TEST(ResultList, FileTypeComesFromTheExtension) {
    EXPECT_FALSE(FileTypeName(PL("/x/a.txt")).empty());
    EXPECT_EQ(FileTypeName(PL("/x/a.txt")), FileTypeName(PL("/y/other.TXT")));
    EXPECT_NE(FileTypeName(PL("/x/a.txt")), FileTypeName(PL("/x/a.pdf")));
    EXPECT_EQ(FileTypeName(PL("/x/a.zzqqxv")), PL(""));
    EXPECT_EQ(FileTypeName(PL("/x.txt/noextension")), PL(""));
}

TEST(ResultList, RemovedNamesCarryOverToTheNextRun) {
    TResultList list;
    for (const PChar* name : {PL("/a/1.txt"), PL("/a/2.txt"), PL("/b/3.txt")})
        list.AddFoundFile(name, name, false, PL(""), 1, 1);
    list[0].Removed = true;
    list[2].Removed = true;

    // Names loaded from the project file are kept; nothing is listed twice.
    std::vector<PString> names = {PL("/loaded/x.txt"), PL("/b/3.txt")};
    // Removed names are appended in list order behind those already present. "/b/3.txt" is there
    // already and keeps its place, so only "/a/1.txt" is added.
    list.CollectRemovedNames(names);
    EXPECT_EQ(names, (std::vector<PString>{PL("/loaded/x.txt"), PL("/b/3.txt"), PL("/a/1.txt")}));

    // Clearing and filling the list again stands for the next run; the names vector carries the
    // removals across.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    for (const PChar* name : {PL("/a/1.txt"), PL("/a/2.txt"), PL("/loaded/x.txt"), PL("/B/3.txt")})
        list.AddFoundFile(name, name, false, PL(""), 1, 1);
    // The result is the number of records matched, here 2 out of three names: "/b/3.txt" finds no
    // partner because the new record is spelled "/B/3.txt".
    EXPECT_EQ(list.ApplyRemovedNames(names), 2);
    EXPECT_TRUE(list[0].Removed);
    EXPECT_FALSE(list[1].Removed);
    EXPECT_TRUE(list[2].Removed);
    EXPECT_FALSE(list[3].Removed);  // names compare exactly
    EXPECT_EQ(list.ApplyRemovedNames({}), 0);
}

// An update is due when at least two records have not been shown and about five seconds have
// passed since the last update, or since the list was made. The time is passed in, so the test
// needs no waiting.
TEST(ResultList, ViewBatchesAreDueEveryFiveSecondsWithTwoWaiting) {
    TResultList list;
    const auto t0 = TResultList::Clock::now();
    using std::chrono::seconds;
    list.AddFoundFile(PL("/a"), PL("/a"), false, PL(""), 1, 1);
    EXPECT_FALSE(list.ViewUpdateDue(t0 + seconds(6)));  // one waiting
    list.AddFoundFile(PL("/b"), PL("/b"), false, PL(""), 1, 1);
    EXPECT_FALSE(list.ViewUpdateDue(t0 + seconds(1)));
    EXPECT_TRUE(list.ViewUpdateDue(t0 + seconds(6)));
    // Marks the records present as shown and restarts the interval at second 6. Second 10 is then
    // too early, with 4 seconds gone, and second 12 is late enough.
    list.NoteViewUpdated(t0 + seconds(6));
    EXPECT_EQ(list.RecordsShown(), 2);
    list.AddFoundFile(PL("/c"), PL("/c"), false, PL(""), 1, 1);
    list.AddFoundFile(PL("/d"), PL("/d"), false, PL(""), 1, 1);
    EXPECT_FALSE(list.ViewUpdateDue(t0 + seconds(10)));
    EXPECT_TRUE(list.ViewUpdateDue(t0 + seconds(12)));
}

// ---- temporary files ------------------------------------------------------------------

TEST(ResultList, TemporaryFileNames) {
    EXPECT_EQ(MatchRecordFileName("/tmp/t", 3, 0, 2), fs::path("/tmp/t/sf3_00000000002.tmp"));
    // The number is the file number in six digits followed by the match number in five: 000345 and
    // 67890. File numbers start at 0, match numbers at 1 in the deletion test below.
    EXPECT_EQ(MatchRecordFileName("/tmp/t", 12, 345, 67890),
              fs::path("/tmp/t/sf12_00034567890.tmp"));
    EXPECT_EQ(MatchesFileName("/tmp/t", 3, 17), fs::path("/tmp/t/matches3_000017.tmp"));
}

TEST(ResultList, DeleteResultTempFilesRemovesOnlyThoseOfItsRecords) {
    TempDir dir;
    TResultList list;
    list.AddFoundFile(PL("/a"), PL("/a"), false, PL(""), 1, 1);
    list.AddFoundFile(PL("/b"), PL("/b"), false, PL(""), 1, 1);
    // Run 4, files 0 and 1, matches 1 and 2. Both records have a MatchCount of 1, yet files for
    // match 2 must go as well: the last argument of the call sets the range, not the record.
    std::vector<std::string> mine = {"sf4_00000000001.tmp", "sf4_00000000002.tmp",
                                     "sf4_00000100002.tmp", "matches4_000000.tmp",
                                     "matches4_000001.tmp"};
    // Each name differs in one respect: a match number beyond the limit, another run, a file
    // number outside the list (twice), and another kind of temporary file.
    std::vector<std::string> others = {"sf4_00000000003.tmp", "sf5_00000000001.tmp",
                                       "sf4_00000200001.tmp", "matches4_000002.tmp",
                                       "prcs4_000000.txt"};
    for (const auto& n : mine) dir.Write(n, "x");
    for (const auto& n : others) dir.Write(n, "x");
    // sf4_00000100001 is missing on purpose: a missing file is no error.
    DeleteResultTempFiles(list, dir.Path(), 4, 2);
    for (const auto& n : mine) EXPECT_FALSE(fs::exists(dir.File(n))) << n;
    for (const auto& n : others) EXPECT_TRUE(fs::exists(dir.File(n))) << n;
}

// ---- exports --------------------------------------------------------------------------

struct ExportCase {
    const char* name;
    TExportKind kind;
    // Expected lines as UTF-8 without line ends; Utf16File adds those and the byte order mark.
    std::vector<std::string> lines;
};

class ResultExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ResultExport, WritesExactBytes) {
    TempDir dir;
    const TResultList list = Fixture();
    const std::string file = dir.File("export.out");
    std::string error;
    ASSERT_TRUE(WriteExport(list, GetParam().kind, FromUtf8(file), &error)) << error;
    EXPECT_EQ(ReadAll(file), Utf16File(GetParam().lines));
    // No file with ".part" added to the target name may remain after a successful export.
    EXPECT_FALSE(fs::exists(file + ".part"));
}

// Has to stay equal to the path of the first Fixture record.
const std::string kLongPath = "/very/long/folder/name/that/goes/on/and/on/the-report-final.txt";

// The second Fixture record is removed and appears in no row. Detailed columns are 60, 20, 10, 14
// and 10 characters wide with a blank between them; size and match count are right-aligned. The
// accented path has 13 characters and so gets 47 blanks. In CSV a field containing ";" is put in
// quotes, and each line, header included, ends with a ";".
INSTANTIATE_TEST_SUITE_P(
    Fixture, ResultExport,
    ::testing::Values(
        ExportCase{
            "NamesOnly", TExportKind::NamesOnly, {"the-report-final.txt", "caf\xc3\xa9;1.csv"}},
        ExportCase{"FullNames", TExportKind::FullNames, {kLongPath, "/d/caf\xc3\xa9;1.csv"}},
        ExportCase{"Detailed",
                   TExportKind::DetailedText,
                   {"File Name" + Spaces(51) + " File Type" + Spaces(11) + " Size      " +
                        " Modify Date   " + "  Match Count",
                    // A long path keeps its first 60 characters.
                    kLongPath.substr(0, 60) + " " + "Plain text document " + " " + "    1,5 Kb" +
                        " " + "06.05.2024    " + " " + "        12" + "  ",
                    "/d/caf\xc3\xa9;1.csv" + Spaces(47) + " " + "CSV document" + Spaces(8) + " " +
                        "1000 bytes" + " " + "30.12.1899    " + " " + "       345" + "  "}},
        ExportCase{"Csv",
                   TExportKind::DetailedCsv,
                   {"File Name;File Type;Size;Modify Date;Match Count;",
                    kLongPath + ";Plain text document;1,5 Kb;06.05.2024;12;",
                    "\"/d/caf\xc3\xa9;1.csv\";CSV document;1000 bytes;30.12.1899;345;"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Spells out the bytes without Utf16File, so a mistake in that helper cannot hide one in the
// export.
TEST(ResultExport, ByteLayoutOfOneLine) {
    TempDir dir;
    TResultList list;
    list.AddFoundFile(PL("/x/ab"), PL("/x/ab"), false, PL(""), 1, 1);
    const std::string file = dir.File("one.txt");
    ASSERT_TRUE(WriteExport(list, TExportKind::NamesOnly, FromUtf8(file), nullptr));
    // The literal is split after FE because the "a" would otherwise be read as another hex digit.
    // The length is given because of the zero bytes: 2 for the mark and 4 units of 2 make 10.
    EXPECT_EQ(ReadAll(file), std::string("\xFF\xFE"
                                         "a\0b\0\r\0\n\0",
                                         10));
}

TEST(ResultExport, EmptyListWritesOnlyHeaders) {
    TempDir dir;
    TResultList list;
    list.AddFoundFile(PL("/x/gone"), PL("/x/gone"), false, PL(""), 1, 1);
    // The list has a record, but a removed one, so the exports must treat it like an empty list.
    list[0].Removed = true;
    const struct {
        TExportKind kind;
        std::vector<std::string> lines;
    } cases[] = {
        {TExportKind::NamesOnly, {}},
        {TExportKind::FullNames, {}},
        {TExportKind::DetailedText,
         {ToUtf8(ExportLines(TResultList(), TExportKind::DetailedText)[0])}},
        {TExportKind::DetailedCsv, {"File Name;File Type;Size;Modify Date;Match Count;"}},
    };
    // The cases share one file name, so each export also has to replace the longer or shorter
    // content left by the one before.
    for (const auto& c : cases) {
        const std::string file = dir.File("empty.txt");
        ASSERT_TRUE(WriteExport(list, c.kind, FromUtf8(file), nullptr));
        EXPECT_EQ(ReadAll(file), Utf16File(c.lines)) << ToUtf8(ExportCaption(c.kind));
    }
    // The file still holds the last case, the CSV header: 49 characters plus CR LF, two bytes
    // each, behind the two-byte mark, 104 in all.
    EXPECT_EQ(ReadAll(dir.File("empty.txt")).size(), 2u + 2u * (49 + 2));
}

TEST(ResultExport, WriteFailureNamesTheFileAndLeavesNothing) {
    TempDir dir;
    const std::string file = dir.File("no-such-folder/list.txt");
    std::string error;
    // The target folder is missing and is not created. The message has to carry both the path and
    // the system's reason.
    EXPECT_FALSE(WriteExport(Fixture(), TExportKind::FullNames, FromUtf8(file), &error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(file));
}

struct NameCase {
    const char* name;
    const PChar* input;
    TExportKind kind;
    const PChar* expected;
};

class ExportName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExportName, GetsTheFormatsExtensionWhenItHasNone) {
    EXPECT_EQ(ExportFileName(GetParam().input, GetParam().kind), PString(GetParam().expected));
}

// The extension follows the export kind, but one already in the name stays, even ".log" for CSV. A
// dot in a folder name does not count as an extension, and an empty name stays empty instead of
// becoming ".txt".
INSTANTIATE_TEST_SUITE_P(
    Table, ExportName,
    ::testing::Values(
        NameCase{"Text", PL("/h/list"), TExportKind::FullNames, PL("/h/list.txt")},
        NameCase{"Detailed", PL("/h/list"), TExportKind::DetailedText, PL("/h/list.txt")},
        NameCase{"Csv", PL("/h/list"), TExportKind::DetailedCsv, PL("/h/list.csv")},
        NameCase{"HasExtension", PL("/h/list.log"), TExportKind::DetailedCsv, PL("/h/list.log")},
        NameCase{"DotInFolder", PL("/h.d/list"), TExportKind::NamesOnly, PL("/h.d/list.txt")},
        NameCase{"Empty", PL(""), TExportKind::NamesOnly, PL("")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResultExport, CaptionsAndFilters) {
    EXPECT_EQ(ExportCaption(TExportKind::NamesOnly),
              PL("Text File (Only file names with out file paths)"));
    EXPECT_EQ(ExportCaption(TExportKind::FullNames),
              PL("Text File (Only file names with file paths)"));
    EXPECT_EQ(ExportCaption(TExportKind::DetailedText), PL("Text File (Detailed list)"));
    EXPECT_EQ(ExportCaption(TExportKind::DetailedCsv), PL("CSV File (Detailed list)"));
    // Filters are pairs of caption and mask joined by "|", with the format's own extension first.
    EXPECT_EQ(ExportFilter(TExportKind::DetailedText), PL("Text Files|*.txt|Any File|*.*"));
    EXPECT_EQ(ExportFilter(TExportKind::DetailedCsv),
              PL("CSV Files|*.csv|Text Files|*.txt|Any File|*.*"));
}
