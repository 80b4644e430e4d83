/*
 * Runs the regex engine over small and very large subjects and checks what it reports: a match
 * with its position and length, no match, or an error. A table covers the syntax options; single
 * tests cover case folding, the bound on the match start, invalid expressions and searches that
 * reach the engine's limits. SetExpression must come before Exec and stays in force for later
 * calls, a failed expression included, until another one replaces it. Exec returns position and
 * length through its arguments, counted from the start of the subject it was given.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/RegexEngine.h"
#include "text/Encoding.h"

namespace {

struct ExecCase {
    const char* name;
    TRegexOptions options;
    const PChar* pattern;
    bool caseInsensitive;
    const PChar* subject;
    bool matches;
    // Position and length are compared only when a match is expected, so cases without one leave
    // them out.
    size_t position = 0;
    size_t length = 0;
};

// Sets all four options at once. Greedy has to be passed as true to keep the usual behaviour,
// since false makes "a+" take a single character.
TRegexOptions With(bool greedy, bool multi, bool single, bool extended) {
    TRegexOptions o;
    o.Greedy = greedy;
    o.MultiLine = multi;
    o.SingleLine = single;
    o.Extended = extended;
    return o;
}

class RegexExec : public ::testing::TestWithParam<ExecCase> {};

TEST_P(RegexExec, FindsTheWholeMatch) {
    const ExecCase& c = GetParam();
    TRegexEngine engine(c.options);
    ASSERT_TRUE(engine.SetExpression(c.pattern, c.caseInsensitive)) << engine.LastError();
    // 99 fits no case in the table, so values that Exec did not write cannot pass, not even where
    // 0 and 0 are expected.
    size_t pos = 99, len = 99;
    const auto r = engine.Exec(c.subject, pos, len);
    ASSERT_EQ(r, c.matches ? TRegexEngine::Result::Match : TRegexEngine::Result::NoMatch);
    if (c.matches) {
        EXPECT_EQ(pos, c.position);
        EXPECT_EQ(len, c.length);
    }
}

const TRegexOptions kDefault;

// In "a\r\nb" the b has index 3, where "^" matches only with MultiLine; "a$" then matches at 0,
// before the CR LF pair. With Extended the pattern "a b # note" means "ab", so "xab" gives
// position 1 and length 2.
INSTANTIATE_TEST_SUITE_P(
    Options, RegexExec,
    ::testing::Values(
        ExecCase{"Greedy", kDefault, PL("a+"), false, PL("xaaa"), true, 1, 3},
        ExecCase{"Ungreedy", With(false, false, false, false), PL("a+"), false, PL("xaaa"), true, 1,
                 1},
        ExecCase{"CaseSensitive", kDefault, PL("abc"), false, PL("ABC"), false},
        ExecCase{"CaseInsensitive", kDefault, PL("abc"), true, PL("xABC"), true, 1, 3},
        ExecCase{"CaretOnlyAtStartByDefault", kDefault, PL("^b"), false, PL("a\r\nb"), false},
        ExecCase{"MultiLineCaret", With(true, true, false, false), PL("^b"), false, PL("a\r\nb"),
                 true, 3, 1},
        ExecCase{"MultiLineDollarBeforeCrLf", With(true, true, false, false), PL("a$"), false,
                 PL("a\r\nb"), true, 0, 1},
        ExecCase{"DotStopsAtLineBreak", kDefault, PL("a.b"), false, PL("a\nb"), false},
        ExecCase{"DotStopsAtCarriageReturn", kDefault, PL("a.b"), false, PL("a\rb"), false},
        ExecCase{"SingleLineDotMatchesBreak", With(true, false, true, false), PL("a.b"), false,
                 PL("a\nb"), true, 0, 3},
        ExecCase{"ExtendedIgnoresBlanks", With(true, false, false, true), PL("a b # note"), false,
                 PL("xab"), true, 1, 2},
        ExecCase{"NotExtendedBlanksCount", kDefault, PL("a b"), false, PL("xab"), false},
        ExecCase{"EmptySubject", kDefault, PL("x*"), false, PL(""), true, 0, 0},
        ExecCase{"CaptureGroupsPlayNoPart", kDefault, PL("(a)(b)(c)"), false, PL("zabc"), true, 1,
                 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegexEngine, NonAsciiLettersFoldInBothVariants) {
    TRegexEngine engine;
    ASSERT_TRUE(engine.SetExpression(FromUtf8("\xC3\xA4+"), true));  // ä+
    size_t pos = 0, len = 0;
    // Both letters take two bytes in UTF-8 but count as one each here: the match on either case
    // starts at 1 with length 2, the lower-case one at 2 with length 1.
    const PString subject = FromUtf8("x\xC3\x84\xC3\xA4");  // xÄä
    ASSERT_EQ(engine.Exec(subject, pos, len), TRegexEngine::Result::Match);
    EXPECT_EQ(pos, 1u);
    EXPECT_EQ(len, 2u);
    // Case-sensitive: the lower-case letter alone.
    ASSERT_TRUE(engine.SetExpression(FromUtf8("\xC3\xA4+"), false));
    ASSERT_EQ(engine.Exec(subject, pos, len), TRegexEngine::Result::Match);
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(len, 1u);
}

TEST(RegexEngine, SubjectIsTheWholeInput) {
    TRegexEngine engine;
    ASSERT_TRUE(engine.SetExpression(PL("(?<=a)b|^c"), false));
    const PString text = PL("abc");
    size_t pos = 0, len = 0;
    // Seen from "bc", nothing lies before b, but c is not at the start either.
    EXPECT_EQ(engine.Exec(PStringView(text).substr(1), pos, len), TRegexEngine::Result::NoMatch);
    // The view is just "c", so "^" holds and the position is 0, not the 2 it would be in the full
    // text.
    ASSERT_EQ(engine.Exec(PStringView(text).substr(2), pos, len), TRegexEngine::Result::Match);
    EXPECT_EQ(pos, 0u);
}

TEST(RegexEngine, MaxStartBoundsTheStartNotTheMatch) {
    TRegexEngine engine;
    ASSERT_TRUE(engine.SetExpression(PL("b+"), false));
    size_t pos = 0, len = 0;
    // The first b is at index 2. A bound of 1 excludes it and a bound of 2 includes it, and the
    // match then runs on to the end of the text, past the bound.
    EXPECT_EQ(engine.Exec(PL("aabbbb"), 1, pos, len), TRegexEngine::Result::NoMatch);
    ASSERT_EQ(engine.Exec(PL("aabbbb"), 2, pos, len), TRegexEngine::Result::Match);
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(len, 4u);
    // The bound does not stick to later calls.
    ASSERT_EQ(engine.Exec(PL("aaaab"), pos, len), TRegexEngine::Result::Match);
    EXPECT_EQ(pos, 4u);
}

TEST(RegexEngine, InvalidExpressionReportsMessageWithOffset) {
    TRegexEngine engine;
    EXPECT_FALSE(engine.SetExpression(PL("ab(c"), false));
    // "ab(c" has four characters, and the missing bracket is noticed at its end, hence offset 4.
    EXPECT_NE(engine.LastError().find("offset 4"), std::string::npos) << engine.LastError();
    size_t pos = 0, len = 0;
    // With no valid expression in force, Exec reports an error, which callers can tell from a
    // search that found nothing.
    EXPECT_EQ(engine.Exec(PL("abc"), pos, len), TRegexEngine::Result::Error);
    // The failure is cached like a valid expression; a new one replaces it.
    EXPECT_FALSE(engine.SetExpression(PL("ab(c"), false));
    EXPECT_FALSE(engine.LastError().empty());
    EXPECT_TRUE(engine.SetExpression(PL("ab"), false));
    EXPECT_TRUE(engine.LastError().empty());
    EXPECT_EQ(engine.Exec(PL("xab"), pos, len), TRegexEngine::Result::Match);
}

TEST(RegexEngine, ValidateMatchesSetExpression) {
    EXPECT_EQ(TRegexEngine::Validate(PL("a+b"), false), "");
    EXPECT_NE(TRegexEngine::Validate(PL("a[b"), true).find("offset"), std::string::npos);
    EXPECT_NE(TRegexEngine::Validate(PL("*"), false), "");
    // Extended syntax changes what is valid.
    EXPECT_EQ(TRegexEngine::Validate(PL("a # ( comment"), false, With(true, false, false, true)),
              "");
    // With Extended, "#" starts a comment that hides the bracket; without it the bracket opens a
    // group that is not closed.
    EXPECT_NE(TRegexEngine::Validate(PL("a # ( comment"), false), "");
}

// The pattern stays the same and only the flag changes. An engine that compared the pattern alone
// would keep the old compiled form and give the previous answer.
TEST(RegexEngine, CaseFlagIsPartOfTheCachedExpression) {
    TRegexEngine engine;
    size_t pos = 0, len = 0;
    ASSERT_TRUE(engine.SetExpression(PL("abc"), false));
    EXPECT_EQ(engine.Exec(PL("ABC"), pos, len), TRegexEngine::Result::NoMatch);
    ASSERT_TRUE(engine.SetExpression(PL("abc"), true));
    EXPECT_EQ(engine.Exec(PL("ABC"), pos, len), TRegexEngine::Result::Match);
    ASSERT_TRUE(engine.SetExpression(PL("abc"), false));
    EXPECT_EQ(engine.Exec(PL("ABC"), pos, len), TRegexEngine::Result::NoMatch);
}

TEST(RegexEngine, CatastrophicBacktrackingEndsWithError) {
    TRegexEngine engine;
    // A run of a's can be split between the two plus signs in a huge number of ways, and the final
    // "!" makes each of them fail. The engine has to give up with an error instead of trying them
    // all.
    ASSERT_TRUE(engine.SetExpression(PL("(a+)+$"), false));
    // Built by appending: GCC 12 warns (-Warray-bounds) on operator+ of a large temporary.
    PString subject(100000, PL('a'));
    subject += PL("!");
    size_t pos = 0, len = 0;
    EXPECT_EQ(engine.Exec(subject, pos, len), TRegexEngine::Result::Error);
    EXPECT_FALSE(engine.LastError().empty());
    // The engine stays usable afterwards.
    ASSERT_TRUE(engine.SetExpression(PL("!"), false));
    EXPECT_EQ(engine.Exec(subject, pos, len), TRegexEngine::Result::Match);
    EXPECT_TRUE(engine.LastError().empty());
}

TEST(RegexEngine, DeepRecursionEndsWithErrorNotCrash) {
    TRegexEngine engine;
    ASSERT_TRUE(engine.SetExpression(PL("(?:(a)|b)*c"), false));
    const PString subject(4'000'000, PL('a'));
    size_t pos = 0, len = 0;
    const auto r = engine.Exec(subject, pos, len);
    // The subject has no c, so a match would be wrong. Whether the engine finishes with no match
    // or stops with an error is left open.
    EXPECT_NE(r, TRegexEngine::Result::Match);
}

TEST(RegexEngine, UnpairedSurrogatesDoNotFailTheSearch) {
    if (!kUnicodeBuild) GTEST_SKIP() << "UTF-16 only";
    TRegexEngine engine;
    ASSERT_TRUE(engine.SetExpression(PL("b"), false));
    PString subject = PL("a?b");
    // 0xD800 is the first half of a surrogate pair and is followed by a plain b, so the text is
    // not valid UTF-16. It still counts as one unit, which puts the b at index 2.
    subject[1] = static_cast<PChar>(0xD800);
    size_t pos = 0, len = 0;
    ASSERT_EQ(engine.Exec(subject, pos, len), TRegexEngine::Result::Match);
    EXPECT_EQ(pos, 2u);
}

}  // namespace
