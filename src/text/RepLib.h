#pragma once
// The program's library of free functions: escapes for ";"-separated records,
// fields, yes/no flags, file masks, number/date/size formats in the fixed national
// format (never the user's locale), hex data, and path helpers ("/" is the separator).
// All functions are pure (apart from reading file facts) and may run on any thread.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/PString.h"

// Appends value in decimal with leading zeros up to width characters, as printf's
// "%0<width>d" gives it, to a std::string or a PString (file names, dates: no format
// string is parsed).
template <class String>
void AppendZeroPadded(String& out, long long value, int width) {
    char digits[24];
    const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const char* first = digits;
    if (value < 0) {
        out.push_back('-');
        ++first;
    }
    for (auto n = static_cast<int>(end - digits); n < width; ++n) out.push_back('0');
    for (; first != end; ++first) out.push_back(static_cast<typename String::value_type>(*first));
}

// Record field escapes: "#"->"$+35", "."->"#46", ","->"#44", CR->"#13", LF->"#10",
// ";"->"#59", '"'->"#34", "'"->"#39", "="->"#61"; UnescapeField is the inverse in the
// fixed order with "$+35"->"#" last.
PString EscapeField(PStringView text);
// EscapeField's text appended to out (no temporary string).
void AppendEscapedField(PString& out, PStringView text);
PString UnescapeField(PStringView text);

// Character-code escapes through the 256-entry table ("#" + two decimal digits).
// Work on code units: char16_t units above 255 stand for themselves.
PString EscapeChars(PStringView text);
PString UnescapeChars(PStringView text);

// Returns the text before the first ";" and removes it and the ";" from source;
// without a ";" returns all of source and empties it.
PString TakeField(PString& source);
// The n-th field (from 1) of text split at separator; missing fields give "".
PString FieldAt(PStringView text, int n, PChar separator = PChar(';'));

PString YesNo(bool flag);
bool IsYes(PStringView text);

// True when fileName matches one entry of the ";"-separated masks ("*", "?", "[a-z]",
// "[!a]" sets, case-insensitive). Entries blank after trimming are ignored, others
// are used as written.
bool MatchesMaskList(PStringView fileName, PStringView masks);

// Number masks "N", "R", "S", "I", "C"; date masks "GG", "AA", "YY", "YYYY", "SA",
// "DA", "SN", "SL", "GGAA", "SADA", "DASN", "SADASN", "AAYY", "AAYYYY", "GGAAYY",
// "GGAAYYYY", "GGAAYYYYSADASN"; "N" repeated k >= 2 times pads to k digits.
PString FormatValue(double value, std::string_view mask);
// Lenient parse; for a date mask, std::nullopt when no date can be formed (year 0).
std::optional<double> ParseValue(PStringView text, std::string_view mask);
// ParseValue with "N", rounded to the nearest integer, halves to even.
int64_t ParseInt(PStringView text);

// "1023 bytes", "1,5 Kb", "1 Mb", "2,25 Gb".
PString SizeText(int64_t bytes);

// Each byte as two upper-case hex digits / hex digits of either case read in pairs
// (anything else skipped), a last single digit is one byte.
std::string BytesToHex(std::string_view bytes);
std::string HexToBytes(std::string_view text);

// Appends "/" unless the path ends with it. emptyToRoot: "" becomes "/" (the
// walker's form); otherwise "" stays "".
PString AddBackslash(PStringView path, bool emptyToRoot = false);

struct TSplitFileName {
    PString Dir;       // without trailing separator
    PString Name;      // name with extension
    PString BaseName;  // name without extension
    PString Ext;       // extension with its dot, "" when none
};
TSplitFileName SplitFileName(PStringView fullName);

PString ShortenPath(PStringView text, int width);
PString PadText(PStringView text, PChar padChar, int width, bool atRight);

// open(2) and stat(2) for a path of any length: a path longer than the kernel takes
// in one piece (PATH_MAX) is opened through its folders a few thousand bytes at a time
// with openat, so folder depth has no limit. path is the name's bytes (ToPath).
int OpenLongPath(const std::string& path, int flags);
bool StatLongPath(const std::string& path, struct stat* st);

// Last-write time in UTC as a date-time; std::nullopt when the file cannot be read.
std::optional<TDateTime> FileModifyTime(PStringView fileName);
// The last-write time of st (the file system's time in UTC) as a date-time.
TDateTime ModifyTimeOf(const struct stat& st);
// Size in bytes; 0 for a directory or a missing file.
int64_t FileSizeOf(PStringView fileName);

// Date-time helpers (days since 30 December 1899).
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                         int second = 0, int msec = 0);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& msec);
// The current local date and time as a date-time.
TDateTime NowDateTime();
// Unix seconds (UTC) <-> date-time.
TDateTime UnixToDateTime(double unixSeconds);
double DateTimeToUnix(TDateTime value);
