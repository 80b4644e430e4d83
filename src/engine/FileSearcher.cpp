/*
 * Works out once, at construction, the order in which search items run and which of them can be
 * searched without decoding a file, then applies them to one file at a time. Search, SearchAscii
 * and SearchBytes share one group loop, Run, and differ only in the callable that counts an item:
 * over decoded text, over bytes for counts alone, or over bytes with matches. The callers choose
 * by the flags set here and by SearchesInBytes, and go back to Search when SearchBytes returns
 * false. Bounds stands apart from that loop and recomputes the positions for a single item.
 */
#include "engine/FileSearcher.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <system_error>

#include "engine/ByteMatches.h"
#include "engine/RegexEngine.h"
#include "text/SystemVariables.h"

namespace {

// Matches the token anywhere in the text, even inside a longer word. A hit marks the item for
// expansion per file and so also keeps it out of the byte searches.
bool HasToken(const PString& text) { return text.find(PL("@sv")) != PString::npos; }

}  // namespace

TFileSearcher::TFileSearcher(std::vector<TWordObj> items, TDateTime startTime)
    : items_(std::move(items)), startTime_(startTime) {
    expand_.assign(items_.size(), false);
    for (size_t i = 0; i < items_.size(); ++i) {
        const TWordObj& it = items_[i];
        expand_[i] =
            HasToken(it.SearchText) || HasToken(it.SubMatchText) || HasToken(it.ReplaceText);
        auto g = std::find_if(groups_.begin(), groups_.end(),
                              [&](const TSearchGroup& x) { return x.GroupNo == it.GroupNo; });
        // Appending on first sight gives the groups the order in which their numbers first occur:
        // numbers 5, 2, 5 give the groups 5, 2.
        if (g == groups_.end()) groups_.push_back({it.GroupNo, {}});
    }
    // Per group: items with a requirement first, then starters, then stoppers, then the
    // rest, each in list order. A requirement decides whether the group's other items
    // count at all, and a starter or stopper must be set before the items it bounds.
    for (TSearchGroup& g : groups_) {
        // An item that fits several passes is placed by the first one that accepts it, so it runs
        // once. In one group with 0 plain, 1 stopper, 2 starter and 3 both required and starter,
        // the order becomes 3, 2, 1, 0.
        std::vector<bool> taken(items_.size(), false);
        auto take = [&](auto pred) {
            for (size_t i = 0; i < items_.size(); ++i)
                if (!taken[i] && items_[i].GroupNo == g.GroupNo && pred(items_[i])) {
                    taken[i] = true;
                    g.Order.push_back(static_cast<int>(i));
                }
        };
        take([](const TWordObj& w) { return w.MatchRequired || w.NoMatchRequired; });
        take([](const TWordObj& w) { return w.SearchStarter; });
        take([](const TWordObj& w) { return w.SearchStopper; });
        take([](const TWordObj&) { return true; });
        // Holds because a group exists only through an item bearing its number, and the last pass
        // takes whatever is left.
        assert(!g.Order.empty());
    }
    // With no items the flag stays false. An item with an empty search text does not clear it,
    // unless it is a starter, a stopper or holds a token in one of its other texts.
    countsInAscii_ = !items_.empty();
    for (size_t i = 0; i < items_.size(); ++i) {
        const TWordObj& it = items_[i];
        if (expand_[i] || it.SearchStarter || it.SearchStopper ||
            (!it.SearchText.empty() && !CountableInAscii(it)))
            countsInAscii_ = false;
    }
    countsInUtf8_ = !items_.empty();
    for (size_t i = 0; i < items_.size(); ++i) {
        const TWordObj& it = items_[i];
        if (expand_[i] || it.SearchStarter || it.SearchStopper ||
            (!it.SearchText.empty() && !CountableInUtf8(it)))
            countsInUtf8_ = false;
    }
    // Starting from the UTF-8 answer carries over its exclusion of tokens, starters and stoppers,
    // so only the stricter test per item remains.
    countsInAnyBytes_ = countsInUtf8_;
    for (const TWordObj& it : items_)
        if (!it.SearchText.empty() && !CountableInAnyBytes(it)) countsInAnyBytes_ = false;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].SearchStarter) boundOrder_.push_back(static_cast<int>(i));
    // An item that is both starter and stopper is already listed among the starters and must not
    // run twice.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].SearchStopper && !items_[i].SearchStarter)
            boundOrder_.push_back(static_cast<int>(i));
}

