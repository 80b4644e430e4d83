#include "engine/LiteralSearch.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace {

constexpr size_t kNpos = static_cast<size_t>(-1);

// How common each byte is in usual text (source code, documentation, UTF-8 in other
// languages), on a log scale: 255 is the space, 0 a byte that hardly occurs. Counted once
// on a mix of headers and documentation; UTF-8 continuation and lead bytes raised to the
// level they have in text that is not English. Only the order matters: the filter picks
// the needle's rarest characters.
constexpr unsigned char kByteRank[256] = {
    156, 0,   0,   0,   0,   0,   0,   0,   0,   201, 227, 0,   94,  201, 0,   0,    // 00
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 10
    255, 157, 185, 202, 126, 138, 181, 196, 216, 216, 218, 162, 215, 205, 201, 211,  // 20
    205, 201, 197, 188, 184, 192, 185, 173, 182, 190, 197, 204, 188, 190, 188, 131,  // 30
    166, 214, 198, 215, 205, 220, 201, 201, 194, 215, 163, 195, 215, 205, 216, 214,  // 40
    215, 176, 214, 223, 217, 201, 198, 177, 200, 186, 161, 169, 177, 168, 122, 236,  // 50
    140, 228, 205, 225, 224, 240, 219, 209, 215, 232, 169, 209, 223, 214, 232, 229,  // 60
    220, 174, 229, 232, 236, 218, 207, 196, 203, 209, 180, 184, 163, 184, 128, 0,    // 70
    174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174,  // 80
    174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174,  // 90
    174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174,  // A0
    174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174, 174,  // B0
    0,   0,   166, 166, 149, 166, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149,  // C0
    166, 166, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149, 149,  // D0
    149, 149, 166, 166, 166, 166, 166, 166, 166, 166, 149, 149, 149, 149, 149, 149,  // E0
    27,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // F0
};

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

// The rank of a needle's unit: for a folded letter both cases count.
template <bool kFolded, class C>
unsigned Rank(C c) {
    const auto u = static_cast<std::make_unsigned_t<C>>(c);
    // A UTF-16 unit past Latin-1: rarer than most of ASCII, but it may be the script of
    // the whole text.
    if (u > 0xFF) return 100;
    unsigned r = kByteRank[u];
    if (kFolded && u >= 'A' && u <= 'Z') r = std::max(r, unsigned{kByteRank[u + 32]}) + 5;
    return r;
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

// 16 bytes from p, folded: ASCII letters in upper case.
template <bool kFolded>
inline __m128i Load(const void* p) {
    const __m128i v = _mm_loadu_si128(static_cast<const __m128i*>(p));
    if constexpr (kFolded) {
        const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)),
                                            _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
        return _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
    } else {
        return v;
    }
}
#endif

// The filter compares this many units of the needle (the rarest) at each start: three
// letters of a word are nearly as rare as the word, while two (above all two neighbours,
// such as "in") are often common together.
constexpr size_t kFilterUnits = 3;

// Among how many of the needle's rarest units the filter's are chosen.
constexpr size_t kFilterChoices = 8;

// The rank up to which a unit counts as rare (RareUnitIsRare).
constexpr unsigned kRareRank = 200;

// What a unit repeated in the filter costs (in rank): a value compared twice filters
// less than two values.
constexpr unsigned kRepeatedValue = 20;

