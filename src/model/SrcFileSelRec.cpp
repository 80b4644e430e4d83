/*
 * Keeps file sources in the user's order, each record in its own allocation behind a pointer, so
 * growing, removing or moving entries leaves references to the other records valid.
 */
#include "model/SrcFileSelRec.h"

const std::vector<const char*>& DateChoiceEntries() {
    static const std::vector<const char*> entries = {
        "Any time", "Within an hour", "Today", "Yesterday",
        "This week", "This month", "This Year", "Custom"};
    return entries;
}

int TSrcFileList::AddOrUpdate(int index, const TSrcFileSelRec& rec) {
    if (index < 0 || index >= Count()) {
        items_.push_back(std::make_unique<TSrcFileSelRec>(rec));
        return Count() - 1;
    }
    *items_[static_cast<size_t>(index)] = rec;
    return index;
}

void TSrcFileList::Remove(int index) {
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
}

void TSrcFileList::Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
    auto rec = std::move(items_[static_cast<size_t>(from)]);
    items_.erase(items_.begin() + from);
    // to is the final position, counted after the erase: moving 0 to 2 in A B C gives B C A.
    items_.insert(items_.begin() + to, std::move(rec));
}
