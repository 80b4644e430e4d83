// The look at a file's raw bytes before decoding: it never rules out a file the full
// search selects (for every item kind, group rule, encoding and case option), and it
// does rule out the files where nothing can match.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/FileSearcher.h"
#include "engine/Prefilter.h"
#include "text/Encoding.h"
#include "text/TextFileCodec.h"

namespace {

// Sets the quick look at a file's raw bytes against the full search, case by case from one table.
// Each case holds search items and a UTF-8 text; the text is written out in several encodings, and
// each result goes both to TFileSearcher, as text, and to TPrefilter, as bytes. A file the search
// selects must pass the prefilter in each encoding, while the table's own expectations are checked
// on the plain UTF-8 bytes alone. Looking at the bytes in overlapping parts must give the same
// answer as looking at them whole.
TWordObj Word(const std::string& text, const std::function<void(TWordObj&)>& set = {}) {
    TWordObj w;
    w.SearchText = FromUtf8(text);
    // Set before the setter runs, so that Caseless and CaselessRegex can still turn it off.
    w.CaseSensitive = true;
    // The default setter is an empty std::function, and calling one throws, hence the test.
    if (set) set(w);
    return w;
}
void Caseless(TWordObj& w) { w.CaseSensitive = false; }
void Regex(TWordObj& w) { w.RegularExpression = true; }
// Word takes a single setter, so an item needing two settings has a setter that makes both.
void CaselessRegex(TWordObj& w) { w.RegularExpression = true, w.CaseSensitive = false; }
void WholeWord(TWordObj& w) { w.WholeWordsOnly = true; }
void Required(TWordObj& w) { w.MatchRequired = true; }
void NoMatch(TWordObj& w) { w.NoMatchRequired = true; }
void NoMatchStopping(TWordObj& w) { w.NoMatchRequired = true, w.StopAfterFirstFile = true; }
void Starter(TWordObj& w) { w.SearchStarter = true; }
void Stopper(TWordObj& w) { w.SearchStopper = true; }
void InGroup1(TWordObj& w) { w.GroupNo = 1; }
void Lines(TWordObj& w) { w.ScopeKind = scTwoLines, w.ScopeValue1 = 2, w.ScopeValue2 = 3; }

// What the prefilter should say of the plain UTF-8 file: rule it out, have it
// searched, or either (where the two programs differ or it does not matter).
enum class Expect { Skip, Search, Either };

// One row of the table. The two expectations differ where an item that must not match is present:
// in NoMatchItemPresentCountedAbsent "abc" is found and "zzz" is not, so nothing is counted and
// the file can be skipped, but a run gathering candidates still wants the text found and has to
// search it.
struct PrefilterCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    std::vector<TWordObj> items;
    std::string text;  // UTF-8
    Expect withoutCandidates;
    Expect withCandidates;  // the run gathers the candidates' texts
};

// The file's bytes in each encoding the search reads, where the text can be written.
std::vector<std::pair<std::string, std::string>> Encodings(const std::string& utf8) {
    // The label "utf8" is compared by the test to decide where the table's expectations apply;
    // changing it here alone would silently turn those checks off.
    std::vector<std::pair<std::string, std::string>> out{{"utf8", utf8}};
    std::string crlf;
    for (char c : utf8) {
        // Puts a CR before every LF, so the table's texts are to be written with lone LFs:
        // "a\nb\n" becomes "a\r\nb\r\n".
        if (c == '\n') crlf.push_back('\r');
        crlf.push_back(c);
    }
    out.push_back({"utf8-crlf", crlf});
    std::string cr = utf8;
    for (char& c : cr)
        if (c == '\n') c = '\r';
    out.push_back({"utf8-cr", cr});
    const std::u16string wide = Utf8ToUtf16(utf8);
    bool ok = true;
    const std::string cp = EncodeCodePage(wide, &ok);
    // A text the code page cannot hold is left out, since its bytes would no longer stand for the
    // same text and the comparison would mean nothing.
    if (ok) out.push_back({"codepage", cp});
    out.push_back({"utf8-bom", "\xEF\xBB\xBF" + utf8});
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    // Splits each UTF-16 unit into its two bytes, low byte first for one file and high byte first
    // for the other: U+00E9 gives E9 00 and 00 E9. A surrogate pair is two units and keeps their
    // order in both.
    for (char16_t u : wide) {
        le.push_back(static_cast<char>(u & 0xFF)), le.push_back(static_cast<char>(u >> 8));
        be.push_back(static_cast<char>(u >> 8)), be.push_back(static_cast<char>(u & 0xFF));
    }
    out.push_back({"utf16le", le});
    out.push_back({"utf16be", be});
    return out;
}