// A needle prepared for the search: the units of the filter (by rank, in order) and,
// for a short needle, its units in one vector.
template <bool kFolded, class C>
class Needle {
public:
    Needle(const C* p, size_t m) : p_(p), m_(m) {
        static_assert(!kFolded || sizeof(C) == 1);
        if (m == 0) return;
        // The rarest units, rarest first (the earlier of equals first).
        size_t rarest[kFilterChoices];
        unsigned rank[kFilterChoices];
        size_t count = 0;
        for (size_t k = 0; k < m; ++k) {
            const unsigned r = Rank<kFolded>(p[k]);
            if (count == kFilterChoices && r >= rank[count - 1]) continue;
            size_t j = count < kFilterChoices ? count++ : count - 1;
            for (; j > 0 && rank[j - 1] > r; --j) {
                rarest[j] = rarest[j - 1];
                rank[j] = rank[j - 1];
            }
            rarest[j] = k;
            rank[j] = r;
        }
        // The three of them with the lowest rank in all; a needle shorter than that
        // compares its last unit again.
        static_assert(kFilterUnits == 3);
        size_t chosen[kFilterUnits] = {0, m - 1, m - 1};
        auto repeats = [&](size_t x, size_t y) {
            return p[rarest[x]] == p[rarest[y]] ? kRepeatedValue : 0;
        };
        unsigned best = UINT_MAX;
        for (size_t x = 0; x < count; ++x)
            for (size_t y = x + 1; y < count; ++y)
                for (size_t z = y + 1; z < count; ++z) {
                    const unsigned sum =
                        rank[x] + rank[y] + rank[z] + repeats(x, y) + repeats(x, z) + repeats(y, z);
                    if (sum < best) {
                        best = sum;
                        chosen[0] = rarest[x];
                        chosen[1] = rarest[y];
                        chosen[2] = rarest[z];
                    }
                }
        std::sort(chosen, chosen + kFilterUnits);
        for (size_t u = 0; u < kFilterUnits; ++u) {
            offset_[u] = chosen[u];
            if (Rank<kFolded>(p[chosen[u]]) < Rank<kFolded>(p[chosen[rareUnit_]])) rareUnit_ = u;
        }
#ifdef __SSE2__
        // A folded letter is compared with both its cases at once: OR 0x20 turns exactly
        // 'X' and 'x' into 'x'. Other bytes are compared as they are.
        for (size_t u = 0; u < kFilterUnits; ++u) {
            C c = p[chosen[u]];
            orMask_[u] = _mm_setzero_si128();
            if (kFolded && c >= 'A' && c <= 'Z') {
                c = static_cast<C>(c + 32);
                orMask_[u] = _mm_set1_epi8(0x20);
            }
            value_[u] = Splat(c);
        }
        if (m * sizeof(C) <= 16) {
            alignas(16) unsigned char head[16] = {};
            std::memcpy(head, p, m * sizeof(C));
            head_ = _mm_load_si128(reinterpret_cast<const __m128i*>(head));
            headMask_ = (1u << (m * sizeof(C))) - 1;
        }
#endif
    }

    size_t Size() const { return m_; }

    // Whether the whole needle is at at; end: the haystack's end (no read past it).
    bool At(const C* at, const C* end) const {
#ifdef __SSE2__
        constexpr size_t kLanes = 16 / sizeof(C);
        if (m_ > kLanes) {
            // Blocks of 16 bytes, the last one ending with the needle.
            for (size_t k = 0;; k += kLanes) {
                if (k + kLanes > m_) k = m_ - kLanes;
                const __m128i eq =
                    _mm_cmpeq_epi8(Load<kFolded>(at + k),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_ + k)));
                if (_mm_movemask_epi8(eq) != 0xFFFF) return false;
                if (k + kLanes == m_) return true;
            }
        }
        if (static_cast<size_t>(end - at) >= kLanes) {
            const unsigned eq =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load<kFolded>(at), head_)));
            return (eq & headMask_) == headMask_;
        }
#else
        (void)end;
#endif
        for (size_t k = 0; k < m_; ++k)
            if (Unit<kFolded>(at[k]) != p_[k]) return false;
        return true;
    }

    // Whether the filter's units agree at the start at (checked one by one).
    bool FilterAt(const C* at) const {
        for (size_t u = 0; u < kFilterUnits; ++u)
            if (Unit<kFolded>(at[offset_[u]]) != p_[offset_[u]]) return false;
        return true;
    }

