#include "engine/ByteMatches.h"

#include <string.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/DelimiterSet.h"
#include "engine/LiteralSearch.h"
#include "engine/OutputFiles.h"
#include "model/AppDefRec.h"
#include "text/Encoding.h"

// Named: the core is compiled in batches, beside other files' helpers.
namespace byte_text {

constexpr PChar kCR = 13;
constexpr PChar kLF = 10;

// The decoded units of byte b: a CR is CR LF, so is a lone LF, and the LF of a CR LF is
// already counted; a continuation byte belongs to its character; a character of four
// bytes is a surrogate pair.
int Units(unsigned char b, bool afterCr) {
    if (b == '\r') return 2;
    if (b == '\n') return afterCr ? 0 : 2;
    if (b >= 0x80 && b < 0xC0) return 0;
    return b >= 0xF0 ? 2 : 1;
}

#if defined(__x86_64__)
// The top bits of the 64 bytes of low and high, in their order.
__attribute__((target("avx2"), always_inline)) inline uint64_t TopBits(__m256i low, __m256i high) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(low))) |
           (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32);
}

// Tallies whole blocks of 64 bytes from i on, as Tally does byte by byte: adds the units
// the bytes gain (breaks, four-byte characters) to plus, those they lose (continuation
// bytes, the LF of a CR LF twice) to minus, and the breaks to breaks; afterCr says
// whether the byte before i is a CR, and is kept up to date. Returns where it stopped.
__attribute__((target("avx2,popcnt"))) size_t TallyBlocksAvx2(const unsigned char* s, size_t i,
                                                              size_t to, bool& afterCr,
                                                              int64_t& plus, int64_t& minus,
                                                              int64_t& breaks) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    const __m256i continuation = _mm256_set1_epi8(-64);  // signed: 0x80..0xBF are below it
    const __m256i lead4 = _mm256_set1_epi8(-17);         // signed: 0xF0..0xFF are above it
    uint64_t carry = afterCr ? 1 : 0;
    for (; i + 64 <= to; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 32));
        const uint64_t crs = TopBits(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(b, cr));
        const uint64_t lfs = TopBits(_mm256_cmpeq_epi8(a, lf), _mm256_cmpeq_epi8(b, lf));
        const uint64_t cont =
            TopBits(_mm256_cmpgt_epi8(continuation, a), _mm256_cmpgt_epi8(continuation, b));
        const uint64_t wide =
            TopBits(_mm256_and_si256(_mm256_cmpgt_epi8(a, lead4), _mm256_cmpgt_epi8(zero, a)),
                    _mm256_and_si256(_mm256_cmpgt_epi8(b, lead4), _mm256_cmpgt_epi8(zero, b)));
        const uint64_t pair = lfs & ((crs << 1) | carry);
        carry = crs >> 63;
        const uint64_t brk = crs | lfs;
        plus += __builtin_popcountll(brk) + __builtin_popcountll(wide);
        minus += __builtin_popcountll(cont) + 2 * __builtin_popcountll(pair);
        breaks += __builtin_popcountll(brk & ~pair);
    }
    afterCr = carry != 0;
    return i;
}
#endif

}  // namespace byte_text

bool TByteMatches::Takes(const TWordObj& item, const TRegexOptions& options, bool ascii) {
    if (!kUnicodeBuild || item.SearchStarter || item.SearchStopper) return false;
    if (item.SearchText.empty()) return true;  // never searched
    if (!(ascii ? CountableInAscii(item) : CountableInUtf8(item))) return false;
    if (!item.RegularExpression) return true;
    // The matches must hold no line break, so that a match's units are its characters'.
    return !RegexLineLiteral(item.SearchText, options, !item.CaseSensitive).empty() ||
           RegexMatchesBytesAlike(item.SearchText, options);
}

