#pragma once
// A search item (TWordObj) and the owning, ordered list of them.

#include <cstdint>
#include <memory>
#include <vector>

#include "text/PString.h"

struct TAppDefRec;

// The scope kinds of a search item (the part of a file's text it is looked for in).
enum TScopeKind : int32_t {
    scNormal = 0,
    scCharRange = 1,
    scTwoLines = 2,
    scColumnRange = 3,
    scLineColumn = 4,
    scCsvField = 5,
    scCsvFieldRange = 6,
    scCsvLineField = 7,
};

// Project modes: 1 and 2 are the single modes, 2 and 4 the replace modes.
enum TProjectMode : int {
    pmSingleSearch = 1,
    pmSingleReplace = 2,
    pmMultiSearch = 3,
    pmMultiReplace = 4,
};
inline bool IsSingleMode(int mode) { return mode == pmSingleSearch || mode == pmSingleReplace; }
inline bool IsReplaceMode(int mode) { return mode == pmSingleReplace || mode == pmMultiReplace; }

struct TWordObj {
    PString SearchText;
    PString SubMatchText;
    PString ReplaceText;
    bool CaseSensitive = false;
    bool RegularExpression = false;
    bool WholeWordsOnly = false;
    bool MatchRequired = false;
    bool NoMatchRequired = false;
    bool SearchOnly = false;
    bool OncePerFile = false;
    bool StopAfterFirstFile = false;
    bool KeepCase = false;
    bool SearchStarter = false;
    bool SearchStopper = false;
    int32_t ScopeKind = scNormal;
    int32_t ScopeValue1 = 0;
    int32_t ScopeValue3 = 0;
    int32_t ScopeValue2 = 0;
    int32_t ScopeValue4 = 0;
    int32_t GroupNo = 0;
    PString CsvSeparator = PL(";");

    bool operator==(const TWordObj&) const = default;
};

// A new item as the editor starts it: case, keep case and regular expression from
// the application defaults, everything else off or 0, separator ";".
TWordObj NewWordDefaults(const TAppDefRec& defaults);

// The on-matched action list (0..5) <-> the four flags, with the read-back precedence:
// OncePerFile+StopAfterFirstFile 3, OncePerFile 1, StopAfterFirstFile 2, starter 4,
// stopper 5, else 0.
int OnMatchedIndex(const TWordObj& item);
void SetOnMatchedIndex(TWordObj& item, int index);

// The requirement list: 0 "Not Required", 1 "Match Required", 2 "No Match Required".
int RequirementIndex(const TWordObj& item);
void SetRequirementIndex(TWordObj& item, int index);

// The entry texts of the two lists, in list order.
const std::vector<const char*>& OnMatchedEntries();
const std::vector<const char*>& RequirementEntries();

// The search items of a project, in the user's order; position + 1 is the item number.
// Owned by the project; the engine reads it during a run and never changes it.
class TWordList {
public:
    // Adds a copy of item. Rejects (returns false, adds nothing) an empty SearchText.
    // In the single modes the list holds at most one item: adding replaces it.
    bool Add(const TWordObj& item, int projectMode);
    // Stores values back into the item at index (no-op for a bad index).
    void Update(int index, const TWordObj& item);
    void Remove(int index);
    void Move(int from, int to);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const TWordObj& operator[](int index) const { return *items_[static_cast<size_t>(index)]; }
    TWordObj& operator[](int index) { return *items_[static_cast<size_t>(index)]; }

private:
    std::vector<std::unique_ptr<TWordObj>> items_;
};