#ifdef __SSE2__
    // The starts among the 16 bytes from at where the filter's units agree: one bit per
    // byte, both bits of a 16-bit unit set.
    unsigned Candidates(const C* at) const {
        __m128i eq = _mm_set1_epi8(-1);
        for (size_t u = 0; u < kFilterUnits; ++u) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + offset_[u]));
            if constexpr (kFolded) v = _mm_or_si128(v, orMask_[u]);
            eq = _mm_and_si128(eq, Equal<C>(v, value_[u]));
        }
        return static_cast<unsigned>(_mm_movemask_epi8(eq));
    }
    __m128i Value(size_t u) const { return value_[u]; }
    __m128i OrMask(size_t u) const { return orMask_[u]; }
#endif
    size_t Offset(size_t u) const { return offset_[u]; }
    // The filter's units that differ: its first Units() (a needle shorter than the
    // filter repeats its last unit in the rest).
    size_t Units() const { return std::min(m_, kFilterUnits); }
    // The filter's rarest unit (the first of equals).
    size_t RareUnit() const { return rareUnit_; }
    // Whether that unit is rare enough to be missing from most stretches of 256 bytes of
    // usual text (Q, Z, j, a digit 7, most punctuation), not a common letter.
    bool RareUnitIsRare() const { return Rank<kFolded>(p_[offset_[rareUnit_]]) <= kRareRank; }
    // The same needle prepared, over the text at p (equal to the one it was made for).
    Needle At(const C* p) const {
        Needle copy = *this;
        copy.p_ = p;
        return copy;
    }

private:
    const C* p_;
    size_t m_;
    size_t offset_[kFilterUnits] = {};  // the filter's units, in order
    size_t rareUnit_ = 0;
#ifdef __SSE2__
    __m128i value_[kFilterUnits];         // their values (a folded letter in lower case)
    __m128i orMask_[kFilterUnits];        // 0x20 in each byte where a folded letter is compared
    __m128i head_ = _mm_setzero_si128();  // a needle of at most 16 bytes, zero-padded
    unsigned headMask_ = 0;
#endif
};

// Decides on the candidates of one round in order: bits has one bit per byte of the
// starts from h + i (both bits of a 16-bit unit); next is where the following round
// starts, moved on where the search resumes past it. false: take said stop.
template <class C, class N, class Take>
inline bool TakeRound(const C* h, const C* end, size_t i, uint64_t bits, size_t& next,
                      const N& needle, Take& take) {
    while (bits) {
        const size_t k = i + static_cast<size_t>(__builtin_ctzll(bits)) / sizeof(C);
        size_t resume = k + 1;
        if (needle.At(h + k, end)) {
            resume = take(k);
            if (resume == kNpos) return false;
        }
        if (resume >= next) {
            next = resume;
            break;
        }
        bits &= ~uint64_t{0} << ((resume - i) * sizeof(C));
    }
    return true;
}

#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define PLUREVO_LITERAL_AVX2 1
// The filter of Needle::Candidates over 32 bytes.
struct FilterAvx2 {
    __m256i value[kFilterUnits];
    __m256i orMask[kFilterUnits];
    size_t offset[kFilterUnits];
};

// kUnits: the filter's units that differ (a needle of one or two units compares fewer).
template <bool kFolded, size_t kUnits, class C>
__attribute__((target("avx2"), always_inline)) inline uint32_t CandidatesAvx2(const C* at,
                                                                              const FilterAvx2& f) {
    __m256i eq = _mm256_set1_epi8(-1);
    for (size_t u = 0; u < kUnits; ++u) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + f.offset[u]));
        if constexpr (kFolded) v = _mm256_or_si256(v, f.orMask[u]);
        if constexpr (sizeof(C) == 2)
            eq = _mm256_and_si256(eq, _mm256_cmpeq_epi16(v, f.value[u]));
        else
            eq = _mm256_and_si256(eq, _mm256_cmpeq_epi8(v, f.value[u]));
    }
    return static_cast<uint32_t>(_mm256_movemask_epi8(eq));
}

