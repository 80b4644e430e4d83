/*
 * Checks ExpandSystemVariables, which replaces @sv tokens in a text with facts about one file and
 * with dates of the run. The fixture writes a real file with a fixed size and time and passes the
 * run start and today as separate values, so a result shows which of the two a token uses. The
 * remaining tests cover missing files, values that hold tokens, and the order of the token table,
 * on which the replacement depends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "TempDir.h"
#include "text/Encoding.h"
#include "text/RepLib.h"
#include "text/SystemVariables.h"

namespace {

// A file "report.final.txt" of 11 bytes last written 2021-03-04 05:06:07 UTC.
class SystemVariablesTest : public testing::Test {
protected:
    SystemVariablesTest() {
        path_ = dir_.Write("docs/report.final.txt", "hello world");
        // The epoch of the file clock is up to the library, so the Unix seconds are converted with
        // from_sys and not used directly.
        std::filesystem::last_write_time(
            path_, std::filesystem::file_time_type::clock::from_sys(
                       std::chrono::sys_seconds(std::chrono::seconds(1614834367))));
        file_ = FromUtf8(path_);
        dirName_ = FromUtf8(dir_.File("docs"));
    }

    PString Expand(PStringView text) {
        return ExpandSystemVariables(text, file_, runStart_, today_);
    }

    TempDir dir_;
    std::string path_;
    PString file_, dirName_;
    // A run that started before midnight and is expanded after it.
    TDateTime runStart_ = EncodeDateTime(2024, 12, 31, 23, 59, 58);
    // Only five seconds later, yet day, month and year all differ from the run start, so a mix-up
    // shows in each date part.
    TDateTime today_ = EncodeDateTime(2025, 1, 1, 0, 0, 3);
};

struct TokenCase {
    const char* name;
    const PChar* text;
    const PChar* expected;  // "<DIR>" stands for the file's folder
};

class TokenTable : public SystemVariablesTest, public testing::WithParamInterface<TokenCase> {};

TEST_P(TokenTable, Expands) {
    PString expected = GetParam().expected;
    const PString marker = PL("<DIR>");
    // The temporary folder is known only at run time, so the table holds a marker for it. One
    // replacement is enough, as no row has the marker twice.
    if (size_t pos = expected.find(marker); pos != PString::npos)
        expected.replace(pos, marker.size(), dirName_);
    EXPECT_EQ(Expand(GetParam().text), expected);
}

// The full current date and time come from the run start, but year, month and day on their own
// come from today: 31.12.2024 against 2025/01/01. The extension starts at the last dot and
// includes it. A token needs no word end behind it, so @svFILEDIRX gives the folder followed by X.
INSTANTIATE_TEST_SUITE_P(
    SystemVariables, TokenTable,
    testing::Values(
        TokenCase{"FullFileName", PL("@svFULLFILENAME"), PL("<DIR>/report.final.txt")},
        TokenCase{"NameWithExt", PL("[@svFILENAMEWITHEXT]"), PL("[report.final.txt]")},
        TokenCase{"Directory", PL("@svFILEDIR"), PL("<DIR>")},
        TokenCase{"NameNoExt", PL("@svFILENAMENOEXT"), PL("report.final")},
        TokenCase{"Extension", PL("@svFILEEX"), PL(".txt")},
        TokenCase{"Size", PL("@svFILESIZE bytes"), PL("11 bytes")},
        TokenCase{"SizeLowerCaseUntouched", PL("@svfilesize"), PL("@svfilesize")},
        TokenCase{"ModifyDate", PL("@svFILEMODIFYDATE"), PL("04.03.2021")},
        TokenCase{"ModifyParts", PL("@svFILEMODIFYYEAR-@svFILEMODIFYMONTH-@svFILEMODIFYDAY"),
                  PL("2021-03-04")},
        TokenCase{"CurrentDateIsRunStart", PL("@svCURRENTDATE"), PL("31.12.2024")},
        TokenCase{"CurrentPartsAreToday", PL("@svCURRENTYEAR/@svCURRENTMONTH/@svCURRENTDAY"),
                  PL("2025/01/01")},
        TokenCase{"CurrentTimeIsRunStart", PL("@svCURRENTTIME"), PL("23:59:58")},
        TokenCase{"EveryOccurrence", PL("@svFILEEX@svFILEEX x @svFILEEX"), PL(".txt.txt x .txt")},
        TokenCase{"UnknownTokenKept", PL("@svNOTHING @sv"), PL("@svNOTHING @sv")},
        TokenCase{"PrefixTokenNotConfused", PL("@svFILENAMENOEXT@svFILEDIRX"),
                  PL("report.final<DIR>X")}),
    [](const testing::TestParamInfo<TokenCase>& i) { return std::string(i.param.name); });

TEST_F(SystemVariablesTest, TextWithoutTokenNeedsNoFile) {
    const PString missing = FromUtf8(dir_.File("gone/none.txt"));
    // Capital @SV does not start a token, so the text comes back unchanged although the file does
    // not exist.
    EXPECT_EQ(ExpandSystemVariables(PL("plain @SV text"), missing, runStart_),
              PL("plain @SV text"));
    EXPECT_EQ(ExpandSystemVariables(PL(""), missing, runStart_), PL(""));
}

TEST_F(SystemVariablesTest, MissingFileGivesZeroFacts) {
    const PString missing = FromUtf8(dir_.File("gone/none"));
    // A missing file counts as size 0 and modify time 0, and time 0 is 30.12.1899, which also
    // supplies the three date parts. The extension is empty because the name has no dot.
    EXPECT_EQ(ExpandSystemVariables(PL("@svFILESIZE|@svFILEMODIFYDATE|@svFILEMODIFYYEAR|"
                                       "@svFILEMODIFYMONTH|@svFILEMODIFYDAY|[@svFILEEX]"),
                                    missing, runStart_, today_),
              PL("0|30.12.1899|1899|12|30|[]"));
}

TEST_F(SystemVariablesTest, ValuesAreOpenToLaterTokens) {
    // A file name that holds a later token is changed by it.
    const std::string odd = dir_.Write("@svFILEEX.dat", "x");
    // The first replacement gives @svFILEEX.dat, and the later extension token in it then becomes
    // .dat, which doubles the ending.
    EXPECT_EQ(ExpandSystemVariables(PL("@svFILENAMEWITHEXT"), FromUtf8(odd), runStart_, today_),
              PL(".dat.dat"));
}

TEST_F(SystemVariablesTest, EachFileGetsItsOwnName) {
    const std::string other = dir_.Write("docs/summary.md", "x");
    EXPECT_EQ(Expand(PL("@svFILENAMENOEXT")), PL("report.final"));
    EXPECT_EQ(ExpandSystemVariables(PL("@svFILENAMENOEXT"), FromUtf8(other), runStart_, today_),
              PL("summary"));
}

TEST_F(SystemVariablesTest, TodayIsReadAtTheCall) {
    // Without the last argument today is taken from the clock, even though the run start is 0.
    const PString year = ExpandSystemVariables(PL("@svCURRENTYEAR"), file_, 0);
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(NowDateTime(), y, mo, d, h, mi, s, ms);
    EXPECT_EQ(year, FromAscii(std::to_string(y)));
    // With a run start of 0 the run's date is the epoch, not today.
    EXPECT_EQ(ExpandSystemVariables(PL("@svCURRENTDATE @svCURRENTTIME"), file_, 0),
              PL("30.12.1899 00:00:00"));
}

// Replacement follows the table order, so the order is part of the contract. If @svAB came after
// @svA, the text @svAB would turn into the value of @svA followed by B. The loop tests each pair
// for this; rfind with position 0 looks for a match at the very start only.
TEST(SystemVariables, MenuTableInReplacementOrder) {
    const auto& vars = SystemVariables();
    ASSERT_EQ(vars.size(), 15u);
    EXPECT_STREQ(vars.front().Token, "@svFULLFILENAME");
    EXPECT_STREQ(vars.front().MenuCaption, "Full File Name");
    EXPECT_STREQ(vars[4].Token, "@svFILEEX");
    EXPECT_STREQ(vars[4].MenuCaption, "File Extension");
    EXPECT_STREQ(vars.back().Token, "@svCURRENTTIME");
    EXPECT_STREQ(vars.back().MenuCaption, "Current Time");
    // A token that begins another must come after it, or it would eat its start.
    for (size_t i = 0; i < vars.size(); ++i)
        for (size_t j = i + 1; j < vars.size(); ++j)
            EXPECT_NE(std::string(vars[j].Token).rfind(vars[i].Token, 0), 0u)
                << vars[i].Token << " is a prefix of the later " << vars[j].Token;
}

}  // namespace
