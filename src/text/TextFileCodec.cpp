#include "text/TextFileCodec.h"

#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/Encoding.h"

namespace {

using Byte = unsigned char;

bool HasUtf16Bom(std::string_view b) {
    return b.size() >= 2 && ((Byte(b[0]) == 0xFF && Byte(b[1]) == 0xFE) ||
                             (Byte(b[0]) == 0xFE && Byte(b[1]) == 0xFF));
}

bool HasUtf8Bom(std::string_view b) {
    return b.size() >= 3 && Byte(b[0]) == 0xEF && Byte(b[1]) == 0xBB && Byte(b[2]) == 0xBF;
}


#if PLUREVO_UNICODE
// The decoders below take a writer, which makes every line break CR LF the way the
// search reads a file: CR LF, lone LF and lone CR each become CR LF, and a last line
// without a break gets one. A writer's Put(c, at, next) takes a unit that starts at
// byte offset `at`, `next` being the offset of the unit after it; Finish(end) ends the
// text. Two writers: TextWriter keeps no offsets and decodes plain ASCII in blocks (the
// search), MappedWriter keeps every unit's offset (the replace run and the diff view).

// Writes into storage kept from file to file: the text is its first units. The
// storage only grows (its old content is overwritten), so a worker that keeps it pays
// for clearing new memory only when a file is larger than every file before it.
class TextWriter {
public:
    static constexpr bool kBlocks = true;

    TextWriter(PString& storage, size_t expected) : text_(storage) {
        if (text_.size() < expected + 64) text_.resize(expected + 64);
        out_ = text_.data();
        limit_ = out_ + text_.size();
    }
    void Put(char16_t c, uint32_t = 0, uint32_t = 0) {
        if (limit_ - out_ < 2) Grow();
        if (c == u'\r') {
            *out_++ = u'\r';
            *out_++ = u'\n';
            afterCr_ = true;
            return;
        }
        if (c == u'\n') {
            if (!afterCr_) {
                *out_++ = u'\r';
                *out_++ = u'\n';
            }
            afterCr_ = false;
            return;
        }
        afterCr_ = false;
        *out_++ = c;
    }
    // Appends ASCII bytes that hold no line break.
    void PutAscii(const Byte* s, size_t n) {
        while (static_cast<size_t>(limit_ - out_) < n + 2) Grow();
        for (size_t i = 0; i < n; ++i) out_[i] = s[i];
        out_ += n;
        afterCr_ = false;
    }
#ifdef __SSE2__
    // Decodes a run of plain ASCII without CR, 16 bytes at a time; each LF becomes
    // CR LF (or stays the LF of a CR LF when a CR came just before). Returns the bytes
    // taken: it stops before a byte of 0x80 or more, a CR, or the last 15 bytes.
    size_t PutAsciiRun(const Byte* s, size_t n) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        size_t i = 0;
        while (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const unsigned stops = static_cast<unsigned>(
                _mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
            const unsigned plain = stops ? static_cast<unsigned>(__builtin_ctz(stops)) : 16;
            unsigned feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
            feeds &= (1u << plain) - 1;
            while (limit_ - out_ < 18) Grow();
            // All 16 units are stored; only those before the first LF or stop are kept.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out_), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out_ + 8), _mm_unpackhi_epi8(v, zero));
            if (feeds == 0) {
                if (plain == 0) break;
                out_ += plain;
                afterCr_ = false;
                i += plain;
                if (plain < 16) break;
                continue;
            }
            const unsigned k = static_cast<unsigned>(__builtin_ctz(feeds));
            if (k > 0) {
                out_ += k;
                afterCr_ = false;
            }
            Put(u'\n');
            i += k + 1;
        }
        return i;
    }
#endif
    // Ends the text and returns its length; the units after it are left as they are.
    size_t Finish(uint32_t = 0) {
        size_t len = static_cast<size_t>(out_ - text_.data());
        if (len > 0 && text_[len - 1] != u'\n') {
            if (limit_ - out_ < 2) Grow();
            *out_++ = u'\r';
            *out_++ = u'\n';
            len += 2;
        }
        return len;
    }

private:
    void Grow() {
        const size_t used = static_cast<size_t>(out_ - text_.data());
        text_.resize(text_.size() + text_.size() / 2 + 64);
        out_ = text_.data() + used;
        limit_ = text_.data() + text_.size();
    }

