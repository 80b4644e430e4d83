#pragma once
// The line comparison behind the diff window: two texts split into lines, compared
// with dtl's shortest edit script and turned into rows (from-line number, to-line
// number, mark, text), plus the filters of the window's view styles, the change hunks
// it steps through, and the 80-column and hex forms of a text. Pure functions; any
// thread may call them.

#include <string_view>
#include <vector>

#include "text/PString.h"

enum class TDiffKind {
    Same,      // the line is in both texts
    Deleted,   // only in the "From" text
    Inserted,  // only in the "To" text
    Changed,   // a "From" line replaced by a "To" line (combined rows only)
    Gap,       // unchanged lines left out by the context filter
};

struct TDiffRow {
    int FromLine = 0;  // 1-based line of the "From" text; 0 when the row has none
    int ToLine = 0;    // 1-based line of the "To" text; 0 when the row has none
    TDiffKind Kind = TDiffKind::Same;
    PString Text;      // the line (the "To" line of a changed row)
    PString FromText;  // changed rows: the "From" line they replace
    int Hunk = -1;     // number of the change hunk (from 0); -1 for same lines and gaps
    int Skipped = 0;   // gap rows: how many unchanged lines they stand for

    bool operator==(const TDiffRow&) const = default;
};

// The mark shown for a row: ' ' same, '-' deleted, '+' inserted, '!' changed, ' ' gap.
PChar DiffMark(TDiffKind kind);

// The lines of a text, split at CR LF, lone LF and lone CR. A line break at the very
// end adds no empty line; an empty text has no lines.
std::vector<PString> SplitDiffLines(PStringView text);

// Every line of both texts as rows, in order. Within a change the deleted lines come
// before the inserted ones. combined: the i-th deleted and the i-th inserted line of a
// change share one Changed row; the surplus of either side stays Deleted / Inserted.
std::vector<TDiffRow> DiffRows(const std::vector<PString>& from, const std::vector<PString>& to,
                               bool combined);

// The rows of every hunk with up to context unchanged rows on each side; each run of
// unchanged rows left out becomes one Gap row.
std::vector<TDiffRow> ContextRows(const std::vector<TDiffRow>& rows, int context);

// Only the rows that differ (no unchanged rows, no gaps).
std::vector<TDiffRow> ChangedRows(const std::vector<TDiffRow>& rows);

// The rows of one hunk within a list of rows (indices, both inclusive).
struct THunkSpan {
    int First = 0;
    int Last = 0;
    bool operator==(const THunkSpan&) const = default;
};

// The hunks of a list of rows, in order, grouped by their Hunk numbers.
std::vector<THunkSpan> DiffHunks(const std::vector<TDiffRow>& rows);

// Navigation over hunks from the current row; each returns the first row of the chosen
// hunk, or -1 when there is none. Next: the first hunk starting after current. Prior:
// the nearest hunk starting before current.
int FirstHunkRow(const std::vector<THunkSpan>& hunks);
int LastHunkRow(const std::vector<THunkSpan>& hunks);
int NextHunkRow(const std::vector<THunkSpan>& hunks, int current);
int PriorHunkRow(const std::vector<THunkSpan>& hunks, int current);

// The bytes in lines of 80, every byte below 32 or above 126 shown as ".".
std::vector<PString> EightyColumnLines(std::string_view bytes);

// The bytes as a hex dump in lines of 16: ";" and the offset of the line's first byte
// (at least five upper-case hex digits), two spaces, each byte as two hex digits and a
// space with one more space after every fourth byte, spaces up to column 62, then the
// bytes as characters (below 32 or above 126 shown as ".").
std::vector<PString> HexLines(std::string_view bytes);
