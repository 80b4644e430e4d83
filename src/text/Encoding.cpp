/*
 * Converts text between UTF-8, UTF-16 and a single-byte code page, and file names between their
 * native bytes and PString. The code page is chosen once and turned into a 256-entry table, which
 * decoding indexes by byte and encoding searches in reverse. File name bytes that are not
 * well-formed UTF-8 are carried through PString in a marked form: AssignFromPath puts the marks
 * in, AssignNativePath turns them back into the same bytes, and PathDisplayText spells them out
 * for reading. PLUREVO_UNICODE selects which of two implementations of these functions is built,
 * with lone surrogates or an escape byte as the mark.
 */
#include "text/Encoding.h"

#include <QByteArray>
#include <QString>

#include <iconv.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <mutex>

// The environment is read on the first call only, so a later change has no effect. An unset or
// empty variable gives windows-1252.
const std::string& CodePageName() {
    static const std::string name = [] {
        const char* env = std::getenv("PLUREVO_CODEPAGE");
        return std::string(env && *env ? env : "windows-1252");
    }();
    return name;
}

namespace {

// The characters of windows-1252 from 0x80 to 0x9F (0: no character); from 0xA0 on
// it is Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A 256-entry table from the code page to UTF-16, built once: the default code page from
// the table above (no converter module is loaded for it), any other with iconv.
struct CodePageTable {
    char16_t toUnicode[256];
    // Tells a byte without a character apart from one that really maps to the placeholder in
    // toUnicode, so the reverse lookup can leave it out.
    bool defined[256];

    static CodePageTable Builtin() {
        CodePageTable t;
        for (int b = 0; b < 256; ++b) {
            const char16_t c =
                b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : static_cast<char16_t>(b);
            // The test for b < 0x80 is needed because 0 marks a gap in the table above, while byte
            // 0 is the valid character U+0000. Byte 0x80 gives U+20AC; byte 0x81 finds 0 and
            // becomes an undefined U+FFFD.
            t.defined[b] = b < 0x80 || c != 0;
            t.toUnicode[b] = t.defined[b] ? c : u'\uFFFD';
        }
        return t;
    }

    static CodePageTable ByIconv(const char* name) {
        CodePageTable t;
        char16_t* toUnicode = t.toUnicode;
        bool* defined = t.defined;
        iconv_t cd = iconv_open("UTF-16LE", name);
        // A name iconv does not know falls back to windows-1252.
        if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-16LE", "WINDOWS-1252");
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            unsigned char out[8] = {};
            char* ip = &in;
            char* op = reinterpret_cast<char*>(out);
            size_t il = 1, ol = sizeof out;
            // Resets the conversion state, so that a byte which only begins a longer sequence
            // cannot affect the result for the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // A byte counts as defined only if it converts alone to exactly one UTF-16 unit (2
            // bytes). The lead byte of a multi-byte character fails here.
            bool ok = cd != reinterpret_cast<iconv_t>(-1) &&
                      iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) &&
                      sizeof out - ol == 2;
            defined[b] = ok;
            toUnicode[b] = ok ? static_cast<char16_t>(out[0] | (out[1] << 8))
                              : (b < 0x80 ? static_cast<char16_t>(b) : u'\uFFFD');
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        return t;
    }
};

const CodePageTable& Table() {
    // The comparison is exact: another spelling of the same code page goes through iconv.
    static const CodePageTable table = CodePageName() == "windows-1252"
                                           ? CodePageTable::Builtin()
                                           : CodePageTable::ByIconv(CodePageName().c_str());
    return table;
}

// Gives one unit for each byte, so positions in the input and the result agree.
std::u16string Decode(const CodePageTable& t, std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = t.toUnicode[static_cast<unsigned char>(bytes[i])];
    return out;
}

}  // namespace

// Builds a new table through iconv on every call, even for windows-1252, where DecodeCodePage uses
// the cached built-in one.
std::u16string DecodeCodePageByIconv(std::string_view bytes) {
    return Decode(CodePageTable::ByIconv(CodePageName().c_str()), bytes);
}

std::u16string DecodeCodePage(std::string_view bytes) { return Decode(Table(), bytes); }