    PString& text_;
    char16_t* out_;
    char16_t* limit_;
    bool afterCr_ = false;
};

// Collects decoded units with their byte offsets.
class MappedWriter {
public:
    static constexpr bool kBlocks = false;

    explicit MappedWriter(TDecodedText& out) : out_(out) {}

    void Put(char16_t c, uint32_t at, uint32_t next) {
        if (c == u'\r') {
            Emit(u'\r', at);
            Emit(u'\n', next);  // stands for a lone CR's missing LF, or is the pair's LF
            afterCr_ = true;
            return;
        }
        if (c == u'\n') {
            if (!afterCr_) {
                Emit(u'\r', at);  // the CR put before a lone LF lies at the LF
                Emit(u'\n', at);
            }
            afterCr_ = false;
            return;
        }
        afterCr_ = false;
        Emit(c, at);
    }

    size_t Finish(uint32_t end) {
        if (!out_.Text.empty() && out_.Text.back() != u'\n') {
            Emit(u'\r', end);
            Emit(u'\n', end);
        }
        out_.Offsets.push_back(end);
        return out_.Text.size();
    }

private:
    void Emit(char16_t c, uint32_t at) {
        out_.Text.push_back(c);
        out_.Offsets.push_back(at);
    }

    TDecodedText& out_;
    bool afterCr_ = false;
};

// True when one of the eight bytes of v equals b.
inline bool HasByte(uint64_t v, Byte b) {
    const uint64_t x = v ^ (0x0101010101010101ull * b);
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

const char16_t* CodePageTable() {
    static const std::u16string table = [] {
        std::string all(256, '\0');
        for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<char>(i);
        return DecodeCodePage(all);
    }();
    return table.data();
}

// Whether the code page decodes every ASCII byte to itself.
bool CodePageKeepsAscii() {
    static const bool keeps = [] {
        const char16_t* table = CodePageTable();
        for (char16_t c = 0; c < 0x80; ++c)
            if (table[c] != c) return false;
        return true;
    }();
    return keeps;
}

// Decodes UTF-8 from byte `from` on. A malformed sequence ends it with false, unless
// lenient: then its first byte becomes U+FFFD.
template <class Writer>
bool DecodeUtf8(const Byte* s, size_t n, size_t from, Writer& w, bool lenient) {
    size_t i = from;
    while (i < n) {
        const Byte c = s[i];
        const auto at = static_cast<uint32_t>(i);
        if (c < 0x80) {
            if constexpr (Writer::kBlocks) {
#ifdef __SSE2__
                if (const size_t run = w.PutAsciiRun(s + i, n - i)) {
                    i += run;
                    continue;
                }
#endif
                // Eight plain ASCII bytes without a line break at a time.
                size_t j = i;
                while (j + 8 <= n) {
                    uint64_t v;
                    std::memcpy(&v, s + j, 8);
                    if (v & 0x8080808080808080ull || HasByte(v, '\r') || HasByte(v, '\n')) break;
                    j += 8;
                }
                if (j > i) {
                    w.PutAscii(s + i, j - i);
                    i = j;
                    continue;
                }
            }
            w.Put(c, at, at + 1);
            ++i;
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0)
            len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            len = 4, cp = c & 0x07;
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
                   (len == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            if (!lenient) return false;
            w.Put(u'\uFFFD', at, at + 1);
            ++i;
            continue;
        }
        const auto next = static_cast<uint32_t>(i + len);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // Both halves of the pair lie at the sequence's first byte.
            w.Put(static_cast<char16_t>(0xD800 + (cp >> 10)), at, at);
            w.Put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)), at, next);
        } else {
            w.Put(static_cast<char16_t>(cp), at, next);
        }
        i += len;
    }
    return true;
}

