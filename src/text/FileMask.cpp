// File-name masks: "*" any run, "?" one character, "[abc]" / "[a-z]" sets and
// "[!a]" negated sets, all case-insensitive. In the UTF-16 program a character
// outside the Basic Multilingual Plane (a surrogate pair) counts as one character.

#include <QChar>
#include <vector>

#include "text/RepLib.h"
#include "text/TextCase.h"

namespace {

using Char = char32_t;

// The characters of a text into out: code points in the UTF-16 program, bytes in the
// 8-bit one.
void AssignCharacters(PStringView text, std::vector<Char>& out) {
    out.clear();
#if PLUREVO_UNICODE
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1])) {
            out.push_back(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            out.push_back(c);
        }
    }
#else
    for (char c : text) out.push_back(static_cast<unsigned char>(c));
#endif
}

Char Upper(Char c) {
#if PLUREVO_UNICODE
    return QChar::toUpper(c);
#else
    return static_cast<unsigned char>(UpperChar(static_cast<char>(c)));
#endif
}

Char Lower(Char c) {
#if PLUREVO_UNICODE
    return QChar::toLower(c);
#else
    return static_cast<unsigned char>(LowerChar(static_cast<char>(c)));
#endif
}

bool SameIgnoringCase(Char a, Char b) { return a == b || Upper(a) == Upper(b); }

bool InRangeIgnoringCase(Char c, Char lo, Char hi) {
    auto in = [lo, hi](Char x) { return x >= lo && x <= hi; };
    return in(c) || in(Upper(c)) || in(Lower(c));
}

// The end of the set that starts at mask[open] ("["), or npos when it is not closed.
// A "]" right after "[" or "[!" is a member, not the end.
size_t SetEnd(const std::vector<Char>& mask, size_t open) {
    size_t i = open + 1;
    if (i < mask.size() && mask[i] == '!') ++i;
    if (i < mask.size() && mask[i] == ']') ++i;
    for (; i < mask.size(); ++i)
        if (mask[i] == ']') return i;
    return std::string::npos;
}

bool SetMatches(const std::vector<Char>& mask, size_t open, size_t close, Char c) {
    size_t i = open + 1;
    bool negate = false;
    if (i < close && mask[i] == '!') {
        negate = true;
        ++i;
    }
    bool found = false;
    for (; i < close && !found; ++i) {
        if (i + 2 < close && mask[i + 1] == '-') {
            found = InRangeIgnoringCase(c, mask[i], mask[i + 2]);
            i += 2;
        } else {
            found = SameIgnoringCase(c, mask[i]);
        }
    }
    return found != negate;
}

// Matches one mask element at mask[m] against c; sets *next to the index after it.
bool ElementMatches(const std::vector<Char>& mask, size_t m, Char c, size_t* next) {
    const Char e = mask[m];
    if (e == '[') {
        const size_t close = SetEnd(mask, m);
        if (close != std::string::npos) {
            *next = close + 1;
            return SetMatches(mask, m, close, c);
        }
        // An unclosed "[" is an ordinary character.
    }
    *next = m + 1;
    return e == '?' || SameIgnoringCase(c, e);
}

bool MatchesMask(const std::vector<Char>& name, const std::vector<Char>& mask) {
    // Greedy scan that returns to the last "*" on a mismatch: each element matches
    // exactly one character, so remembering only the last star is enough.
    size_t n = 0, m = 0;
    size_t starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = ++m;
            starName = n;
            continue;
        }
        size_t next = 0;
        if (m < mask.size() && ElementMatches(mask, m, name[n], &next)) {
            m = next;
            ++n;
            continue;
        }
        if (starMask == std::string::npos) return false;
        m = starMask;
        n = ++starName;
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

bool IsBlank(PStringView text) {
    for (PChar c : text)
        if (static_cast<std::make_unsigned_t<PChar>>(c) > ' ') return false;
    return true;
}

}  // namespace

bool MatchesMaskList(PStringView fileName, PStringView masks) {
    // The walk asks once per name: the characters go to memory the thread keeps.
    thread_local std::vector<Char> name, mask;
    bool haveName = false;  // the name's characters are made when a mask needs them
    size_t start = 0;
    while (start <= masks.size()) {
        size_t end = masks.find(PChar(';'), start);
        if (end == PStringView::npos) end = masks.size();
        const PStringView entry = masks.substr(start, end - start);
        // "*.*" stands for every file, as users of file dialogs know it; on this
        // platform many files (Makefile, README) have no extension at all.
        if (entry == PL("*.*")) return true;
        // Stars alone match every name.
        if (!entry.empty() && entry.find_first_not_of(PChar('*')) == PStringView::npos) return true;
        if (!IsBlank(entry)) {
            if (!haveName) AssignCharacters(fileName, name), haveName = true;
            AssignCharacters(entry, mask);
            if (MatchesMask(name, mask)) return true;
        }
        start = end + 1;
    }
    return false;
}
