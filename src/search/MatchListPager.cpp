/*
 * Cuts the files' matched rows into pages in one pass, closing a page whenever the next file's
 * rows do not fit and carrying the rest of that file over to the next page.
 */
#include "search/MatchListPager.h"

#include "search/ResultList.h"

void THVNMatchListPager::Compute(const TResultList& list) {
    std::vector<TFileRows> files;
    files.reserve(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        files.push_back({MatchesLineCount(list[i]), list[i].Removed});
    Compute(files);
}

void THVNMatchListPager::Compute(const std::vector<TFileRows>& files) {
    Pages.clear();
    int32_t fill = 0;        // rows already on the page being filled
    int32_t firstFile = -1;  // first file of that page, -1: none yet
    int32_t startRow = 0;    // the row at which the first file starts on the page
    int32_t lastWithRows = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(files.size()); ++i) {
        const TFileRows& f = files[static_cast<size_t>(i)];
        if (f.Removed) continue;
        if (firstFile < 0) {
            firstFile = i;
            startRow = 0;
        }
        int32_t toPlace = f.LineCount;
        int32_t placedBefore = 0;
        // With files of 600 and 900 rows, the second fills the 400 free rows, which closes page
        // {0, 1, 0, 400}; its other 500 rows start the next page at row 401, giving {1, 1, 401,
        // 900} at the end. A file longer than several pages goes round once for each page it
        // fills.
        while (fill + toPlace > kRowsPerPage) {
            const int32_t room = kRowsPerPage - fill;
            TMatchPage page{firstFile, i, startRow, placedBefore + room};
            Pages.push_back(page);
            toPlace -= room;
            placedBefore = page.LastLine;
            firstFile = i;
            startRow = placedBefore + 1;
            fill = 0;
        }
        if (toPlace > 0) {
            fill += toPlace;
            lastWithRows = i;
        }
    }
    if (fill > 0) {
        Pages.push_back({firstFile, lastWithRows, startRow,
                         files[static_cast<size_t>(lastWithRows)].LineCount});
    }
    PageCount = LastPage = static_cast<int32_t>(Pages.size());
    CurrentPage = Pages.empty() ? 0 : 1;
}
