#pragma once
// Per-character case mapping of the core's text type. Simple mapping only: one code
// unit always becomes one code unit, so positions and lengths never change. In the
// UTF-16 program a unit outside the Basic Multilingual Plane (a surrogate) is kept;
// in the 8-bit program a character maps through the code page and is kept when its
// counterpart has no code there. ASCII goes through a small table. Any thread.

#include <type_traits>

#include "text/PString.h"

namespace textcase_detail {
// Full tables for every code unit (65536 or 256 entries), built once.
const PChar* UpperTable();
const PChar* LowerTable();
}  // namespace textcase_detail

inline PChar UpperChar(PChar c) {
    if (static_cast<std::make_unsigned_t<PChar>>(c) < 0x80)
        return (c >= 'a' && c <= 'z') ? static_cast<PChar>(c - 32) : c;
    return textcase_detail::UpperTable()[static_cast<std::make_unsigned_t<PChar>>(c)];
}

inline PChar LowerChar(PChar c) {
    if (static_cast<std::make_unsigned_t<PChar>>(c) < 0x80)
        return (c >= 'A' && c <= 'Z') ? static_cast<PChar>(c + 32) : c;
    return textcase_detail::LowerTable()[static_cast<std::make_unsigned_t<PChar>>(c)];
}

void UpperInPlace(PString& text);
void LowerInPlace(PString& text);
PString UpperCopy(PStringView text);
PString LowerCopy(PStringView text);
