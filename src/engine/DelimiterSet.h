#pragma once
// The word delimiters of a whole-word search as a set: the first 256 codes in a table,
// any other character looked up in the delimiter text itself. Pure; any thread.

#include <string_view>
#include <type_traits>

#include "text/PString.h"

class TDelimiterSet {
public:
    explicit TDelimiterSet(PStringView chars) : chars_(chars) {
        for (PChar c : chars)
            if (InTable(c)) low_[Code(c)] = true;
    }
    bool Contains(PChar c) const {
        return InTable(c) ? low_[Code(c)] : chars_.find(c) != PStringView::npos;
    }

private:
    static size_t Code(PChar c) { return static_cast<std::make_unsigned_t<PChar>>(c); }
    static bool InTable(PChar c) {
        if constexpr (sizeof(PChar) == 1)
            return true;
        else
            return Code(c) < 256;
    }

    PStringView chars_;  // the text the set was made from; it outlives the set
    bool low_[256] = {};
};