TByteMatches::TTally TByteMatches::Tally(size_t from, size_t to) const {
    assert(from <= to && to <= bytes_.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes_.data());
    bool afterCr = from > 0 && s[from - 1] == '\r';
    TTally t;
    size_t i = from;
#ifdef __SSE2__
    // Per byte lane, counters of what adds a unit (CR, LF, the first byte of four),
    // what takes one away (a continuation byte; the LF of a CR LF takes two) and the
    // breaks; a lane's counter grows by at most two a block, so they are summed every
    // 127 blocks.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    const __m128i continuation = _mm_set1_epi8(-64);  // signed: 0x80..0xBF are below it
    const __m128i lead4 = _mm_set1_epi8(-17);         // signed: 0xF0..0xFF are above it
    int64_t added = 0, taken = 0, breaks = 0;
#if defined(__x86_64__)
    if (to - i >= 64 && ProcessorHasAvx2())
        i = byte_text::TallyBlocksAvx2(s, i, to, afterCr, added, taken, breaks);
#endif
    __m128i lastCr = afterCr ? _mm_slli_si128(_mm_set1_epi8(-1), 15) : zero;
    auto sum = [&](__m128i counters) {
        const __m128i halves = _mm_sad_epu8(counters, zero);
        return static_cast<int64_t>(_mm_cvtsi128_si32(halves)) +
               _mm_cvtsi128_si32(_mm_srli_si128(halves, 8));
    };
    while (i + 16 <= to) {
        __m128i plus = zero, minus = zero, lines = zero;
        for (int k = 0; k < 127 && i + 16 <= to; ++k, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i crv = _mm_cmpeq_epi8(v, cr);
            const __m128i lfv = _mm_cmpeq_epi8(v, lf);
            const __m128i before = _mm_or_si128(_mm_slli_si128(crv, 1), _mm_srli_si128(lastCr, 15));
            const __m128i pair = _mm_and_si128(lfv, before);
            const __m128i wide = _mm_and_si128(_mm_cmpgt_epi8(v, lead4), _mm_cmplt_epi8(v, zero));
            const __m128i breakv = _mm_or_si128(crv, lfv);
            // A set lane is -1: subtracting it counts one.
            plus = _mm_sub_epi8(plus, _mm_or_si128(breakv, wide));
            minus = _mm_sub_epi8(minus, _mm_cmplt_epi8(v, continuation));
            minus = _mm_sub_epi8(_mm_sub_epi8(minus, pair), pair);
            lines = _mm_sub_epi8(lines, _mm_andnot_si128(pair, breakv));
            lastCr = crv;
        }
        added += sum(plus);
        taken += sum(minus);
        breaks += sum(lines);
    }
    t.Units = static_cast<int64_t>(i - from) + added - taken;
    t.Breaks = breaks;
    if (i > from) afterCr = s[i - 1] == '\r';
#endif
    for (; i < to; ++i) {
        const unsigned char b = s[i];
        t.Units += byte_text::Units(b, afterCr);
        if (b == '\r' || (b == '\n' && !afterCr)) ++t.Breaks;
        afterCr = b == '\r';
    }
    return t;
}

const TByteMatches::TCursor& TByteMatches::ToByte(size_t at) {
    if (at < cursor_.Byte) cursor_ = TCursor();
    const TTally t = Tally(cursor_.Byte, at);
    cursor_.Byte = at;
    cursor_.Unit += t.Units;
    cursor_.Breaks += t.Breaks;
    return cursor_;
}

const TByteMatches::TCursor& TByteMatches::Seek(const TCursor& at) {
    assert(at.Byte <= bytes_.size());
    cursor_ = at;
    return cursor_;
}