std::string EncodeCodePage(std::u16string_view text, bool* ok) {
    // Reverse lookup; ASCII is the fast path.
    static const auto reverse = [] {
        std::u16string keys;
        std::string values;
        const CodePageTable& t = Table();
        // keys and values run in parallel: the character at index k has the byte at index k. If
        // two bytes share a character, find returns the lower one.
        for (int b = 128; b < 256; ++b)
            if (t.defined[b]) {
                keys.push_back(t.toUnicode[b]);
                values.push_back(static_cast<char>(b));
            }
        return std::make_pair(keys, values);
    }();
    const CodePageTable& t = Table();
    bool allOk = true;
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0x80 && t.toUnicode[c] == c) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        size_t k = reverse.first.find(c);
        if (k != std::u16string::npos) {
            out.push_back(reverse.second[k]);
        } else {
            allOk = false;
            out.push_back('?');
        }
    }
    if (ok) *ok = allOk;
    return out;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
    QString s = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}

std::string Utf16ToUtf8(std::u16string_view text) {
    // fromRawData wraps the caller's units without copying them; toUtf8 is done before text can go
    // away.
    QByteArray b = QString::fromRawData(reinterpret_cast<const QChar*>(text.data()),
                                        static_cast<qsizetype>(text.size()))
                       .toUtf8();
    return std::string(b.constData(), b.size());
}

// Takes the length from the lead byte without checking that the sequence is well formed; i must
// lie within b. A sequence cut off by the end yields the bits read so far.
uint32_t Utf8CodePointAt(std::string_view b, size_t i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(b[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return c;
    const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // The shift keeps just the payload bits of the lead byte. For E2 82 AC, len is 3 and the mask
    // 0x0F, leaving 2; the two following bytes make it 0x82 and then 0x20AC.
    uint32_t cp = c & (0x7F >> len);
    for (size_t k = 1; k < len && i + k < b.size(); ++k) cp = (cp << 6) | (at(i + k) & 0x3F);
    return cp;
}

// For a character above U+FFFF this is the high surrogate, the first of its two units: U+1F600
// gives 0xD83D.
PChar Utf8UnitAt(std::string_view b, size_t i) {
    const uint32_t cp = Utf8CodePointAt(b, i);
    return static_cast<PChar>(cp < 0x10000 ? cp : 0xD800 + ((cp - 0x10000) >> 10));
}

// Needs i >= 1. It steps back over at most three continuation bytes to the lead byte, then returns
// the character's last unit, which is the low surrogate above U+FFFF: 0xDE00 for U+1F600.
PChar Utf8UnitBefore(std::string_view b, size_t i) {
    size_t s = i - 1;
    while (s > 0 && i - s < 4 && (static_cast<unsigned char>(b[s]) & 0xC0) == 0x80) --s;
    const uint32_t cp = Utf8CodePointAt(b, s);
    return static_cast<PChar>(cp < 0x10000 ? cp : 0xDC00 + ((cp - 0x10000) & 0x3FF));
}

// Two-byte and three-byte leads skip their whole sequence; all other bytes, four-byte leads
// included, advance by one. At or past the end the result still grows, so a loop over it makes
// progress.
size_t Utf8NextUnitStart(std::string_view b, size_t p) {
    if (p >= b.size()) return p + 1;
    const auto c = static_cast<unsigned char>(b[p]);
    return p + (c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC0 && c < 0xE0 ? 2 : 1);
}

bool ValidUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), i = 0;
    while (i < n) {
#ifdef __SSE2__
        // Runs of ASCII a block at a time.
        for (; i + 16 <= n; i += 16) {
            // One bit for each of the 16 bytes, set where the byte is not ASCII.
            const int high =
                _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
            if (high) {
                // The lowest set bit gives the number of ASCII bytes before the first other one:
                // mask 0x0008 moves i by 3. The break skips the loop's own step of 16.
                i += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
                break;
            }
        }
        if (i >= n) break;
#endif
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        else return false;
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Rejects overlong forms (C0 AF would decode to 0x2F, which fits in one byte), surrogates
        // (ED A0 80 gives 0xD800) and values past the end of Unicode.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

namespace {

// The UTF-8 sequence at bytes[i]: its length and code point, or 0 when the byte at i
// starts no well-formed sequence (overlong forms, surrogates and values past U+10FFFF
// are not well formed).
size_t Utf8SequenceAt(std::string_view bytes, size_t i, char32_t& cp) {
    // i must be below the size. When 0 is returned cp may already hold a partial value, so callers
    // have to look at the length first.
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char c = s[i];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len;
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
    else return 0;
    if (i + len > bytes.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}


#if PLUREVO_UNICODE
constexpr char16_t kRawByteBase = 0xDC00;  // U+DC80..U+DCFF hold the bytes 0x80..0xFF

// Such a unit stands for a raw byte only when it is alone. In a pair it is an ordinary low
// surrogate (U+10080 is D800 DC80), so the conversions below test for pairs first.
bool IsRawByteUnit(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }
#endif

// Byte 0xE9 becomes the four characters \xe9.
void AppendEscapedByte(PString& out, unsigned char b) {
    static const char digits[] = "0123456789abcdef";
    out += PChar('\\');
    out += PChar('x');
    out += PChar(digits[b >> 4]);
    out += PChar(digits[b & 0xF]);
}

}  // namespace

// Picks the shortest form by range and does not check cp: a surrogate would be encoded as three
// bytes.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The first byte without a character serves as the escape, since no text encodes to it; for the
// built-in windows-1252 table that is 0x81.
char PathByteEscape() {
    static const char escape = [] {
        const CodePageTable& t = Table();
        for (int b = 0x80; b < 0x100; ++b)
            if (!t.defined[b]) return static_cast<char>(b);
        // Every byte has a character: the one of 0x81 is then escaped like a raw byte.
        return static_cast<char>(0x81);
    }();
    return escape;
}

#if PLUREVO_UNICODE

// The inverse of AssignFromPath, needed to reach the file under its exact bytes. The old content
// of out is replaced.
void AssignNativePath(PStringView name, std::string& out) {
    out.clear();
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        // Most names are ASCII: a run of it is narrowed as it is.
        size_t end = i;
        while (end < name.size() && name[end] < 0x80) ++end;
        if (end > i) {
            out.append(name.begin() + static_cast<ptrdiff_t>(i),
                       name.begin() + static_cast<ptrdiff_t>(end));
            // The loop's ++i then lands on end.
            i = end - 1;
            continue;
        }
        const char16_t c = name[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (name[i + 1] - 0xDC00));
            ++i;
        } else if (IsRawByteUnit(c)) {
            out += static_cast<char>(c - kRawByteBase);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);  // a lone surrogate no name decodes to
        } else {
            AppendUtf8(out, c);
        }
    }
}

