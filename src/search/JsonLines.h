#pragma once
// The lines of the JSON output: one compact JSON object per line, in the shape editors
// already read from the common command-line search tools: "begin" before a file's
// matches, one "match" per block of matched lines, "end" with the file's figures and a
// last "summary" with the run's counters. Pure functions, any thread.

#include <cstdint>
#include <string>

#include "search/FileMatches.h"
#include "search/RunController.h"
#include "text/PString.h"

// Each returns one line ending in "\n".
std::string JsonBeginLine(PStringView path);
std::string JsonMatchLine(PStringView path, const TMatchBlock& block);
// matches: the run's count for the file (the figure of the result list and its exports).
std::string JsonEndLine(PStringView path, const TFileMatches& file, int64_t matches);
// bytesSearched, matchedLines: the sums over the files printed.
std::string JsonSummaryLine(const TRunSummary& summary, int64_t bytesSearched,
                            int64_t matchedLines);
