#include "engine/LiteralSearch.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// ASCII letters read in upper case; every other byte as it is.
inline char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// A unit as the search compares it: folded to upper case (bytes only) or as it is.
template <bool kFolded, class C>
inline C Unit(C c) {
    if constexpr (kFolded)
        return Upper(c);
    else
        return c;
}

// Whether the needle's inner units agree; first and last already do.
template <bool kFolded, class C>
inline bool RestEqual(const C* at, const C* needle, size_t m) {
    if constexpr (kFolded) {
        for (size_t k = 1; k + 1 < m; ++k)
            if (Upper(at[k]) != needle[k]) return false;
        return true;
    } else {
        return m <= 2 || std::memcmp(at + 1, needle + 1, (m - 2) * sizeof(C)) == 0;
    }
}

#ifdef __SSE2__
template <class C>
inline __m128i Splat(C c) {
    if constexpr (sizeof(C) == 2)
        return _mm_set1_epi16(static_cast<short>(c));
    else
        return _mm_set1_epi8(static_cast<char>(c));
}

template <class C>
inline __m128i Equal(__m128i a, __m128i b) {
    if constexpr (sizeof(C) == 2)
        return _mm_cmpeq_epi16(a, b);
    else
        return _mm_cmpeq_epi8(a, b);
}

template <bool kFolded, class C>
inline __m128i Load(const C* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (kFolded) {
        const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)),
                                            _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
        return _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
    } else {
        return v;
    }
}

// Candidates (one bit per byte, both bytes of a 16-bit lane set) of 16 bytes of starts.
template <bool kFolded, class C>
inline unsigned Candidates(const C* at, size_t m, __m128i first, __m128i last) {
    __m128i eq = _mm_and_si128(Equal<C>(Load<kFolded>(at), first),
                               Equal<C>(Load<kFolded>(at + m - 1), last));
    return static_cast<unsigned>(_mm_movemask_epi8(eq));
}
#endif

// The first start of p in h, or -1. Folded: h is read with its ASCII letters in upper
// case, and p is given so (bytes only).
template <bool kFolded, class C>
size_t Find(const C* h, size_t n, const C* p, size_t m) {
    static_assert(!kFolded || sizeof(C) == 1);
    constexpr size_t npos = static_cast<size_t>(-1);
    if (m == 0) return 0;
    if (m > n) return npos;
    const size_t lastStart = n - m;
    size_t i = 0;
#ifdef __SSE2__
    constexpr size_t kLanes = 16 / sizeof(C);
    const __m128i first = Splat(p[0]);
    const __m128i last = Splat(p[m - 1]);
    // Two blocks per round; the loads at + m - 1 stay inside the haystack because every
    // start of the round is at most lastStart.
    for (; i + 2 * kLanes - 1 <= lastStart; i += 2 * kLanes) {
        unsigned a = Candidates<kFolded>(h + i, m, first, last);
        unsigned b = Candidates<kFolded>(h + i + kLanes, m, first, last);
        if ((a | b) == 0) continue;
        unsigned long long both = a | (static_cast<unsigned long long>(b) << 16);
        while (both) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctzll(both));
            const size_t k = i + bit / sizeof(C);
            if (RestEqual<kFolded>(h + k, p, m)) return k;
            both &= both - 1;
            if (sizeof(C) == 2) both &= both - 1;  // the lane's second byte
        }
    }
    for (; i + kLanes - 1 <= lastStart; i += kLanes) {
        unsigned a = Candidates<kFolded>(h + i, m, first, last);
        while (a) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(a));
            const size_t k = i + bit / sizeof(C);
            if (RestEqual<kFolded>(h + k, p, m)) return k;
            a &= a - 1;
            if (sizeof(C) == 2) a &= a - 1;
        }
    }
#endif
    for (; i <= lastStart; ++i)
        if (Unit<kFolded>(h[i]) == p[0] && Unit<kFolded>(h[i + m - 1]) == p[m - 1] &&
            RestEqual<kFolded>(h + i, p, m))
            return i;
    return npos;
}

}  // namespace

size_t FindLiteral(PStringView haystack, PStringView needle) {
    const size_t at = Find<false>(haystack.data(), haystack.size(), needle.data(), needle.size());
    return at == static_cast<size_t>(-1) ? PStringView::npos : at;
}

size_t FindLiteralBytes(std::string_view haystack, std::string_view needle) {
    const size_t at = Find<false>(haystack.data(), haystack.size(), needle.data(), needle.size());
    return at == static_cast<size_t>(-1) ? std::string_view::npos : at;
}

size_t FindLiteralBytesFolded(std::string_view haystack, std::string_view upperNeedle) {
    const size_t at =
        Find<true>(haystack.data(), haystack.size(), upperNeedle.data(), upperNeedle.size());
    return at == static_cast<size_t>(-1) ? std::string_view::npos : at;
}
