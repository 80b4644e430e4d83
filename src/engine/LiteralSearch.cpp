#include "engine/LiteralSearch.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

template <class C>
inline bool RestEqual(const C* at, const C* needle, size_t m) {
    // First and last already agree.
    return m <= 2 || std::memcmp(at + 1, needle + 1, (m - 2) * sizeof(C)) == 0;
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

template <class C>
inline __m128i Load(const C* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Candidates (one bit per byte, both bytes of a 16-bit lane set) of 16 bytes of starts.
template <class C>
inline unsigned Candidates(const C* at, size_t m, __m128i first, __m128i last) {
    __m128i eq = _mm_and_si128(Equal<C>(Load(at), first), Equal<C>(Load(at + m - 1), last));
    return static_cast<unsigned>(_mm_movemask_epi8(eq));
}
#endif

template <class C>
size_t Find(const C* h, size_t n, const C* p, size_t m) {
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
        unsigned a = Candidates(h + i, m, first, last);
        unsigned b = Candidates(h + i + kLanes, m, first, last);
        if ((a | b) == 0) continue;
        unsigned long long both = a | (static_cast<unsigned long long>(b) << 16);
        while (both) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctzll(both));
            const size_t k = i + bit / sizeof(C);
            if (RestEqual(h + k, p, m)) return k;
            both &= both - 1;
            if (sizeof(C) == 2) both &= both - 1;  // the lane's second byte
        }
    }
    for (; i + kLanes - 1 <= lastStart; i += kLanes) {
        unsigned a = Candidates(h + i, m, first, last);
        while (a) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(a));
            const size_t k = i + bit / sizeof(C);
            if (RestEqual(h + k, p, m)) return k;
            a &= a - 1;
            if (sizeof(C) == 2) a &= a - 1;
        }
    }
#endif
    for (; i <= lastStart; ++i)
        if (h[i] == p[0] && h[i + m - 1] == p[m - 1] && RestEqual(h + i, p, m)) return i;
    return npos;
}

// Find over bytes read in upper case (ASCII letters only).
inline char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

inline bool RestEqualFolded(const char* at, const char* needle, size_t m) {
    for (size_t k = 1; k + 1 < m; ++k)
        if (Upper(at[k]) != needle[k]) return false;
    return true;
}

#ifdef __SSE2__
inline __m128i LoadUpper(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
    return _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
}

inline unsigned CandidatesFolded(const char* at, size_t m, __m128i first, __m128i last) {
    const __m128i eq = _mm_and_si128(_mm_cmpeq_epi8(LoadUpper(at), first),
                                     _mm_cmpeq_epi8(LoadUpper(at + m - 1), last));
    return static_cast<unsigned>(_mm_movemask_epi8(eq));
}
#endif

size_t FindFolded(const char* h, size_t n, const char* p, size_t m) {
    constexpr size_t npos = static_cast<size_t>(-1);
    if (m == 0) return 0;
    if (m > n) return npos;
    const size_t lastStart = n - m;
    size_t i = 0;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(p[0]);
    const __m128i last = _mm_set1_epi8(p[m - 1]);
    for (; i + 31 <= lastStart; i += 32) {
        const unsigned a = CandidatesFolded(h + i, m, first, last);
        const unsigned b = CandidatesFolded(h + i + 16, m, first, last);
        if ((a | b) == 0) continue;
        unsigned both = a | (b << 16);
        while (both) {
            const size_t k = i + static_cast<unsigned>(__builtin_ctz(both));
            if (RestEqualFolded(h + k, p, m)) return k;
            both &= both - 1;
        }
    }
    for (; i + 15 <= lastStart; i += 16) {
        unsigned a = CandidatesFolded(h + i, m, first, last);
        while (a) {
            const size_t k = i + static_cast<unsigned>(__builtin_ctz(a));
            if (RestEqualFolded(h + k, p, m)) return k;
            a &= a - 1;
        }
    }
#endif
    for (; i <= lastStart; ++i)
        if (Upper(h[i]) == p[0] && Upper(h[i + m - 1]) == p[m - 1] && RestEqualFolded(h + i, p, m))
            return i;
    return npos;
}

}  // namespace

size_t FindLiteral(PStringView haystack, PStringView needle) {
    const size_t at = Find(haystack.data(), haystack.size(), needle.data(), needle.size());
    return at == static_cast<size_t>(-1) ? PStringView::npos : at;
}

size_t FindLiteralBytes(std::string_view haystack, std::string_view needle) {
    const size_t at = Find(haystack.data(), haystack.size(), needle.data(), needle.size());
    return at == static_cast<size_t>(-1) ? std::string_view::npos : at;
}

size_t FindLiteralBytesFolded(std::string_view haystack, std::string_view upperNeedle) {
    const size_t at =
        FindFolded(haystack.data(), haystack.size(), upperNeedle.data(), upperNeedle.size());
    return at == static_cast<size_t>(-1) ? std::string_view::npos : at;
}
