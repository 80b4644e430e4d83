#pragma once
// The pages of the Matches window: the matched-line rows of the result list's files
// (each record's LineCount) packed in list order into pages of at most 1000 rows. A
// file's rows may be split across pages; removed records take no room.

#include <cstdint>
#include <vector>

class TResultList;

// One page: the files at positions FirstFile..LastFile of the result list, from row
// FirstLine of the first (0: from its start) to row LastLine of the last. Rows count
// from 1.
struct TMatchPage {
    int32_t FirstFile = 0;
    int32_t LastFile = 0;
    int32_t FirstLine = 0;
    int32_t LastLine = 0;
    bool operator==(const TMatchPage&) const = default;
};

struct THVNMatchListPager {
    static constexpr int32_t kRowsPerPage = 1000;

    int32_t PageCount = 0;
    int32_t CurrentPage = 0;
    int32_t LastPage = 0;
    std::vector<TMatchPage> Pages;

    // Packs the rows of every record not removed; PageCount and LastPage become the
    // number of pages and CurrentPage 1 (all three 0 when there are no rows).
    void Compute(const TResultList& list);
    // The same over plain (row count, removed) pairs, in list order.
    struct TFileRows {
        int32_t LineCount = 0;
        bool Removed = false;
    };
    void Compute(const std::vector<TFileRows>& files);

    // The texts of the page drop-down list: "1" up to the page count, or just "1".
    int EntryCount() const { return PageCount > 0 ? PageCount : 1; }
};
