/*
 * Builds and edits search items and keeps them in an ordered owning list. Choice lists work with
 * one index while an item holds separate flags; the index functions translate both ways, and the
 * entry texts stand in the same order as those indices.
 */
#include "model/WordObj.h"

#include "model/AppDefRec.h"

TWordObj NewWordDefaults(const TAppDefRec& defaults) {
    TWordObj item;
    item.CaseSensitive = defaults.CaseSensChk;
    item.KeepCase = defaults.KeepCaseDefault;
    item.RegularExpression = defaults.RegExUseChk;
    return item;
}

int OnMatchedIndex(const TWordObj& item) {
    // Both flags must be tested before either alone, otherwise 3 would read back as 1.
    if (item.OncePerFile && item.StopAfterFirstFile) return 3;
    if (item.OncePerFile) return 1;
    if (item.StopAfterFirstFile) return 2;
    if (item.SearchStarter) return 4;
    if (item.SearchStopper) return 5;
    return 0;
}

void SetOnMatchedIndex(TWordObj& item, int index) {
    // Every flag is written, so an old choice never lingers; 3 sets the first two, and 0 or an
    // unknown index clears all four.
    item.OncePerFile = index == 1 || index == 3;
    item.StopAfterFirstFile = index == 2 || index == 3;
    item.SearchStarter = index == 4;
    item.SearchStopper = index == 5;
}

int RequirementIndex(const TWordObj& item) {
    if (item.MatchRequired) return 1;
    if (item.NoMatchRequired) return 2;
    return 0;
}

void SetRequirementIndex(TWordObj& item, int index) {
    item.MatchRequired = index == 1;
    item.NoMatchRequired = index == 2;
}

const std::vector<const char*>& OnMatchedEntries() {
    static const std::vector<const char*> entries = {
        "Continue scanning",
        "Search within one file only once",
        "Stop the search operation after the first file found",
        "Search within one file only once. Stop searching when found",
        "Use Search Starter",
        "Use Search Stopper",
    };
    return entries;
}

const std::vector<const char*>& RequirementEntries() {
    static const std::vector<const char*> entries = {
        "Not Required", "Match Required", "No Match Required"};
    return entries;
}

bool TWordList::Add(const TWordObj& item, int projectMode) {
    // Checked before the clear, so a rejected item leaves the single modes' present entry in
    // place.
    if (item.SearchText.empty()) return false;
    if (IsSingleMode(projectMode)) items_.clear();
    items_.push_back(std::make_unique<TWordObj>(item));
    return true;
}

void TWordList::Update(int index, const TWordObj& item) {
    if (index < 0 || index >= Count()) return;
    *items_[static_cast<size_t>(index)] = item;
}

void TWordList::Remove(int index) {
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
}

void TWordList::Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
    auto rec = std::move(items_[static_cast<size_t>(from)]);
    // The pointer is held in rec, so the erase drops an empty slot and the item itself survives.
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(rec));
}
