// Counting in the bytes of an ASCII file without decoding it: the counts are those of
// the search over the decoded text, for every kind of line break around and after a
// match, for whole words under delimiter sets that hold only one of CR and LF, and for
// the group rules; the items and files it cannot count are left to the search.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FileSearcher.h"
#include "engine/FindMatches.h"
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
                TFindContext expected, counted;
                if (!delimiters.empty()) {
                    expected.WordDelimiters = &delimiters;
                    counted.WordDelimiters = &delimiters;
                }
                int32_t starter = -1, stopper = -1;
                const int want = FindMatches(0, PStringView(text), items[i], std::string(), starter,
                                             stopper, expected);
                EXPECT_EQ(CountInAscii(bytes, items[i], counted), want)
                    << "item " << i << ", delimiters \"" << ToUtf8(delimiters) << "\", text \""
                    << bytes << "\"";
            }
        }
    }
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
    const TFileSearcher searcher({required, Word("AB", false, true), excluding, stopping, empty}, 0);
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

    TWordObj regex = Word("a+");
    regex.RegularExpression = true;
    TWordObj lines = Word("ab");
    lines.ScopeKind = scTwoLines;
    TWordObj starter = Word("ab");
    starter.SearchStarter = true;
    for (const TWordObj& item : {Word("caf\xc3\xa9"), Word("a\nb"), Word("a\rb"), Word(""), regex,
                                 lines, starter})
        EXPECT_FALSE(CountableInAscii(item)) << ToUtf8(item.SearchText);
    EXPECT_EQ(CountableInAscii(Word("ab")), kUnicodeBuild);

    // A caseless text whose non-ASCII letters fold to ASCII ones must see the decoded
    // text, and so must a "@sv" text that the file's name expands.
    EXPECT_FALSE(TFileSearcher({Word("\xc4\xb1", false)}, 0).CountsInAscii());
    EXPECT_FALSE(TFileSearcher({Word("@svFileName")}, 0).CountsInAscii());
    EXPECT_FALSE(TFileSearcher({Word("ab"), starter}, 0).CountsInAscii());
}

}  // namespace
