#pragma once
// The text type of the core. The core is compiled once per program:
// uniplurevo holds text as UTF-16 (char16_t), ansiplurevo as 8-bit text of the
// code page named by PLUREVO_CODEPAGE (default windows-1252).

#include <string>
#include <string_view>

#ifndef PLUREVO_UNICODE
#define PLUREVO_UNICODE 1
#endif

#if PLUREVO_UNICODE
using PChar = char16_t;
#define PL_(s) u##s
#else
using PChar = char;
#define PL_(s) s
#endif
// A literal of the core's text type: PL("abc") is u"abc" or "abc".
#define PL(s) PL_(s)

using PString = std::basic_string<PChar>;
using PStringView = std::basic_string_view<PChar>;

// Days since 30 December 1899, fraction = time of day (the classic date-time value).
using TDateTime = double;

inline constexpr bool kUnicodeBuild = PLUREVO_UNICODE != 0;
