// Packing matched-line rows into pages of at most 1000 rows.
#include <gtest/gtest.h>

#include "search/MatchListPager.h"

namespace {

using Rows = THVNMatchListPager::TFileRows;

struct PagerCase {
    const char* name;
    std::vector<Rows> files;
    // Each page reads as first file, last file, start row, end row. File indexes are zero-based
    // and rows count within their own file. The first page starts at row 0, while a page that
    // continues a file starts one past the previous end row.
    std::vector<TMatchPage> pages;
};

class MatchListPagerTest : public testing::TestWithParam<PagerCase> {};

TEST_P(MatchListPagerTest, PacksRows) {
    THVNMatchListPager pager;
    pager.Pages.push_back({9, 9, 9, 9});  // a stale page is dropped
    pager.Compute(GetParam().files);
    EXPECT_EQ(pager.Pages, GetParam().pages);
    const int32_t n = static_cast<int32_t>(GetParam().pages.size());
    EXPECT_EQ(pager.PageCount, n);
    EXPECT_EQ(pager.LastPage, n);
    // With no pages the current page is 0, yet EntryCount still reports 1.
    EXPECT_EQ(pager.CurrentPage, n > 0 ? 1 : 0);
    EXPECT_EQ(pager.EntryCount(), n > 0 ? n : 1);
}

// In Files600And700, page one takes all 600 rows of file 0 and 400 of file 1, leaving rows 401 to
// 700 for page two. In RemovedTakeNoRoom the true flags add nothing, so 900 + 50 + 50 fills page
// one.
INSTANTIATE_TEST_SUITE_P(
    Pages, MatchListPagerTest,
    testing::Values(
        PagerCase{"OneFile1500", {{1500, false}}, {{0, 0, 0, 1000}, {0, 0, 1001, 1500}}},
        PagerCase{"OneFile2500",
                  {{2500, false}},
                  {{0, 0, 0, 1000}, {0, 0, 1001, 2000}, {0, 0, 2001, 2500}}},
        PagerCase{
            "Files600And700", {{600, false}, {700, false}}, {{0, 1, 0, 400}, {1, 1, 401, 700}}},
        PagerCase{"RemovedTakeNoRoom",
                  {{900, false}, {5000, true}, {50, false}, {300, true}, {100, false}},
                  {{0, 4, 0, 50}, {4, 4, 51, 100}}},
        PagerCase{"RemovedFirstFile", {{700, true}, {20, false}}, {{1, 1, 0, 20}}},
        PagerCase{"ExactlyFull", {{1000, false}}, {{0, 0, 0, 1000}}},
        PagerCase{"SmallFilesOnOnePage", {{3, false}, {4, false}, {5, false}}, {{0, 2, 0, 5}}},
        PagerCase{"NoRows", {{0, false}, {0, false}}, {}},
        PagerCase{"AllRemoved", {{10, true}}, {}}, PagerCase{"EmptyList", {}, {}}),
    [](const testing::TestParamInfo<PagerCase>& info) { return info.param.name; });

}  // namespace
