#include "search/UnifiedDiff.h"

#include <algorithm>
#include <dtl/dtl.hpp>
#include <unordered_map>

std::vector<std::string_view> DiffLinesKeepingBreaks(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < text.size();) {
        size_t lf = text.find('\n', at);
        const size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

namespace {

// One line of the edit script: ' ' kept, '-' only in the first text, '+' only in the
// second; From and To count the lines of each text before it.
struct TEdit {
    char Mark = ' ';
    size_t From = 0;
    size_t To = 0;
    std::string_view Text;
};

std::string Range(size_t start, size_t count) {
    // An empty range names the line before it, as diff does.
    const size_t first = count == 0 ? start : start + 1;
    std::string range = std::to_string(first);
    if (count != 1) {
        range += ',';
        range += std::to_string(count);
    }
    return range;
}

}  // namespace

std::string UnifiedDiff(std::string_view fromLabel, std::string_view toLabel,
                        std::string_view fromText, std::string_view toText, int context) {
    if (fromText == toText) return {};
    const std::vector<std::string_view> a = DiffLinesKeepingBreaks(fromText);
    const std::vector<std::string_view> b = DiffLinesKeepingBreaks(toText);
    // Each distinct line becomes one number, so that dtl compares numbers.
    std::unordered_map<std::string_view, int> ids;
    auto numbered = [&ids](const std::vector<std::string_view>& lines) {
        std::vector<int> out;
        out.reserve(lines.size());
        for (std::string_view line : lines)
            out.push_back(ids.try_emplace(line, static_cast<int>(ids.size())).first->second);
        return out;
    };
    const std::vector<int> x = numbered(a), y = numbered(b);
    dtl::Diff<int, std::vector<int>> diff(x, y, true);
    diff.compose();

    std::vector<TEdit> edits;
    size_t from = 0, to = 0;
    for (const auto& [id, info] : diff.getSes().getSequence()) {
        (void)id;
        if (info.type == dtl::SES_DELETE) {
            edits.push_back({'-', from, to, a[from]});
            ++from;
        } else if (info.type == dtl::SES_ADD) {
            edits.push_back({'+', from, to, b[to]});
            ++to;
        } else {
            edits.push_back({' ', from, to, a[from]});
            ++from, ++to;
        }
    }

    std::string out;
    out += "--- ";
    out += fromLabel;
    out += "\n+++ ";
    out += toLabel;
    out += '\n';
    const size_t n = edits.size();
    const auto ctx = static_cast<size_t>(std::max(0, context));
    for (size_t i = 0; i < n;) {
        if (edits[i].Mark == ' ') {
            ++i;
            continue;
        }
        // A hunk: from context lines before this change up to context lines after the
        // last change that lies within 2 * context kept lines of the one before it.
        const size_t first = i > ctx ? i - ctx : 0;
        size_t last = i;  // the last changed edit of the hunk
        for (size_t j = i + 1; j < n; ++j) {
            if (edits[j].Mark == ' ') {
                if (j - last > 2 * ctx) break;
                continue;
            }
            last = j;
        }
        const size_t end = std::min(n, last + 1 + ctx);
        size_t fromCount = 0, toCount = 0;
        for (size_t k = first; k < end; ++k) {
            if (edits[k].Mark != '+') ++fromCount;
            if (edits[k].Mark != '-') ++toCount;
        }
        out += "@@ -" + Range(edits[first].From, fromCount) + " +" +
               Range(edits[first].To, toCount) + " @@\n";
        for (size_t k = first; k < end; ++k) {
            out += edits[k].Mark;
            out += edits[k].Text;
            if (edits[k].Text.empty() || edits[k].Text.back() != '\n')
                out += "\n\\ No newline at end of file\n";
        }
        i = end;
    }
    return out;
}