// Decodes bytes in the given encoding into w and ends the text; returns the text's
// length. strictUtf8: UTF-8 without a byte-order mark must be well formed, else
// nothing is finished and the result is npos.
template <class Writer>
size_t Decode(std::string_view bytes, TFileEncoding encoding, Writer& w, bool strictUtf8) {
    const auto* s = reinterpret_cast<const Byte*>(bytes.data());
    const size_t n = bytes.size();
    auto end = static_cast<uint32_t>(n);
    switch (encoding) {
        case TFileEncoding::Utf16LE:
        case TFileEncoding::Utf16BE: {
            const bool le = encoding == TFileEncoding::Utf16LE;
            size_t i = HasUtf16Bom(bytes) ? 2 : 0;
            for (; i + 1 < n; i += 2)
                w.Put(le ? static_cast<char16_t>(s[i] | (s[i + 1] << 8))
                         : static_cast<char16_t>((s[i] << 8) | s[i + 1]),
                      static_cast<uint32_t>(i), static_cast<uint32_t>(i + 2));
            end = static_cast<uint32_t>(i);  // an odd last byte is no character
            break;
        }
        case TFileEncoding::Utf8:
        case TFileEncoding::Utf8Bom: {
            const bool lenient = encoding == TFileEncoding::Utf8Bom || !strictUtf8;
            if (!DecodeUtf8(s, n, HasUtf8Bom(bytes) ? 3 : 0, w, lenient))
                return std::string_view::npos;
            break;
        }
        case TFileEncoding::CodePage: {
            const char16_t* table = CodePageTable();
            // Runs of ASCII as UTF-8 takes them, where the code page keeps ASCII.
            [[maybe_unused]] const bool asciiRuns = CodePageKeepsAscii();
            for (size_t i = 0; i < n;) {
#ifdef __SSE2__
                if constexpr (Writer::kBlocks) {
                    if (asciiRuns && s[i] < 0x80) {
                        if (const size_t run = w.PutAsciiRun(s + i, n - i)) {
                            i += run;
                            continue;
                        }
                    }
                }
#endif
                w.Put(table[s[i]], static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1));
                ++i;
            }
            break;
        }
    }
    return w.Finish(end);
}

#endif

// UTF-16 text as UTF-8 or UTF-16 bytes; false at a lone surrogate.
bool EncodeUnicode(std::u16string_view text, TFileEncoding encoding, std::string& out) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        uint32_t cp = c;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        } else if (high || low) {
            return false;
        }
        if (encoding == TFileEncoding::Utf8 || encoding == TFileEncoding::Utf8Bom) {
#if PLUREVO_UNICODE
            AppendUtf8(bytes, cp);
#else
            bytes += Utf16ToUtf8(std::u16string_view(&text[i], cp >= 0x10000 ? 2 : 1));
#endif
            if (cp >= 0x10000) ++i;
            continue;
        }
        const bool le = encoding == TFileEncoding::Utf16LE;
        auto unit = [&](char16_t u) {
            const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
            bytes.push_back(le ? lo : hi);
            bytes.push_back(le ? hi : lo);
        };
        unit(c);
        if (cp >= 0x10000) unit(text[++i]);
    }
    out += bytes;
    return true;
}

}  // namespace

TFileEncoding BomEncoding(std::string_view b) {
    if (HasUtf16Bom(b)) return Byte(b[0]) == 0xFF ? TFileEncoding::Utf16LE : TFileEncoding::Utf16BE;
    if (HasUtf8Bom(b)) return TFileEncoding::Utf8Bom;
    return TFileEncoding::CodePage;
}

TFileEncoding DetectFileEncoding(std::string_view bytes) {
    if (const TFileEncoding bom = BomEncoding(bytes); bom != TFileEncoding::CodePage) return bom;
    if (!ValidUtf8(bytes)) return TFileEncoding::CodePage;
    if constexpr (!kUnicodeBuild) {
        // Plain ASCII is code-page text to the 8-bit program.
        for (char c : bytes)
            if (Byte(c) >= 0x80) return TFileEncoding::Utf8;
        return TFileEncoding::CodePage;
    }
    return TFileEncoding::Utf8;
}

bool DecodeTextFile(std::string_view bytes, TFileEncoding encoding, TDecodedText& out) {
    out.Encoding = encoding;
    out.Text.clear();
    out.Offsets.clear();
    // Offsets are 32-bit, like the match positions.
    if (bytes.size() >= std::numeric_limits<uint32_t>::max()) return false;
#if PLUREVO_UNICODE
    out.Text.reserve(bytes.size() + 2);
    out.Offsets.reserve(bytes.size() + 3);
    MappedWriter w(out);
    Decode(bytes, encoding, w, false);
#else
    out.Text.assign(bytes);
#endif
    return true;
}