const TByteMatches::TCursor& TByteMatches::ToUnit(int64_t unit) {
    if (unit < cursor_.Unit) cursor_ = TCursor();
    const size_t n = bytes_.size();
    // No byte is more than two units: a block of half the units still to go never
    // passes the unit, and every byte tallied is a byte gone. The last few byte by byte.
    for (;;) {
        const int64_t left = unit - cursor_.Unit;
        const size_t block = std::min(static_cast<size_t>(left / 2), n - cursor_.Byte);
        if (left < 32 || block == 0) break;
        const TTally t = Tally(cursor_.Byte, cursor_.Byte + block);
        cursor_.Byte += block;
        cursor_.Unit += t.Units;
        cursor_.Breaks += t.Breaks;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(bytes_.data());
    auto step = [&] {
        const size_t i = cursor_.Byte;
        const bool afterCr = i > 0 && s[i - 1] == '\r';
        cursor_.Unit += byte_text::Units(s[i], afterCr);
        if (s[i] == '\r' || (s[i] == '\n' && !afterCr)) ++cursor_.Breaks;
        ++cursor_.Byte;
    };
    while (cursor_.Byte < n && cursor_.Unit < unit) step();
    // The rest of the character before, or of its line break.
    while (cursor_.Byte < n &&
           byte_text::Units(s[cursor_.Byte], cursor_.Byte > 0 && s[cursor_.Byte - 1] == '\r') == 0)
        step();
    return cursor_;
}

// Both look in steps of a few hundred bytes, so that a file whose breaks are all of the
// other kind is not read to its end for every line (the C library's searches are
// vectorised).
size_t TByteMatches::LineStart(size_t at, size_t floor) const {
    const char* base = bytes_.data();
    while (at > floor) {
        const size_t from = at - std::min<size_t>(at - floor, 256);
        const void* lf = ::memrchr(base + from, '\n', at - from);
        const size_t after =
            lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) + 1 : from;
        if (const void* cr = ::memrchr(base + after, '\r', at - after))
            return static_cast<size_t>(static_cast<const char*>(cr) - base) + 1;
        if (lf) return after;
        at = from;
    }
    return at;
}

size_t TByteMatches::ContentEnd(size_t at) const {
    const char* base = bytes_.data();
    const size_t n = bytes_.size();
    while (at < n) {
        const size_t to = at + std::min<size_t>(n - at, 256);
        const void* lf = std::memchr(base + at, '\n', to - at);
        const size_t before = lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) : to;
        if (const void* cr = std::memchr(base + at, '\r', before - at))
            return static_cast<size_t>(static_cast<const char*>(cr) - base);
        if (lf) return before;
        at = to;
    }
    return n;
}

size_t TByteMatches::BreakEnd(size_t contentEnd) const {
    if (contentEnd >= bytes_.size()) return bytes_.size();
    return contentEnd + (bytes_[contentEnd] == '\r' && contentEnd + 1 < bytes_.size() &&
                                 bytes_[contentEnd + 1] == '\n'
                             ? 2
                             : 1);
}

void TByteMatches::AppendText(PString& out, size_t from, size_t to) const {
    if constexpr (kUnicodeBuild) {
        // No character has more units than bytes: the text is written into room made for
        // it at once (one more, should the range end inside a character of four bytes),
        // and what is left over cut off.
        const size_t at = out.size();
        out.resize(at + (to - from) + 1);
        PChar* const first = out.data() + at;
        PChar* w = first;
        const auto* s = reinterpret_cast<const unsigned char*>(bytes_.data());
        for (size_t i = from; i < to;) {
#ifdef __SSE2__
            // Sixteen ASCII bytes at once.
            if (to - i >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                if (_mm_movemask_epi8(v) == 0) {
                    const __m128i zero = _mm_setzero_si128();
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(v, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(v, zero));
                    w += 16;
                    i += 16;
                    continue;
                }
            }
#endif
            const unsigned char c = s[i];
            if (c < 0x80) {
                *w++ = static_cast<PChar>(c);
                ++i;
                continue;
            }
            const uint32_t cp = Utf8CodePointAt(bytes_, i);
            if (cp >= 0x10000) {
                *w++ = static_cast<PChar>(0xD800 + ((cp - 0x10000) >> 10));
                *w++ = static_cast<PChar>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                *w++ = static_cast<PChar>(cp);
            }
            i += c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        }
        out.resize(at + static_cast<size_t>(w - first));
    } else {
        // The 8-bit program's text is its bytes (never searched here).
        for (size_t i = from; i < to; ++i) out.push_back(static_cast<PChar>(bytes_[i]));
    }
}

