/*
 * Tests the helpers of text/RepLib.h: field and character escapes, separated fields, yes/no flags,
 * file masks, hex data, path splitting and shortening, padding, and file facts. Table suites hold
 * a case struct with plain input and expected output, pass each row through one TEST_P body, and
 * take the test name from the row's name. Escape tests run text through the writing and the
 * reading function, so a change to one side shows up against the other. File tests work on real
 * files in a TempDir and share nothing between tests. Literals go through PL or FromUtf8, so the
 * same cases serve both character widths selected by PLUREVO_UNICODE.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "TempDir.h"
#include "text/Encoding.h"
#include "text/RepLib.h"

namespace {

struct TextCase {
    // Becomes the gtest test name, which must be unique within the suite and made of letters,
    // digits and underscores.
    const char* name;
    const PChar* input;
    const PChar* expected;
};

std::string NameOf(const testing::TestParamInfo<TextCase>& info) { return info.param.name; }

// ---- Record field escapes ----------------------------------------------------------

class EscapeFieldTable : public testing::TestWithParam<TextCase> {};

// Each row is tested three ways: the exact escaped text, the absence of raw separators in it, and
// the way back to the input. A row fits here only if its input survives the round trip; text
// holding "$+35" does not and has its own test below.
TEST_P(EscapeFieldTable, EscapesAndRoundTrips) {
    const TextCase& c = GetParam();
    const PString escaped = EscapeField(c.input);
    EXPECT_EQ(escaped, c.expected);
    // "#" is absent from this list because it starts the escapes themselves: ";" becomes "#59", so
    // escaped text may well hold it.
    for (PChar raw : PStringView(PL(";\r\n\"'=,.")))
        EXPECT_EQ(escaped.find(raw), PString::npos) << "raw character left: " << int(raw);
    EXPECT_EQ(UnescapeField(escaped), c.input);
}

// An escape is "#" plus the decimal character code, so CR LF gives "#13#10". A "#" in the input is
// written "$+35" instead of "#35". That keeps user text "#46" apart from an escaped dot: it is
// stored as "$+3546", and reading turns "$+35" into "#" without then taking the resulting "#46"
// for a dot.
INSTANTIATE_TEST_SUITE_P(
    RepLib, EscapeFieldTable,
    testing::Values(TextCase{"Empty", PL(""), PL("")}, TextCase{"Plain", PL("abc"), PL("abc")},
                    TextCase{"Hash", PL("a#b"), PL("a$+35b")},
                    TextCase{"LineBreakSemicolonHash", PL("x\r\ny;#"), PL("x#13#10y#59$+35")},
                    TextCase{"EveryCharacter", PL("#.,\r\n;\"'="),
                             PL("$+35#46#44#13#10#59#34#39#61")},
                    TextCase{"EscapeLookalikeSurvives", PL("#46"), PL("$+3546")},
                    TextCase{"DollarPlusAlone", PL("$+3"), PL("$+3")}),
    NameOf);

class UnescapeFieldTable : public testing::TestWithParam<TextCase> {};

// These inputs need not be something EscapeField would write, so this direction is tested alone.
TEST_P(UnescapeFieldTable, Restores) {
    EXPECT_EQ(UnescapeField(GetParam().input), GetParam().expected);
}

// Reading is lenient: "#12" is not a code in use and "#4" is too short, so both stay as they are
// and no error is raised. In the mixed row "#46", "#61", "#59" and "$+35" give ".", "=", ";" and
// "#".
INSTANTIATE_TEST_SUITE_P(RepLib, UnescapeFieldTable,
                         testing::Values(TextCase{"HashEscapeBeforeDigits", PL("$+3546"),
                                                  PL("#46")},
                                         TextCase{"UnknownCodeKept", PL("#12#4"), PL("#12#4")},
                                         TextCase{"TruncatedAtEnd", PL("a#4"), PL("a#4")},
                                         TextCase{"DollarEscapeAtEnd", PL("a$+35"), PL("a#")},
                                         TextCase{"Mixed", PL("a#46b#61#59$+35"), PL("a.b=;#")}),
                         NameOf);

TEST(RepLib, TextHoldingDollarEscapeComesBackWithHash) {
    // The documented loss: "$+35" written by the user reads back as "#".
    EXPECT_EQ(UnescapeField(EscapeField(PL("a$+35b"))), PL("a#b"));
}

// ---- Character-code escapes --------------------------------------------------------

TEST(RepLib, EscapeCharsCodeRanges) {
    // Builds a string of one character from its code, so that codes without a printable form can
    // be tested too.
    auto one = [](unsigned code) { return EscapeChars(PString(1, static_cast<PChar>(code))); };
    // The code is padded to two digits, because the reader expects exactly two after the "#".
    EXPECT_EQ(one(0), PL("#00"));
    EXPECT_EQ(one(31), PL("#31"));
    EXPECT_EQ(one(' '), PL(" "));
    EXPECT_EQ(one('#'), PL("#35"));
    EXPECT_EQ(one('/'), PL("#47"));
    EXPECT_EQ(one('0'), PL("0"));
    EXPECT_EQ(one(':'), PL("#58"));
    EXPECT_EQ(one('@'), PL("#64"));
    EXPECT_EQ(one('A'), PL("A"));
    EXPECT_EQ(one('['), PL("#91"));
    EXPECT_EQ(one('`'), PL("#96"));
    EXPECT_EQ(one('z'), PL("z"));
    // Codes from 100 up do not fit two digits, so these are written 58 lower: 123 - 58 = 65 for
    // "{" and 127 - 58 = 69. The numbers are free for this because the letters that own them, such
    // as "A" with code 65, are left unescaped.
    EXPECT_EQ(one('{'), PL("#65"));
    EXPECT_EQ(one(127), PL("#69"));
    // 128 and 254 pass through unchanged, while 255 in the same upper half is written as "#99".
    EXPECT_EQ(one(128), PString(1, static_cast<PChar>(128)));
    EXPECT_EQ(one(254), PString(1, static_cast<PChar>(254)));
    EXPECT_EQ(one(255), PL("#99"));
}

// Puts all 256 codes into one string, so two codes sharing an escape, or an escape running into
// the character after it, would break the comparison at the end.
TEST(RepLib, EscapeCharsRoundTripsEveryCode) {
    PString all;
    for (unsigned code = 0; code < 256; ++code) all.push_back(static_cast<PChar>(code));
#if PLUREVO_UNICODE
    all += u"\u20AC\u4E2D";  // units above 255 stand for themselves
#endif
    const PString escaped = EscapeChars(all);
    for (PChar c : escaped) {
        // PChar may be a signed type. Without the unsigned step, code 255 would widen from -1 to a
        // huge number and the test for 255 below could not catch it.
        const unsigned code = static_cast<std::make_unsigned_t<PChar>>(c);
        EXPECT_FALSE(code < 32 || code == 127 || code == 255 || c == ';' || c == '\\')
            << "unescaped code " << code;
    }
    EXPECT_EQ(UnescapeChars(escaped), all);
}

// A "#" without two digits after it stands for itself, and reading goes on with the next
// character. In "##35" the first "#" is therefore kept and the second starts a valid escape, which
// gives "##".
TEST(RepLib, UnescapeCharsKeepsHashWithoutTwoDigits) {
    EXPECT_EQ(UnescapeChars(PL("#")), PL("#"));
    EXPECT_EQ(UnescapeChars(PL("#4")), PL("#4"));
    EXPECT_EQ(UnescapeChars(PL("#x1#35")), PL("#x1#"));
    EXPECT_EQ(UnescapeChars(PL("##35")), PL("##"));
    EXPECT_EQ(UnescapeChars(PL("#50")), PL("2"));  // any code, even one never escaped
}

// ---- Fields and flags --------------------------------------------------------------

TEST(RepLib, TakeFieldConsumesUpToSeparator) {
    PString source = PL("a;;b c;");
    EXPECT_EQ(TakeField(source), PL("a"));
    EXPECT_EQ(source, PL(";b c;"));
    EXPECT_EQ(TakeField(source), PL(""));
    EXPECT_EQ(TakeField(source), PL("b c"));
    EXPECT_EQ(source, PL(""));
    EXPECT_EQ(TakeField(source), PL(""));
    PString last = PL("tail");
    EXPECT_EQ(TakeField(last), PL("tail"));
    EXPECT_TRUE(last.empty());
}

// Positions start at 1 and the text is left untouched. A position past the end, zero or a negative
// one gives an empty string, the same as a field that is really empty.
TEST(RepLib, FieldAtCountsFromOne) {
    const PStringView text = PL("a;bb;;d");
    EXPECT_EQ(FieldAt(text, 1), PL("a"));
    EXPECT_EQ(FieldAt(text, 2), PL("bb"));
    EXPECT_EQ(FieldAt(text, 3), PL(""));
    EXPECT_EQ(FieldAt(text, 4), PL("d"));
    EXPECT_EQ(FieldAt(text, 5), PL(""));
    EXPECT_EQ(FieldAt(text, 0), PL(""));
    EXPECT_EQ(FieldAt(text, -3), PL(""));
    // The separator can be replaced. The field after a trailing separator is empty, as is one past
    // the end.
    EXPECT_EQ(FieldAt(PL("x,y,"), 2, PChar(',')), PL("y"));
    EXPECT_EQ(FieldAt(PL("x,y,"), 3, PChar(',')), PL(""));
    EXPECT_EQ(FieldAt(PL(""), 1), PL(""));
}

TEST(RepLib, YesNoFlags) {
    EXPECT_EQ(YesNo(true), PL("Y"));
    EXPECT_EQ(YesNo(false), PL("N"));
    EXPECT_TRUE(IsYes(PL("Y")));
    EXPECT_TRUE(IsYes(PL("y")));
    // The flag must be exactly one letter, in either case. Blanks are not trimmed and longer words
    // do not count.
    for (const PChar* no : {PL(""), PL("N"), PL("YES"), PL(" Y"), PL("Y "), PL("1")})
        EXPECT_FALSE(IsYes(no)) << ToUtf8(no);
}

// ---- File masks --------------------------------------------------------------------

struct MaskCase {
    const char* name;
    const PChar* file;
    // One or more masks separated by ";"; the name matches if one of them does.
    const PChar* masks;
    bool matches;
};

class MaskTable : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskTable, Matches) {
    const MaskCase& c = GetParam();
    EXPECT_EQ(MatchesMaskList(c.file, c.masks), c.matches);
}

// Letter case is ignored, also inside sets, so "[!a]" rejects "A". "*ab?" against "abcabd" needs a
// second try: with the star empty, "ab?" covers "abc" and leaves "abd" over, so the star has to
// grow to "abc". Blanks in an entry are part of the mask: " *.cpp" needs a name that starts with a
// blank. Entries of blanks alone are dropped, so " ; ;" does not match even the empty name. "*.*"
// also accepts names without a dot.
INSTANTIATE_TEST_SUITE_P(
    RepLib, MaskTable,
    testing::Values(MaskCase{"StarAll", PL("report.txt"), PL("*"), true},
                    MaskCase{"StarExt", PL("report.txt"), PL("*.txt"), true},
                    MaskCase{"StarExtOther", PL("report.txt"), PL("*.doc"), false},
                    MaskCase{"StarDotStarIsEveryFile", PL("Makefile"), PL("*.*"), true},
                    MaskCase{"CaseInsensitive", PL("REPORT.TXT"), PL("*.txt"), true},
                    MaskCase{"QuestionIsOneChar", PL("a1.txt"), PL("a?.txt"), true},
                    MaskCase{"QuestionNotZeroChars", PL("a.txt"), PL("a?.txt"), false},
                    MaskCase{"StarMatchesEmpty", PL("a.txt"), PL("a*.txt"), true},
                    MaskCase{"StarBacktracks", PL("abcabd"), PL("*ab?"), true},
                    MaskCase{"StarBacktracksFails", PL("abcabe"), PL("*abd"), false},
                    MaskCase{"ManyStars", PL("x.tar.gz"), PL("*.*.*"), true},
                    MaskCase{"SetMember", PL("b.log"), PL("[abc].log"), true},
                    MaskCase{"SetNonMember", PL("d.log"), PL("[abc].log"), false},
                    MaskCase{"RangeCaseInsensitive", PL("Q7"), PL("[a-z][0-9]"), true},
                    MaskCase{"RangeOutside", PL("_7"), PL("[a-z][0-9]"), false},
                    MaskCase{"NegatedSet", PL("b"), PL("[!a]"), true},
                    MaskCase{"NegatedSetMember", PL("A"), PL("[!a]"), false},
                    MaskCase{"UnclosedBracketLiteral", PL("[x"), PL("[x"), true},
                    MaskCase{"SecondEntry", PL("a.cpp"), PL("*.h;*.cpp"), true},
                    MaskCase{"EntryWithBlanksAsWritten", PL("a.cpp"), PL("*.h; *.cpp"), false},
                    MaskCase{"BlankInNameMatchesBlankEntry", PL(" a.cpp"), PL("*.h; *.cpp"), true},
                    MaskCase{"BlankEntriesIgnored", PL(""), PL(" ; ;"), false},
                    MaskCase{"EmptyList", PL("a"), PL(""), false},
                    MaskCase{"EmptyNameStar", PL(""), PL("*"), true},
                    MaskCase{"StarsAloneAfterAnEntry", PL("a.cpp"), PL("*.h;**"), true},
                    MaskCase{"BlankBeforeStar", PL("a.cpp"), PL(" *"), false},
                    MaskCase{"ExactName", PL("readme"), PL("README"), true},
                    MaskCase{"LongerName", PL("readme.md"), PL("readme"), false}),
    [](const testing::TestParamInfo<MaskCase>& i) { return std::string(i.param.name); });

TEST(RepLib, MaskNonAsciiNamesIgnoreCase) {
    // "ÄRGER.TXT" against "ä*" and "[à-ÿ]*" in either program (Latin-1 letters exist
    // in the default code page).
    const PString name = FromUtf8("\xC3\x84RGER.TXT");
    EXPECT_TRUE(MatchesMaskList(name, FromUtf8("\xC3\xA4*.txt")));
    // The range runs from U+00E0 to U+00FF. The capital in the name is U+00C4, outside it, so this
    // matches only if case is folded before the range is compared.
    EXPECT_TRUE(MatchesMaskList(name, FromUtf8("[\xC3\xA0-\xC3\xBF]*")));
    EXPECT_FALSE(MatchesMaskList(name, FromUtf8("[!\xC3\xA4]*")));
#if PLUREVO_UNICODE
    // A character outside the BMP is one character for "?".
    EXPECT_TRUE(MatchesMaskList(u"a\U0001F600b", u"a?b"));
    // U+0416 and U+0436 are the capital and small form of one Cyrillic letter; the two "?" cover
    // the remaining two letters.
    EXPECT_TRUE(MatchesMaskList(u"\u0416\u0443\u043A.txt", u"\u0436??.TXT"));
#endif
}

// ---- Hex data ----------------------------------------------------------------------

TEST(RepLib, HexData) {
    // The length is given because the data starts with a zero byte, where a plain literal would
    // end.
    EXPECT_EQ(BytesToHex(std::string("\x00\x0f\xab\xff", 4)), "000FABFF");
    EXPECT_EQ(BytesToHex(""), "");
    // Lower-case digits count too ("41 42 43 20 c4 C4" lost its "c4").
    EXPECT_EQ(HexToBytes("41 42 4a"), std::string("ABJ", 3));
    EXPECT_EQ(HexToBytes("00FF"), std::string("\x00\xff", 2));
    EXPECT_EQ(HexToBytes("ff"), "\xff");
    EXPECT_EQ(HexToBytes("41 42 43 20 c4 C4"), "ABC \xc4\xc4");
    // The skipped "g" does not break the pair: "4" and "1" still join to 0x41, which is "A".
    EXPECT_EQ(HexToBytes("4g1"), "A");  // other characters are skipped
    EXPECT_EQ(HexToBytes(""), "");
    const std::string all = [] {
        std::string s;
        for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
        return s;
    }();
    EXPECT_EQ(HexToBytes(BytesToHex(all)), all);
}

// ---- Paths and widths --------------------------------------------------------------

TEST(RepLib, AddBackslashUsesSlash) {
    // The separator added is "/" despite the function's name, and one already present is not
    // doubled.
    EXPECT_EQ(AddBackslash(PL("/tmp")), PL("/tmp/"));
    EXPECT_EQ(AddBackslash(PL("/tmp/")), PL("/tmp/"));
    // An empty path stays empty by default, since a "/" would turn "no directory" into the root.
    // Passing true asks for that slash.
    EXPECT_EQ(AddBackslash(PL("")), PL(""));
    EXPECT_EQ(AddBackslash(PL(""), true), PL("/"));
    EXPECT_EQ(AddBackslash(PL("/"), true), PL("/"));
}

struct SplitCase {
    const char* name;
    // The whole input, then the four parts expected from it. In each row base plus ext gives file
    // again.
    const PChar *full, *dir, *file, *base, *ext;
};

class SplitTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, Splits) {
    const SplitCase& c = GetParam();
    const TSplitFileName s = SplitFileName(c.full);
    EXPECT_EQ(s.Dir, c.dir);
    EXPECT_EQ(s.Name, c.file);
    EXPECT_EQ(s.BaseName, c.base);
    EXPECT_EQ(s.Ext, c.ext);
}

// The extension starts at the last dot of the file name and includes it. A dot at the start of the
// name does not count, so ".profile" has none, while ".cfg.bak" splits into ".cfg" and ".bak". A
// lone trailing dot is an extension of its own. The directory loses its closing slash except at
// the root, where "/" is all there is.
INSTANTIATE_TEST_SUITE_P(
    RepLib, SplitTable,
    testing::Values(SplitCase{"Full", PL("/home/u/a.b.txt"), PL("/home/u"), PL("a.b.txt"),
                              PL("a.b"), PL(".txt")},
                    SplitCase{"NoExt", PL("/home/u/Makefile"), PL("/home/u"), PL("Makefile"),
                              PL("Makefile"), PL("")},
                    SplitCase{"DotInDirOnly", PL("/a.d/file"), PL("/a.d"), PL("file"), PL("file"),
                              PL("")},
                    SplitCase{"HiddenFile", PL("/h/.profile"), PL("/h"), PL(".profile"),
                              PL(".profile"), PL("")},
                    SplitCase{"HiddenWithExt", PL("/h/.cfg.bak"), PL("/h"), PL(".cfg.bak"),
                              PL(".cfg"), PL(".bak")},
                    SplitCase{"TrailingDot", PL("d/a."), PL("d"), PL("a."), PL("a"), PL(".")},
                    SplitCase{"AtRoot", PL("/a.txt"), PL("/"), PL("a.txt"), PL("a"), PL(".txt")},
                    SplitCase{"NoDir", PL("a.txt"), PL(""), PL("a.txt"), PL("a"), PL(".txt")},
                    SplitCase{"Empty", PL(""), PL(""), PL(""), PL(""), PL("")}),
    [](const testing::TestParamInfo<SplitCase>& i) { return std::string(i.param.name); });

TEST(RepLib, ShortenPathKeepsBothEnds) {
    const PString path = PL("/home/user/projects/plurevo/src/main.cpp");  // 40 characters
    EXPECT_EQ(ShortenPath(path, 40), path);
    // A width larger than the text returns it as is, with no filling.
    EXPECT_EQ(ShortenPath(path, 1000000), path);
    // k = 20 div 2 - 2 = 8: first 8, "...", last 9.
    EXPECT_EQ(ShortenPath(path, 20), PL("/home/us.../main.cpp"));
    EXPECT_EQ(ShortenPath(path, 21), PL("/home/us.../main.cpp"));  // 21 div 2 = 10
    // Here k = 24 div 2 - 2 = 10: the first 10 characters, three dots and the last 11 make 24.
    EXPECT_EQ(ShortenPath(path, 24), PL("/home/user...rc/main.cpp"));
    // Tiny widths never cut below nothing.
    EXPECT_EQ(ShortenPath(path, 3), PL("...p"));
    // k would be -2 and is held at 0, which leaves the dots and the last character. The result can
    // thus be wider than the width asked for.
    EXPECT_EQ(ShortenPath(path, 0), PL("...p"));
    EXPECT_EQ(ShortenPath(PL(""), 0), PL(""));
#if PLUREVO_UNICODE
    // A surrogate pair at a cut is dropped whole rather than split.
    const PString s = u"ab\U0001F600cdefghijklm\U0001F600xyz";
    // k = 3, so the head would end after the first half of a pair and the four-unit tail would
    // start with a second half. Both halves go, leaving 8 units instead of 10.
    EXPECT_EQ(ShortenPath(s, 10), u"ab...xyz");
#endif
}

struct PadCase {
    const char* name;
    const PChar* text;
    int width;
    // Names the side that is filled or cut: true fills after the text or keeps its start, false
    // fills before it or keeps its end.
    bool atRight;
    const PChar* expected;
};

class PadTable : public testing::TestWithParam<PadCase> {};

TEST_P(PadTable, Pads) {
    const PadCase& c = GetParam();
    EXPECT_EQ(PadText(c.text, PChar('*'), c.width, c.atRight), c.expected);
}

// A width of zero or less means "leave the text alone" and does not empty it. Any other width is
// met exactly, by filling or by cutting.
INSTANTIATE_TEST_SUITE_P(
    RepLib, PadTable,
    testing::Values(PadCase{"ZeroWidthUnchanged", PL("abc"), 0, true, PL("abc")},
                    PadCase{"NegativeWidthUnchanged", PL("abc"), -5, false, PL("abc")},
                    PadCase{"FillRight", PL("ab"), 5, true, PL("ab***")},
                    PadCase{"FillLeft", PL("ab"), 5, false, PL("***ab")},
                    PadCase{"CutKeepsStart", PL("abcdef"), 3, true, PL("abc")},
                    PadCase{"CutKeepsEnd", PL("abcdef"), 3, false, PL("def")},
                    PadCase{"ExactWidth", PL("abc"), 3, true, PL("abc")},
                    PadCase{"EmptyFilled", PL(""), 2, false, PL("**")}),
    [](const testing::TestParamInfo<PadCase>& i) { return std::string(i.param.name); });

// ---- File facts --------------------------------------------------------------------

TEST(RepLib, FileModifyTimeIsUtcFromFileSystem) {
    TempDir dir;
    const std::string file = dir.Write("a.txt", "hello");
    // 2021-03-04 05:06:07 UTC.
    const auto when = std::filesystem::file_time_type::clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(1614834367)));
    // Setting the time by hand makes the expected text fixed. It matches in any time zone only if
    // the function applies no local offset.
    std::filesystem::last_write_time(file, when);
    const auto t = FileModifyTime(FromUtf8(file));
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(FormatValue(*t, "GGAAYYYYSADASN"), PL("04.03.2021 05:06:07"));
    // A missing file and an empty name give no value at all, so callers can tell them from a real
    // date.
    EXPECT_FALSE(FileModifyTime(FromUtf8(dir.File("missing"))).has_value());
    EXPECT_FALSE(FileModifyTime(PL("")).has_value());
}

TEST(RepLib, FileModifyTimeUnreadableFile) {
    // Root passes permission checks, so the file would be readable and the test would fail for no
    // reason.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    const std::string file = dir.Write("locked.txt", "x");
    // The owner can still query the time of a file with no permissions. The empty result therefore
    // shows that FileModifyTime also wants the file to be readable.
    std::filesystem::permissions(file, std::filesystem::perms::none);
    EXPECT_FALSE(FileModifyTime(FromUtf8(file)).has_value());
}

// An empty file, a directory and a missing file all report 0, so the size cannot be used to test
// whether a file exists.
TEST(RepLib, FileSizeOf) {
    TempDir dir;
    EXPECT_EQ(FileSizeOf(FromUtf8(dir.Write("five.bin", "12345"))), 5);
    EXPECT_EQ(FileSizeOf(FromUtf8(dir.Write("empty", ""))), 0);
    EXPECT_EQ(FileSizeOf(FromUtf8(dir.Path().string())), 0);
    EXPECT_EQ(FileSizeOf(FromUtf8(dir.File("missing"))), 0);
    // A non-ASCII name reaches the file system intact in both programs.
    const std::string name = dir.Write("\xC3\xA9t\xC3\xA9.txt", "abc");
    EXPECT_EQ(FileSizeOf(FromUtf8(name)), 3);
    EXPECT_TRUE(FileModifyTime(FromUtf8(name)).has_value());
}

}  // namespace