#if PLUREVO_UNICODE
size_t DecodeFileTextInto(std::string_view raw, PString& storage, bool notUtf8) {
    // The choice of DetectFileEncoding, made while decoding: well-formed UTF-8 is found
    // by decoding it, so that the common case reads the bytes once.
    const size_t n = raw.size();
    if (const TFileEncoding bom = BomEncoding(raw); bom != TFileEncoding::CodePage) {
        TextWriter w(storage, bom == TFileEncoding::Utf8Bom ? n + n / 16 : n / 2 + n / 32);
        return Decode(raw, bom, w, true);
    }
    if (!notUtf8) {
        TextWriter w(storage, n + n / 16);
        const size_t len = Decode(raw, TFileEncoding::Utf8, w, true);
        if (len != std::string_view::npos) return len;
    }
    TextWriter w(storage, n + n / 16);
    return Decode(raw, TFileEncoding::CodePage, w, true);
}

void DecodeFileText(std::string_view raw, PString& text) {
    text.resize(DecodeFileTextInto(raw, text));
}
#endif

bool EncodeForFile(PStringView text, TFileEncoding encoding, std::string& out) {
#if PLUREVO_UNICODE
    if (encoding == TFileEncoding::CodePage) {
        bool ok = true;
        std::string bytes = EncodeCodePage(text, &ok);
        if (!ok) return false;
        out += bytes;
        return true;
    }
    return EncodeUnicode(text, encoding, out);
#else
    switch (encoding) {
        case TFileEncoding::CodePage:
            out.append(text);
            return true;
        case TFileEncoding::Utf8:
        case TFileEncoding::Utf8Bom:
            return EncodeUnicode(DecodeCodePage(text), encoding, out);
        default:
            // The 8-bit program searched the UTF-16 bytes as they are: its positions
            // need not fall on whole characters.
            return false;
    }
#endif
}

PString LineBreakAt(const TDecodedText& decoded, size_t index) {
    const PString& t = decoded.Text;
    // The break that starts at i, "" when it is none or the one added at the end.
    auto breakAt = [&](size_t i) -> PStringView {
        if constexpr (kUnicodeBuild) {
            const uint32_t a = decoded.Offsets[i], b = decoded.Offsets[i + 1],
                           c = decoded.Offsets[i + 2];
            if (a == b && b == c) return PStringView();
            if (a == b) return PL("\n");
            if (b == c) return PL("\r");
            return PL("\r\n");
        } else {
            if (t[i] == PChar('\n')) return PL("\n");
            if (i + 1 < t.size() && t[i + 1] == PChar('\n')) return PL("\r\n");
            return PL("\r");
        }
    };
    // In the UTF-16 program every break is CR LF in the text.
    const PStringView breaks = kUnicodeBuild ? PStringView(PL("\r")) : PStringView(PL("\r\n"));
    const size_t here = t.find_first_of(breaks, index);
    if (here != PString::npos) {
        const PStringView lb = breakAt(here);
        if (!lb.empty()) return PString(lb);
    }
    const size_t first = t.find_first_of(breaks);
    return first == PString::npos ? PString() : PString(breakAt(first));
}

PString WithLineBreaks(PStringView text, PStringView lineBreak) {
    if (lineBreak.empty()) return PString(text);
    PString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const PChar c = text[i];
        if (c == PChar('\r')) {
            out += lineBreak;
            if (i + 1 < text.size() && text[i + 1] == PChar('\n')) ++i;
        } else if (c == PChar('\n')) {
            out += lineBreak;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string EncodingName(TFileEncoding encoding) {
    switch (encoding) {
        case TFileEncoding::CodePage:
            return CodePageName();
        case TFileEncoding::Utf8:
            return "UTF-8";
        case TFileEncoding::Utf8Bom:
            return "UTF-8 with byte-order mark";
        case TFileEncoding::Utf16LE:
            return "UTF-16LE";
        case TFileEncoding::Utf16BE:
            return "UTF-16BE";
    }
    return std::string();
}
