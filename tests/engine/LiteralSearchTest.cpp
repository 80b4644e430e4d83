// The literal search against a plain reference loop: the first occurrence from every
// start, the count of non-overlapping occurrences under a limit and under a check that
// refuses some of them, folded and not, over crafted haystacks (matches across the
// search's blocks, overlapping candidates, needles that repeat their rare bytes, bytes
// of 0x80 and above, folding neighbours of the letters) and random ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/LiteralSearch.h"

namespace {

constexpr size_t kNpos = std::string_view::npos;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string UpperAscii(std::string s) {
    for (char& c : s) c = Upper(c);
    return s;
}

// The reference: the first occurrence at or after from, compared byte by byte.
size_t NaiveFind(std::string_view h, std::string_view p, bool folded, size_t from = 0) {
    if (p.empty()) return from <= h.size() ? from : kNpos;
    for (size_t i = from; i + p.size() <= h.size(); ++i) {
        size_t k = 0;
        while (k < p.size() && (folded ? Upper(h[i + k]) : h[i + k]) == p[k]) ++k;
        if (k == p.size()) return i;
    }
    return kNpos;
}

// Refuses the occurrences at multiples of 3: the count resumes at their second byte.
const auto NotAtMultipleOf3 = [](size_t at) { return at % 3 != 0; };

size_t NaiveCount(std::string_view h, std::string_view p, bool folded, size_t limit,
                  bool (*check)(size_t) = nullptr) {
    if (p.empty()) return 0;
    size_t count = 0;
    for (size_t from = 0; count < limit;) {
        const size_t at = NaiveFind(h, p, folded, from);
        if (at == kNpos) break;
        if (check && !check(at)) {
            from = at + 1;
            continue;
        }
        ++count;
        from = at + p.size();
    }
    return count;
}

// Every way of asking agrees with the reference for needle (folded: given in upper case).
void ExpectAgrees(const std::string& hay, const std::string& needle, bool folded) {
    SCOPED_TRACE("needle \"" + needle + "\" (" + std::to_string(needle.size()) +
                 " bytes), haystack of " + std::to_string(hay.size()) + " bytes" +
                 (folded ? ", folded" : ""));
    const std::string_view h = hay;
    // Every start of an occurrence, overlapping ones too.
    std::vector<size_t> starts;
    for (size_t at = NaiveFind(h, needle, folded); at != kNpos && at < hay.size();
         at = NaiveFind(h, needle, folded, at + 1))
        starts.push_back(at);
    // From every start, which moves the needle's occurrences across the blocks.
    for (size_t from = 0; from <= hay.size(); ++from) {
        const auto next = std::lower_bound(starts.begin(), starts.end(), from);
        const size_t want = needle.empty() ? from : next == starts.end() ? kNpos : *next;
        const size_t got = folded ? FindLiteralBytesFolded(h.substr(from), needle)
                                  : FindLiteralBytes(h.substr(from), needle);
        ASSERT_EQ(got == kNpos ? kNpos : from + got, want) << "from " << from;
    }
    // One pass that resumes after each start gives every start; one that stops at the
    // second gives the first two.
    std::vector<size_t> each;
    ForEachLiteralBytes(h, needle, folded, [&](size_t at) {
        each.push_back(at);
        return at + 1;
    });
    if (needle.empty()) starts.clear();  // an empty needle has no occurrence here
    EXPECT_EQ(each, starts);
    each.clear();
    ForEachLiteralBytes(h, needle, folded, [&](size_t at) {
        each.push_back(at);
        return each.size() == 2 ? kNpos : at + 1;
    });
    EXPECT_EQ(each, std::vector<size_t>(starts.begin(),
                                        starts.begin() + std::min<size_t>(starts.size(), 2)))
        << "stopped at the second";
    for (size_t limit : {size_t{1}, size_t{2}, SIZE_MAX}) {
        EXPECT_EQ(CountLiteralBytes(h, needle, folded, limit), NaiveCount(h, needle, folded, limit))
            << "limit " << limit;
        EXPECT_EQ(CountLiteralBytes(h, needle, folded, limit, NotAtMultipleOf3),
                  NaiveCount(h, needle, folded, limit, NotAtMultipleOf3))
            << "limit " << limit << ", refusing multiples of 3";
    }
}

struct CraftedCase {
    const char* name;
    std::string haystack;
    std::string needle;
};

std::string At(size_t pos, const std::string& needle, size_t size, char fill = '.') {
    std::string s(size, fill);
    s.replace(pos, needle.size(), needle);
    return s;
}

std::string Repeat(const std::string& s, size_t times) {
    std::string r;
    for (size_t i = 0; i < times; ++i) r += s;
    return r;
}

void PrintTo(const CraftedCase& c, std::ostream* os) { *os << c.name; }

class LiteralSearchCrafted : public testing::TestWithParam<CraftedCase> {};

TEST_P(LiteralSearchCrafted, AgreesWithTheReference) {
    const CraftedCase& c = GetParam();
    ExpectAgrees(c.haystack, c.needle, false);
    ExpectAgrees(c.haystack, UpperAscii(c.needle), true);
    // The haystack in upper case: the folded search finds the same, the plain one what
    // is left of its lower-case letters.
    ExpectAgrees(UpperAscii(c.haystack), UpperAscii(c.needle), true);
    ExpectAgrees(UpperAscii(c.haystack), c.needle, false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiteralSearchCrafted,
    testing::Values(
        CraftedCase{"OverlappingRuns", "aaaaa", "aaa"},
        CraftedCase{"OverlappingRunsAcrossBlocks", std::string(100, 'a'), "aaa"},
        CraftedCase{"PeriodicNeedle", Repeat("abab", 30) + "aba", "ababa"},
        CraftedCase{"EndsOfTheFirstBlock", At(14, "include", 70) + At(15, "include", 40),
                    "include"},
        CraftedCase{"AcrossTheRoundBorder", At(29, "include", 64) + At(31, "include", 64),
                    "include"},
        CraftedCase{"AtTheVeryEnd", At(93, "include", 100), "include"},
        CraftedCase{"TheWholeHaystack", "include", "include"},
        CraftedCase{"LongerThanTheHaystack", "includ", "include"},
        CraftedCase{"OneByte", Repeat("x.y.", 20) + "x", "x"},
        CraftedCase{"RareBytesRepeated", Repeat("zqz zqzq zq", 12), "zqzq"},
        CraftedCase{"OnlyRareBytes", Repeat("~~^~", 20), "~~^~~"},
        CraftedCase{"FilterAgreesButNotTheRest", Repeat("#inxlude#include", 8), "#include"},
        CraftedCase{"HighBytes",
                    Repeat("\xc3\xa9t\xc3\xa9 \xe2\x82\xac\xff\x80 ", 9) + "\xe2\x82\xac\xff",
                    "\xe2\x82\xac\xff"},
        CraftedCase{"HighBytesBeside0x20", Repeat("\xc3\xa9\xe3\xa9\xc3\x89", 10), "\xc3\x89"},
        CraftedCase{"FoldingNeighbours", Repeat("@`[{]}^~_ ", 8) + "[`@{", "[`@{"},
        CraftedCase{"MixedCase", Repeat("ReTuRn return RETURN retur", 5), "return"},
        CraftedCase{"Needle16", Repeat("0123456789abcdef", 6), "456789abcdef0123"},
        CraftedCase{"Needle17", Repeat("0123456789abcdefg", 6) + "0123456789abcdefX",
                    "g0123456789abcdef"},
        CraftedCase{"Needle40NearMisses",
                    Repeat(std::string(39, 'k').append(1, 'm'), 4) + std::string(40, 'k'),
                    std::string(40, 'k')},
        CraftedCase{"Needle33AtBorders", At(31, Repeat("abc", 11), 130), Repeat("abc", 11)},
        CraftedCase{"NulBytes", std::string("a\0b\0a\0b\0\0a\0b", 13), std::string("\0b", 2)},
        CraftedCase{"Empty", "", "x"},
        // Long enough for the widest blocks (256 bytes and more) and the narrower ones
        // that finish them.
        CraftedCase{"WideRoundBorders",
                    At(62, "include", 300) + At(63, "include", 64) + At(60, "include", 200) +
                        At(120, "include", 128),
                    "include"},
        CraftedCase{"WideOverlappingRuns", std::string(333, 'a'), "aaa"},
        CraftedCase{"WideLongNeedle", Repeat("abcdefghij", 40) + "abcdefghijX",
                    Repeat("abcdefghij", 4)},
        CraftedCase{"WideHighBytes", Repeat("\xc3\xa9\xc3\x89 caf\xc3\xa9 ", 40), "f\xc3\xa9 c"},
        // Long stretches without the needle's rarest letter (passed over 256 bytes at a
        // time), the needle at and across their borders.
        CraftedCase{"RareLetterStretches",
                    At(255, "zqxj", 256) + At(0, "zqxj", 300) + At(509, "zqxj", 1024) +
                        std::string(700, 'e') + "zqx" + At(250, "zqxj", 520),
                    "zqxj"},
        // Needles of one and two bytes, which compare fewer units in the widest blocks.
        CraftedCase{"WideOneByte", At(63, "q", 300) + At(255, "q", 256) + Repeat("q.", 40), "q"},
        CraftedCase{"WideTwoBytes", At(62, "_H", 300) + At(255, "_H", 257) + Repeat("_h H_ _H", 30),
                    "_H"},
        // The rarest letter in every stretch (its test is dropped after a few), the
        // needle itself rare and late.
        CraftedCase{"RareLetterCommon", Repeat("q.e.", 600) + "equip" + Repeat("q.e.", 80),
                    "equip"}),
    [](const testing::TestParamInfo<CraftedCase>& info) { return std::string(info.param.name); });

// Random haystacks of up to 400 bytes over small alphabets (frequent partial matches),
// needles of 1 to 40 bytes taken from them (so they occur) or made up, in both cases.
TEST(LiteralSearch, AgreesWithTheReferenceOnRandomText) {
    std::mt19937 rng(20261216);
    const std::vector<std::string> alphabets = {"ab", "abc ", "aAbB.", "inclde #\n",
                                                std::string("x\x80\xc3\xe9Xz~\0", 8)};
    for (int round = 0; round < 400; ++round) {
        const std::string& alphabet = alphabets[static_cast<size_t>(round) % alphabets.size()];
        std::uniform_int_distribution<size_t> size(0, 400);
        std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
        std::string hay(size(rng), ' ');
        for (char& c : hay) c = alphabet[pick(rng)];
        for (int k = 0; k < 4; ++k) {
            const size_t m = std::uniform_int_distribution<size_t>(1, 40)(rng);
            std::string needle;
            if (k % 2 == 0 && m <= hay.size()) {
                needle =
                    hay.substr(std::uniform_int_distribution<size_t>(0, hay.size() - m)(rng), m);
            } else {
                for (size_t j = 0; j < m; ++j) needle += alphabet[pick(rng)];
            }
            ExpectAgrees(hay, needle, false);
            ExpectAgrees(hay, UpperAscii(needle), true);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// The search over the program's text units: in the UTF-16 program a unit is compared
// whole, never by one of its bytes.
TEST(LiteralSearch, FindsTextUnitsWhole) {
    const std::string bytes = Repeat("return inclu", 4) + "include;";
    PString text(bytes.begin(), bytes.end());
    PString needle = PL("include");
    EXPECT_EQ(FindLiteral(text, needle), bytes.find("include"));
    EXPECT_EQ(FindLiteral(text, PL("includ!")), PStringView::npos);
    EXPECT_EQ(FindLiteral(text, PStringView()), 0u);
    for (size_t from = 0; from <= text.size(); ++from) {
        const size_t at = FindLiteral(PStringView(text).substr(from), needle);
        EXPECT_EQ(at == PStringView::npos ? kNpos : from + at,
                  NaiveFind(bytes, "include", false, from));
    }
#if PLUREVO_UNICODE
    // Units that share a byte with the needle's: 0x6100 and 0x0161 are not 'a' (0x61).
    PString wide;
    for (int i = 0; i < 20; ++i) wide += u"\u6100\u0161\u4e00b";
    wide += u"\u4e00a\u6100";
    EXPECT_EQ(FindLiteral(wide, u"a"), wide.size() - 2);
    EXPECT_EQ(FindLiteral(wide, u"\u4e00a\u6100"), wide.size() - 3);
    EXPECT_EQ(FindLiteral(wide, u"a\u4e00"), PStringView::npos);
    EXPECT_EQ(FindLiteral(wide, u"\u0161\u4e00"), 1u);
    // Long enough for the widest scans (stretches of 128 units, passed over where they
    // lack the needle's rarest unit): the needle at and across their borders.
    PString longWide;
    for (int i = 0; i < 330; ++i) longWide += u"\u6100b";
    for (size_t at : {127, 128, 255, 383, 600}) longWide.replace(at, 2, u"\u4e00\u0161");
    for (size_t from = 0; from <= longWide.size(); ++from) {
        const PStringView rest = PStringView(longWide).substr(from);
        ASSERT_EQ(FindLiteral(rest, u"\u4e00\u0161"), rest.find(u"\u4e00\u0161")) << from;
        ASSERT_EQ(FindLiteral(rest, u"b\u4e00"), rest.find(u"b\u4e00")) << from;
    }
#endif
}

}  // namespace
