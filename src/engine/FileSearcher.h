#pragma once
// How a project's search items act on the text of one file, in memory: the items run
// group by group (groups in the order of their first item); within a group the items
// with a requirement come first, then the starters, then the stoppers, then the rest,
// each in list order. "Match Required" without a match and "No Match Required" with one
// abandon the rest of their group; the starters set the position the later items of
// their group begin at and the stoppers the one they end at. Texts holding "@sv" are
// expanded for each file. The search and the replace run both use it; it starts no
// thread and touches no file but the match record files it is told to write. A
// searcher is not changed after construction; one call at a time per TFindContext.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FindMatches.h"
#include "model/WordObj.h"
#include "text/PString.h"

// The items of one group in the order the search runs them.
struct TSearchGroup {
    int32_t GroupNo = 0;
    std::vector<int> Order;  // item indexes
};

// What the items found in one file's text.
struct TFileOutcome {
    struct TEngineFailure {
        int ItemIndex = 0;
        std::string Message;
    };
    // Matches of the items that count (every item but "No Match Required" ones) in the
    // groups that were not abandoned before them.
    int32_t MatchTotal = 0;
    bool StopRun = false;      // an item with "Stop after first file" matched
    bool Interrupted = false;  // cut short by the interrupt check: nothing else stands
    // Per item: what its FindMatches call counted; -1 where it did not run (an empty
    // search text, or a group abandoned before it).
    std::vector<int> ItemCounts;
    // Items whose search ended early on an expression engine failure, in search order.
    std::vector<TEngineFailure> EngineFailures;
};

class TFileSearcher {
public:
    // The match record file of an item for the file being searched; empty for none. Not
    // asked when the records stay in the match list (TFindContext::RecordsInListOnly):
    // there a set function means that every item keeps its records.
    using TRecordFileName = std::function<std::string(int itemIndex)>;
    // Asked between the items; true cuts the search short.
    using TInterrupted = std::function<bool()>;

    TFileSearcher() = default;
    TFileSearcher(std::vector<TWordObj> items, TDateTime startTime);

    const std::vector<TWordObj>& Items() const { return items_; }
    const std::vector<TSearchGroup>& Groups() const { return groups_; }

    // Item idx with its "@sv" tokens expanded for fileName: the stored item when it
    // has none, else scratch filled with the expanded copy.
    const TWordObj& ItemFor(int idx, PStringView fileName, TWordObj& scratch) const;

    // Runs every group over text (the text of the file fileName). The accepted
    // matches go to context.MatchList and the candidates to its text buffers.
    TFileOutcome Search(PStringView text, PStringView fileName, TFindContext& context,
                        const TRecordFileName& recordFile = {},
                        const TInterrupted& interrupted = {}) const;

    // True when SearchAscii counts what Search would over the text decoded from a
    // file's bytes that hold only ASCII: every item a plain ASCII text or a regular
    // expression (or empty), over the whole text, none with "@sv", no starter or stopper.
    bool CountsInAscii() const { return countsInAscii_; }
    // The same for the bytes of a file in UTF-8 (IsUtf8Text, ASCII too): every item
    // CountableInUtf8.
    bool CountsInUtf8() const { return countsInUtf8_; }
    // The same for the bytes of any file without a byte-order mark: every item
    // CountableInAnyBytes.
    bool CountsInAnyBytes() const { return countsInAnyBytes_; }
    // Search over such bytes (IsAsciiText, IsUtf8Text when CountsInUtf8, any bytes
    // without a byte-order mark when CountsInAnyBytes), for the
    // counts only: no record files,
    // matches or candidates.
    TFileOutcome SearchAscii(std::string_view bytes, TFindContext& context,
                             const TInterrupted& interrupted = {}) const;

    // Whether SearchBytes takes every item (TByteMatches::Takes) over the bytes of a file
    // of ASCII (ascii) or of UTF-8 without a byte-order mark, under these options.
    bool SearchesInBytes(const TRegexOptions& options, bool ascii) const;
    // What Search gives over the text decoded from such bytes (IsAsciiText, or
    // IsUtf8Text), with context.RecordsInListOnly when there are record files: the same
    // outcome, match list and candidates, without decoding the file (TByteMatches).
    // False when the bytes cannot tell (the byte engine failed on an expression):
    // context's lists are as they were and the decoded text must be searched.
    bool SearchBytes(std::string_view bytes, TFindContext& context,
                     const TRecordFileName& recordFile, const TInterrupted& interrupted,
                     TFileOutcome& out) const;

    // The starter and stopper positions item idx works within in text: those that the
    // starters and then the stoppers of its group (each in list order) set before it.
    // The replace run takes them item by item, over the text as earlier items left it.
    void Bounds(int idx, PStringView text, PStringView fileName, TFindContext& context,
                int32_t& starterPos, int32_t& stopperPos) const;

private:
    // Runs the groups; find(idx, matchFile, starterPos, stopperPos) counts one item and
    // error() is the message of an engine failure of the last one.
    template <class Find, class Error>
    TFileOutcome Run(const Find& find, const Error& error, TFindContext& context,
                     const TRecordFileName& recordFile, const TInterrupted& interrupted) const;

    std::vector<TWordObj> items_;
    TDateTime startTime_ = 0;
    std::vector<TSearchGroup> groups_;
    std::vector<bool> expand_;      // item texts that hold "@sv"
    std::vector<int> boundOrder_;  // starters, then stoppers, each in list order
    bool countsInAscii_ = false;
    bool countsInUtf8_ = false;
    bool countsInAnyBytes_ = false;
};
