#pragma once
// Reads the ";"-terminated fields of one record line in order, as TakeField does
// (the text before the next ";"; a missing field is empty), without copying the
// rest of the line for every field, so that a very long line costs one pass.

#include "text/PString.h"

class TFieldCursor {
public:
    explicit TFieldCursor(PStringView line) : rest_(line) {}

    PStringView Next() {
        const size_t end = rest_.find(PChar(';'));
        if (end == PStringView::npos) {
            PStringView field = rest_;
            rest_ = {};
            return field;
        }
        PStringView field = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return field;
    }
    bool AtEnd() const { return rest_.empty(); }

private:
    PStringView rest_;
};
