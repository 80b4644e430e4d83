#pragma once
// A unified diff of two texts, as "diff -u" and "patch" read it: "---" and "+++" lines,
// hunks with their "@@ -a,b +c,d @@" headers and a number of context lines. Lines are
// split after each LF and keep their bytes (a CR before the LF stays part of the line),
// so that patch puts back exactly the bytes of the second text; a last line without LF
// is marked "\ No newline at end of file". Pure functions, any thread.

#include <string>
#include <string_view>
#include <vector>

// The lines of text, each with its LF; the last one may lack it.
std::vector<std::string_view> DiffLinesKeepingBreaks(std::string_view text);

// The diff from fromText to toText; "" when they are equal. fromLabel and toLabel
// follow "--- " and "+++ ".
std::string UnifiedDiff(std::string_view fromLabel, std::string_view toLabel,
                        std::string_view fromText, std::string_view toText, int context = 3);