// The result refers either to the stored item or to scratch, so it is valid only until scratch is
// filled again or goes away.
const TWordObj& TFileSearcher::ItemFor(int idx, PStringView fileName, TWordObj& scratch) const {
    assert(idx >= 0 && static_cast<size_t>(idx) < items_.size());
    const TWordObj& stored = items_[static_cast<size_t>(idx)];
    if (!expand_[static_cast<size_t>(idx)]) return stored;
    scratch = stored;
    scratch.SearchText = ExpandSystemVariables(stored.SearchText, fileName, startTime_);
    scratch.SubMatchText = ExpandSystemVariables(stored.SubMatchText, fileName, startTime_);
    scratch.ReplaceText = ExpandSystemVariables(stored.ReplaceText, fileName, startTime_);
    return scratch;
}

template <class Find, class Error>
TFileOutcome TFileSearcher::Run(const Find& find, const Error& error, TFindContext& context,
                                const TRecordFileName& recordFile,
                                const TInterrupted& interrupted) const {
    TFileOutcome out;
    out.ItemCounts.assign(items_.size(), -1);
    auto cut = [&] { return interrupted && interrupted(); };
    // Records kept in the match list only have no file: a mark, not a name, says that
    // they are kept.
    static const std::string kKeptInList = "(match list)";
    // The flag counts only when there is a list to receive the records; without one, record files
    // are named as usual.
    const bool inListOnly = context.RecordsInListOnly && context.MatchList != nullptr;
    std::string named;
    for (const TSearchGroup& g : groups_) {
        if (cut()) {
            out.Interrupted = true;
            return out;
        }
        // Passed to find by reference, so what a starter or stopper sets reaches the later items
        // of the group. Each group begins afresh at -1.
        int32_t starterPos = -1, stopperPos = -1;
        for (int idx : g.Order) {
            const TWordObj& stored = items_[static_cast<size_t>(idx)];
            // A "No Match Required" item only selects files: it keeps no records.
            const bool keeps = !stored.NoMatchRequired && bool(recordFile);
            // An item without a search text keeps its count of -1 and skips the requirement test
            // below, so an empty "Match Required" item does not abandon its group.
            if (stored.SearchText.empty()) {
                std::error_code ec;
                if (keeps) std::filesystem::remove(recordFile(idx), ec);
                continue;
            }
            // The string is reused from item to item; without clearing, an item that keeps no
            // records would get the previous item's file name.
            named.clear();
            if (keeps && !inListOnly) named = recordFile(idx);
            const std::string& matchFile = keeps && inListOnly ? kKeptInList : named;
            // Reset for each item so that one item's failure is not also charged to the next.
            context.EngineFailed = false;
            const int n = find(idx, matchFile, starterPos, stopperPos);
            out.ItemCounts[static_cast<size_t>(idx)] = n;
            // The interrupt may have come during the search, so the count just stored may be
            // partial and must not reach the total or decide a requirement.
            if (cut()) {
                out.Interrupted = true;
                return out;
            }
            // The message is fetched before another item runs, since it belongs to the last
            // search. The count of a failed item is still used below.
            if (context.EngineFailed) out.EngineFailures.push_back({idx, error()});
            bool abandonGroup = false;
            if (n > 0) {
                // Only raises a flag for the caller: the remaining items and groups still run over
                // this file. A "No Match Required" item with a match raises it too.
                if (stored.StopAfterFirstFile) out.StopRun = true;
                if (stored.NoMatchRequired)
                    abandonGroup = true;
                else
                    out.MatchTotal += n;
            } else if (stored.MatchRequired) {
                // Matches already added stay in the total: if one required item found 3 and the
                // next finds none, the group ends but its 3 still count.
                abandonGroup = true;
            }
            if (abandonGroup) break;
        }
    }
    return out;
}

