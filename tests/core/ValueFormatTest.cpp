/*
 * Checks the conversion between doubles and text, steered by a mask that says whether the value is
 * a number, a date or a part of one. Dates are doubles too: whole days from 30.12.1899 with the
 * time as the fraction of a day, so one pair of functions, FormatValue and ParseValue, serves both
 * kinds. Most checks are tables whose rows run through one test body each, and the parse tests
 * format their result again to compare it. Integer parsing, the date helpers, the ready-made date
 * texts and the file sizes follow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "search/DateTexts.h"
#include "text/Encoding.h"
#include "text/RepLib.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The expected text is plain ASCII and is converted with FromAscii before comparing, so one table
// serves either character type.
struct FormatCase {
    const char* name;
    double value;
    const char* mask;
    const char* expected;
};

// Used for both the number and the date table. gtest accepts letters, digits and underscores in
// these names and wants them unique within one instantiation.
std::string FormatName(const testing::TestParamInfo<FormatCase>& i) { return i.param.name; }

class FormatValueTable : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatValueTable, Formats) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatValue(c.value, c.mask), FromAscii(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, FormatValueTable,
    testing::Values(
        FormatCase{"N_Grouped", 1234567.5, "N", "1.234.567,5"}, FormatCase{"N_Zero", 0, "N", "0"},
        FormatCase{"N_ThreeDigits", 123, "N", "123"},
        FormatCase{"N_FourDigits", 1234, "N", "1.234"},
        FormatCase{"N_NegativeRoundsFraction", -1234.5678, "N", "-1.234,568"},
        FormatCase{"N_TrailingZerosDropped", 2.5, "N", "2,5"},
        FormatCase{"N_FractionCarriesIntoWhole", 999.9996, "N", "1.000"},
        FormatCase{"N_TinyNegativeIsZero", -0.0004, "N", "0"},
        FormatCase{"R_FourteenDecimals", 1.0 / 3.0, "R", "0,33333333333333"},
        FormatCase{"R_Short", 0.1, "R", "0,1"}, FormatCase{"S_DropsFraction", 1234.9, "S", "1.234"},
        FormatCase{"S_Negative", -1234.9, "S", "-1.234"},
        FormatCase{"I_HalfToEvenDown", 2.5, "I", "2"}, FormatCase{"I_HalfToEvenUp", 3.5, "I", "4"},
        FormatCase{"I_NoGrouping", 1234567.2, "I", "1234567"},
        FormatCase{"I_Negative", -7.6, "I", "-8"},
        FormatCase{"C_TwoDecimals", 1234.5, "C", "1.234,50"}, FormatCase{"C_Zero", 0, "C", "0,00"},
        FormatCase{"C_Negative", -1234567.891, "C", "-1.234.567,89"},
        FormatCase{"Pad_KeepsLastDigits", 1234567, "NNNNNN", "234567"},
        FormatCase{"Pad_FillsZeros", 42, "NNNNNN", "000042"},
        FormatCase{"Pad_Rounds", 7.5, "NN", "08"}, FormatCase{"Pad_Negative", -5, "NNN", "-005"},
        FormatCase{"Huge_N", 1e20, "N", "100.000.000.000.000.000.000"},
        FormatCase{"Huge_I", 1e20, "I", "100000000000000000000"},
        FormatCase{"Huge_Pad", 1e20, "NNNN", "0000"}, FormatCase{"NaN_N", kNaN, "N", "NAN"},
        FormatCase{"NaN_Pad", kNaN, "NNNNNN", "NAN"}, FormatCase{"Inf_I", kInf, "I", "INF"},
        FormatCase{"NegInf_C", -kInf, "C", "-INF"}, FormatCase{"NegInf_R", -kInf, "R", "-INF"}),
    FormatName);

// 28 February 2007 10:05:09.123.
const double kSample = EncodeDateTime(2007, 2, 28, 10, 5, 9, 123);

// Zero counts as an empty date under masks with day, month and year and gives underscores, one of
// them for the blank before the time; under GGAA or SADASN it is the real moment 30.12. or
// 00:00:00. A mask of a single part takes the value as a plain number: 12345 under YYYY gives
// "2345", and 4.5 under SA rounds to even, "04". SL joins seconds and milliseconds, 9.123 s giving
// "9123". Rounding up the last millisecond of 2007 has to carry through every field into 2008.
INSTANTIATE_TEST_SUITE_P(
    Dates, FormatValueTable,
    testing::Values(
        FormatCase{"Full", kSample, "GGAAYYYYSADASN", "28.02.2007 10:05:09"},
        FormatCase{"Date", kSample, "GGAAYYYY", "28.02.2007"},
        FormatCase{"ShortYear", kSample, "GGAAYY", "28.02.07"},
        FormatCase{"DayMonth", kSample, "GGAA", "28.02"},
        FormatCase{"MonthShortYear", kSample, "AAYY", "02.07"},
        FormatCase{"MonthYear", kSample, "AAYYYY", "02.2007"},
        FormatCase{"HourMinute", kSample, "SADA", "10:05"},
        FormatCase{"MinuteSecond", kSample, "DASN", "05:09"},
        FormatCase{"Time", kSample, "SADASN", "10:05:09"},
        FormatCase{"Milliseconds", kSample, "SL", "9123"},
        FormatCase{"Zero_Full", 0, "GGAAYYYYSADASN", "__.__._______:__:__"},
        FormatCase{"Zero_Date", 0, "GGAAYYYY", "__.__.____"},
        FormatCase{"Zero_ShortYear", 0, "GGAAYY", "__.__.__"},
        FormatCase{"Zero_DayMonthIsEpoch", 0, "GGAA", "30.12"},
        FormatCase{"Zero_Time", 0, "SADASN", "00:00:00"}, FormatCase{"Zero_Part", 0, "GG", "00"},
        FormatCase{"Zero_Year", 0, "YYYY", "0000"}, FormatCase{"Zero_Milliseconds", 0, "SL", "0"},
        FormatCase{"Part_Padded", 5, "GG", "05"},
        FormatCase{"Part_LastTwoDigits", 2007, "YY", "07"},
        FormatCase{"Part_Rounded", 4.5, "SA", "04"}, FormatCase{"Year_Padded", 7, "YYYY", "0007"},
        FormatCase{"Year_LastFourDigits", 12345, "YYYY", "2345"},
        FormatCase{"BeforeEpoch", -1.25, "GGAAYYYYSADASN", "29.12.1899 06:00:00"},
        FormatCase{"MillisecondCarriesIntoNextYear",
                   EncodeDateTime(2007, 12, 31, 23, 59, 59, 999) + 0.0006 / 86400, "GGAAYYYYSADASN",
                   "01.01.2008 00:00:00"},
        FormatCase{"LeapDay", EncodeDateTime(2000, 2, 29), "GGAAYYYY", "29.02.2000"},
        FormatCase{"FarFuture", EncodeDateTime(9999, 12, 31, 23, 59, 59), "GGAAYYYYSADASN",
                   "31.12.9999 23:59:59"},
        FormatCase{"NaN_Date", kNaN, "GGAAYYYYSADASN", "NAN"},
        FormatCase{"Inf_Part", kInf, "GG", "INF"}),
    FormatName);

// These values lie far outside the calendar, or so close to zero that a comparison with 0 misses
// them. The text itself is left open; it just has to be there.
TEST(ValueFormat, OutOfRangeDatesDoNotCrash) {
    for (double v : {1e300, -1e300, 1e15, -1e15, std::numeric_limits<double>::denorm_min()})
        for (const char* mask : {"GGAAYYYYSADASN", "SL", "AAYYYY", "GG", "YYYY", "NNNNNNNNNN"})
            EXPECT_FALSE(FormatValue(v, mask).empty()) << v << " " << mask;
}

// ---- Parsing -----------------------------------------------------------------------

struct ParseCase {
    const char* name;
    const PChar* text;
    double expected;
};

class ParseNumberTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTable, ParsesLeniently) {
    const ParseCase& c = GetParam();
    for (const char* mask : {"N", "R", "S", "I", "C"}) {
        const auto v = ParseValue(c.text, mask);
        ASSERT_TRUE(v.has_value());
        EXPECT_DOUBLE_EQ(*v, c.expected) << mask;
    }
}

// Digits are gathered in order and other characters skipped, dots included, so "1.5" is 15. The
// first comma starts the fraction and later ones are ignored: "1,2,3" is 1.23. A minus anywhere
// makes the number negative, so "1-2,5" is -12.5.
INSTANTIATE_TEST_SUITE_P(
    ValueFormat, ParseNumberTable,
    testing::Values(ParseCase{"GroupedWithFraction", PL("1.234,5"), 1234.5},
                    ParseCase{"StrayLettersAndBlanks", PL("12 ab 3"), 123},
                    ParseCase{"TrailingMinus", PL("7-"), -7}, ParseCase{"Empty", PL(""), 0},
                    ParseCase{"NoDigits", PL("abc"), 0}, ParseCase{"OnlyComma", PL(","), 0},
                    ParseCase{"LeadingComma", PL(",25"), 0.25},
                    ParseCase{"SecondCommaIgnored", PL("1,2,3"), 1.23},
                    ParseCase{"DotIsNoDecimal", PL("1.5"), 15},
                    ParseCase{"MinusInside", PL("1-2,5"), -12.5}),
    [](const testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

// An exact half goes to the even neighbour on both sides of zero, 2,5 to 2 and -3,5 to -4, while
// 2,51 is past the half and goes up.
TEST(ValueFormat, ParseIntHalvesToEven) {
    EXPECT_EQ(ParseInt(PL("2,5")), 2);
    EXPECT_EQ(ParseInt(PL("3,5")), 4);
    EXPECT_EQ(ParseInt(PL("0,5")), 0);
    EXPECT_EQ(ParseInt(PL("-2,5")), -2);
    EXPECT_EQ(ParseInt(PL("-3,5")), -4);
    EXPECT_EQ(ParseInt(PL("2,51")), 3);
    EXPECT_EQ(ParseInt(PL("9,9999")), 10);
    EXPECT_EQ(ParseInt(PL("size: 1.024 Kb")), 1024);
    EXPECT_EQ(ParseInt(PL("")), 0);
    EXPECT_EQ(ParseInt(PL("x")), 0);
}

TEST(ValueFormat, ParseIntSaturatesOnHugeNumbers) {
    // 400 digits exceed the range of a double as well as that of int64_t, so the result has to
    // stop at the limits.
    const PString nines(400, PChar('9'));
    EXPECT_EQ(ParseInt(nines), INT64_MAX);
    EXPECT_EQ(ParseInt(PL("-") + nines), INT64_MIN);
    // As a fraction the same digits are just below 1 and round up to it.
    EXPECT_EQ(ParseInt(PL("0,") + nines), 1);
    // Leading zeros add length but no size, so the number of digits alone must not trigger the
    // limit.
    PString zerosThenSeven(400, PChar('0'));
    zerosThenSeven += PL("7");  // appended in place: GCC 12 misreads operator+ here
    EXPECT_EQ(ParseInt(zerosThenSeven), 7);
}

// The mask steers the parsing; the result is checked under the full mask, so a time that the text
// lacks shows up as 00:00:00.
struct DateParseCase {
    const char* name;
    const PChar* text;
    const char* mask;
    const char* expected;  // as "GGAAYYYYSADASN", or "" for no date
};

class ParseDateTable : public testing::TestWithParam<DateParseCase> {};

TEST_P(ParseDateTable, Parses) {
    const DateParseCase& c = GetParam();
    const auto v = ParseValue(c.text, c.mask);
    // An empty expectation asks for no value at all, which is different from the value 0 of an
    // empty date.
    if (*c.expected == 0) {
        EXPECT_FALSE(v.has_value());
        return;
    }
    // This has to be an ASSERT, because the next step dereferences the optional, which is
    // undefined when it is empty.
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(FormatValue(*v, "GGAAYYYYSADASN"), FromAscii(c.expected));
}

// Digits fill the fields in order, whatever separates them. Fields out of range are clamped:
// 99.99.2020 99:99:99 becomes 31.12.2020 23:59:59. Under the full mask 30.02.2008 goes to the 28th
// although 29.02.2008 is kept, while GGAAYYYY takes 31.02.2008 to the 29th. 1900 is no leap year.
// A year that is zero or missing gives no value.
INSTANTIATE_TEST_SUITE_P(
    ValueFormat, ParseDateTable,
    testing::Values(
        DateParseCase{"Plain", PL("15.06.2021 13:14:15"), "GGAAYYYYSADASN", "15.06.2021 13:14:15"},
        DateParseCase{"OnlyDigitsCount", PL("15/06/2021 T13-14-15"), "GGAAYYYYSADASN",
                      "15.06.2021 13:14:15"},
        DateParseCase{"Feb31ToFeb28", PL("31.02.2007 10:00:00"), "GGAAYYYYSADASN",
                      "28.02.2007 10:00:00"},
        DateParseCase{"Feb30LeapYearTo28", PL("30.02.2008 00:00:00"), "GGAAYYYYSADASN",
                      "28.02.2008 00:00:00"},
        DateParseCase{"Feb29LeapYearKept", PL("29.02.2008 00:00:00"), "GGAAYYYYSADASN",
                      "29.02.2008 00:00:00"},
        DateParseCase{"Feb29CommonYear", PL("29.02.2007 01:02:03"), "GGAAYYYYSADASN",
                      "28.02.2007 01:02:03"},
        DateParseCase{"Feb29Year1900", PL("29.02.1900 00:00:00"), "GGAAYYYYSADASN",
                      "28.02.1900 00:00:00"},
        DateParseCase{"April31", PL("31.04.2020 00:00:00"), "GGAAYYYYSADASN",
                      "30.04.2020 00:00:00"},
        DateParseCase{"EverythingClamped", PL("99.99.2020 99:99:99"), "GGAAYYYYSADASN",
                      "31.12.2020 23:59:59"},
        DateParseCase{"DayZeroIsOne", PL("00.05.2020 00:00:00"), "GGAAYYYYSADASN",
                      "01.05.2020 00:00:00"},
        DateParseCase{"MissingTime", PL("15.06.2021"), "GGAAYYYYSADASN", "15.06.2021 00:00:00"},
        DateParseCase{"YearZeroFails", PL("01.01.0000 00:00:00"), "GGAAYYYYSADASN", ""},
        DateParseCase{"MissingYearFails", PL("5"), "GGAAYYYYSADASN", ""},
        DateParseCase{"DateMaskFeb31ToLastDay", PL("31.02.2008"), "GGAAYYYY",
                      "29.02.2008 00:00:00"},
        DateParseCase{"DateMaskIgnoresTime", PL("15.06.2021 13:14:15"), "GGAAYYYY",
                      "15.06.2021 00:00:00"},
        DateParseCase{"TimeMask", PL("10:20:30"), "SADASN", "30.12.1899 10:20:30"}),
    [](const testing::TestParamInfo<DateParseCase>& i) { return std::string(i.param.name); });

TEST(ValueFormat, ParseTimeAndPlaceholders) {
    // A time alone is a fraction of day 0: 10:20:30 is 37230 of 86400 seconds.
    EXPECT_DOUBLE_EQ(*ParseValue(PL("10:20:30"), "SADASN"), (10 * 3600 + 20 * 60 + 30) / 86400.0);
    // Each field is clamped by itself, with no carry: 25 hours become 23 and 61 minutes 59.
    EXPECT_EQ(FormatValue(*ParseValue(PL("25:61:61"), "SADASN"), "SADASN"), PL("23:59:59"));
    // The empty placeholders and empty texts read as the value 0.
    EXPECT_EQ(ParseValue(FormatValue(0, "GGAAYYYYSADASN"), "GGAAYYYYSADASN"), 0.0);
    // Placeholders hold no digits and read as 0, so an empty date survives the trip through text.
    // A text such as "5", with a digit but no year, gives no value instead.
    EXPECT_EQ(ParseValue(FormatValue(0, "GGAAYYYY"), "GGAAYYYY"), 0.0);
    EXPECT_EQ(ParseValue(PL(""), "SADASN"), 0.0);
}

TEST(ValueFormat, DateTextRoundTrips) {
    // The values cover the end of a century, a leap day, the first day of year 1 and a negative
    // value with a time. The mask stops at seconds, so the texts are compared and not the doubles.
    for (double v : {EncodeDateTime(1999, 12, 31, 23, 59, 59), EncodeDateTime(2024, 2, 29, 0, 0, 1),
                     EncodeDateTime(1, 1, 1), EncodeDateTime(1899, 12, 29, 12, 0, 0)}) {
        const PString text = FormatValue(v, "GGAAYYYYSADASN");
        const auto back = ParseValue(text, "GGAAYYYYSADASN");
        ASSERT_TRUE(back.has_value()) << ToUtf8(text);
        EXPECT_EQ(FormatValue(*back, "GGAAYYYYSADASN"), text);
    }
}

TEST(ValueFormat, DateTimeHelpers) {
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30), 0);
    // 25569 is the number of days from 30.12.1899 to the Unix epoch, the offset between both time
    // scales.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1970, 1, 1), 25569);
    // Before day 0 the fraction still counts forward from midnight: day -1 at 6 o'clock is -1.25,
    // not -0.75.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6), -1.25);
    EXPECT_DOUBLE_EQ(UnixToDateTime(0), 25569);
    EXPECT_DOUBLE_EQ(DateTimeToUnix(UnixToDateTime(1614834367)), 1614834367);
    int y, mo, d, h, mi, s, ms;
    // This time of day has no exact binary fraction, so the decoder must round to get the 16
    // milliseconds back.
    DecodeDateTime(EncodeDateTime(2024, 2, 29, 13, 14, 15, 16), y, mo, d, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}),
              (std::vector<int>{2024, 2, 29, 13, 14, 15, 16}));
    // The wide bounds check the scale: Unix seconds would lie far above the day number of the year
    // 2200.
    const double now = NowDateTime();
    EXPECT_GT(now, EncodeDateTime(2020, 1, 1));
    EXPECT_LT(now, EncodeDateTime(2200, 1, 1));
}

// The date and time texts of result rows and reports: two-digit day, month, hour,
// minute and second, four-digit year, each zero-padded.
TEST(ValueFormat, DateAndTimeTexts) {
    // The combined text leaves the time out at midnight, so 29.02.2024 00:00:00 reads
    // "29.02.2024". Milliseconds do not appear in any of the three.
    const struct {
        double value;
        const char *date, *time, *both;
    } cases[] = {
        {EncodeDateTime(2024, 2, 29, 13, 14, 15, 16), "29.02.2024", "13:14:15",
         "29.02.2024 13:14:15"},
        {EncodeDateTime(2024, 2, 29), "29.02.2024", "00:00:00", "29.02.2024"},
        {EncodeDateTime(1, 1, 1, 0, 0, 1), "01.01.0001", "00:00:01", "01.01.0001 00:00:01"},
        {EncodeDateTime(9999, 12, 31, 23, 59, 59), "31.12.9999", "23:59:59", "31.12.9999 23:59:59"},
        {-1.25, "29.12.1899", "06:00:00", "29.12.1899 06:00:00"},
    };
    for (const auto& c : cases) {
        // The rows share the same assertions, so the trace tells which one failed.
        SCOPED_TRACE(c.both);
        EXPECT_EQ(FromAscii(c.date), ShortDateText(c.value));
        EXPECT_EQ(FromAscii(c.time), TimeOfDayText(c.value));
        EXPECT_EQ(FromAscii(c.both), DefaultDateTimeText(c.value));
    }
}

// ---- Sizes -------------------------------------------------------------------------

struct SizeCase {
    const char* name;
    int64_t bytes;
    const char* expected;
};

class SizeTextTable : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeTextTable, Formats) {
    EXPECT_EQ(SizeText(GetParam().bytes), FromAscii(GetParam().expected));
}

// Units step by 1024 up to Gb, with at most two decimals and no trailing zeros: 1234 / 1024 is
// 1.205 and gives "1,21 Kb". The unit is chosen before rounding, so 1048575 stays below 1 Mb and
// reads "1024 Kb". Gb is the last unit, however large the number gets, and a negative size stays
// in bytes.
INSTANTIATE_TEST_SUITE_P(
    ValueFormat, SizeTextTable,
    testing::Values(SizeCase{"Zero", 0, "0 bytes"}, SizeCase{"BelowKb", 1023, "1023 bytes"},
                    SizeCase{"Negative", -5, "-5 bytes"}, SizeCase{"OneKb", 1024, "1 Kb"},
                    SizeCase{"HalfKb", 1536, "1,5 Kb"}, SizeCase{"TwoDecimals", 1234, "1,21 Kb"},
                    SizeCase{"RoundsUpInUnit", 1048575, "1024 Kb"},
                    SizeCase{"OneMb", 1048576, "1 Mb"}, SizeCase{"OneGb", 1073741824, "1 Gb"},
                    SizeCase{"QuarterGb", 2415919104LL, "2,25 Gb"},
                    SizeCase{"Largest", INT64_MAX, "8589934592 Gb"}),
    [](const testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

}  // namespace
