#pragma once
// The matches of one found file as a machine-readable printer shows them: runs of
// matched lines as UTF-8 text with their line numbers and byte offsets, each with its
// matches as byte ranges of that text. Built after a run from the file's text and the
// match record files the run left (the search must write them). Any thread; reads
// files only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "text/PString.h"

struct TFoundFileRec;

// One match inside a block: its UTF-8 text and its byte range [Start, End) in the
// block's text.
struct TSubMatch {
    std::string Text;
    int64_t Start = 0;
    int64_t End = 0;
    bool operator==(const TSubMatch&) const = default;
};

// One or more consecutive lines holding matches: a match that crosses a line break
// takes the following lines into its block.
struct TMatchBlock {
    std::string Lines;               // UTF-8, each line with the file's own line break
    int64_t LineNumber = 0;          // of the first line, from 1
    int64_t AbsoluteOffset = 0;      // byte offset of the first line in the file
    std::vector<TSubMatch> Matches;  // in order of position
};

struct TFileMatches {
    std::vector<TMatchBlock> Blocks;
    int64_t MatchCount = 0;     // submatches listed
    int64_t MatchedLines = 0;   // lines of all blocks
    int64_t BytesSearched = 0;  // size of the searched text's file
};

// Reads record's text (its TextPath) and the match records of items 1..itemCount that
// run runNo left in tempDir. False with *error set when the text cannot be read; a
// record matched by name gives no blocks.
bool ReadFileMatches(const TFoundFileRec& record, const std::filesystem::path& tempDir, int runNo,
                     int itemCount, TFileMatches& out, std::string* error = nullptr);
