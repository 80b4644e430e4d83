// Escapes that let free texts stand in ";"-separated records, and the field helpers.

#include <array>

#include "text/RepLib.h"

namespace {

using Unit = std::make_unsigned_t<PChar>;

void AppendAscii(PString& out, const char* ascii) {
    while (*ascii) out.push_back(static_cast<PChar>(*ascii++));
}

// The escape of one character, or nullptr when it stands for itself. "#" becomes
// "$+35" rather than "#35" so that the "#" of the other escapes is never ambiguous.
const char* FieldEscapeOf(PChar c) {
    switch (c) {
        case '#':
            return "$+35";
        case '.':
            return "#46";
        case ',':
            return "#44";
        case '\r':
            return "#13";
        case '\n':
            return "#10";
        case ';':
            return "#59";
        case '"':
            return "#34";
        case '\'':
            return "#39";
        case '=':
            return "#61";
        default:
            return nullptr;
    }
}

// The character of a "#NN" field escape, or 0 when NN is none of them.
PChar FieldUnescapeOf(PChar d1, PChar d2) {
    if (d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9') return 0;
    switch ((d1 - '0') * 10 + (d2 - '0')) {
        case 46:
            return '.';
        case 44:
            return ',';
        case 13:
            return '\r';
        case 10:
            return '\n';
        case 59:
            return ';';
        case 34:
            return '"';
        case 39:
            return '\'';
        case 61:
            return '=';
        default:
            return 0;
    }
}

bool EscapedAsCode(unsigned code) {
    return code <= 31 || (code >= 33 && code <= 47) || (code >= 58 && code <= 64) ||
           (code >= 91 && code <= 96) || (code >= 123 && code <= 127) || code == 255;
}

// The two digits that stand for an escaped code: the code itself, except 123-127
// (written 65-69, since 65-90 are letters and never escaped) and 255 (written 99).
unsigned CodeDigits(unsigned code) {
    if (code >= 123 && code <= 127) return code - 58;
    if (code == 255) return 99;
    return code;
}

}  // namespace

void AppendEscapedField(PString& out, PStringView text) {
    // One pass gives the same result as replacing the characters one after another:
    // no escape produces a character that a later step would replace. Runs of
    // characters that stand for themselves are appended whole.
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* esc = FieldEscapeOf(text[i]);
        if (!esc) continue;
        out.append(text.data() + plain, i - plain);
        AppendAscii(out, esc);
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

PString EscapeField(PStringView text) {
    PString out;
    out.reserve(text.size() + text.size() / 8);
    AppendEscapedField(out, text);
    return out;
}

PString UnescapeField(PStringView text) {
    // One pass equals the replacements in their fixed order ("$+35" last): no
    // replacement yields "#", "$" or a digit, so none can form a new escape, and
    // the escapes cannot overlap one another.
    PString out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const PChar c = text[i];
        if (c == '#' && i + 2 < n) {
            if (PChar r = FieldUnescapeOf(text[i + 1], text[i + 2])) {
                out.push_back(r);
                i += 2;
                continue;
            }
        } else if (c == '$' && i + 3 < n && text[i + 1] == '+' && text[i + 2] == '3' &&
                   text[i + 3] == '5') {
            out.push_back('#');
            i += 3;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

PString EscapeChars(PStringView text) {
    PString out;
    out.reserve(text.size());
    for (PChar c : text) {
        const unsigned code = static_cast<Unit>(c);
        if (code < 256 && EscapedAsCode(code)) {
            const unsigned digits = CodeDigits(code);
            out.push_back('#');
            out.push_back(static_cast<PChar>('0' + digits / 10));
            out.push_back(static_cast<PChar>('0' + digits % 10));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

PString UnescapeChars(PStringView text) {
    PString out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const PChar c = text[i];
        if (c == '#' && i + 2 < n && text[i + 1] >= '0' && text[i + 1] <= '9' &&
            text[i + 2] >= '0' && text[i + 2] <= '9') {
            unsigned number = unsigned(text[i + 1] - '0') * 10 + unsigned(text[i + 2] - '0');
            if (number >= 65 && number <= 69)
                number += 58;
            else if (number == 99)
                number = 255;
            out.push_back(static_cast<PChar>(static_cast<unsigned char>(number)));
            i += 2;
            continue;
        }
        // Not followed by two digits: an ordinary "#".
        out.push_back(c);
    }
    return out;
}

PString TakeField(PString& source) {
    const size_t pos = source.find(PChar(';'));
    PString field;
    if (pos == PString::npos) {
        field.swap(source);
    } else {
        field = source.substr(0, pos);
        source.erase(0, pos + 1);
    }
    return field;
}

PString FieldAt(PStringView text, int n, PChar separator) {
    if (n < 1) return {};
    size_t start = 0;
    for (int field = 1; field < n; ++field) {
        const size_t pos = text.find(separator, start);
        if (pos == PStringView::npos) return {};
        start = pos + 1;
    }
    const size_t end = text.find(separator, start);
    return PString(text.substr(start, end == PStringView::npos ? PStringView::npos : end - start));
}

PString YesNo(bool flag) { return flag ? PString(1, PChar('Y')) : PString(1, PChar('N')); }

bool IsYes(PStringView text) { return text.size() == 1 && (text[0] == 'Y' || text[0] == 'y'); }