PString FromPath(const std::filesystem::path& path) {
    PString out;
    AssignFromPath(path.native(), out);
    return out;
}

void AssignFromPath(std::string_view bytes, PString& out) {
    out.clear();
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        // Most names are ASCII: a run of it is widened as it is.
        size_t end = i;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
        if (end > i) {
            out.append(bytes.begin() + static_cast<ptrdiff_t>(i),
                       bytes.begin() + static_cast<ptrdiff_t>(end));
            i = end;
            continue;
        }
        char32_t cp = 0;
        const size_t len = Utf8SequenceAt(bytes, i, cp);
        if (len == 0) {
            // Byte 0xFF becomes U+DCFF. ASCII was handled above, so the unit stays within the
            // range IsRawByteUnit accepts. Only one byte is consumed, which lets a valid sequence
            // right after it still decode.
            out += static_cast<char16_t>(kRawByteBase + static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
}

PString PathDisplayText(PStringView name) {
    PString out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] <= 0xDFFF) {
            out += c;
            out += name[++i];
        } else if (IsRawByteUnit(c)) {
            AppendEscapedByte(out, static_cast<unsigned char>(c - kRawByteBase));
        } else {
            out += c;
        }
    }
    return out;
}

// Looks at single units, so the low half of a real pair can also give true. ToUtf8 then only makes
// an extra pass, as PathDisplayText copies pairs unchanged.
static bool HasRawByteUnit(PStringView text) {
    for (char16_t c : text)
        if (IsRawByteUnit(c)) return true;
    return false;
}

