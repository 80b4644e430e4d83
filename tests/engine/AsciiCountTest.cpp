// Counting in the bytes of an ASCII file without decoding it: the counts are those of
// the search over the decoded text, for every kind of line break around and after a
// match, for whole words under delimiter sets that hold only one of CR and LF, for
// regular expressions under every option, and for the group rules; the items and files
// it cannot count are left to the search. A whole run that counts only gives the
// counts, results and engine failures of a run that writes the match files.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "engine/FileSearcher.h"
#include "engine/FindMatches.h"
#include "engine/LiteralSearch.h"
#include "engine/RegexEngine.h"
#include "model/AppDefRec.h"
#include "search/RunController.h"
#include "text/Encoding.h"
#include "text/TextFileCodec.h"

namespace {

TWordObj Word(const std::string& text, bool caseSensitive = true, bool wholeWord = false) {
    TWordObj w;
    w.SearchText = FromUtf8(text);
    w.CaseSensitive = caseSensitive;
    w.WholeWordsOnly = wholeWord;
    return w;
}

#if PLUREVO_UNICODE
// A search context with its own engine (null: a default one) and word delimiters
// (empty: the fixed ones); delimiters must outlive it.
TFindContext Context(TRegexEngine* regex, const PString& delimiters) {
    TFindContext c;
    c.Regex = regex;
    if (!delimiters.empty()) c.WordDelimiters = &delimiters;
    return c;
}

// What the search of the decoded text counts of item in text.
int DecodedCount(const PString& text, const TWordObj& item, TFindContext& context) {
    int32_t starter = -1, stopper = -1;
    return FindMatches(0, PStringView(text), item, std::string(), starter, stopper, context);
}
#endif

TRegexOptions Options(bool greedy, bool multiLine, bool singleLine, bool extended) {
    TRegexOptions o;
    o.Greedy = greedy;
    o.MultiLine = multiLine;
    o.SingleLine = singleLine;
    o.Extended = extended;
    return o;
}

#if PLUREVO_UNICODE
// The 8-bit program searches the bytes as they are: it never counts in ASCII.
const std::vector<std::string> kTexts = {
    "",
    "ab",
    "ab\n",
    "ab\r",
    "ab\r\n",
    "\nab",
    "\rab",
    "\r\nab\r\nab",
    "xab ab\rab\nab\r\nabab",
    "AB aB Ab ab\tab,ab.ab_ab",
    "aaa aaaa\naaaaa\r",
    std::string("ab\0ab", 5),
    "\n\n\r\r ab \r\n\r\n",
};

TEST(AsciiCount, CountsWhatTheSearchOfTheDecodedTextCounts) {
    const std::vector<TWordObj> items = {
        Word("ab"),
        Word("ab", false),
        Word("AB", false),
        Word("ab", true, true),
        Word("ab", false, true),
        Word("aa"),
        Word("aa", true, true),
        Word(" ab "),
        [] {
            TWordObj w = Word("ab");
            w.OncePerFile = true;
            return w;
        }(),
    };
    // Delimiter sets that tell CR from LF, and none that holds either.
    const std::vector<PString> delimiterSets = {PString(), PL("\r"), PL("\n"), PL(" ")};
    for (const PString& delimiters : delimiterSets) {
        for (const std::string& bytes : kTexts) {
            ASSERT_TRUE(IsAsciiText(bytes));
            PString text;
            DecodeFileText(bytes, text);
            for (size_t i = 0; i < items.size(); ++i) {
                ASSERT_TRUE(CountableInAscii(items[i]));
                TFindContext expected = Context(nullptr, delimiters);
                TFindContext counted = Context(nullptr, delimiters);
                const int want = DecodedCount(text, items[i], expected);
                EXPECT_EQ(CountInAscii(bytes, items[i], counted), want)
                    << "item " << i << ", delimiters \"" << ToUtf8(delimiters) << "\", text \""
                    << bytes << "\"";
            }
        }
    }
}

// Expressions: those the bytes cannot tell from the decoded text run over the bytes,
// the others over the decoded text made as bytes; both must count what the search of
// the UTF-16 text counts, with every option of the run.
struct RegexOptionsCase {
    const char* name;
    TRegexOptions options;
};

const std::vector<std::string> kRegexTexts = {
    "",
    "a",
    "a\n",
    "a\r",
    "a\r\n",
    "\n",
    "\r",
    "\r\n",
    "\n\n",
    "\r\r",
    "a\nb",
    "a\rb",
    "a\r\nb",
    "ab\n\nab\r\rab\r\n\r\nab",
    " ab\nab \rab\r\nb a\tab",
    "ABC_H\nX_H_H FOO_Hx\r\nBAR_H\rQ_H",
    "aab abb\nba ab\n",
    "k K s S",
    "x  y\n\n  \r\n z",
    "#define A_H 1\n#endif /* A_H */",
    "size_t n; uint_t\nfoo x bar\r\nfoo\nbar foobar _t_t\rFOO.BAR",
    "ab_H\nAB_h ab_H_H\n\n  _Hx _H\r\nkS_H sk_h",
    "a.b a-b a\tb axb\r\nab abbc abc aab\nxaby xaaby xy",
};

// Valid UTF-8 without a byte-order mark, decoded as UTF-8: characters of two, three and
// four bytes, combining marks, letters that fold to ASCII ones, spaces above ASCII and
// the line and next-line separators (no line breaks to the decoder).
const std::vector<std::string> kUtf8Texts = {
    "caf\xc3\xa9\nCAF\xc3\x89 caf\xc3\xa9\r\n\xc3\x89" "cole caf\xc3\xa9s",
    "\xe6\x97\xa5\xe6\x9c\xac_H \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e_H\r\n\xe6\xbc\xa2_t",
    "emoji \xf0\x9f\x98\x80_t \xf0\x9f\x98\x80\xf0\x9f\x98\x80\n\xf0\x9f\x98\x80",
    "e\xcc\x81 \xc3\xa9 e\xcc\x81\xcc\x81\r",
    "a\xe2\x80\xa8" "b\xe2\x80\xa8_H a\xc2\x85" "b\xc2\x85\n\xc2\x85",
    "\xc5\xbf_h K_h k_h s_h S_H\n\xe2\x84\xaa_h \xe2\x84\xaa",
    "x\xc2\xa0_t \xe3\x80\x80_t\n\xe2\x80\x83" "ab \xc3\xa0\xc3\xa9" "b",
    "\xc3\x80" "B \xc3\xa0" "b\r\n\xce\xa3\xcf\x83\xcf\x82 size_t \xc3\xa9_t",
    "\xc2\x85\n\xe2\x80\xa8\r\n",
    "\xc3\xa9" "a \xf0\x9f\x98\x80" "a\n\xe6\x97\xa5" "a\xe2\x80\xa8" "a \xc3\xa9\xc3\xa9" "b",
};

std::vector<std::string> AllTexts() {
    std::vector<std::string> all = kRegexTexts;
    all.insert(all.end(), kUtf8Texts.begin(), kUtf8Texts.end());
    return all;
}

TEST(AsciiCount, ExpressionsCountWhatTheSearchOfTheDecodedTextCounts) {
    const std::vector<RegexOptionsCase> optionSets = {
        {"plain", Options(true, false, false, false)},
        {"ungreedy", Options(false, false, false, false)},
        {"multi-line", Options(true, true, false, false)},
        {"single-line", Options(true, false, true, false)},
        {"multi- and single-line", Options(true, true, true, false)},
        {"extended", Options(true, false, false, true)},
    };
    const std::vector<std::string> patterns = {
        "[A-Z_]+_H\\b",
        "ab",
        "a|b",
        "(?:ab)+",
        "\\bab\\b",
        "b*",
        "a*\\b",
        "[ab]{2}",
        "a+?",
        "_H\\b|[A-Z]+",
        "(a)(b)?",
        // They see line breaks or positions next to them.
        "a$",
        "^a",
        "$",
        "^",
        "^$",
        "a.b",
        ".+",
        ".",
        "\\s+",
        "a\\s*b",
        "\\r",
        "\\n",
        "\\r\\n",
        "\\R",
        "[^a]+",
        "[[:space:]]+",
        "\\W+",
        "(?<=\\n)a",
        "a(?=\\r)",
        "a(?!\\n)",
        "\\z",
        "\\Z",
        "b\\Z",
        "(?m)^a",
        "(?s)a.b",
        "a # a comment\n|b",
        "\\x{212A}",
        "\\N+",
        "\\h+",
        "\\v",
        "(?|a|\\n)",
        "\\Ka",
        "\\A.",
        "\\G.",
        "^\\s*$",
        "[\\s\\S]",
        // Counted over the lines that hold a literal every match holds, or not.
        "\\w+_t\\b",
        "foo.*bar",
        "foo.*?bar",
        "_H\\b",
        "\\S+_H",
        "[-_a-z]+_h",
        "a\\.b",
        "ab+c?",
        "a[ \\t]*b",
        "x(?:a|b)+y",
        "x(?:ab?)y",
        "(\\w+)+_H",
        "\\bk\\w*",
        "s\\w+_h",
        "\\x{17F}_h",
        "^\\w+_t",
        "_t$",
        "a\\bb",
        "[a-z]{2,}_t",
        "_[tH]\\b",
        "\\w+(?=_t)",
        "(?<!x)ab",
        "\\d*_t",
        "[^\\r\\n]+_t",
        // Characters above ASCII, in the expression or only in the text.
        "caf\xc3\xa9",
        "\xc3\xa9+",
        "\xe6\x97\xa5\xe6\x9c\xac",
        "\\x{1F600}_t",
        "\xf0\x9f\x98\x80+",
        "\\w+",
        "\\w+_H\\b",
        "e\\x{301}",
        "\\X",
        "\\p{L}+_h",
        "[\xc3\xa0-\xc3\xbf]+b",
        "\\x{2028}|\\x{85}",
        "a.b",
        "\\S+",
        "\\h_t",
        "K_h",
        // Empty matches and rejected whole words resume at the next unit of the text.
        "^a|b*",
        "\\ba|x*",
        "(?<=\xc3\xa9)a|z*",
        "\\Ga|\\s*",
    };
    const std::vector<PString> delimiterSets = {PString(), PL("\r"), PL("\n")};
    for (const RegexOptionsCase& oc : optionSets) {
        TRegexEngine wide(oc.options), viaBytes(oc.options);
        for (const std::string& pattern : patterns) {
            for (int variant = 0; variant < 8; ++variant) {
                const bool wholeWord = variant >= 2 && variant < 6;
                TWordObj item = Word(pattern, variant % 2 == 0, wholeWord);
                item.RegularExpression = true;
                item.OncePerFile = variant >= 5;
                ASSERT_TRUE(CountableInAscii(item));
                ASSERT_TRUE(CountableInUtf8(item));
                const PString& delimiters = delimiterSets[static_cast<size_t>(variant) % 3];
                for (const std::string& bytes : AllTexts()) {
                    if (!IsUtf8Text(bytes)) continue;
                    PString text;
                    DecodeFileText(bytes, text);
                    TFindContext expected = Context(&wide, delimiters);
                    TFindContext counted = Context(&viaBytes, delimiters);
                    const int want = DecodedCount(text, item, expected);
                    TAsciiFile file(bytes);
                    EXPECT_EQ(CountInAscii(file, item, counted), want)
                        << oc.name << ", /" << pattern << "/ variant " << variant << ", text \""
                        << bytes << "\"";
                    EXPECT_EQ(counted.EngineFailed, expected.EngineFailed) << pattern;
                }
            }
        }
    }
    // An expression that never compiles, of the kind a run refuses: the same failure.
    TRegexEngine wide, viaBytes;
    TWordObj bad = Word("(a");
    bad.RegularExpression = true;
    TFindContext expected, counted;
    expected.Regex = &wide;
    counted.Regex = &viaBytes;
    int32_t starter = -1, stopper = -1;
    EXPECT_EQ(
        FindMatches(0, PStringView(PL("(a\r\n")), bad, std::string(), starter, stopper, expected),
        0);
    TAsciiFile file("(a");
    EXPECT_EQ(CountInAscii(file, bad, counted), 0);
    EXPECT_TRUE(expected.EngineFailed);
    EXPECT_TRUE(counted.EngineFailed);
    EXPECT_EQ(file.EngineError, wide.LastError());
}

// Texts in UTF-8 files are looked for as their UTF-8 bytes: the same count as in the
// decoded text, for characters of any length, combining marks alone and the
// separators; caseless ones when only ASCII letters fold to their letters; whole words
// with the decoded characters next to the match as neighbours, delimiters above ASCII
// and surrogate halves among them.
TEST(AsciiCount, Utf8TextsCountWhatTheSearchOfTheDecodedTextCounts) {
    std::vector<TWordObj> items;
    for (const char* needle :
         {"\xc3\xa9", "caf\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac", "\xf0\x9f\x98\x80",
          "e\xcc\x81", "\xcc\x81", "\xe2\x80\xa8", "\xc2\x85", "_H", "b", "K", "ab",
          "\xf0\x9f\x98\x80\xf0\x9f\x98\x80", "return"}) {
        for (int variant = 0; variant < 4; ++variant) {
            items.push_back(Word(needle, true, variant >= 2));
            items.back().OncePerFile = variant % 2 == 1;
        }
    }
    for (const char* needle : {"return", "RETURN", "_h", "b", "AB", "caf"}) {
        items.push_back(Word(needle, false));
        items.push_back(Word(needle, false, true));
    }
    std::vector<std::string> texts = kUtf8Texts;
    texts.push_back(
        "r\xc3\xa9turn RETURN return\xc3\xa9 \xc3\xa9return ab\xc3\xa9 "
        "\xf0\x9f\x98\x80" "ab\xf0\x9f\x98\x80 \xe6\x97\xa5" "ab\xe2\x80\xa8" "ab\n"
        "\xc3\xa9" "ab\xc3\xa9\r\n\xe2\x80\xa8" "b\xc2\x85 ReTuRn\xcc\x81");
    const std::vector<PString> delimiterSets = {
        PString(), PL(" "), FromUtf8("\xc3\xa9 "), FromUtf8("\xf0\x9f\x98\x80\xe6\x97\xa5\r"),
        FromUtf8("\xe2\x80\xa8\xc2\x85\n")};
    for (const PString& delimiters : delimiterSets) {
        for (const std::string& bytes : texts) {
            ASSERT_FALSE(IsAsciiText(bytes));
            ASSERT_TRUE(IsUtf8Text(bytes)) << bytes;
            PString text;
            DecodeFileText(bytes, text);
            for (const TWordObj& item : items) {
                ASSERT_TRUE(CountableInUtf8(item)) << ToUtf8(item.SearchText);
                TFindContext expected = Context(nullptr, delimiters);
                TFindContext counted = Context(nullptr, delimiters);
                const int want = DecodedCount(text, item, expected);
                EXPECT_EQ(CountInAscii(bytes, item, counted), want)
                    << ToUtf8(item.SearchText) << (item.CaseSensitive ? "" : " caseless")
                    << (item.WholeWordsOnly ? " whole" : "") << ", delimiters \""
                    << ToUtf8(delimiters) << "\" in \"" << bytes << "\"";
            }
        }
    }
    // Caseless texts that a character above ASCII folds to (the long s, the dotless i),
    // or that are above ASCII themselves, are left to the search.
    for (const TWordObj& item : {Word("is", false), Word("s", false), Word("i", false),
                                 Word("\xc3\xa9", false), Word("a\nb")})
        EXPECT_FALSE(CountableInUtf8(item)) << ToUtf8(item.SearchText);
    EXPECT_FALSE(TFileSearcher({Word("ab"), Word("s", false)}, 0).CountsInUtf8());
    EXPECT_TRUE(TFileSearcher({Word("ab"), Word("\xc3\xa9"), Word("return", false, true)}, 0)
                    .CountsInUtf8());

    // The decoder's choice: no byte-order mark, well formed, no surrogate or overlong
    // form, nothing past U+10FFFF, a bad byte after the first blocks found too.
    std::string late(200, 'a');
    late.replace(100, 2, "\xc3\xa9");
    EXPECT_TRUE(IsUtf8Text(late));
    for (const std::string& bad : {std::string("\xef\xbb\xbf" "abc"), std::string("\xc3"),
                                  std::string("\xc3(x"), std::string("\xc0\xaf"),
                                  std::string("\xed\xa0\x80"), std::string("\xf4\x90\x80\x80"),
                                  std::string("\xe2\x82"), std::string("\x80"),
                                  late + "\xff", late.substr(0, 150) + "\xe2\x28\xa1" + late}) {
        EXPECT_FALSE(IsUtf8Text(bad)) << bad;
        EXPECT_NE(DetectFileEncoding(bad), TFileEncoding::Utf8) << bad;
    }
}

// Plain ASCII texts count in the bytes of any file without a byte-order mark: UTF-8 or
// not, every ASCII byte is itself in the decoded text and every other byte a character
// above ASCII. Whole words, expressions, texts above ASCII and caseless texts that a
// character above ASCII folds to are not counted so.
TEST(AsciiCount, PlainAsciiTextsCountInAnyBytesWhatTheSearchOfTheDecodedTextCounts) {
#if PLUREVO_UNICODE
    std::vector<TWordObj> items;
    for (const char* needle : {"ab", "b", "_H", "return", "a b", "\t"}) {
        for (bool once : {false, true}) {
            items.push_back(Word(needle));
            items.back().OncePerFile = once;
        }
    }
    for (const char* needle : {"RETURN", "_h", "AB", "caf"}) items.push_back(Word(needle, false));
    std::vector<std::string> texts = kUtf8Texts;
    for (const char* t : {"caf\xe9 ab\r\nAB\xe9" "ab\xc3" "ab\n", "\xff" "ab\x80" "b\rb\xa0_H",
                          "\xc3(ab \xe2\x82 return\xa9RETURN\r\r\n", "a b\ta\x85" "b_h",
                          "\xc0\xaf" "ab\xed\xa0\x80" "ab\xf4\x90\x80\x80_H"})
        texts.emplace_back(t);
    for (const std::string& bytes : texts) {
        ASSERT_EQ(BomEncoding(bytes), TFileEncoding::CodePage);
        PString text;
        DecodeFileText(bytes, text);
        for (const TWordObj& item : items) {
            ASSERT_TRUE(CountableInAnyBytes(item)) << ToUtf8(item.SearchText);
            TFindContext expected = Context(nullptr, PString());
            TFindContext counted = Context(nullptr, PString());
            EXPECT_EQ(CountInAscii(bytes, item, counted), DecodedCount(text, item, expected))
                << ToUtf8(item.SearchText) << (item.CaseSensitive ? "" : " caseless") << " in \""
                << bytes << "\"";
        }
    }
#endif
    TWordObj regex = Word("ab");
    regex.RegularExpression = true;
    for (const TWordObj& item : {Word("ab", true, true), regex, Word("caf\xc3\xa9"), Word("is", false),
                                 Word("s", false), Word("a\nb"), Word("")})
        EXPECT_FALSE(CountableInAnyBytes(item)) << ToUtf8(item.SearchText);
    EXPECT_EQ(TFileSearcher({Word("ab"), Word("return", false)}, 0).CountsInAnyBytes(),
              kUnicodeBuild);
    EXPECT_FALSE(TFileSearcher({Word("ab"), Word("ab", true, true)}, 0).CountsInAnyBytes());
    EXPECT_FALSE(TFileSearcher({Word("@svFileName")}, 0).CountsInAnyBytes());
    EXPECT_EQ(BomEncoding("\xff\xfe" "a"), TFileEncoding::Utf16LE);
    EXPECT_EQ(BomEncoding("\xef\xbb\xbf" "a"), TFileEncoding::Utf8Bom);
}

// The literal that picks the lines an expression is run over: required in every match,
// none where a match could hold or see a line break or where the expression could be
// slow in a line that cannot match.
TEST(AsciiCount, LineLiteralIsRequiredByEveryMatchAndOnlyWhereLinesStandAlone) {
    struct Case {
        const char* pattern;
        bool multiLine;
        bool caseless;
        const char* literal;
    };
    const std::vector<Case> cases = {
        {"[A-Z_]+_H\\b", false, false, "_H"},
        {"\\w+_t\\b", false, false, "_t"},
        {"\\w+_t\\b", false, true, "_T"},
        {"foo.*bars", false, false, "bars"},
        {"ab?cd", false, false, "cd"},
        {"abc+d", false, false, "abc"},
        {"ab{0,2}c", false, false, "a"},
        {"x(?:long)+y", false, false, "x"},
        {"a\\.b\\(c", false, false, "a.b(c"},
        {"kiss_me", false, true, "_ME"},
        {"[-a-z]+=\\d", false, false, "="},
        {"^#define", true, false, "#define"},
        {"^#define", false, false, ""},
        {"end$", false, false, ""},
        {"a|bc", false, false, ""},
        {"(\\w+)+_H", false, false, ""},
        {"(?:a|aa)+!", false, false, ""},
        {"\\s+_t", false, false, ""},
        {"[^x]_t", false, false, ""},
        {"[\\s]_t", false, false, ""},
        {"[[:alpha:]]_t", false, false, ""},
        {"[\\t-~]_t", false, false, ""},
        {"\\W_t", false, false, ""},
        {"\\R_t", false, false, ""},
        {"\\n_t", false, false, ""},
        {"(?<=a)_t", false, false, ""},
        {"(?s)_t.", false, false, ""},
        {"\\A_t", false, false, ""},
        {"_t\\z", false, false, ""},
        {"_t\\1", false, false, ""},
        {"(*CR)_t", false, false, ""},
        {"\\Q_t\\E", false, false, ""},
        {"\\x5f_t", false, false, ""},
        {"_t{", false, false, ""},
    };
    for (const Case& c : cases) {
        TRegexOptions options;
        options.MultiLine = c.multiLine;
        EXPECT_EQ(RegexLineLiteral(FromUtf8(c.pattern), options, c.caseless), c.literal)
            << c.pattern;
    }
    // Dots that match breaks, and comments that may hold anything.
    TRegexOptions singleLine, extended;
    singleLine.SingleLine = true;
    extended.Extended = true;
    EXPECT_EQ(RegexLineLiteral(PL("_t\\w"), singleLine, false), "");
    EXPECT_EQ(RegexLineLiteral(PL("_t\\w"), extended, false), "");
}

// Expressions that give up on the match limit: the matches before the failure stand
// and the engine says the same, whether the expression runs over the bytes or not.
TEST(AsciiCount, ExpressionsFailOnTheMatchLimitAsTheSearchDoes) {
    const std::string run(40, 'a');
    const std::vector<std::string> texts = {
        "ok " + run + "!\n",
        "aa b\n" + run + "!\r\nb",
        "ab\r\n" + run + "!\n" + run + "b",
    };
    for (const std::string pattern : {"(a+)+$", "(a+)+b", "b|(a+)+c", "(?:a|aa)+\\b!"}) {
        TRegexEngine wide, viaBytes;
        TWordObj item = Word(pattern);
        item.RegularExpression = true;
        for (const std::string& bytes : texts) {
            PString text;
            DecodeFileText(bytes, text);
            TFindContext expected = Context(&wide, PString());
            TFindContext counted = Context(&viaBytes, PString());
            const int want = DecodedCount(text, item, expected);
            TAsciiFile file(bytes);
            EXPECT_EQ(CountInAscii(file, item, counted), want) << pattern << " in " << bytes;
            EXPECT_EQ(counted.EngineFailed, expected.EngineFailed) << pattern << " in " << bytes;
            if (expected.EngineFailed) {
                EXPECT_EQ(file.EngineError, wide.LastError()) << pattern;
            }
        }
    }
}

TEST(AsciiCount, TheDecodedTextAsBytesHasEveryBreakAsTheDecoderMakesIt) {
    for (const std::string& bytes : kRegexTexts) {
        if (!IsAsciiText(bytes)) continue;
        PString text;
        DecodeFileText(bytes, text);
        std::vector<char> out(2 * bytes.size() + 2);
        const size_t n = AsciiTextInto(bytes, out.data());
        EXPECT_EQ(FromUtf8(std::string(out.data(), n)), text) << bytes;
    }
    // Runs longer than a block, with breaks on the blocks' edges.
    std::string longer;
    for (int i = 0; i < 40; ++i)
        longer += std::string(static_cast<size_t>(i), 'x') + "\r\n\r\n"[i % 4];
    PString text;
    DecodeFileText(longer, text);
    std::vector<char> out(2 * longer.size() + 2);
    EXPECT_EQ(FromUtf8(std::string(out.data(), AsciiTextInto(longer, out.data()))), text);
}

TEST(AsciiCount, FoldedSearchFindsEitherCaseWithoutACopy) {
    const std::string hay = std::string(37, '.') + "xReTuRn return RETURN[\\]^_`{|}";
    EXPECT_EQ(FindLiteralBytesFolded(hay, "RETURN"), 38u);
    EXPECT_EQ(FindLiteralBytesFolded(hay.substr(39), "RETURN"), 6u);
    // Only ASCII letters fold: "[" is not "{", "@" is not "`".
    EXPECT_EQ(FindLiteralBytesFolded(hay, "[\\]^_`{"), hay.size() - 9);
    EXPECT_EQ(FindLiteralBytesFolded(std::string(40, '{'), "["), std::string_view::npos);
    EXPECT_EQ(FindLiteralBytesFolded(std::string(40, '`'), "@"), std::string_view::npos);
    EXPECT_EQ(FindLiteralBytesFolded("ab", "ABC"), std::string_view::npos);
    EXPECT_EQ(FindLiteralBytesFolded("xyzab", "B"), 4u);
}

TEST(AsciiCount, SearcherCountsLikeTheSearchWithTheGroupRules) {
    TWordObj required = Word("ab");
    required.MatchRequired = true;
    TWordObj excluding = Word("zz");
    excluding.NoMatchRequired = true;
    excluding.GroupNo = 1;
    TWordObj stopping = Word("ab", false);
    stopping.StopAfterFirstFile = true;
    stopping.GroupNo = 1;
    TWordObj empty = Word("");
    const TFileSearcher searcher({required, Word("AB", false, true), excluding, stopping, empty},
                                 0);
    ASSERT_TRUE(searcher.CountsInAscii());
    for (const std::string bytes : {"ab AB\nAb", "AB only", "ab zz", "none\r\n"}) {
        PString text;
        DecodeFileText(bytes, text);
        TFindContext a, b;
        const TFileOutcome want = searcher.Search(text, PL("f.txt"), a);
        const TFileOutcome got = searcher.SearchAscii(bytes, b);
        EXPECT_EQ(got.MatchTotal, want.MatchTotal) << bytes;
        EXPECT_EQ(got.StopRun, want.StopRun) << bytes;
        EXPECT_EQ(got.ItemCounts, want.ItemCounts) << bytes;
    }
}
#endif

TEST(AsciiCount, LeavesToTheSearchWhatItCannotCount) {
    EXPECT_FALSE(IsAsciiText("caf\xc3\xa9"));
    std::string late(200, 'a');
    late[195] = '\x80';  // after the last block of 64 bytes
    EXPECT_FALSE(IsAsciiText(late));
    late[195] = 'a';
    late[10] = '\xff';
    EXPECT_FALSE(IsAsciiText(late));
    EXPECT_EQ(IsAsciiText(std::string(200, 'a')), kUnicodeBuild);

    // The 8-bit engine takes expressions as UTF-8: one with a lone surrogate has none.
    TWordObj regex = Word("a+");
    regex.RegularExpression = true;
    if constexpr (kUnicodeBuild) regex.SearchText.push_back(static_cast<PChar>(0xD800));
    TWordObj scopedRegex = Word("a+");
    scopedRegex.RegularExpression = true;
    scopedRegex.ScopeKind = scTwoLines;
    TWordObj lines = Word("ab");
    lines.ScopeKind = scTwoLines;
    TWordObj starter = Word("ab");
    starter.SearchStarter = true;
    for (const TWordObj& item : {Word("caf\xc3\xa9"), Word("a\nb"), Word("a\rb"), Word(""), regex,
                                 scopedRegex, lines, starter})
        EXPECT_FALSE(CountableInAscii(item)) << ToUtf8(item.SearchText);
    EXPECT_EQ(CountableInAscii(Word("ab")), kUnicodeBuild);
    TWordObj plainRegex = Word("a+");
    plainRegex.RegularExpression = true;
    EXPECT_EQ(CountableInAscii(plainRegex), kUnicodeBuild);

    // A caseless text whose non-ASCII letters fold to ASCII ones must see the decoded
    // text, and so must a "@sv" text that the file's name expands.
    EXPECT_FALSE(TFileSearcher({Word("\xc4\xb1", false)}, 0).CountsInAscii());
    EXPECT_FALSE(TFileSearcher({Word("@svFileName")}, 0).CountsInAscii());
    EXPECT_FALSE(TFileSearcher({Word("ab"), starter}, 0).CountsInAscii());
}

// Whole runs over ASCII files with every kind of line break: one that counts only (the
// command line's) and one that writes the match files and gathers the texts (the
// window's) give the same results, counters and engine failures.
struct RunCase {
    const char* name;
    std::vector<TWordObj> items;
    TRegexOptions options;
};

TWordObj Regex(const std::string& text, bool caseSensitive = true, int group = 0) {
    TWordObj w = Item(text, group);
    w.RegularExpression = true;
    w.CaseSensitive = caseSensitive;
    return w;
}

TWordObj With(TWordObj w, void (*set)(TWordObj&)) {
    set(w);
    return w;
}

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class AsciiRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(AsciiRuns, CountingOnlyGivesTheResultsOfTheFullRun) {
    const RunCase& c = GetParam();
    TempDir tree;
    tree.Write("crlf.h", "#ifndef A_H\r\n#define A_H\r\nint ab;\r\n#endif\r\n");
    tree.Write("lf.h", "#ifndef B_H\n#define B_H\nint ab ab;\n\n#endif /* B_H */\n");
    tree.Write("cr.txt", "ab\rAB\r\rreturn Return\r");
    tree.Write("nobreak.txt", "x ab\nRETURN ab");
    tree.Write("mixed.txt", "ab\r\nab\nab\rab\n\r\nAb aB");
    tree.Write("empty.txt", "");
    tree.Write("slow.txt", "ok " + std::string(40, 'a') + "!\n");
    tree.Write("wide.txt", "caf\xc3\xa9 ab\nreturn\n");
    tree.Write("cjk.h", "#define \xe6\x97\xa5_H\r\n\xf0\x9f\x98\x80 ab_H\nab");
    tree.Write("bom.txt", "\xef\xbb\xbf" "ab A_H\n");
    tree.Write("latin1.txt", "caf\xe9 ab X_H\n");
    tree.Write("latin1-lines.txt", "\xe9" "ab\r\xc3" "ab\xff\nRETURN\xe9return\r\n_H\xc3");
    tree.Write("utf16.txt", std::string("\xff\xfe" "a\0b\0 \0_\0H\0\n\0", 14));
    auto runOnce = [&](bool full) {
        RecordingObserver observer;
        TRunController controller(&observer);
        TempDir temp;
        controller.SetTempFolder(temp.Path());
        controller.SetWriteMatchFiles(full);
        controller.SetCollectMatchedTexts(full);
        RunTreeToEnd(controller, tree.Path(), c.items, c.options, RunSettings().SearchWorkers);
        std::vector<std::string> results;
        for (const TFoundFileResult& r : observer.Results())
            results.push_back(ToUtf8(r.FileName) + ": " + std::to_string(r.MatchCount));
        std::sort(results.begin(), results.end());
        std::vector<std::string> failures = observer.Failures();
        std::sort(failures.begin(), failures.end());
        const TRunSummary s = observer.Summary();
        results.push_back("files " + std::to_string(s.Counters.FilesWithMatches) + ", matches " +
                          std::to_string(s.Counters.TotalMatches) + ", stopped " +
                          std::to_string(s.Stopped));
        results.insert(results.end(), failures.begin(), failures.end());
        return results;
    };
    const std::vector<std::string> full = runOnce(true);
    const std::vector<std::string> counted = runOnce(false);
    EXPECT_EQ(counted, full);
    EXPECT_GT(full.size(), 1u) << "no file matched: the case shows nothing";
}

void Required(TWordObj& w) { w.MatchRequired = true; }
void NotRequired(TWordObj& w) { w.NoMatchRequired = true; }
void Starter(TWordObj& w) { w.SearchStarter = true; }
void Stopper(TWordObj& w) { w.SearchStopper = true; }
void WholeWord(TWordObj& w) { w.WholeWordsOnly = true; }
void Once(TWordObj& w) { w.OncePerFile = true; }
void StopsRun(TWordObj& w) { w.StopAfterFirstFile = true; }

INSTANTIATE_TEST_SUITE_P(
    AsciiCount, AsciiRuns,
    ::testing::Values(RunCase{"RegexOverBytes",
                              {Regex("[A-Z_]+_H\\b"), Regex("ab|AB")},
                              Options(true, false, false, false)},
                      RunCase{"RegexLineEnds",
                              {Regex("ab$"), Regex("^ab"), Regex("\\s+"), Regex("b.a")},
                              Options(true, false, false, false)},
                      RunCase{"MultiLine",
                              {Regex("ab$"), Regex("^ab"), Regex("^$"), Regex("\\r\\n")},
                              Options(true, true, false, false)},
                      RunCase{"SingleLine",
                              {Regex("b.a"), Regex("b.+a"), Regex(".", true)},
                              Options(true, false, true, false)},
                      RunCase{"UngreedyExtended",
                              {Regex("a + b?  # x"), Regex("a.*?b", false)},
                              Options(false, false, false, true)},
                      RunCase{"CaselessAndWholeWords",
                              {Item("return"), With(With(Item("ab"), WholeWord), Once),
                               Regex("ab", false), With(Regex("[a-z]+", false), WholeWord)},
                              Options(true, false, false, false)},
                      RunCase{"PlainLiteralsInAnyBytes",
                              {Item("ab"), With(Item("_H"), Once),
                               With(Item("return"), [](TWordObj& w) { w.CaseSensitive = false; })},
                              Options(true, false, false, false)},
                      RunCase{"CaselessLiteral",
                              {With(Item("return"), [](TWordObj& w) { w.CaseSensitive = false; })},
                              Options(true, false, false, false)},
                      RunCase{"GroupRules",
                              {With(Regex("_H\\b", true, 1), Required), Regex("ab", true, 1),
                               With(Regex("RETURN", true, 2), NotRequired), Item("ab", 2),
                               With(Item("zz", 3), StopsRun)},
                              Options(true, false, false, false)},
                      RunCase{"StartersAndStoppers",
                              {With(Item("define", 1), Starter),
                               With(Regex("#endif", true, 1), Stopper), Regex("[A-Z]_H", true, 1),
                               Item("ab", 2)},
                              Options(true, true, false, false)},
                      RunCase{"MatchLimit",
                              {Regex("(a+)+$"), Regex("(a+)+b"), Item("ok")},
                              Options(true, false, false, false)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
