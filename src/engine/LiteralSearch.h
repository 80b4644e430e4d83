#pragma once
// Fast search for a literal text: the first occurrence of needle in haystack.
// Filters whole blocks by the needle's first and last character (SSE2 where
// available) and compares the rest only where both agree. Pure; any thread.

#include <cstddef>
#include <string_view>

#include "text/PString.h"

// 0-based index of the first occurrence, or PStringView::npos. An empty needle is
// found at 0.
size_t FindLiteral(PStringView haystack, PStringView needle);

// The same over bytes.
size_t FindLiteralBytes(std::string_view haystack, std::string_view needle);

// The same over bytes, ASCII letters matching in either case: needle holds no
// lower-case ASCII letter (it is upper-cased), and each byte of haystack is compared in
// upper case. No folded copy of the haystack is made.
size_t FindLiteralBytesFolded(std::string_view haystack, std::string_view upperNeedle);
