// Path and text-width helpers. "/" is the path separator.

#include <QChar>
#include <algorithm>

#include "text/RepLib.h"

namespace {

// Keeps a cut from splitting a surrogate pair in the UTF-16 program.
bool IsHighSurrogate(PChar c) {
    if constexpr (kUnicodeBuild) return QChar::isHighSurrogate(static_cast<char16_t>(c));
    return false;
}
bool IsLowSurrogate(PChar c) {
    if constexpr (kUnicodeBuild) return QChar::isLowSurrogate(static_cast<char16_t>(c));
    return false;
}

}  // namespace

// A path that already ends in "/" comes back unchanged, so applying this twice adds nothing.
PString AddBackslash(PStringView path, bool emptyToRoot) {
    PString out(path);
    if (out.empty() && !emptyToRoot) return out;
    if (out.empty() || out.back() != '/') out.push_back('/');
    return out;
}

// Cuts at the last "/": without one, Dir stays empty; with one at the very end, Name, BaseName and
// Ext are empty.
TSplitFileName SplitFileName(PStringView fullName) {
    TSplitFileName parts;
    const size_t slash = fullName.rfind(PChar('/'));
    if (slash == PStringView::npos) {
        parts.Name = PString(fullName);
    } else {
        // The root keeps its separator: "/a.txt" lies in "/".
        parts.Dir = PString(fullName.substr(0, slash == 0 ? 1 : slash));
        parts.Name = PString(fullName.substr(slash + 1));
    }
    // A leading dot starts a hidden name, not an extension: ".profile" has none.
    const size_t firstNonDot = parts.Name.find_first_not_of(PChar('.'));
    const size_t dot = parts.Name.rfind(PChar('.'));
    // The last dot wins: "archive.tar.gz" gives "archive.tar" and ".gz". A name made only of dots,
    // such as "..", has no extension.
    if (dot != PString::npos && firstNonDot != PString::npos && dot > firstNonDot) {
        parts.BaseName = parts.Name.substr(0, dot);
        parts.Ext = parts.Name.substr(dot);
    } else {
        parts.BaseName = parts.Name;
    }
    return parts;
}

// Replaces the middle with "...". Width 20 gives k = 8: 8 units of head, 3 dots and 9 of tail. A
// negative width means no limit.
PString ShortenPath(PStringView text, int width) {
    if (width < 0 || text.size() <= static_cast<size_t>(width)) return PString(text);
    const size_t k = static_cast<size_t>(std::max(width / 2 - 2, 0));
    size_t headEnd = k;
    size_t tailStart = text.size() - std::min(text.size(), k + 1);
    // Half a surrogate pair at either cut is dropped, not completed, so the result can only get
    // shorter.
    if (headEnd > 0 && IsHighSurrogate(text[headEnd - 1])) --headEnd;
    if (tailStart < text.size() && IsLowSurrogate(text[tailStart])) ++tailStart;
    PString out(text.substr(0, headEnd));
    out += PL("...");
    out += text.substr(tailStart);
    return out;
}

// atRight puts the padding after the text, and a longer text then keeps its start; otherwise
// padding goes in front and the end is kept. At width 3, "12345" gives "123" or "345". A width of
// zero or less returns the text whole.
PString PadText(PStringView text, PChar padChar, int width, bool atRight) {
    if (width <= 0) return PString(text);
    const size_t w = static_cast<size_t>(width);
    if (text.size() >= w)
        return PString(atRight ? text.substr(0, w) : text.substr(text.size() - w));
    PString out;
    out.reserve(w);
    if (!atRight) out.append(w - text.size(), padChar);
    out += text;
    if (atRight) out.append(w - text.size(), padChar);
    return out;
}