// Whether the unit of value v (under the OR mask) occurs in the 256 bytes from at.
template <bool kFolded, class C>
__attribute__((target("avx2"), always_inline)) inline bool AnyAvx2(const C* at, __m256i v,
                                                                   __m256i orMask) {
    constexpr size_t kLanes = 32 / sizeof(C);
    __m256i any = _mm256_setzero_si256();
    for (size_t k = 0; k < 8; ++k) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k * kLanes));
        if constexpr (kFolded) x = _mm256_or_si256(x, orMask);
        if constexpr (sizeof(C) == 2)
            any = _mm256_or_si256(any, _mm256_cmpeq_epi16(x, v));
        else
            any = _mm256_or_si256(any, _mm256_cmpeq_epi8(x, v));
    }
    return !_mm256_testz_si256(any, any);
}

// The rounds of 64 bytes from i while they fit, with AVX2: its loads and compares are
// twice as wide. Ahead of them, 256 bytes at a time, the filter's rarest unit alone: in
// usual text a rare letter is missing from most such stretches, which are then passed
// over at a third of the cost; where it turns out common the whole filter runs alone.
// false: take said stop.
template <bool kFolded, size_t kUnits, class C, class Take>
__attribute__((target("avx2"))) bool ScanAvx2(const C* h, size_t n, size_t& i,
                                              const Needle<kFolded, C>& needle, Take& take) {
    constexpr size_t kLanes = 32 / sizeof(C);
    constexpr size_t kStretch = 8 * kLanes;
    const size_t lastStart = n - needle.Size();
    const C* end = h + n;
    FilterAvx2 f;
    for (size_t u = 0; u < kFilterUnits; ++u) {
        f.value[u] = _mm256_broadcastsi128_si256(needle.Value(u));
        f.orMask[u] = _mm256_broadcastsi128_si256(needle.OrMask(u));
        f.offset[u] = needle.Offset(u);
    }
    const size_t rare = needle.RareUnit();
    size_t stretches = 0, present = 0;  // stretches tested, and those holding the rare unit
    size_t filtered = needle.RareUnitIsRare() ? 0 : n;  // the whole filter runs up to here
    while (i + 2 * kLanes - 1 <= lastStart) {
        if (i >= filtered && i + kStretch - 1 <= lastStart) {
            ++stretches;
            if (!AnyAvx2<kFolded>(h + i + f.offset[rare], f.value[rare], f.orMask[rare])) {
                i += kStretch;
                continue;
            }
            // Once it is in a quarter of the stretches, the test is dropped.
            filtered = ++present * 4 > stretches && stretches >= 16 ? n : i + kStretch;
        }
        const uint64_t bits =
            CandidatesAvx2<kFolded, kUnits>(h + i, f) |
            (static_cast<uint64_t>(CandidatesAvx2<kFolded, kUnits>(h + i + kLanes, f)) << 32);
        size_t next = i + 2 * kLanes;
        if (bits && !TakeRound(h, end, i, bits, next, needle, take)) return false;
        i = next;
    }
    return true;
}

#endif

// Goes through the needle's occurrences in h left to right: take(k) decides on the one
// at k and returns where the search resumes, kNpos to stop.
template <bool kFolded, class C, class Take>
void Scan(const C* h, size_t n, const Needle<kFolded, C>& needle, Take&& take) {
    const size_t m = needle.Size();
    if (m == 0 || m > n) return;
    const size_t lastStart = n - m;
    const C* end = h + n;
    size_t i = 0;
#ifdef PLUREVO_LITERAL_AVX2
    // Short texts (a line, the rest of a line) stay with SSE2.
    if (n >= 256 && ProcessorHasAvx2()) {
        const bool more = needle.Units() == 1   ? ScanAvx2<kFolded, 1>(h, n, i, needle, take)
                          : needle.Units() == 2 ? ScanAvx2<kFolded, 2>(h, n, i, needle, take)
                                                : ScanAvx2<kFolded, 3>(h, n, i, needle, take);
        if (!more) return;
    }
#endif
#ifdef __SSE2__
    constexpr size_t kLanes = 16 / sizeof(C);
    // Two blocks per round; the filter's loads stay inside the haystack because every
    // start of the round is at most lastStart.
    while (i + 2 * kLanes - 1 <= lastStart) {
        const uint64_t bits = needle.Candidates(h + i) |
                              (static_cast<uint64_t>(needle.Candidates(h + i + kLanes)) << 16);
        size_t next = i + 2 * kLanes;
        if (bits && !TakeRound(h, end, i, bits, next, needle, take)) return;
        i = next;
    }
#endif
    while (i <= lastStart) {
        if (needle.FilterAt(h + i) && needle.At(h + i, end)) {
            i = take(i);
            if (i == kNpos) return;
        } else {
            ++i;
        }
    }
}