// The prefilter's answer for raw looked at in parts of room bytes, each starting with
// the last PartOverlap() bytes of the one before (as a large file is read).
bool MayMatchInParts(const TPrefilter& prefilter, std::string_view raw, size_t room,
                     TPrefilter::TScratch& scratch) {
    const size_t overlap = prefilter.PartOverlap();
    // Comes once before the first part; the same scratch then goes with every part of this file.
    prefilter.BeginParts(scratch);
    // Each step moves on by the bytes that are new, so room must be greater than the overlap or
    // the loop would never advance. With an overlap of 5, a room of 8 and 12 bytes, the parts
    // start at 0, 3 and 6, and the last is cut to 6 bytes.
    for (size_t at = 0;; at += room - overlap) {
        if (prefilter.MayMatchPart(raw.substr(at, room), at == 0, scratch)) return true;
        // Tested after the look, so an empty file still gets one look. It also keeps the next
        // start inside raw, where substr would otherwise throw.
        if (at + room >= raw.size()) return false;
    }
}

class PrefilterTable : public ::testing::TestWithParam<PrefilterCase> {};

TEST_P(PrefilterTable, NeverRulesOutAFileTheSearchSelects) {
    const PrefilterCase& c = GetParam();
    const TFileSearcher searcher(c.items, 0);
    // Plain byte strings both by the literal search and by Vectorscan (0 literal needles).
    constexpr size_t kOwn = TPrefilter::kLiteralNeedles;
    // Only the first pair spells out its type; the other three take theirs from it.
    for (const auto& [literalNeedles, candidates] :
         {std::pair{kOwn, false}, {kOwn, true}, {size_t{0}, false}, {size_t{0}, true}}) {
        const TPrefilter prefilter(searcher, TRegexOptions{}, candidates, literalNeedles);
        // Shared by all encodings and by the looks in parts, so anything left over from one file
        // that changed the next answer would show up here.
        TPrefilter::TScratch scratch;
        for (const auto& [encoding, raw] : Encodings(c.text)) {
            SCOPED_TRACE(encoding + (candidates ? ", with candidates" : "") +
                         (literalNeedles ? "" : ", Vectorscan only"));
#if PLUREVO_UNICODE
            PString text;
            DecodeFileText(raw, text);
#else
            // The 8-bit build searches the bytes as they stand, so even the UTF-16 files reach the
            // search undecoded.
            const PString text = raw;
#endif
            PString texts, lines;
            TFindContext context;
            context.MatchedTexts = &texts;
            context.MatchedLines = &lines;
            const TFileOutcome out = searcher.Search(text, PL("/data/file.txt"), context);
            // A file matters to the run even with no counted match, if it stops the run or, in a
            // run with candidates, if it yielded any text. Leaving out either would let the
            // prefilter drop such files unnoticed.
            const bool selected =
                out.MatchTotal > 0 || out.StopRun || (candidates && !texts.empty());
            const bool may = prefilter.MayMatch(raw, scratch);
            // Checked in one direction only: letting through a file without a match costs time but
            // loses nothing. "int" as a whole word is not in "print", yet the table expects that
            // file to be searched.
            if (selected) {
                EXPECT_TRUE(may);
            }
            // Searching backwards from position 0 can only match at the start, so this asks
            // whether raw begins with a mark. It holds for EmptyFile too, whose bytes are then the
            // mark alone.
            if (raw.rfind("\xFF\xFE", 0) == 0 || raw.rfind("\xFE\xFF", 0) == 0 ||
                raw.rfind("\xEF\xBB\xBF", 0) == 0) {
                EXPECT_TRUE(may) << "a file with a byte-order mark is decoded";
            }
            // In parts (a file larger than the read buffer), every split of the bytes
            // gives the answer for the whole.
            if (prefilter.TakesParts())
                for (size_t room : {size_t{3}, size_t{4}, size_t{5}, size_t{8}, size_t{64}}) {
                    // The sizes count the new bytes of each part; adding the overlap keeps the
                    // step in MayMatchInParts at 3 or more whatever the needles' length.
                    const size_t r = room + prefilter.PartOverlap();
                    // Equality, not just one direction: a part must neither miss a match lying
                    // across a seam nor report one the whole does not have.
                    EXPECT_EQ(may, MayMatchInParts(prefilter, raw, r, scratch)) << "parts of " << r;
                }
            const Expect expect = candidates ? c.withCandidates : c.withoutCandidates;
            // The other encodings can rightly answer differently, as those with a mark always
            // pass. Either leaves a case with only the checks above.
            if (encoding == "utf8" && expect != Expect::Either) {
                EXPECT_EQ(expect == Expect::Search, may);
            }
        }
    }
}

