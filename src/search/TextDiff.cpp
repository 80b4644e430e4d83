/*
 * Turns two texts into rows of compared lines and two byte strings into fixed-width listings. The
 * path for a comparison is SplitDiffLines for both texts, then DiffRows, whose rows can go through
 * ContextRows or ChangedRows before DiffHunks finds the spans that the navigation functions step
 * over. The Hunk number links these steps: DiffRows assigns it, the filters keep or drop rows by
 * it, and DiffHunks groups by it. Spans hold indices into the list given to DiffHunks, so they
 * must be rebuilt whenever another filter is applied. EightyColumnLines and HexLines work on raw
 * bytes, apart from the comparison.
 */
#include "search/TextDiff.h"

#include <algorithm>
#include <dtl/dtl.hpp>
#include <unordered_map>

#include "text/Encoding.h"

PChar DiffMark(TDiffKind kind) {
    switch (kind) {
        case TDiffKind::Deleted:
            return PChar('-');
        case TDiffKind::Inserted:
            return PChar('+');
        case TDiffKind::Changed:
            return PChar('!');
        case TDiffKind::Same:
        case TDiffKind::Gap:
            break;
    }
    return PChar(' ');
}

// The break characters are dropped, so texts that differ only in break style or in a final break
// give equal lines. Two breaks in a row give an empty line between them.
std::vector<PString> SplitDiffLines(PStringView text) {
    std::vector<PString> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const PChar c = text[i];
        if (c == PChar('\r') || c == PChar('\n')) {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF is consumed as one break; taken singly, the LF would add an empty line after
            // every CR.
            i += (c == PChar('\r') && i + 1 < text.size() && text[i + 1] == PChar('\n')) ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

namespace {

// Appends one change (deleted lines, then inserted lines) to rows as hunk number hunk.
void AddChange(std::vector<TDiffRow>& rows, const std::vector<TDiffRow>& deleted,
               const std::vector<TDiffRow>& inserted, bool combined, int hunk) {
    // With 3 deleted and 2 inserted lines, combined gives 2 Changed rows and then 1 Deleted row.
    // Without combined, paired is 0 and the two loops below list both sides in full.
    const size_t paired = combined ? std::min(deleted.size(), inserted.size()) : 0;
    for (size_t i = 0; i < paired; ++i) {
        // The copy of the inserted row supplies ToLine and Text, so only the "From" side has to be
        // filled in.
        TDiffRow row = inserted[i];
        row.FromLine = deleted[i].FromLine;
        row.FromText = deleted[i].Text;
        row.Kind = TDiffKind::Changed;
        row.Hunk = hunk;
        rows.push_back(std::move(row));
    }
    for (size_t i = paired; i < deleted.size(); ++i) {
        rows.push_back(deleted[i]);
        rows.back().Hunk = hunk;
    }
    for (size_t i = paired; i < inserted.size(); ++i) {
        rows.push_back(inserted[i]);
        rows.back().Hunk = hunk;
    }
}

}  // namespace

std::vector<TDiffRow> DiffRows(const std::vector<PString>& from, const std::vector<PString>& to,
                               bool combined) {
    // Each distinct line becomes one number, so that the comparison compares numbers,
    // not strings. deletesFirst: within a change dtl lists every deleted line before the
    // inserted ones.
    std::unordered_map<PStringView, int> ids;
    // The keys are views into the strings of from and to, which must stay unchanged while the map
    // is in use.
    ids.reserve(from.size() + to.size());
    auto numbered = [&ids](const std::vector<PString>& lines) {
        std::vector<int> out;
        out.reserve(lines.size());
        for (const PString& line : lines) {
            // The map's size before the insertion is the next free number, and a known line keeps
            // its old one: A, B, A becomes 0, 1, 0.
            out.push_back(ids.try_emplace(line, static_cast<int>(ids.size())).first->second);
        }
        return out;
    };
    const std::vector<int> a = numbered(from);
    // Both texts go through the same map, so a line found in both has the same number on each
    // side.
    const std::vector<int> b = numbered(to);
    dtl::Diff<int, std::vector<int>> diff(a, b, true);
    diff.compose();

    std::vector<TDiffRow> rows;
    rows.reserve(std::max(from.size(), to.size()));
    std::vector<TDiffRow> deleted;
    std::vector<TDiffRow> inserted;
    int hunk = 0;
    // Closes the change collected so far. It also runs at every unchanged line, so the empty check
    // keeps hunk numbers consecutive.
    auto flush = [&] {
        if (deleted.empty() && inserted.empty()) return;
        AddChange(rows, deleted, inserted, combined, hunk++);
        deleted.clear();
        inserted.clear();
    };
    for (const auto& [id, info] : diff.getSes().getSequence()) {
        TDiffRow row;
        // dtl counts lines from 1; a deleted line is in from, every other one in to.
        row.Text = info.type == dtl::SES_DELETE ? from[info.beforeIdx - 1] : to[info.afterIdx - 1];
        switch (info.type) {
            case dtl::SES_DELETE:
                row.Kind = TDiffKind::Deleted;
                row.FromLine = static_cast<int>(info.beforeIdx);
                deleted.push_back(std::move(row));
                break;
            case dtl::SES_ADD:
                row.Kind = TDiffKind::Inserted;
                row.ToLine = static_cast<int>(info.afterIdx);
                inserted.push_back(std::move(row));
                break;
            default:
                // The pending change must be written before this unchanged line, or its rows would
                // come out after it.
                flush();
                row.FromLine = static_cast<int>(info.beforeIdx);
                row.ToLine = static_cast<int>(info.afterIdx);
                rows.push_back(std::move(row));
                break;
        }
    }
    // A change that reaches the end of the texts has no unchanged line after it to write it out.
    flush();
    return rows;
}

std::vector<TDiffRow> ContextRows(const std::vector<TDiffRow>& rows, int context) {
    const int n = static_cast<int>(rows.size());
    std::vector<bool> keep(rows.size(), false);
    for (int i = 0; i < n; ++i) {
        if (rows[i].Hunk < 0) continue;
        // With context 3, a changed row 10 keeps rows 7 to 13, cut at the ends of the list.
        // Windows that overlap simply mark the same rows again.
        const int lo = std::max(0, i - context);
        const int hi = std::min(n - 1, i + context);
        for (int k = lo; k <= hi; ++k) keep[k] = true;
    }
    std::vector<TDiffRow> out;
    int skipped = 0;
    auto addGap = [&] {
        if (skipped == 0) return;
        TDiffRow gap;
        gap.Kind = TDiffKind::Gap;
        // Counts input rows, so the number equals lines only when the input holds no Gap rows
        // already.
        gap.Skipped = skipped;
        out.push_back(std::move(gap));
        skipped = 0;
    };
    for (int i = 0; i < n; ++i) {
        if (!keep[i]) {
            ++skipped;
            continue;
        }
        addGap();
        out.push_back(rows[i]);
    }
    addGap();
    return out;
}

// Rows keep their hunk numbers, which is how DiffHunks can still separate two hunks that become
// neighbours here.
std::vector<TDiffRow> ChangedRows(const std::vector<TDiffRow>& rows) {
    std::vector<TDiffRow> out;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
                 [](const TDiffRow& row) { return row.Hunk >= 0; });
    return out;
}

std::vector<THunkSpan> DiffHunks(const std::vector<TDiffRow>& rows) {
    std::vector<THunkSpan> hunks;
    int current = -1;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const int h = rows[i].Hunk;
        if (h < 0) {
            current = -1;
            continue;
        }
        // Hunk numbers 0, 0, 1 give the spans 0 to 1 and 2 to 2, though no unchanged row lies
        // between them.
        if (h == current && !hunks.empty() && hunks.back().Last == i - 1) {
            hunks.back().Last = i;
        } else {
            hunks.push_back({i, i});
            current = h;
        }
    }
    return hunks;
}