// The needle p of m units prepared, from the thread's last few: a run looks for the same
// needles in every file, and short files would spend more on picking the filter than on
// the search. A copy is returned, so a search called from within a search is safe.
template <bool kFolded, class C>
Needle<kFolded, C> Prepared(const C* p, size_t m) {
    struct TEntry {
        std::basic_string<C> Text;
        std::optional<Needle<kFolded, C>> Prepared;
    };
    constexpr size_t kEntries = 4;
    thread_local TEntry entries[kEntries];
    thread_local size_t next = 0;
    const std::basic_string_view<C> text(p, m);
    for (TEntry& e : entries)
        if (e.Prepared && e.Text == text) return e.Prepared->At(p);
    TEntry& e = entries[next];
    next = (next + 1) % kEntries;
    e.Text.assign(text);
    e.Prepared.emplace(e.Text.data(), m);
    return e.Prepared->At(p);
}

template <bool kFolded, class C>
size_t Find(const C* h, size_t n, const C* p, size_t m) {
    if (m == 0) return 0;
    size_t found = kNpos;
    Scan(h, n, Prepared<kFolded, C>(p, m), [&](size_t k) {
        found = k;
        return kNpos;
    });
    return found;
}

template <bool kFolded>
size_t Count(std::string_view h, std::string_view p, size_t limit, OccurrenceCheck check) {
    const Needle<kFolded, char> needle = Prepared<kFolded, char>(p.data(), p.size());
    const size_t m = p.size();
    size_t count = 0;
    if (limit == 0) return 0;
    if (check) {
        Scan(h.data(), h.size(), needle, [&](size_t k) {
            if (!check(k)) return k + 1;
            return ++count == limit ? kNpos : k + m;
        });
    } else {
        Scan(h.data(), h.size(), needle,
             [&](size_t k) { return ++count == limit ? kNpos : k + m; });
    }
    return count;
}

}  // namespace

bool ProcessorHasAvx2() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return has;
#else
    return false;
#endif
}

size_t FindLiteral(PStringView haystack, PStringView needle) {
    const size_t at = Find<false>(haystack.data(), haystack.size(), needle.data(), needle.size());
    return at == kNpos ? PStringView::npos : at;
}

size_t FindLiteralBytes(std::string_view haystack, std::string_view needle) {
    const size_t at = Find<false>(haystack.data(), haystack.size(), needle.data(), needle.size());
    return at == kNpos ? std::string_view::npos : at;
}

size_t FindLiteralBytesFolded(std::string_view haystack, std::string_view upperNeedle) {
    const size_t at =
        Find<true>(haystack.data(), haystack.size(), upperNeedle.data(), upperNeedle.size());
    return at == kNpos ? std::string_view::npos : at;
}

void ForEachLiteralBytes(std::string_view haystack, std::string_view needle, bool folded,
                         OccurrenceCallback<size_t> next) {
    if (needle.empty()) return;
    auto take = [&](size_t k) {
        const size_t resume = next(k);
        assert(resume == std::string_view::npos || resume > k);
        return resume == std::string_view::npos ? kNpos : resume;
    };
    if (folded)
        Scan(haystack.data(), haystack.size(), Prepared<true, char>(needle.data(), needle.size()),
             take);
    else
        Scan(haystack.data(), haystack.size(), Prepared<false, char>(needle.data(), needle.size()),
             take);
}

size_t CountLiteralBytes(std::string_view haystack, std::string_view needle, bool folded,
                         size_t limit, OccurrenceCheck check) {
    return folded ? Count<true>(haystack, needle, limit, check)
                  : Count<false>(haystack, needle, limit, check);
}
