#include "engine/LiteralSearch.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

inline bool RestEqual(const PChar* at, const PChar* needle, size_t m) {
    // First and last already agree.
    return m <= 2 || std::memcmp(at + 1, needle + 1, (m - 2) * sizeof(PChar)) == 0;
}

#ifdef __SSE2__
inline __m128i Splat(PChar c) {
#if PLUREVO_UNICODE
    return _mm_set1_epi16(static_cast<short>(c));
#else
    return _mm_set1_epi8(c);
#endif
}

inline __m128i Equal(__m128i a, __m128i b) {
#if PLUREVO_UNICODE
    return _mm_cmpeq_epi16(a, b);
#else
    return _mm_cmpeq_epi8(a, b);
#endif
}

inline __m128i Load(const PChar* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Candidates (one bit per byte, both bytes of a 16-bit lane set) of 16 bytes of starts.
inline unsigned Candidates(const PChar* at, size_t m, __m128i first, __m128i last) {
    __m128i eq = _mm_and_si128(Equal(Load(at), first), Equal(Load(at + m - 1), last));
    return static_cast<unsigned>(_mm_movemask_epi8(eq));
}
#endif

}  // namespace

size_t FindLiteral(PStringView haystack, PStringView needle) {
    const size_t n = haystack.size();
    const size_t m = needle.size();
    if (m == 0) return 0;
    if (m > n) return PStringView::npos;
    const PChar* h = haystack.data();
    const PChar* p = needle.data();
    const size_t lastStart = n - m;
    size_t i = 0;
#ifdef __SSE2__
    constexpr size_t kLanes = 16 / sizeof(PChar);
    const __m128i first = Splat(p[0]);
    const __m128i last = Splat(p[m - 1]);
    // Two blocks per round; the loads at + m - 1 stay inside the haystack because every
    // start of the round is at most lastStart.
    for (; i + 2 * kLanes - 1 <= lastStart; i += 2 * kLanes) {
        unsigned a = Candidates(h + i, m, first, last);
        unsigned b = Candidates(h + i + kLanes, m, first, last);
        if ((a | b) == 0) continue;
        unsigned long long both = a | (static_cast<unsigned long long>(b) << 16);
        while (both) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctzll(both));
            const size_t k = i + bit / sizeof(PChar);
            if (RestEqual(h + k, p, m)) return k;
            both &= both - 1;
            if (sizeof(PChar) == 2) both &= both - 1;  // the lane's second byte
        }
    }
    for (; i + kLanes - 1 <= lastStart; i += kLanes) {
        unsigned a = Candidates(h + i, m, first, last);
        while (a) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(a));
            const size_t k = i + bit / sizeof(PChar);
            if (RestEqual(h + k, p, m)) return k;
            a &= a - 1;
            if (sizeof(PChar) == 2) a &= a - 1;
        }
    }
#endif
    for (; i <= lastStart; ++i)
        if (h[i] == p[0] && h[i + m - 1] == p[m - 1] && RestEqual(h + i, p, m)) return i;
    return PStringView::npos;
}
