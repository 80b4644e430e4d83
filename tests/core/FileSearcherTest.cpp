// How a project's items act on one text in memory: groups, requirements, starters and
// stoppers, "No Match Required", "Stop after first file" and the "@sv" tokens. The
// search and the replace run both rely on these rules.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/FileSearcher.h"
#include "text/Encoding.h"

namespace {

// Builds an item that looks for text with case respected and replaces it with itself. set runs
// last, so it can override any of these defaults; an empty set is skipped.
TWordObj Word(const std::string& text, int group = 0,
              const std::function<void(TWordObj&)>& set = {}) {
    TWordObj w;
    w.SearchText = FromUtf8(text);
    w.ReplaceText = w.SearchText;
    w.CaseSensitive = true;
    w.GroupNo = group;
    if (set) set(w);
    return w;
}
void Required(TWordObj& w) { w.MatchRequired = true; }
void NoMatch(TWordObj& w) { w.NoMatchRequired = true; }
void Starter(TWordObj& w) { w.SearchStarter = true; }
void Stopper(TWordObj& w) { w.SearchStopper = true; }
void Stopping(TWordObj& w) { w.StopAfterFirstFile = true; }

// Positions: a 1, [ 3, a 5, ] 7, a 9, b 11.
const char* const kText = "a [ a ] a b\r\n";

// counts lines up with items by index, in the order listed and not in the order searched. total
// can be less than the sum of counts: an item with NoMatchRequired that matches shows its count
// there but adds nothing to total.
struct SearcherCase {
    const char* name;
    std::vector<TWordObj> items;
    int32_t total;
    bool stop;
    std::vector<int> counts;  // per item; -1: not run
    const char* text = kText;
    const char* fileName = "/data/file.txt";
};

class FileSearcherRules : public ::testing::TestWithParam<SearcherCase> {};

TEST_P(FileSearcherRules, CountsFollowTheGroupRules) {
    const SearcherCase& c = GetParam();
    // A fresh searcher and context for each row, so no bounds or counts carry over from one row to
    // the next.
    TFileSearcher searcher(c.items, 0);
    TFindContext context;
    const PString text = FromUtf8(c.text);
    const TFileOutcome out = searcher.Search(text, FromUtf8(c.fileName), context);
    EXPECT_FALSE(out.Interrupted);
    EXPECT_EQ(c.counts, out.ItemCounts);
    EXPECT_EQ(c.total, out.MatchTotal);
    EXPECT_EQ(c.stop, out.StopRun);
    EXPECT_TRUE(out.EngineFailures.empty());
}

// In kText, "a" stands at 1, 5 and 9 and "b" at 11, so two separate groups give 3 + 1 = 4. With
// "[" at 3 as starter only the "a" at 5 and 9 count, and with "]" at 7 as stopper too only the one
// at 5, for a total of 1 + 1 + 1 = 3. A failed requirement leaves the unsearched items of its
// group at -1, while other groups still run. In the StoppingNoMatchRequired row "b" matches, so
// the run stops although the total is 0.
INSTANTIATE_TEST_SUITE_P(
    FileSearcher, FileSearcherRules,
    ::testing::Values(
        SearcherCase{"EveryGroupCounts", {Word("a", 1), Word("b", 2)}, 4, false, {3, 1}},
        SearcherCase{"StarterAndStopperBoundTheLaterItemsOfTheirGroup",
                     {Word("a"), Word("]", 0, Stopper), Word("[", 0, Starter)},
                     3,
                     false,
                     {1, 1, 1}},
        SearcherCase{"StarterAloneBoundsTheStart",
                     {Word("a"), Word("[", 0, Starter)},
                     3,
                     false,
                     {2, 1}},
        SearcherCase{"BoundsStayInTheirGroup",
                     {Word("a", 1), Word("[", 0, Starter), Word("]", 0, Stopper)},
                     5,
                     false,
                     {3, 1, 1}},
        SearcherCase{"MatchRequiredWithoutMatchAbandonsItsGroup",
                     {Word("a"), Word("zzz", 0, Required), Word("b", 1)},
                     1,
                     false,
                     {-1, 0, 1}},
        SearcherCase{"MatchRequiredWithMatchKeepsItsGroup",
                     {Word("a"), Word("b", 0, Required)},
                     4,
                     false,
                     {3, 1}},
        SearcherCase{"RequirementRunsBeforeTheStarter",
                     {Word("[", 0, Starter), Word("a", 0, Required)},
                     4,
                     false,
                     {1, 3}},
        SearcherCase{"NoMatchRequiredWithMatchAbandonsAndCountsNothing",
                     {Word("a"), Word("b", 0, NoMatch)},
                     0,
                     false,
                     {-1, 1}},
        SearcherCase{"NoMatchRequiredWithoutMatchKeepsItsGroup",
                     {Word("a"), Word("zzz", 0, NoMatch)},
                     3,
                     false,
                     {3, 0}},
        SearcherCase{"StoppingItemThatMatchesStopsTheRun",
                     {Word("b"), Word("a", 1, Stopping)},
                     4,
                     true,
                     {1, 3}},
        SearcherCase{"StoppingItemWithoutMatchDoesNot",
                     {Word("a"), Word("zzz", 1, Stopping)},
                     3,
                     false,
                     {3, 0}},
        SearcherCase{"StoppingNoMatchRequiredItemStopsWithoutCounting",
                     {Word("a"), Word("b", 0, [](TWordObj& w) { NoMatch(w), Stopping(w); })},
                     0,
                     true,
                     {-1, 1}},
        SearcherCase{"EmptySearchTextIsPassedOver", {Word(""), Word("a")}, 3, false, {-1, 3}},
        // The same rules on other texts.
        SearcherCase{"RequiredWithoutMatchSkipsItsGroupOnly",
                     {Word("zzz", 1, Required), Word("alpha", 1), Word("beta", 2)},
                     1,
                     false,
                     {0, -1, 1},
                     "alpha beta\r\n"},
        SearcherCase{"RequiredWithMatchLetsGroupRun",
                     {Word("beta", 1), Word("alpha", 1, Required)},
                     2,
                     false,
                     {1, 1},
                     "alpha beta\r\n"},
        SearcherCase{"NoMatchRequiredThatMatchesAbandonsGroupUncounted",
                     {Word("beta", 1), Word("alpha", 1, NoMatch), Word("alpha", 2)},
                     1,
                     false,
                     {-1, 1, 1},
                     "alpha beta\r\n"},
        SearcherCase{"NoMatchRequiredWithoutMatch",
                     {Word("zzz", 1, NoMatch), Word("beta", 1)},
                     1,
                     false,
                     {0, 1},
                     "alpha beta\r\n"},
        SearcherCase{"StarterListedLaterIsSearchedFirst",
                     {Word("word"), Word("START", 0, Starter)},
                     2,
                     false,
                     {1, 1},
                     "word START word\r\n"},
        SearcherCase{"StopperBoundsTheGroup",
                     {Word("word"), Word("STOP", 0, Stopper)},
                     2,
                     false,
                     {1, 1},
                     "word STOP word\r\n"},
        SearcherCase{"StarterAndStopperAcrossItems",
                     {Word("a"), Word("E", 0, Stopper), Word("S", 0, Starter)},
                     4,
                     false,
                     {2, 1, 1},
                     "a S a a E a\r\n"},
        SearcherCase{"StarterOfAnotherGroupDoesNotBound",
                     {Word("word", 2), Word("START", 1, Starter)},
                     3,
                     false,
                     {2, 1},
                     "word START word\r\n"},
        SearcherCase{"NothingCounted",
                     {Word("zzz"), Word("yyy", 3)},
                     0,
                     false,
                     {0, 0},
                     "alpha\r\n"},
        SearcherCase{"SystemVariableIsExpandedForTheFile",
                     {Word("@svFILENAMENOEXT")},
                     2,
                     false,
                     {2},
                     "report, not a file, but report\r\n",
                     "/data/report.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileSearcher, BoundsAreThoseOfTheStartersThenStoppersBeforeTheItem) {
    // Listed: a, stopper "]", starter "[", a starter "a" of another group.
    TFileSearcher searcher({Word("a"), Word("]", 0, Stopper), Word("[", 0, Starter),
                            Word("a", 1, Starter)},
                           0);
    TFindContext context;
    const PString text = FromUtf8(kText);
    // 0 is none of the results expected below, so a bound that the call fails to set cannot pass
    // unnoticed.
    int32_t starter = 0, stopper = 0;
    // Item 0 is the plain "a" of group 0. Before it come that group's starter, found at 3, and its
    // stopper, found at 7, although both are listed after it.
    searcher.Bounds(0, text, PL("/f.txt"), context, starter, stopper);
    EXPECT_EQ(3, starter);
    EXPECT_EQ(7, stopper);
    // The stopper is bounded by the starter, which comes before it.
    searcher.Bounds(1, text, PL("/f.txt"), context, starter, stopper);
    EXPECT_EQ(3, starter);
    // This item is the only stopper of its group, so no other stopper comes before it and the
    // upper bound stays unset at -1.
    EXPECT_EQ(-1, stopper);
    // The first starter of a group has no bounds.
    searcher.Bounds(2, text, PL("/f.txt"), context, starter, stopper);
    EXPECT_EQ(-1, starter);
    EXPECT_EQ(-1, stopper);
    // Item 3 is the first starter of group 1. The positions found for group 0 must not reach it,
    // so both bounds are unset.
    searcher.Bounds(3, text, PL("/f.txt"), context, starter, stopper);
    EXPECT_EQ(-1, starter);
    EXPECT_EQ(-1, stopper);
}

TEST(FileSearcher, PlanListsGroupsByFirstItemAndRequirementsFirst) {
    // Group 2 owns item 0 and so comes first in the plan, although its number is higher than that
    // of group 1.
    TFileSearcher searcher({Word("x", 2), Word("y", 1, Stopper), Word("z", 2, Required),
                            Word("w", 1, Starter), Word("v", 2, Starter)},
                           0);
    ASSERT_EQ(2u, searcher.Groups().size());
    EXPECT_EQ(2, searcher.Groups()[0].GroupNo);
    // Order holds indexes into the item list: the requirement "z" (2), then the starter "v" (4),
    // then the plain "x" (0). Requirements come first so that a group can be abandoned before its
    // other items are searched.
    EXPECT_EQ((std::vector<int>{2, 4, 0}), searcher.Groups()[0].Order);
    EXPECT_EQ(1, searcher.Groups()[1].GroupNo);
    // The starter "w" (3) runs before the stopper "y" (1) although it is listed later, because a
    // stopper is itself bounded by the starter.
    EXPECT_EQ((std::vector<int>{3, 1}), searcher.Groups()[1].Order);
}

TEST(FileSearcher, InterruptCutsTheSearchShort) {
    TFileSearcher searcher({Word("a"), Word("b", 1)}, 0);
    TFindContext context;
    int asked = 0;
    // The callback answers false when first asked (1 > 1) and true the second time (2 > 1). The
    // first item is therefore searched and the second is not.
    const TFileOutcome out = searcher.Search(FromUtf8(kText), PL("/f.txt"), context, {},
                                             [&] { return ++asked > 1; });
    EXPECT_TRUE(out.Interrupted);
    // The three matches of "a" found before the interrupt are kept, and -1 marks "b" as not run,
    // which differs from a count of 0.
    EXPECT_EQ((std::vector<int>{3, -1}), out.ItemCounts);
}

}  // namespace
