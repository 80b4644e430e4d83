#pragma once
// Match positions handed from the engine to the result views.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One match: 1-based position in the file's extracted text and length, in characters.
// Stored as 8 bytes (two little-endian 32-bit integers) in a match record file.
struct TMatchRec {
    int32_t Position = 0;
    int32_t Length = 0;
    bool operator==(const TMatchRec&) const = default;
};
static_assert(sizeof(TMatchRec) == 8);

// The matches of one item in one file; Cursor is a view's current index.
struct THVNFileCnt {
    int32_t Cursor = 0;
    std::vector<TMatchRec> Matches;
};

// One element per search item (element i belongs to item i + 1).
using THVNFileCntArr = std::vector<THVNFileCnt>;

// Reads a whole match record file (size / 8 records); missing or unreadable: empty.
std::vector<TMatchRec> LoadMatchRecords(const std::string& fileName);
// The records in the bytes of a match record file (a partial last record is left out).
std::vector<TMatchRec> ParseMatchRecords(std::string_view bytes);
