/*
 * Tests how a report is named and saved. ReportFileName settles the extension from the chosen
 * filter, and the extension then decides between plain text and RTF, so the name has to be
 * complete before SaveReportFile gets it. The saving tests write into a TempDir and compare the
 * file byte for byte.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "search/ReportFile.h"
#include "text/Encoding.h"

namespace {

// Binary mode keeps CR LF as written. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

struct SaveNameCase {
    const char* name;
    const PChar* input;
    // Position in the save dialog's filter list: 0 adds ".txt", 1 adds ".rtf" and 2 adds nothing.
    int filter;
    const PChar* expected;
    bool rtf;
};

class ReportSaveName : public ::testing::TestWithParam<SaveNameCase> {};

TEST_P(ReportSaveName, ExtensionByFilterAndFormatByExtension) {
    const PString name = ReportFileName(GetParam().input, GetParam().filter);
    EXPECT_EQ(name, PString(GetParam().expected));
    EXPECT_EQ(IsRtfReportName(name), GetParam().rtf);
}

// An extension already typed wins over the filter: "report.log" with filter 1 stays a text file.
// The RTF test ignores case and accepts an extension that merely contains "rtf", but does not look
// at folder names.
INSTANTIATE_TEST_SUITE_P(
    Table, ReportSaveName,
    ::testing::Values(
        SaveNameCase{"TextFilter", PL("/h/report"), 0, PL("/h/report.txt"), false},
        SaveNameCase{"RtfFilter", PL("/h/report"), 1, PL("/h/report.rtf"), true},
        SaveNameCase{"AnyFilter", PL("/h/report"), 2, PL("/h/report"), false},
        SaveNameCase{"LogStaysText", PL("/h/report.log"), 1, PL("/h/report.log"), false},
        SaveNameCase{"UpperCaseRtf", PL("/h/r.RTF"), 0, PL("/h/r.RTF"), true},
        SaveNameCase{"ExtensionContainsRtf", PL("/h/r.myrtf"), 2, PL("/h/r.myrtf"), true},
        SaveNameCase{"RtfInFolderOnly", PL("/h.rtf/r"), 2, PL("/h.rtf/r"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportFile, PlainTextOneLinePerReportLine) {
    TempDir dir;
    const std::vector<PString> lines = {PL("first"), PL(""), FromUtf8("caf\xc3\xa9")};
    const std::string file = dir.File("report.log");
    std::string error;
    ASSERT_TRUE(SaveReportFile(lines, FromUtf8(file), &error)) << error;
    // Plain text is written in the encoding of the build: two bytes for the last letter as UTF-8,
    // or the single byte E9.
    const std::string cafe = kUnicodeBuild ? "caf\xc3\xa9" : "caf\xe9";
    // Built by appending: GCC 12 warns (-Warray-bounds) on operator+ of these temporaries.
    std::string expected = "first\r\n\r\n";
    expected += cafe;
    expected += "\r\n";
    EXPECT_EQ(ReadAll(file), expected);
}

TEST(ReportFile, RtfEscapesSpecialAndNonAsciiCharacters) {
    TempDir dir;
    const std::vector<PString> lines = {PL("a{b}\\c"), PL("x\ty"), FromUtf8("caf\xc3\xa9")};
    const std::string file = dir.File("report.rtf");
    ASSERT_TRUE(SaveReportFile(lines, FromUtf8(file), nullptr));
    EXPECT_EQ(ReadAll(file),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}"
              "\\uc1\\f0\\fs20\n"
              "a\\{b\\}\\\\c\\par\n"
              "x\\tab y\\par\n"
              "caf\\u233?\\par\n"
              "}\n");
}

TEST(ReportFile, FailureNamesTheFile) {
    TempDir dir;
    const std::string file = dir.File("missing/report.txt");
    std::string error;
    // The parent folder does not exist and is not created, so saving fails and the message must
    // contain the full path.
    EXPECT_FALSE(SaveReportFile({PL("x")}, FromUtf8(file), &error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(file));
}