int FirstHunkRow(const std::vector<THunkSpan>& hunks) {
    return hunks.empty() ? -1 : hunks.front().First;
}

int LastHunkRow(const std::vector<THunkSpan>& hunks) {
    return hunks.empty() ? -1 : hunks.back().First;
}

// Relies on spans in ascending order. With hunks starting at 2 and 9, current 2 gives 9 and
// current 9 gives -1.
int NextHunkRow(const std::vector<THunkSpan>& hunks, int current) {
    for (const THunkSpan& h : hunks) {
        if (h.First > current) return h.First;
    }
    return -1;
}

// From inside a hunk this returns that hunk's own first row: with hunks starting at 2 and 9,
// current 10 gives 9 and current 9 gives 2.
int PriorHunkRow(const std::vector<THunkSpan>& hunks, int current) {
    int found = -1;
    for (const THunkSpan& h : hunks) {
        if (h.First >= current) break;
        found = h.First;
    }
    return found;
}

namespace {

PChar Printable(unsigned char byte) { return (byte < 32 || byte > 126) ? PChar('.') : PChar(byte); }

}  // namespace

// Counts bytes, not characters, and line breaks do not end a line; they appear as dots like other
// control bytes.
std::vector<PString> EightyColumnLines(std::string_view bytes) {
    std::vector<PString> lines;
    for (size_t start = 0; start < bytes.size(); start += 80) {
        const std::string_view part = bytes.substr(start, 80);
        PString line;
        line.reserve(part.size());
        for (char c : part) line.push_back(Printable(static_cast<unsigned char>(c)));
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<PString> HexLines(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::vector<PString> lines;
    for (size_t start = 0; start < bytes.size(); start += 16) {
        const std::string_view part = bytes.substr(start, 16);
        std::string offset;
        // Builds the digits from the lowest up, putting each in front: 416 gives "1A0", padded
        // below to "001A0". Offset 0 gives no digits and becomes "00000".
        for (size_t v = start; v > 0; v >>= 4) offset.insert(offset.begin(), kDigits[v & 15]);
        if (offset.size() < 5) offset.insert(0, 5 - offset.size(), '0');
        std::string head = ";" + offset + "  ";
        for (size_t i = 0; i < part.size(); ++i) {
            // The unsigned value keeps the shift below within 0 to 15; a negative char would index
            // outside kDigits.
            const auto b = static_cast<unsigned char>(part[i]);
            head += kDigits[b >> 4];
            head += kDigits[b & 15];
            head += ' ';
            if (i % 4 == 3) head += ' ';
        }
        // A full line with a five-digit offset is 8 + 48 + 4 = 60 characters long, so two spaces
        // are added. Shorter last lines get more, which keeps the character column aligned.
        if (head.size() < 62) head.append(62 - head.size(), ' ');
        PString line = FromAscii(head);
        for (char c : part) line.push_back(Printable(static_cast<unsigned char>(c)));
        lines.push_back(std::move(line));
    }
    return lines;
}