// One-letter names keep the table's rows short; in each row the first is for a run without
// candidates, the second for one with them.
constexpr Expect S = Expect::Search, K = Expect::Skip, E = Expect::Either;

// Rows expecting a search without a match mark where the bytes cannot decide: an expression that
// is invalid or matches the empty text, or a caseless one with no fixed text in it. In
// RequiredAbsentAbandonsItsGroup "a.c" does match "abc", but the missing required "zzz" drops the
// whole group, so the file is skipped; with "a.c" in group 1 it is searched.
INSTANTIATE_TEST_SUITE_P(
    Prefilter, PrefilterTable,
    ::testing::Values(
        PrefilterCase{"AbsentLiteral", {Word("needle")}, "hay\nstack\n", K, K},
        PrefilterCase{"PresentLiteral", {Word("needle")}, "a needle\n", S, S},
        PrefilterCase{"LiteralInOtherCase", {Word("Needle")}, "a needle\n", K, K},
        PrefilterCase{"CaselessLiteral", {Word("NEEDLE", Caseless)}, "a nEeDlE\n", S, S},
        PrefilterCase{"CaselessAbsent", {Word("NEEDLE", Caseless)}, "a noodle\n", K, K},
        // The search folds dotless i to I and long s to S.
        PrefilterCase{"CaselessFoldsBeyondAscii", {Word("this", Caseless)}, "th\xC4\xB1s\n", E, E},
        PrefilterCase{"CaselessLongS", {Word("SO", Caseless)}, "\xC5\xBFo\n", E, E},
        PrefilterCase{"NonAsciiLiteral", {Word("caf\xC3\xA9")}, "un caf\xC3\xA9\n", E, E},
        PrefilterCase{"NonAsciiAbsent", {Word("caf\xC3\xA9")}, "un cafe\n", K, K},
        PrefilterCase{"NonAsciiCaselessIsSearched",
                      {Word("CAF\xC3\x89", Caseless)},
                      "un cafe\n",
                      S,
                      S},
        PrefilterCase{"NonAsciiCaselessFound",
                      {Word("CAF\xC3\x89", Caseless)},
                      "un caf\xC3\xA9\n",
                      S,
                      S},
        PrefilterCase{"WholeWordLooksForTheLiteral", {Word("int", WholeWord)}, "print\n", S, S},
        PrefilterCase{"WholeWordAbsent", {Word("int", WholeWord)}, "char\n", K, K},
        PrefilterCase{"ScopeOfLines", {Word("b", Lines)}, "a\nb\nc\nb\n", S, S},
        PrefilterCase{"LineBreakInNeedle", {Word("a\r\nb")}, "a\nb\n", E, E},
        PrefilterCase{"LoneCrBreakInNeedle", {Word("a\rb")}, "x\n", E, E},
        PrefilterCase{"Regex", {Word("[A-Z_]+_H\\b", Regex)}, "#ifndef FOO_H\n", S, S},
        PrefilterCase{"RegexAbsent", {Word("[A-Z_]+_H\\b", Regex)}, "#ifndef foo_h\n", K, K},
        PrefilterCase{"RegexAlternation", {Word("(?:cat|dog)s?", Regex)}, "dog\n", S, S},
        PrefilterCase{"RegexDotByItsLiteral", {Word("a.c", Regex)}, "xyz\n", K, K},
        PrefilterCase{"RegexDollarAtLineEnd", {Word("b$", Regex)}, "ab\ncd\n", S, S},
        PrefilterCase{"RegexSpaceClassOverBreak", {Word("a\\s\\sb", Regex)}, "a\nb\n", S, S},
        PrefilterCase{"RegexPosixSpaceClassOverBreak", {Word("a[[:space:]]{2}b", Regex)},
                      "a\nb\n", S, S},
        PrefilterCase{"RegexWordClass", {Word("\\w+x", Regex)}, "\xC3\xA9x\n", S, S},
        // Expressions with a text every match holds are looked for by that text.
        PrefilterCase{"RegexCaselessAbsent", {Word("NEEDLE", CaselessRegex)}, "hay\n", K, K},
        PrefilterCase{"RegexCaselessInOtherCase", {Word("NE+DLE", CaselessRegex)}, "a nEeDlE\n",
                      S, S},
        PrefilterCase{"RegexCaselessLongS", {Word("SO+", CaselessRegex)}, "\xC5\xBFo\n", E, E},
        PrefilterCase{"RegexCaselessKelvin", {Word("OK+", CaselessRegex)}, "o\xE2\x84\xAA\n", E, E},
        PrefilterCase{"RegexLiteralAroundAClass", {Word("foo[0-9]+bar", Regex)}, "fo12ba\n", K,
                      K},
        PrefilterCase{"RegexCaselessWithoutLiteralIsSearched", {Word("[a-c]+", CaselessRegex)},
                      "xyz\n", S, S},
        PrefilterCase{"RegexInvalidIsSearched", {Word("ab)c", Regex)}, "xyz\n", S, S},
        PrefilterCase{"RegexMatchingEmptyIsSearched", {Word("x{0}", Regex)}, "hay\n", S, S},
        PrefilterCase{"RegexNotBoundary", {Word("H\\B", Regex)}, "H\xC3\xA9\n", S, S},
        PrefilterCase{"SystemVariable", {Word("@svFileName")}, "file.txt\n", S, S},
        PrefilterCase{"RequiredAbsentAbandonsItsGroup",
                      {Word("zzz", Required), Word("a.c", Regex)},
                      "abc\n",
                      K,
                      K},
        PrefilterCase{"RequiredPresent",
                      {Word("abc", Required), Word("a.c", Regex)},
                      "abc\n",
                      S,
                      S},
        PrefilterCase{"RequiredAbsentKeepsOtherGroups",
                      {Word("zzz", Required), Word("a.c", [](TWordObj& w) {
                           w.RegularExpression = true, w.GroupNo = 1;
                       })},
                      "abc\n",
                      S,
                      S},
        PrefilterCase{"NoMatchItemAloneSelectsNothing",
                      {Word("a.c", [](TWordObj& w) { w.RegularExpression = true,
                                                     w.NoMatchRequired = true; }),
                       Word("zzz")},
                      "abc\n",
                      K,
                      S},
        PrefilterCase{"NoMatchItemPresentCountedAbsent",
                      {Word("abc", NoMatch), Word("zzz")},
                      "abc\n",
                      K,
                      S},
        PrefilterCase{"NoMatchItemAbsentCountedPresent",
                      {Word("zzz", NoMatch), Word("abc")},
                      "abc\n",
                      S,
                      S},
        PrefilterCase{"StoppingNoMatchItemStopsTheRun",
                      {Word("abc", NoMatchStopping), Word("zzz")},
                      "abc\n",
                      S,
                      S},
        PrefilterCase{"StartersAndStoppers",
                      {Word("[", Starter), Word("]", Stopper), Word("a")},
                      "[ a ]\n",
                      S,
                      S},
        PrefilterCase{"StartersAndStoppersWithoutTheCountedItem",
                      {Word("[", Starter), Word("]", Stopper), Word("zzz")},
                      "[ a ]\n",
                      S,
                      S},
        PrefilterCase{"OtherGroupCounts",
                      {Word("zzz"), Word("a", InGroup1)},
                      "a\n",
                      S,
                      S},
        PrefilterCase{"ManyItemsNoneThere",
                      {Word("zzz"), Word("yyy", Caseless), Word("q+r", Regex),
                       Word("www", InGroup1)},
                      "abc\n",
                      K,
                      K},
        PrefilterCase{"EmptyFile", {Word("needle")}, "", K, K}),
    [](const ::testing::TestParamInfo<PrefilterCase>& info) { return info.param.name; });

}  // namespace