bool TByteMatches::Find(int itemIndex, const TWordObj& item, bool keepRecords,
                        TFindContext& context, int& count) {
    count = 0;
    context.EngineFailed = false;
    if (item.SearchText.empty()) return true;
    assert(!keepRecords || context.MatchList);
    const std::string_view bytes = bytes_;
    static const PString defaultDelimiters = DefaultWordDelimiters();
    std::optional<TDelimiterSet> delimiters;
    if (item.WholeWordsOnly)
        delimiters.emplace(context.WordDelimiters ? PStringView(*context.WordDelimiters)
                                                  : PStringView(defaultDelimiters));
    // The decoded text's neighbours of a match: the unit before it (LF after a break of
    // any kind), the unit after it (CR at a break and at the end, where the decoder adds
    // a break when the last line has none).
    auto isWholeWord = [&](size_t at, size_t m) {
        if (at > 0) {
            PChar before = Utf8UnitBefore(bytes, at);
            if (before == byte_text::kCR) before = byte_text::kLF;
            if (!delimiters->Contains(before)) return false;
        }
        const size_t after = at + m;
        const PChar next = after < bytes.size() && bytes[after] != '\n'
                               ? Utf8UnitAt(bytes, after)
                               : byte_text::kCR;
        return delimiters->Contains(next);
    };
    size_t listedTo = 0;     // the byte after the last line listed in MatchedLines
    int64_t textUnits = -1;  // a plain text's matches: its own units, the same every time
    // A candidate of the search (len > 0): its text and line are listed, as the search
    // lists every candidate; true when it counts.
    auto candidate = [&](size_t p, size_t len) {
        if (PString* texts = context.MatchedTexts) {
            AppendText(*texts, p, p + len);
            texts->push_back(byte_text::kCR);
            texts->push_back(byte_text::kLF);
        }
        if (PString* lines = context.MatchedLines; lines && p >= listedTo) {
            const size_t end = ContentEnd(p);
            AppendText(*lines, LineStart(p, listedTo), end);
            lines->push_back(byte_text::kCR);
            lines->push_back(byte_text::kLF);
            listedTo = BreakEnd(end);
        }
        if (delimiters && !isWholeWord(p, len)) return false;
        if (keepRecords) {
            const TCursor at = ToByte(p);
            const int64_t units = textUnits >= 0 ? textUnits : Tally(p, p + len).Units;
            context.MatchList->push_back({itemIndex, static_cast<int32_t>(at.Unit + 1),
                                          static_cast<int32_t>(units),
                                          static_cast<int64_t>(at.Byte), at.Breaks});
        }
        ++count;
        return true;
    };

    if (item.RegularExpression) {
        const TRegexOptions options = context.Regex ? context.Regex->Options() : TRegexOptions();
        TByteRegexEngine* engine = &ByteRegexOf(context);
        const bool caseless = !item.CaseSensitive;
        if (!engine->SetExpression(item.SearchText, caseless)) return false;
        // Only the lines that hold a literal every match holds.
        if (const std::string literal = RegexLineLiteral(item.SearchText, options, caseless);
            !literal.empty())
            return ForEachMatchInLines(
                bytes, literal, caseless, *engine, [&](size_t p, size_t len) {
                    if (!candidate(p, len)) return TLineMatch::Refused;
                    return item.OncePerFile ? TLineMatch::Last : TLineMatch::Taken;
                });
        if (!RegexMatchesBytesAlike(item.SearchText, options)) return false;
        size_t c = 0;
        while (c < bytes.size()) {
            size_t pos = 0, len = 0;
            const auto r = engine->Exec(bytes.substr(c), pos, len, true);
            if (r == TByteRegexEngine::Result::NoMatch) break;
            if (r == TByteRegexEngine::Result::Error) return false;
            const size_t p = c + pos;
            // Such an expression matches no line break; a match over one would have
            // other units in the decoded text: the decoded text decides then.
            if (len > 0 && ContentEnd(p) < p + len) return false;
            if (len == 0 || !candidate(p, len)) {
                c = Utf8NextUnitStart(bytes, p);  // resumes at the candidate's second unit
                continue;
            }
            if (item.OncePerFile) break;
            c = p + len;
        }
        return true;
    }

    // A plain text: its UTF-8 bytes, ASCII letters in capitals when caseless.
    const std::string pattern = LiteralBytesOf(item);
    textUnits = static_cast<int64_t>(item.SearchText.size());  // caseless: ASCII letters only
    const size_t m = pattern.size();
    auto counted = [&](size_t at) { return candidate(at, m); };
    CountLiteralBytes(bytes, pattern, !item.CaseSensitive, item.OncePerFile ? 1 : SIZE_MAX,
                      counted);
    return true;
}

