#pragma once
// The distinct texts of a run (matched words, matched lines) in the order they were
// first seen. Added texts are only copied in behind those before them until the list is
// asked for, or until they pass a bound: the look-ups are made then, in the order the
// texts came, so a run whose lists nobody looks at pays for no look-up. Each distinct
// text is kept once, one after the other in one text (its length first), so that a
// look-up that finds the hash reads one place more: the look-up table holds the texts'
// places and hashes.
//
// Threads: none of its own; its owner serialises the calls.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/PString.h"

class TDistinctTexts {
public:
    // Adds each text of buffer (texts each followed by CR LF) not seen before.
    void AddLines(PStringView buffer);
    void Clear();
    // The distinct texts in the order first seen.
    std::vector<PString> List();
    // The units of added texts that wait for their look-ups before they are made.
    static constexpr size_t kMaxWaitingUnits = size_t{4} << 20;

private:
    // Makes the look-ups of the texts that wait.
    void Fold();
    void AddNow(PStringView buffer);
    void Add(PStringView text, size_t hash);
    void Grow();
    PStringView TextAt(size_t place) const;
    // The texts added since the last look-ups, each with CR LF, in blocks of their order.
    std::vector<PString> waiting_;
    size_t waitingUnits_ = 0;
    PString texts_;               // each text: its length (a 32-bit number), then its units
    std::vector<size_t> hashes_;  // of each text, in their order
    // Per entry the text's hash (its high bits, compared before the text) and its place
    // in texts_ + 1 (the low bits; 0: free); a power of two long.
    std::vector<uint64_t> table_;
};
