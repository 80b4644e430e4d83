/*
 * Folds the case of single characters and whole texts by table lookup, one entry per code unit, so
 * a result always has its source's length. CaseTables picks the tables: shared ones in the Unicode
 * build, or a pair worked out from the code page on first use in the 8-bit build. The other
 * functions read through it, so no set-up call is needed. FoldUpperInto skips the lookup for
 * blocks that are pure ASCII.
 */
#include "engine/CaseFold.h"

#include <QChar>
#include <memory>
#include <type_traits>

#if PLUREVO_UNICODE
#include "text/TextCase.h"
#else
#include "text/Encoding.h"
#endif

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kCodes = PLUREVO_UNICODE ? 0x10000 : 0x100;
using Code = std::make_unsigned_t<PChar>;

struct Tables {
    const PChar* upper;
    const PChar* lower;
};

const Tables& CaseTables() {
#if PLUREVO_UNICODE
    // The simple mappings of the BMP, as the text's own case functions have them: one set
    // of tables for the program.
    static const Tables tables{textcase_detail::UpperTable(), textcase_detail::LowerTable()};
#else
    // One allocation holds both maps, upper first and lower kCodes further on; it is static
    // because the pointers in tables refer into it.
    static const std::unique_ptr<PChar[]> maps = [] {
        auto t = std::make_unique<PChar[]>(2 * kCodes);
        PChar* upper = t.get();
        PChar* lower = t.get() + kCodes;
        std::string all(kCodes, '\0');
        for (size_t c = 0; c < kCodes; ++c) all[c] = static_cast<char>(c);
        const std::u16string wide = DecodeCodePage(all);
        for (size_t c = 0; c < kCodes; ++c) {
            // Each code starts as its own mapping, so one skipped or rejected below folds to
            // itself.
            upper[c] = lower[c] = static_cast<PChar>(c);
            // A mapping counts only when its result has a code of its own in the page.
            for (int dir = 0; dir < 2; ++dir) {
                char32_t m = dir == 0 ? QChar::toUpper(static_cast<char32_t>(wide[c]))
                                      : QChar::toLower(static_cast<char32_t>(wide[c]));
                // A result above 0xFFFF would be cut short by the char16_t cast below.
                if (m == wide[c] || m > 0xFFFF || wide[c] == 0xFFFD) continue;
                bool ok = true;
                std::string back = EncodeCodePage(std::u16string(1, static_cast<char16_t>(m)), &ok);
                if (ok && back.size() == 1) (dir == 0 ? upper : lower)[c] = back[0];
            }
        }
        return t;
    }();
    static const Tables tables{maps.get(), maps.get() + kCodes};
#endif
    return tables;
}

}  // namespace

// The cast to Code matters where PChar is signed: byte 0xE9 would otherwise index at -23 instead
// of 233.
PChar FoldUpper(PChar c) { return CaseTables().upper[static_cast<Code>(c)]; }
PChar FoldLower(PChar c) { return CaseTables().lower[static_cast<Code>(c)]; }
const PChar* FoldUpperTable() { return CaseTables().upper; }

void FoldUpperInto(PStringView src, PChar* dst) {
    const PChar* upper = CaseTables().upper;
    const PChar* s = src.data();
    const size_t n = src.size();
    size_t i = 0;
#ifdef __SSE2__
    // Blocks of plain ASCII (the common case) are folded arithmetically.
    constexpr size_t kLanes = 16 / sizeof(PChar);
    for (; i + kLanes <= n; i += kLanes) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
#if PLUREVO_UNICODE
        // True when no lane has a bit above 0x7F, so that all 16 mask bits are set.
        const bool ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(
                               _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))),
                               _mm_setzero_si128())) == 0xFFFF;
        const __m128i isLower = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16('a' - 1)),
                                              _mm_cmplt_epi16(v, _mm_set1_epi16('z' + 1)));
        const __m128i delta = _mm_and_si128(isLower, _mm_set1_epi16(0x20));
        // For example 'a' (0x61) becomes 0x41, 'A'; other lanes subtract 0.
        v = _mm_sub_epi16(v, delta);
#else
        const bool ascii = _mm_movemask_epi8(v) == 0;
        const __m128i isLower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)),
                                              _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
        v = _mm_sub_epi8(v, _mm_and_si128(isLower, _mm_set1_epi8(0x20)));
#endif
        if (ascii) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
        } else {
            // One unit outside ASCII sends the whole block through the table, and v is dropped.
            for (size_t k = i; k < i + kLanes; ++k) dst[k] = upper[static_cast<Code>(s[k])];
        }
    }
#endif
    // Takes what is left after the blocks: of 21 UTF-16 units, the last 5.
    for (; i < n; ++i) dst[i] = upper[static_cast<Code>(s[i])];
}