TFileOutcome TFileSearcher::Search(PStringView text, PStringView fileName, TFindContext& context,
                                   const TRecordFileName& recordFile,
                                   const TInterrupted& interrupted) const {
    // One scratch serves all items, as each search finishes before the next item is expanded.
    TWordObj scratch;
    return Run(
        [&](int idx, const std::string& matchFile, int32_t& starterPos, int32_t& stopperPos) {
            return FindMatches(idx, text, ItemFor(idx, fileName, scratch), matchFile, starterPos,
                               stopperPos, context);
        },
        [&] { return context.Regex ? context.Regex->LastError() : std::string(); }, context,
        recordFile, interrupted);
}

TFileOutcome TFileSearcher::SearchAscii(std::string_view bytes, TFindContext& context,
                                        const TInterrupted& interrupted) const {
    assert(countsInAscii_ || countsInUtf8_ || countsInAnyBytes_);
    TAsciiFile file(bytes);
    return Run(
        [&](int idx, const std::string&, int32_t&, int32_t&) {
            return CountInAscii(file, items_[static_cast<size_t>(idx)], context);
        },
        [&] { return file.EngineError; }, context, {}, interrupted);
}

bool TFileSearcher::SearchesInBytes(const TRegexOptions& options, bool ascii) const {
    if (items_.empty()) return false;
    for (size_t i = 0; i < items_.size(); ++i)
        if (expand_[i] || !TByteMatches::Takes(items_[i], options, ascii)) return false;
    return true;
}

bool TFileSearcher::SearchBytes(std::string_view bytes, TFindContext& context,
                                const TRecordFileName& recordFile,
                                const TInterrupted& interrupted, TFileOutcome& out) const {
    // The records are kept in the match list only.
    if (recordFile && !(context.RecordsInListOnly && context.MatchList)) return false;
    // The sizes beforehand mark where this file's entries begin, so that a failure can drop them
    // and leave those of earlier files.
    const size_t listed = context.MatchList ? context.MatchList->size() : 0;
    const size_t texts = context.MatchedTexts ? context.MatchedTexts->size() : 0;
    const size_t lines = context.MatchedLines ? context.MatchedLines->size() : 0;
    TByteMatches matches(bytes);
    bool failed = false;
    out = Run(
        [&](int idx, const std::string& matchFile, int32_t&, int32_t&) {
            int n = 0;
            // After the first failure the other items report 0 without searching; the loop runs
            // on, but its outcome is discarded.
            if (!failed &&
                !matches.Find(idx, items_[static_cast<size_t>(idx)], !matchFile.empty(),
                              context, n))
                failed = true;
            return failed ? 0 : n;
        },
        [] { return std::string(); }, context, recordFile, interrupted);
    if (!failed) return true;
    // Cuts the lists back to the earlier sizes, or the following search of the decoded text would
    // add the same matches again. The contents of out mean nothing in this case.
    if (context.MatchList) context.MatchList->resize(listed);
    if (context.MatchedTexts) context.MatchedTexts->resize(texts);
    if (context.MatchedLines) context.MatchedLines->resize(lines);
    context.EngineFailed = false;
    return false;
}

void TFileSearcher::Bounds(int idx, PStringView text, PStringView fileName, TFindContext& context,
                           int32_t& starterPos, int32_t& stopperPos) const {
    starterPos = -1;
    stopperPos = -1;
    const int32_t group = items_[static_cast<size_t>(idx)].GroupNo;
    // The list is detached while the bounding items run, so their matches are not recorded as
    // replacements, and is put back at the end.
    std::vector<TReplacedMatch>* replacements = context.Replacements;
    context.Replacements = nullptr;
    TWordObj scratch;
    for (int b : boundOrder_) {
        // A starter or stopper is bounded only by those before it. With starters 2 and 5 and
        // stopper 1 in one group, item 5 sees only 2, item 1 sees 2 and 5, and a plain item, never
        // met here, sees all three.
        if (b == idx) break;
        const TWordObj& stored = items_[static_cast<size_t>(b)];
        if (stored.GroupNo != group || stored.SearchText.empty()) continue;
        // Without a record file: only the positions are wanted.
        FindMatches(b, text, ItemFor(b, fileName, scratch), std::string(), starterPos, stopperPos,
                    context);
    }
    context.Replacements = replacements;
}