void TByteMatches::CollectMatchedLines(std::vector<TMatchListRec>& matches,
                                       TMatchedLinesText& into) {
    std::stable_sort(
        matches.begin(), matches.end(),
        [](const TMatchListRec& a, const TMatchListRec& b) { return a.Position < b.Position; });
    // The lines that hold a match, decoded one after another as a text of their own, and
    // the matches moved into it; the lines built from it then get their numbers in the
    // file.
    PString& lines = into.Lines;
    std::vector<int64_t>& lineNumbers = into.LineNumbers;  // of each line of lines, in the file
    std::vector<TMatchListRec>& moved = into.Matches;
    lines.clear();
    lineNumbers.clear();
    moved.assign(matches.begin(), matches.end());
    bool open = false;
    size_t breakEnd = 0;    // the byte after the current line's break
    int64_t unitStart = 0;  // the decoded unit the current line starts at
    size_t movedStart = 0;  // where it starts in lines
    int64_t unitEnd = 0;    // the unit its content ends at
    for (TMatchListRec& m : moved) {
        if (m.Position < 1) continue;  // passed over, as BuildMatchesLines does
        const int64_t unit = m.Position - 1;
        if (open && unit >= unitStart && unit < unitEnd) {  // in the line just decoded
            m.Position =
                static_cast<int32_t>(static_cast<int64_t>(movedStart) + (unit - unitStart) + 1);
            continue;
        }
        // A match of Find knows its place; another one is counted to.
        const TCursor& at = m.Byte >= 0 ? Seek({static_cast<size_t>(m.Byte), unit, m.Breaks})
                                        : ToUnit(unit);
        if (at.Byte >= bytes_.size()) {
            m.Position = INT32_MAX;  // past the text
            continue;
        }
        if (!open || at.Byte >= breakEnd) {
            const size_t start = LineStart(at.Byte, open ? breakEnd : 0);
            unitStart = unit - Tally(start, at.Byte).Units;
            lineNumbers.push_back(at.Breaks + 1);
            const size_t end = ContentEnd(at.Byte);
            movedStart = lines.size();
            AppendText(lines, start, end);
            unitEnd = unitStart + static_cast<int64_t>(lines.size() - movedStart);
            lines.push_back(byte_text::kCR);
            lines.push_back(byte_text::kLF);
            breakEnd = BreakEnd(end);
            open = true;
        }
        m.Position =
            static_cast<int32_t>(static_cast<int64_t>(movedStart) + (unit - unitStart) + 1);
    }
    // Moved in order, the matches mostly stay sorted by their places in lines.
    const auto byPosition = [](const TMatchListRec& a, const TMatchListRec& b) {
        return a.Position < b.Position;
    };
    if (!std::is_sorted(moved.begin(), moved.end(), byPosition))
        std::stable_sort(moved.begin(), moved.end(), byPosition);
}

int TByteMatches::AppendMatchesText(std::vector<TMatchListRec>& matches, PString& out) {
    // The thread keeps this from file to file; each call sets it anew.
    static thread_local TMatchedLinesText lines;
    CollectMatchedLines(matches, lines);
    const int count = lines.AppendTo(out);
    // A file with very many matches does not leave its size of memory behind.
    constexpr size_t kKeepBytes = size_t{1} << 20;
    if (lines.Lines.capacity() * sizeof(PChar) > kKeepBytes) PString().swap(lines.Lines);
    if (lines.Matches.capacity() * sizeof(TMatchListRec) > kKeepBytes)
        std::vector<TMatchListRec>().swap(lines.Matches);
    if (lines.LineNumbers.capacity() * sizeof(int64_t) > kKeepBytes)
        std::vector<int64_t>().swap(lines.LineNumbers);
    return count;
}

std::vector<PString> TByteMatches::MatchesLines(std::vector<TMatchListRec>& matches) {
    PString all;
    AppendMatchesText(matches, all);
    return SplitMatchesLines(all);
}
