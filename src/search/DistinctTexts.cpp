#include "search/DistinctTexts.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// A table entry: the place of a text in the low bits, its hash's high bits above them.
constexpr int kPlaceBits = 40;
constexpr uint64_t kPlaceMask = (uint64_t{1} << kPlaceBits) - 1;
// The units of a text's length in front of it.
constexpr size_t kLengthUnits = sizeof(uint32_t) / sizeof(PChar);

}  // namespace

void TDistinctTexts::AddLines(PStringView buffer) {
    if (buffer.empty()) return;
    // Kept in blocks that never move: a growing text would copy what it holds again and
    // again, into fresh memory each time.
    constexpr size_t kBlockUnits = size_t{64} << 10;
    const size_t units = buffer.size() + 2;
    if (waiting_.empty() || waiting_.back().capacity() - waiting_.back().size() < units) {
        waiting_.emplace_back();
        waiting_.back().reserve(std::max(kBlockUnits, units));
    }
    PString& block = waiting_.back();
    block.append(buffer);
    // Its last text ends where the next buffer starts.
    if (!buffer.ends_with(PL("\r\n"))) block.append(PL("\r\n"));
    waitingUnits_ += units;
    if (waitingUnits_ > kMaxWaitingUnits) Fold();
}

void TDistinctTexts::Fold() {
    for (const PString& block : waiting_) AddNow(block);
    waiting_.clear();
    waitingUnits_ = 0;
}

void TDistinctTexts::AddNow(PStringView buffer) {
    // The texts are taken a few at a time: the table places of all of them are asked for
    // first, then the places of the texts they name, then they are added in order, so
    // that the memory reads of the look-ups overlap.
    constexpr size_t kBatch = 16;
    PStringView texts[kBatch];
    size_t hashes[kBatch];
    size_t n = 0;
    const auto addBatch = [&] {
        if (!table_.empty()) {
            const size_t mask = table_.size() - 1;
            for (size_t k = 0; k < n; ++k) __builtin_prefetch(&table_[hashes[k] & mask]);
            for (size_t k = 0; k < n; ++k)
                if (const uint64_t entry = table_[hashes[k] & mask]; entry != 0)
                    __builtin_prefetch(texts_.data() + ((entry & kPlaceMask) - 1));
        }
        for (size_t k = 0; k < n; ++k) Add(texts[k], hashes[k]);
        n = 0;
    };
    // A text repeats the one before it more often than not (the same word matched again,
    // a line with several matches): that one is known without a look-up.
    PStringView previous;
    bool first = true;
    size_t start = 0;
    while (start < buffer.size()) {
        size_t end = buffer.find(PL("\r\n"), start);
        if (end == PStringView::npos) end = buffer.size();
        const PStringView line = buffer.substr(start, end - start);
        if (first || line != previous) {
            texts[n] = line;
            hashes[n] = std::hash<PStringView>{}(line);
            if (++n == kBatch) addBatch();
        }
        previous = line;
        first = false;
        start = end + 2;
    }
    addBatch();
}

PStringView TDistinctTexts::TextAt(size_t place) const {
    uint32_t length = 0;
    std::memcpy(&length, texts_.data() + place, sizeof length);
    return PStringView(texts_).substr(place + kLengthUnits, length);
}

void TDistinctTexts::Add(PStringView text, size_t hash) {
    if ((hashes_.size() + 1) * 2 > table_.size()) Grow();
    const uint64_t tag = static_cast<uint64_t>(hash) & ~kPlaceMask;
    const size_t mask = table_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint64_t entry = table_[i];
        if (entry == 0) {
            table_[i] = tag | (texts_.size() + 1);
            const auto length = static_cast<uint32_t>(text.size());
            PChar units[kLengthUnits];
            std::memcpy(units, &length, sizeof length);
            texts_.append(units, kLengthUnits);
            texts_.append(text);
            hashes_.push_back(hash);
            return;
        }
        if ((entry & ~kPlaceMask) == tag && TextAt((entry & kPlaceMask) - 1) == text) return;
    }
}

void TDistinctTexts::Grow() {
    std::vector<uint64_t> table(std::max<size_t>(64, table_.size() * 2), 0);
    const size_t mask = table.size() - 1;
    size_t place = 0;
    for (const size_t hash : hashes_) {
        size_t i = hash & mask;
        while (table[i] != 0) i = (i + 1) & mask;
        table[i] = (static_cast<uint64_t>(hash) & ~kPlaceMask) | (place + 1);
        place += kLengthUnits + TextAt(place).size();
    }
    table_.swap(table);
}

std::vector<PString> TDistinctTexts::List() {
    Fold();
    std::vector<PString> list;
    list.reserve(hashes_.size());
    for (size_t place = 0; place < texts_.size();) {
        const PStringView text = TextAt(place);
        list.emplace_back(text);
        place += kLengthUnits + text.size();
    }
    return list;
}

void TDistinctTexts::Clear() {
    // A large run's texts are not kept for the next one.
    waiting_.clear();
    waitingUnits_ = 0;
    PString().swap(texts_);
    hashes_.clear();
    table_.clear();
}
