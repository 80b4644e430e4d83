/*
 * Maps the case of whole strings through two tables with one entry per code unit, built together
 * on first use and read-only afterwards. The in-place functions do the work, and the copying ones
 * run them on a copy. Since a table entry is a single unit, a mapping that doesn't fit in one
 * leaves the character as it is.
 */
#include "text/TextCase.h"

#include <QChar>
#include <memory>

#include "text/Encoding.h"

namespace {

using Unit = std::make_unsigned_t<PChar>;
// 65536 for a 16-bit PChar, 256 for an 8-bit one, so a unit cast to Unit is always a valid index.
// Without that cast a signed char of 0x80 or more would index below the table.
constexpr size_t kUnits = size_t(1) << (8 * sizeof(PChar));

struct CaseTables {
    std::unique_ptr<PChar[]> upper{new PChar[kUnits]};
    std::unique_ptr<PChar[]> lower{new PChar[kUnits]};

    CaseTables() {
#if PLUREVO_UNICODE
        for (size_t u = 0; u < kUnits; ++u) {
            char32_t up = QChar::toUpper(static_cast<char32_t>(u));
            char32_t lo = QChar::toLower(static_cast<char32_t>(u));
            // A mapping that would leave the BMP would change the length: keep the unit.
            upper[u] = up <= 0xFFFF ? static_cast<PChar>(up) : static_cast<PChar>(u);
            lower[u] = lo <= 0xFFFF ? static_cast<PChar>(lo) : static_cast<PChar>(u);
        }
#else
        std::string all(kUnits, '\0');
        for (size_t b = 0; b < kUnits; ++b) all[b] = static_cast<char>(b);
        // Decoding all the bytes in one call relies on each byte giving exactly one UTF-16 unit,
        // so that wide[b] belongs to byte b.
        std::u16string wide = DecodeCodePage(all);
        for (size_t b = 0; b < kUnits; ++b) {
            upper[b] = MapThroughCodePage(static_cast<char>(b), wide[b], true);
            lower[b] = MapThroughCodePage(static_cast<char>(b), wide[b], false);
        }
#endif
    }

#if !PLUREVO_UNICODE
    // The byte of the case partner when the code page holds it (and it decodes back
    // to that partner), else the byte itself.
    static char MapThroughCodePage(char byte, char16_t wide, bool toUpper) {
        if (wide == u'\uFFFD') return byte;
        char32_t mapped = toUpper ? QChar::toUpper(static_cast<char32_t>(wide))
                                  : QChar::toLower(static_cast<char32_t>(wide));
        if (mapped == wide || mapped > 0xFFFF) return byte;
        bool ok = false;
        std::string back = EncodeCodePage(std::u16string(1, static_cast<char16_t>(mapped)), &ok);
        if (!ok || back.size() != 1) return byte;
        // Guards against an encoder that puts a similar character in place of one the code page
        // lacks.
        if (DecodeCodePage(back) != std::u16string(1, static_cast<char16_t>(mapped))) return byte;
        return back[0];
    }
#endif
};

// The language makes the initialization of a local static thread-safe, so threads may race to the
// first call.
const CaseTables& Tables() {
    static const CaseTables tables;
    return tables;
}

template <bool Upper>
void MapInPlace(PChar* p, size_t n) {
    const PChar* table = Upper ? Tables().upper.get() : Tables().lower.get();
    // Blocks of pure ASCII take arithmetic the compiler turns into vector code; a
    // block with any other unit goes through the table.
    constexpr size_t kBlock = 64;
    size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        PChar* b = p + i;
        Unit any = 0;
        for (size_t j = 0; j < kBlock; ++j) any |= static_cast<Unit>(b[j]);
        // The OR of the units is below 0x80 exactly when each of them is.
        if (any < 0x80) {
            for (size_t j = 0; j < kBlock; ++j) {
                const Unit c = static_cast<Unit>(b[j]);
                // One comparison tests both ends of the range, because the cast to unsigned wraps:
                // 'z' - 'a' is 25 and passes, while 'A' - 'a' is -32 and becomes a large number.
                const bool letter = Upper ? Unit(c - 'a') < 26 : Unit(c - 'A') < 26;
                b[j] = static_cast<PChar>(Upper ? c - (letter ? 32 : 0) : c + (letter ? 32 : 0));
            }
        } else {
            for (size_t j = 0; j < kBlock; ++j) b[j] = table[static_cast<Unit>(b[j])];
        }
    }
    // The last units, fewer than a block: of 100, the loop above takes 64 and this one 36.
    for (; i < n; ++i) p[i] = table[static_cast<Unit>(p[i])];
}

}  // namespace

namespace textcase_detail {
const PChar* UpperTable() { return Tables().upper.get(); }
const PChar* LowerTable() { return Tables().lower.get(); }
}  // namespace textcase_detail

void UpperInPlace(PString& text) { MapInPlace<true>(text.data(), text.size()); }
void LowerInPlace(PString& text) { MapInPlace<false>(text.data(), text.size()); }

PString UpperCopy(PStringView text) {
    PString out(text);
    UpperInPlace(out);
    return out;
}

PString LowerCopy(PStringView text) {
    PString out(text);
    LowerInPlace(out);
    return out;
}