PString FromUtf8(std::string_view bytes) { return Utf8ToUtf16(bytes); }
// Raw bytes come out as \xNN text, so the result is for reading and does not lead back to the
// file; NativePath does.
std::string ToUtf8(PStringView text) {
    return HasRawByteUnit(text) ? Utf16ToUtf8(PathDisplayText(text)) : Utf16ToUtf8(text);
}
PString FromUtf16(std::u16string_view text) { return PString(text); }
std::u16string ToUtf16(PStringView text) { return std::u16string(text); }

#else

void AssignNativePath(PStringView name, std::string& out) {
    const CodePageTable& t = Table();
    const char escape = PathByteEscape();
    out.clear();
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // An escape counts only when a byte from 0x80 up follows, and that byte is then copied as
        // it is. At the end or before ASCII it is converted through the table like other bytes.
        if (name[i] == escape && i + 1 < name.size() &&
            static_cast<unsigned char>(name[i + 1]) >= 0x80) {
            out += name[++i];
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            AppendUtf8(out, t.toUnicode[c]);
        }
    }
}

PString FromPath(const std::filesystem::path& path) {
    PString out;
    AssignFromPath(path.native(), out);
    return out;
}

void AssignFromPath(std::string_view bytes, PString& out) {
    const char escape = PathByteEscape();
    out.clear();
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += bytes[i++];
            continue;
        }
        char32_t cp = 0;
        size_t len = Utf8SequenceAt(bytes, i, cp);
        // Characters above U+FFFF need two units and can have no single code here, so they go
        // straight to the raw form.
        if (len != 0 && cp < 0x10000) {
            const char16_t unit = static_cast<char16_t>(cp);
            bool ok = false;
            const std::string code = EncodeCodePage(std::u16string_view(&unit, 1), &ok);
            // A character whose code equals the escape is refused too: written plainly, it would
            // be read as the start of an escaped byte.
            if (ok && code.size() == 1 && static_cast<unsigned char>(code[0]) >= 0x80 &&
                code[0] != escape) {
                out += code[0];
                i += len;
                continue;
            }
        }
        // Kept as raw bytes: an undecodable byte, or the bytes of a character that has
        // no code of its own here.
        if (len == 0) len = 1;
        // Each byte gets its own escape. In windows-1252, C3 A9 becomes the single code E9, while
        // D0 96 has no code and is kept as 81 D0 81 96.
        for (size_t k = 0; k < len; ++k) {
            out += escape;
            out += bytes[i + k];
        }
        i += len;
    }
}

PString PathDisplayText(PStringView name) {
    const char escape = PathByteEscape();
    PString out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == escape && i + 1 < name.size() &&
            static_cast<unsigned char>(name[i + 1]) >= 0x80) {
            AppendEscapedByte(out, static_cast<unsigned char>(name[++i]));
        } else {
            out += name[i];
        }
    }
    return out;
}

PString FromUtf8(std::string_view bytes) { return EncodeCodePage(Utf8ToUtf16(bytes)); }
std::string ToUtf8(PStringView text) {
    // Escaped bytes are spelled out before decoding; otherwise the escape and its byte would each
    // be decoded as a character.
    if (text.find(PathByteEscape()) != PStringView::npos)
        return Utf16ToUtf8(DecodeCodePage(PathDisplayText(text)));
    return Utf16ToUtf8(DecodeCodePage(text));
}
PString FromUtf16(std::u16string_view text) { return EncodeCodePage(text); }
// Unlike ToUtf8, this does not spell out escaped bytes: the escape and the byte after it each
// become one unit.
std::u16string ToUtf16(PStringView text) { return DecodeCodePage(text); }

#endif

// Copies unit by unit with no decoding, so the argument must really be ASCII.
PString FromAscii(std::string_view ascii) { return PString(ascii.begin(), ascii.end()); }

// Makes a new string on each call; a loop over many names can pass one buffer to AssignNativePath
// instead.
std::string NativePath(PStringView name) {
    std::string out;
    AssignNativePath(name, out);
    return out;
}

std::filesystem::path ToPath(PStringView name) { return std::filesystem::path(NativePath(name)); }
